#pragma once
// Whether a text is well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.

#include <string_view>

namespace common {

bool is_valid_utf8(std::string_view text);

}  // namespace common
