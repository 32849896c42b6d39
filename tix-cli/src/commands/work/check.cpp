/*
 * Lists the issues that have no work logged within one day. The date argument, or the current
 * time, is turned into a window of epoch milliseconds that is passed to the report call. Missing
 * issues go to the output stream and unreadable ones to the error stream, so the result stays
 * parseable.
 */
#include <tix/commands/work.hpp>

#include <ctime>
#include <ostream>
#include <string_view>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/work.hpp>

namespace tix::commands::work::check {

namespace {

using std::chrono::days;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::int64_t k_day_ms = 86'400'000;

// There is no bounds check here or in number_at: the caller must know that from + count lies
// within the text.
bool digits_at(std::string_view text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return true;
}

int number_at(std::string_view text, std::size_t from, std::size_t count) {
  int n = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// Why the text is no YYYY-MM-DD date, or nothing when it is one.
std::optional<std::string> date_problem(std::string_view text, std::chrono::year_month_day& ymd) {
  // The length test has to stay first, since the later terms index up to position 9 and rely on
  // short-circuiting.
  if (text.size() != 10 || !digits_at(text, 0, 4) || text[4] != '-' || !digits_at(text, 5, 2) ||
      text[7] != '-' || !digits_at(text, 8, 2)) {
    return "expected four digits, a hyphen, two digits, a hyphen and two digits";
  }
  const std::chrono::year year{number_at(text, 0, 4)};
  const auto month = static_cast<unsigned>(number_at(text, 5, 2));
  const auto day = static_cast<unsigned>(number_at(text, 8, 2));
  if (month < 1 || month > 12) {
    return fmt::format("month {} is not between 01 and 12", text.substr(5, 2));
  }
  ymd = std::chrono::year_month_day{year, std::chrono::month{month}, std::chrono::day{day}};
  // Catches days the month does not have, leap years included: 2023-02-29 gives "day 29 does not
  // exist in 2023-02".
  if (!ymd.ok()) {
    return fmt::format("day {} does not exist in {}", text.substr(8, 2), text.substr(0, 7));
  }
  return std::nullopt;
}

// An empty result means the local time could not be determined; the window is then computed with
// offset 0, that is in UTC.
std::optional<seconds> local_utc_offset(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) {
    return std::nullopt;
  }
  return seconds(local.tm_gmtoff);
}

}  // namespace

cli::Row row() {
  return cli::leaf<WorkCheckArgs>("check", "List issues with no work logged today (or `--date`)",
                                  run)
      .arg(cli::option(&WorkCheckArgs::date, "date", "DATE",
                       "Date to check (YYYY-MM-DD, UTC). Defaults to today"))
      .arg(cli::flag(&WorkCheckArgs::json, "json", "Emit JSON instead of a marker-list"));
}

// An explicit date means that day in UTC and ignores both now and the offset; only the default
// follows the local calendar day. Passing the time and offset in makes the result depend on the
// arguments alone.
DayWindow window_for_date_ms(const std::optional<std::string>& date,
                             std::chrono::system_clock::time_point now,
                             std::optional<seconds> utc_offset) {
  DayWindow window;
  if (date) {
    std::chrono::year_month_day ymd{};
    if (auto problem = date_problem(*date, ymd)) {
      common::fail("--date `{}` not YYYY-MM-DD: {}", *date, *problem);
    }
    // sys_days counts days since 1970-01-01, so 1970-01-02 starts at 1 * 86,400,000 ms.
    window.start = std::chrono::sys_days(ymd).time_since_epoch().count() * k_day_ms;
    window.label = *date;
  } else {
    // Today's midnight at the offset in force now.
    const seconds offset = utc_offset.value_or(seconds(0));
    const auto local = std::chrono::floor<seconds>(now).time_since_epoch() + offset;
    // Shifts to local time, rounds down to midnight, then shifts back. With offset +2 h and now
    // 1970-01-02 23:30 UTC, local time is 01:30 on the 3rd, its midnight is 172,800 s, and the
    // start is 165,600 s, which is 22:00 UTC on the 2nd.
    const auto midnight = std::chrono::floor<days>(local) - offset;
    window.start = std::chrono::duration_cast<milliseconds>(midnight).count();
    window.label = "today";
  }
  // The window has a fixed length of 24 hours.
  window.end = window.start + k_day_ms;  // also across a daylight-saving change
  return window;
}

DayWindow window_for_date_ms(const std::optional<std::string>& date) {
  const auto now = std::chrono::system_clock::now();
  // Reads the clock once, so the offset belongs to the same instant as the window.
  return window_for_date_ms(date, now, date ? std::nullopt : local_utc_offset(now));
}

void run(const WorkCheckArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  const DayWindow window = window_for_date_ms(args.date);
  const auto report = common::with_context("check work items", [&] {
    return youtrack_client::api::check_work_report(client, window.start, window.end);
  });
  // Unread issues are named so that an empty list never claims more than was checked.
  for (const auto& skipped : report.unchecked) {
    context.err << fmt::format("warning: could not read the work items of {}: {}\n", skipped.issue,
                               skipped.error);
  }
  if (args.json) {
    // The JSON holds the missing issues only, and an empty array is printed when there are none;
    // skipped issues appear solely as the warnings above.
    common::with_context("serialize missing rows",
                         [&] { output::print_json(output::Json(report.missing), out); });
    return;
  }
  for (const auto& row : report.missing) {
    out << fmt::format("- {}\n", row);
  }
  if (!report.missing.empty()) {
    return;
  }
  // Reached only with no missing issues. The unqualified message is kept for the case where every
  // issue could be read.
  if (report.unchecked.empty()) {
    out << fmt::format("All issues have work logged for {}.\n", window.label);
  } else {
    out << fmt::format("All checked issues have work logged for {}; {} could not be checked.\n",
                       window.label, report.unchecked.size());
  }
}

}  // namespace tix::commands::work::check
