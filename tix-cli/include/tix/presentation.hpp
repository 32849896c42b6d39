#pragma once
// One-line previews of free text.

#include <cstddef>
#include <string>
#include <string_view>

namespace tix::presentation {

// Collapses every run of Unicode white space to one space (ends trimmed); if the result is
// longer than `budget` bytes, cuts it at a character boundary: with a budget of 4 or more to at
// most budget - 3 bytes followed by "...", with a smaller one to its first `budget` characters.
std::string compact_text(std::string_view text, std::size_t budget);

}  // namespace tix::presentation
