#pragma once
// Day options given as YYYY-MM-DD in UTC (sprint --start / --finish, issue history --since /
// --until).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tix::commands {

// Midnight UTC of the given YYYY-MM-DD day in epoch milliseconds, or none without a value.
// A bad date fails with the flag as the message and the date parser's message as the cause.
std::optional<std::int64_t> parse_date_flag(std::string_view flag,
                                            const std::optional<std::string>& value);

}  // namespace tix::commands
