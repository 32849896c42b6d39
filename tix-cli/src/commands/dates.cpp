/*
 * Converts optional day options; an absent value skips the parser and comes back as nullopt, so
 * callers can tell a missing option from a date.
 */
#include "commands/dates.hpp"

#include <common/error.hpp>
#include <youtrack_client/output.hpp>

namespace tix::commands {

std::optional<std::int64_t> parse_date_flag(std::string_view flag,
                                            const std::optional<std::string>& value) {
  if (!value) {
    return std::nullopt;
  }
  return common::with_context(flag,
                              [&] { return youtrack_client::output::parse_ymd_to_ms_utc(*value); });
}

}  // namespace tix::commands
