/*
 * Declares a call that charts a chosen set of issues as text, and the record that steers it. The
 * record carries the selection plus optional overrides for field names, link verbs and the length
 * of a working day. Its Describe specialization ties JSON keys to members, and log_summary boils
 * the record down to one line. The record does not enforce the choice between the two selectors:
 * both are plain optionals, so both or neither can be set when it arrives.
 */
#pragma once
// A computed Gantt-style timeline of a set of issues.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::issues {

// get_issue_timeline: exactly one of `query` and `issue_ids`; each override replaces its
// default unchanged. Only the selection reaches the summary.
struct TimelineArgs {
  std::optional<std::string> query;
  std::optional<std::vector<std::string>> issue_ids;
  std::optional<std::string> start_date_field;
  std::optional<std::string> estimation_field;
  std::optional<std::string> due_date_field;
  std::optional<std::string> assignee_field;
  std::optional<std::string> dependency_link;
  std::optional<std::string> aggregation_link;
  // Divides an estimation into days when an issue has no stored end date: at the documented
  // default of 480, an estimation of 960 minutes makes two days.
  std::optional<std::int64_t> minutes_per_day;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    // The id list is logged as its length, not its contents: three ids give 3, and a given but
    // empty list gives 0, which stays distinct from an absent list.
    return util::Summary()
        .opt("query", query)
        .opt("issue_ids", issue_ids ? std::optional<std::size_t>(issue_ids->size()) : std::nullopt)
        .finish();
  }
};

// {"entries": [...]}, one entry per issue of the set, in its order.
std::string get_issue_timeline(const tixhub::server::ToolContext& context, TimelineArgs args);

tixhub::server::ToolRows timeline_rows();

}  // namespace tixhub::tools::issues

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::TimelineArgs> {
  using T = tixhub::tools::issues::TimelineArgs;
  static constexpr std::string_view name = "TimelineArgs";
  // The defaults quoted in these texts are not set by the record, whose members stay empty when
  // omitted. A changed default therefore needs its text changed here too.
  static constexpr auto fields = std::make_tuple(
      field("query", &T::query, Read::Optional, Write::Always,
            "YouTrack search query selecting the issues to chart, e.g.\n"
            "`project: PROJ #Unresolved`. Provide exactly one of `query` or\n"
            "`issue_ids`."),
      field("issue_ids", &T::issue_ids, Read::Optional, Write::Always,
            "Explicit set of issue IDs to chart, in the order they should appear.\n"
            "Provide exactly one of `query` or `issue_ids`."),
      field("start_date_field", &T::start_date_field, Read::Optional, Write::Always,
            "Date custom field holding each bar's start (default `Start date`)."),
      field("estimation_field", &T::estimation_field, Read::Optional, Write::Always,
            "Period custom field holding each bar's duration (default `Estimation`)."),
      field("due_date_field", &T::due_date_field, Read::Optional, Write::Always,
            "Date custom field holding a stored end date, preferred over a computed\n"
            "one (default `Due date`)."),
      field("assignee_field", &T::assignee_field, Read::Optional, Write::Always,
            "People custom field used as each bar's owner (default `Assignee`)."),
      field("dependency_link", &T::dependency_link, Read::Optional, Write::Always,
            "Dependency link verb; the issues a bar depends on (default `depends on`)."),
      field("aggregation_link", &T::aggregation_link, Read::Optional, Write::Always,
            "Aggregation link verb; the parent/child rollup (default `parent for`)."),
      field("minutes_per_day", &T::minutes_per_day, Read::Optional, Write::Always,
            "Working minutes per day, used to turn an estimation into calendar days\n"
            "when no stored end date exists (default `480`, i.e. 8h)."),
      field("dry_run", &T::dry_run, Read::Optional));
};
