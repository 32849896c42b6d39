#pragma once
// `tix work`: log, check, list and delete the work items of issues.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::work {

// The group's table of subcommands.
cli::Row row();

namespace add {
struct WorkAddArgs {
  std::string issue_id;
  std::uint32_t minutes = 0;
  std::vector<std::string> description;
  bool json = false;
  friend bool operator==(const WorkAddArgs&, const WorkAddArgs&) = default;
};
cli::Row row();
void run(const WorkAddArgs& args, Context& context);
}  // namespace add

namespace check {
struct WorkCheckArgs {
  std::optional<std::string> date;
  bool json = false;
  friend bool operator==(const WorkCheckArgs&, const WorkCheckArgs&) = default;
};
cli::Row row();
void run(const WorkCheckArgs& args, Context& context);

// One day in epoch milliseconds, [start, end), and how the output names it.
struct DayWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::string label;
  friend bool operator==(const DayWindow&, const DayWindow&) = default;
};

// The UTC day of a strict YYYY-MM-DD --date, labelled with the text as given; without one,
// today in the local time zone, labelled "today".
DayWindow window_for_date_ms(const std::optional<std::string>& date);
// The same with the clock and the zone given: `now` and the local offset east of UTC at that
// instant (none: UTC).
DayWindow window_for_date_ms(const std::optional<std::string>& date,
                             std::chrono::system_clock::time_point now,
                             std::optional<std::chrono::seconds> utc_offset);
}  // namespace check

namespace list {
struct WorkListArgs {
  std::string issue_id;
  bool json = false;
  friend bool operator==(const WorkListArgs&, const WorkListArgs&) = default;
};
cli::Row row();
void run(const WorkListArgs& args, Context& context);
}  // namespace list

namespace delete_cmd {
struct WorkDeleteArgs {
  std::string issue_id;
  std::string work_id;
  bool yes = false;
  bool json = false;
  friend bool operator==(const WorkDeleteArgs&, const WorkDeleteArgs&) = default;
};
cli::Row row();
void run(const WorkDeleteArgs& args, Context& context);
// The outcome line, or with --json the envelope (printed also when quiet).
void emit_outcome(const WorkDeleteArgs& args, bool dry_run, bool aborted, Context& context);
}  // namespace delete_cmd

}  // namespace tix::commands::work
