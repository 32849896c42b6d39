#pragma once
// Unicode-aware white-space helpers for registry texts and --url values.

#include <string>
#include <string_view>

namespace tix::commands::version::text {

// Without leading and trailing Unicode white space (invalid UTF-8 counts as text).
std::string_view trim(std::string_view s);
// The first run of characters that are not Unicode white space ("" when there is none).
std::string_view first_token(std::string_view s);
// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);

}  // namespace tix::commands::version::text
