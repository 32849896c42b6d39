#pragma once
// Text rules shared by every layer: UTF-8 validation, decoding and repair, Unicode-aware trimming
// and lower-casing (ICU, root locale), and plain ASCII lower-casing for protocol words.
//
// Ill-formed UTF-8 is cut into maximal subparts, as Unicode recommends: each is one character
// when decoding and one U+FFFD when repairing (so "\xE2\x82z" is two characters, the first
// ill-formed).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common::text {

inline constexpr std::string_view k_replacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed sequence at `p` (p < end, *p >= 0x80), or minus the length of the
// maximal ill-formed subpart there. Inline: the JSON reader calls it for every non-ASCII byte.
inline int sequence_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char b0 = p[0];
  int need;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) {
      lo = 0xA0;  // no overlong forms
    } else if (b0 == 0xED) {
      hi = 0x9F;  // no surrogates
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) {
      lo = 0x90;
    } else if (b0 == 0xF4) {
      hi = 0x8F;  // nothing above U+10FFFF
    }
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (p + k >= end) {
      return -k;
    }
    const unsigned char b = p[k];
    if (b < lo || b > hi) {
      return -k;
    }
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

struct Decoded {
  std::int32_t code_point;  // -1 for an ill-formed subpart
  std::size_t length;       // bytes taken, at least 1
};

// The character at `pos` (pos < text.size()).
Decoded decode_at(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// The text with each maximal ill-formed subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// True for the characters of Unicode's White_Space property.
bool is_white_space(std::int32_t code_point);

// Without Unicode white space at both ends, or at the start only. An ill-formed subpart is not
// white space, so trimming stops at it.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
// The first run of characters that are not white space, after any leading white space ("" when
// there is none).
std::string_view first_token(std::string_view text);

// Full Unicode lower-casing with the root locale (one character may become several); ill-formed
// subparts become U+FFFD.
std::string to_lower(std::string_view text);

// Lower-cases A-Z only; every other byte is kept.
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace common::text
