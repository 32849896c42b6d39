#pragma once
// How wide text is in a terminal.

#include <cstddef>
#include <string_view>

namespace tix::text {

// Columns the text takes in a terminal: wide and full-width characters count 2, combining
// marks and format characters 0, an ill-formed subpart (common/text.hpp) 1.
std::size_t display_width(std::string_view text);

}  // namespace tix::text
