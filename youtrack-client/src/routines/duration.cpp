/*
 * Turns a number of seconds into short text of days, hours and minutes joined by spaces, dropping
 * leftover seconds.
 */
#include <youtrack_client/duration.hpp>

#include <fmt/format.h>

namespace youtrack_client::duration {

std::string humanize_seconds(std::int64_t whole_seconds, bool has_sub_second) {
  if (whole_seconds == 0 && !has_sub_second) {
    return "0m";
  }
  // A span cannot be negative in YouTrack; a caller's negative difference shows as nothing.
  const std::int64_t s = whole_seconds < 0 ? 0 : whole_seconds;
  const std::int64_t days = s / k_seconds_per_day;
  const std::int64_t hours = (s / 3'600) % 6;
  const std::int64_t minutes = (s / 60) % 60;

  std::string out;
  auto add = [&out](std::int64_t value, char unit) {
    if (!out.empty()) {
      out += ' ';
    }
    out += fmt::format("{}{}", value, unit);
  };
  if (s >= k_seconds_per_day) {
    add(days, 'd');
  }
  if (hours != 0) {
    add(hours, 'h');
  }
  // Minutes are written even when zero if no larger unit was, so 59 seconds gives "0m" and the
  // text is never empty.
  if (minutes != 0 || out.empty()) {
    add(minutes, 'm');
  }
  return out;
}

}  // namespace youtrack_client::duration
