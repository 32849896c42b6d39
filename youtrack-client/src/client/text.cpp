#include "client/text.hpp"

#include <random>

#include <fmt/format.h>

namespace youtrack_client::client::detail {

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view k_replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) {
        low = 0xA0;
      } else if (b == 0xED) {
        high = 0x9F;  // no surrogates
      }
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) {
        low = 0x90;
      } else if (b == 0xF4) {
        high = 0x8F;  // nothing above U+10FFFF
      }
    } else {
      out += k_replacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool valid = true;
    for (std::size_t k = 1; k < length; ++k, ++j) {
      if (j >= n) {
        valid = false;
        break;
      }
      const auto c = static_cast<unsigned char>(bytes[j]);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (c < lo || c > hi) {
        valid = false;
        break;
      }
    }
    if (valid) {
      out.append(bytes.substr(i, length));
    } else {
      out += k_replacement;
    }
    i = j;
  }
  return out;
}

bool is_visible_header_text(std::string_view value) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != '\t' && (c < 0x20 || c > 0x7E)) {
      return false;
    }
  }
  return true;
}

bool is_sendable_token(std::string_view token) {
  for (char ch : token) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c > 0x7E) {
      return false;
    }
  }
  return true;
}

namespace {

// Quotes, CR and LF would end the quoted name or the part's header; percent-encode them as
// browsers do, and keep every other byte.
std::string escape_disposition_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '"':
        out += "%22";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string multipart_body(std::string_view boundary, std::string_view file_name,
                           std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + file_name.size() + 2 * boundary.size() + 96);
  out += "--";
  out += boundary;
  out += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
  out += escape_disposition_value(file_name);
  out += "\"\r\n\r\n";
  out += bytes;
  out += "\r\n--";
  out += boundary;
  out += "--\r\n";
  return out;
}

std::string multipart_boundary(std::string_view bytes) {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    auto boundary = fmt::format("tix-boundary-{:016x}{:016x}", rng(), rng());
    if (bytes.find(boundary) == std::string_view::npos) {
      return boundary;
    }
  }
}

}  // namespace youtrack_client::client::detail
