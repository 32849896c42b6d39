/*
 * Trims, tokenizes and repairs UTF-8 text by stepping through whole characters with ICU's macros.
 * Trimming works on byte offsets from both ends, and the views it returns point into the caller's
 * buffer, so they must not outlive it.
 */
#include "commands/version/text.hpp"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tix::commands::version::text {

namespace {

// Length in bytes of the white-space character starting at `i`, or 0 when it is not one.
size_t space_at(std::string_view s, size_t i) {
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
  // U8_NEXT sets c negative for an ill-formed sequence, which therefore counts as text.
  if (c < 0 || !u_isUWhiteSpace(c)) {
    return 0;
  }
  return static_cast<size_t>(pos) - i;
}

// Start of the character that ends right before `end`.
size_t previous_start(std::string_view s, size_t end) {
  size_t start = end - 1;
  // Steps back over continuation bytes (10xxxxxx), at most to four bytes, the longest UTF-8
  // character.
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  return start;
}

size_t skip_spaces(std::string_view s, size_t i) {
  while (i < s.size()) {
    size_t n = space_at(s, i);
    if (n == 0) {
      break;
    }
    i += n;
  }
  return i;
}

}  // namespace

std::string_view trim(std::string_view s) {
  size_t begin = skip_spaces(s, 0);
  size_t end = s.size();
  while (end > begin) {
    size_t start = previous_start(s, end);
    // The character must end exactly at `end`. For "a" plus the two-byte no-break space, start is
    // 1 and both lengths are 2, so it is removed; a stray continuation byte after a space gives
    // unequal lengths and stops the loop.
    if (start < begin || space_at(s, start) != end - start) {
      break;
    }
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string_view first_token(std::string_view s) {
  size_t begin = skip_spaces(s, 0);
  size_t end = begin;
  while (end < s.size() && space_at(s, end) == 0) {
    U8_FWD_1(reinterpret_cast<const uint8_t*>(s.data()), end, s.size());
  }
  return s.substr(begin, end - begin);
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  int32_t i = 0;
  const auto length = static_cast<int32_t>(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  while (i < length) {
    int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
  }
  return out;
}

}  // namespace tix::commands::version::text
