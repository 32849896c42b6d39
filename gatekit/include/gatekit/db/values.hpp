#pragma once
// The clock and the email form every storage operation uses.

#include <cstdint>
#include <string>
#include <string_view>

namespace gatekit::db {

// Whole seconds since the Unix epoch, rounded down: every stored time and expiry test.
std::int64_t now_unix();

// Removes Unicode white space at both ends and applies the full Unicode lower-case mapping.
// Checks nothing else. Applied before every write and lookup by email.
std::string normalize_email(std::string_view email);

}  // namespace gatekit::db
