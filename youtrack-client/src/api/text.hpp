#pragma once
// Small text routines of the operations: Unicode-aware trimming and case folding.

#include <string>
#include <string_view>

namespace youtrack_client::api::text {

// Without Unicode white space at both ends.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
// Only A-Z are folded.
std::string ascii_lower(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);
// Full Unicode lower-casing (ICU, root locale).
std::string unicode_lower(std::string_view s);

}  // namespace youtrack_client::api::text
