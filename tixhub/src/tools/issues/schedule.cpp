/*
 * Sets an issue's start date, due date and estimation from one tool call. Dates are written as
 * custom fields whose names the caller may override, while the estimation is sent as a YouTrack
 * command. The answer lists what was set, keyed by the field name used.
 */
#include <tixhub/tools/issues/schedule.hpp>

#include <array>

#include <fmt/format.h>
#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/issue_fields.hpp>
#include <youtrack_client/api/issues.hpp>

namespace tixhub::tools::issues {

namespace api = youtrack_client::api;

// Sends the settings one by one in the order start, due, estimation. An exception from one of them
// skips those after it and leaves the earlier ones in place, with no `applied` list returned.
std::string set_issue_schedule(const tixhub::server::ToolContext& context, SetScheduleArgs args) {
  if (!args.start_date && !args.due_date && !args.estimation_minutes) {
    throw mcp::RpcError(mcp::error_code::k_invalid_params,
                        "provide at least one of start_date, due_date, or estimation_minutes");
  }
  // Runs ahead of the first date call, so a malformed id is refused before a date is written.
  if (args.start_date || args.due_date) {
    util::path_argument("issue_id", args.issue_id);
  }
  // Only an absent name takes the default; an empty string that was given is used as it stands.
  const std::string start_field =
      args.start_date_field.value_or(std::string(k_default_start_date_field));
  const std::string due_field = args.due_date_field.value_or(std::string(k_default_due_date_field));

  mcp::Json applied = mcp::Json::object();
  if (args.start_date) {
    api::set_date_field(context.client, args.issue_id, start_field, *args.start_date);
    applied[start_field] = *args.start_date;
  }
  if (args.due_date) {
    // The same name for both keeps one entry, the due date's, where the start's stood.
    api::set_date_field(context.client, args.issue_id, due_field, *args.due_date);
    applied[due_field] = *args.due_date;
  }
  if (args.estimation_minutes) {
    // 90 minutes becomes `90m`, so the command reads `Estimation 90m` and the answer shows `90m`.
    const auto estimation = fmt::format("{}m", *args.estimation_minutes);
    api::apply_command_one(context.client, args.issue_id, "Estimation " + estimation);
    applied["Estimation"] = estimation;
  }
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["issue_id"] = args.issue_id;
  out["applied"] = std::move(applied);
  return util::json(out);
}

tixhub::server::ToolRows schedule_rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      mutation<SetScheduleArgs, &set_issue_schedule>(
          "set_issue_schedule",
          "Set an issue's scheduling fields: `start_date` and/or `due_date` (each `yyyy-MM-dd`) "
          "and/or `estimation_minutes`. Provide at least one. The start/due date custom-field "
          "names are overridable (default `Start date` / `Due date`)."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::issues
