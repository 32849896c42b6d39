#pragma once
// UTF-8 validation shared by the reader and the writer.

#include <cstddef>

namespace youtrack_client::json::detail {

inline constexpr char k_replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid sequence at `p` (p < end, *p >= 0x80), or minus the length of the
// maximal invalid subpart there (each such subpart becomes one U+FFFD).
inline int utf8_sequence(const unsigned char* p, const unsigned char* end) {
  const unsigned char b0 = p[0];
  int need;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) {
      lo = 0xA0;
    } else if (b0 == 0xED) {
      hi = 0x9F;
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) {
      lo = 0x90;
    } else if (b0 == 0xF4) {
      hi = 0x8F;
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

}  // namespace youtrack_client::json::detail
