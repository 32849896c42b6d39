#pragma once
// UTF-8 helpers of the store.

#include <cstddef>
#include <string>
#include <string_view>

namespace youtrack_config::detail {

bool is_valid_utf8(std::string_view text);

// Drops Unicode white space (the White_Space property) at both ends.
std::string_view trim_unicode(std::string_view text);

// The bytes of the character starting at `pos` (one byte for a malformed sequence).
std::string_view char_at(std::string_view text, std::size_t pos);

// "<message> (os error <n>)".
std::string os_error(int err);

}  // namespace youtrack_config::detail
