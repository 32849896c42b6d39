/*
 * Walks UTF-8 text one character at a time through decode, which moves the caller's byte offset
 * past what it read. The validity check, the trimming and the single-character slice rest on that
 * step. The two slicing functions return views into the caller's text, so that text must outlive
 * them.
 */
#include "text.hpp"

#include <cstdint>
#include <cstring>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace youtrack_config::detail {

namespace {

// Decodes the character at `pos`; a malformed sequence gives a negative code point.
UChar32 decode(std::string_view text, std::size_t& pos) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  auto i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  // U8_NEXT reads the first byte without checking it against length, so pos must be below
  // text.size().
  U8_NEXT(s, i, length, c);
  pos = static_cast<std::size_t>(i);
  return c;
}

bool is_space(UChar32 c) {
  return c >= 0 && u_isUWhiteSpace(c);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (decode(text, pos) < 0) {
      return false;
    }
  }
  return true;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_space(decode(text, next))) {
      break;
    }
    start = next;
  }
  // Walk forwards to find the end of the last non-space character.
  std::size_t end = start;
  std::size_t pos = start;
  while (pos < text.size()) {
    auto c = decode(text, pos);
    if (!is_space(c)) {
      // For " a b " end moves to 2, then 4, giving "a b".
      end = pos;
    }
  }
  return text.substr(start, end - start);
}

std::string_view char_at(std::string_view text, std::size_t pos) {
  std::size_t next = pos;
  decode(text, next);
  return text.substr(pos, next - pos);
}

std::string os_error(int err) {
  return fmt::format("{} (os error {})", std::strerror(err), err);
}

}  // namespace youtrack_config::detail
