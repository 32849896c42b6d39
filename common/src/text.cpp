#include <common/text.hpp>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace common::text {

namespace {

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool is_continuation(unsigned char b) {
  return b >= 0x80 && b <= 0xBF;
}

// Start of the last character of text[0, end) (end > 0). A character cannot begin on a
// continuation byte, nor can an ill-formed subpart reach over a byte that is none.
std::size_t last_start(std::string_view text, std::size_t end) {
  const auto* b = bytes_of(text);
  std::size_t start = end - 1;
  for (int back = 0; back < 3 && start > 0 && is_continuation(b[start]); ++back) {
    --start;
  }
  const Decoded d = decode_at(text, start);
  return start + d.length == end ? start : end - 1;
}

}  // namespace

Decoded decode_at(std::string_view text, std::size_t pos) {
  const auto* p = bytes_of(text) + pos;
  const unsigned char b0 = *p;
  if (b0 < 0x80) {
    return {b0, 1};
  }
  const int n = sequence_length(p, bytes_of(text) + text.size());
  if (n < 0) {
    return {-1, static_cast<std::size_t>(-n)};
  }
  std::int32_t cp = b0 & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (int k = 1; k < n; ++k) {
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  return {cp, static_cast<std::size_t>(n)};
}

bool is_valid_utf8(std::string_view text) {
  const auto* p = bytes_of(text);
  const auto* end = p + text.size();
  while (p != end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const int n = sequence_length(p, end);
    if (n < 0) {
      return false;
    }
    p += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  const auto* p = bytes_of(text);
  const auto* end = p + text.size();
  const auto* run = p;
  while (p != end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const int n = sequence_length(p, end);
    if (n > 0) {
      p += n;
      continue;
    }
    if (out.empty()) {
      out.reserve(text.size() + 2);
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    out += k_replacement;
    p += -n;
    run = p;
  }
  if (run == bytes_of(text)) {
    return std::string(text);
  }
  out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
  return out;
}

bool is_white_space(std::int32_t code_point) {
  return code_point >= 0 && u_isUWhiteSpace(code_point);
}

std::string_view trim_start(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_at(text, begin);
    if (!is_white_space(d.code_point)) {
      break;
    }
    begin += d.length;
  }
  return text.substr(begin);
}

std::string_view trim(std::string_view text) {
  text = trim_start(text);
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = last_start(text, end);
    if (!is_white_space(decode_at(text, start).code_point)) {
      break;
    }
    end = start;
  }
  return text.substr(0, end);
}

std::string_view first_token(std::string_view text) {
  text = trim_start(text);
  std::size_t end = 0;
  while (end < text.size()) {
    const Decoded d = decode_at(text, end);
    if (is_white_space(d.code_point)) {
      break;
    }
    end += d.length;
  }
  return text.substr(0, end);
}

std::string to_lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = ascii_lower(c);
  }
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace common::text
