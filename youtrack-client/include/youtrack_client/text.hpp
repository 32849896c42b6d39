#pragma once
// Text rules shared by the routines and the front ends: Unicode-aware trimming and
// lower-casing, and a plain ASCII lower-casing for protocol words.

#include <string>
#include <string_view>

namespace youtrack_client::text {

// The text without leading and trailing Unicode white space (the White_Space property).
// Bytes that are not valid UTF-8 count as non-space, so trimming stops at them.
std::string_view trim_unicode(std::string_view text);

// Full Unicode lower-casing with the root locale (one character may become several).
// Invalid UTF-8 sequences become U+FFFD.
std::string to_lower_unicode(std::string_view text);

// Lower-cases A-Z only; every other byte is kept.
std::string ascii_lower(std::string_view text);

}  // namespace youtrack_client::text
