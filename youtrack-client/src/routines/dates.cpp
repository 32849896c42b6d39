/*
 * Converts between milliseconds since the epoch and calendar text in UTC. Formatting cuts the
 * count down to a day number and lets the chrono calendar split it into year, month and day;
 * parsing checks the shape first, then the calendar, and fails on anything else.
 */
#include <youtrack_client/output.hpp>

#include <chrono>

#include <fmt/format.h>

#include <common/error.hpp>

namespace youtrack_client::output {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr std::int64_t k_seconds_per_day = 86'400;
constexpr std::int64_t k_millis_per_day = 86'400'000;
// The first second of year 10000 and of year -9999: the range of the calendar we print.
constexpr std::int64_t k_end_seconds = 253'402'300'800;
constexpr std::int64_t k_begin_seconds = -377'705'116'800;

// Rounds toward minus infinity, where plain division rounds toward zero: for -1 / 1000, q is 0
// with remainder -1, the signs differ, and the result is -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

// Four digits, with a leading minus before the year 1 BC (year 0) and earlier.
std::string format_year(int year) {
  // The width of 4 counts a sign, so -5 would print as -005; negating first gives -0005.
  if (year < 0) {
    return fmt::format("-{:04}", -year);
  }
  return fmt::format("{:04}", year);
}

std::string format_day(std::int64_t day_number) {
  const std::chrono::year_month_day ymd{sys_days{days{day_number}}};
  return fmt::format("{}-{:02}-{:02}", format_year(static_cast<int>(ymd.year())),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int digits_value(std::string_view text) {
  int value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string format_millis(std::int64_t millis) {
  // Zero and below count as no date, so plain division is enough further down. 86'460'000 is
  // second 86'460, which is day 1 and second 60: "1970-01-02 00:01".
  if (millis <= 0) {
    return "unknown-date";
  }
  const std::int64_t seconds = millis / 1000;
  if (seconds >= k_end_seconds) {
    return "unknown-date";
  }
  const std::int64_t day_number = seconds / k_seconds_per_day;
  const std::int64_t second_of_day = seconds % k_seconds_per_day;
  return fmt::format("{} {:02}:{:02}", format_day(day_number), second_of_day / 3'600,
                     (second_of_day / 60) % 60);
}

std::optional<std::string> format_ymd_utc(std::int64_t millis) {
  const std::int64_t seconds = floor_div(millis, 1000);
  if (seconds < k_begin_seconds || seconds >= k_end_seconds) {
    return std::nullopt;
  }
  // Flooring puts times before 1970 on the right day: -1 ms becomes second -1, then day -1,
  // 1969-12-31.
  return format_day(floor_div(seconds, k_seconds_per_day));
}

std::int64_t parse_ymd_to_ms_utc(std::string_view text) {
  const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' && is_digit(text[0]) &&
                      is_digit(text[1]) && is_digit(text[2]) && is_digit(text[3]) &&
                      is_digit(text[5]) && is_digit(text[6]) && is_digit(text[8]) &&
                      is_digit(text[9]);
  // The substr calls and digits_value rely on this check of length and digits.
  if (shaped) {
    const std::chrono::year_month_day ymd{
        std::chrono::year{digits_value(text.substr(0, 4))},
        std::chrono::month{static_cast<unsigned>(digits_value(text.substr(5, 2)))},
        std::chrono::day{static_cast<unsigned>(digits_value(text.substr(8, 2)))}};
    // Well-shaped text can still name no real day, such as 2023-02-30.
    if (ymd.ok()) {
      return static_cast<std::int64_t>(sys_days{ymd}.time_since_epoch().count()) * k_millis_per_day;
    }
  }
  common::fail("expected YYYY-MM-DD, got `{}`", text);
}

}  // namespace youtrack_client::output
