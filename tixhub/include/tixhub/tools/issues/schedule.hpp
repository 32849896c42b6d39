#pragma once
// The scheduling data of one issue: start and due dates, and the estimation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::issues {

inline constexpr std::string_view k_default_start_date_field = "Start date";
inline constexpr std::string_view k_default_due_date_field = "Due date";

// set_issue_schedule. The field names stay out of the summary.
struct SetScheduleArgs {
  std::string issue_id;
  std::optional<std::string> start_date;
  std::optional<std::string> due_date;
  std::optional<std::uint32_t> estimation_minutes;
  std::optional<std::string> start_date_field;
  std::optional<std::string> due_date_field;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary()
        .add("issue_id", issue_id)
        .opt("start_date", start_date)
        .opt("due_date", due_date)
        .opt("estimation_minutes", estimation_minutes)
        .finish();
  }
};

// Start date, due date, then estimation, each only when given; the first failure ends the call
// and what was written before stays. {"ok": true, "issue_id", "applied": {field: value, ...}}
std::string set_issue_schedule(const tixhub::server::ToolContext& context, SetScheduleArgs args);

tixhub::server::ToolRows schedule_rows();

}  // namespace tixhub::tools::issues

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::SetScheduleArgs> {
  using T = tixhub::tools::issues::SetScheduleArgs;
  static constexpr std::string_view name = "SetScheduleArgs";
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            tixhub::tools::util::k_issue_id_doc),
      field("start_date", &T::start_date, Read::Optional, Write::Always,
            "Start date as `yyyy-MM-dd`, written to the start-date field."),
      field("due_date", &T::due_date, Read::Optional, Write::Always,
            "Due date as `yyyy-MM-dd`, written to the due-date field."),
      field("estimation_minutes", &T::estimation_minutes, Read::Optional, Write::Always,
            "Estimation in minutes, written to the `Estimation` period field."),
      field("start_date_field", &T::start_date_field, Read::Optional, Write::Always,
            "Date custom field for the start date (default `Start date`)."),
      field("due_date_field", &T::due_date_field, Read::Optional, Write::Always,
            "Date custom field for the due date (default `Due date`)."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
