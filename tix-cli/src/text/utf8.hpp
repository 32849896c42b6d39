#pragma once
// Small UTF-8 helpers of the command line: decoding, validity and terminal display width.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tix::text {

struct Decoded {
  std::int32_t code_point;  // -1 for a byte that starts no valid sequence
  std::size_t length;       // bytes consumed, at least 1
};

// Decodes the character at `pos` (pos < text.size()).
Decoded decode_at(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// Columns the text takes in a terminal: wide and full-width characters count 2, combining
// marks and format characters 0, an invalid byte 1.
std::size_t display_width(std::string_view text);

}  // namespace tix::text
