/*
 * Declares the call that returns an issue's change history as text, together with its argument
 * record. The Describe specialization pairs JSON keys with members of that record, log_summary
 * condenses the record to one line, and get_activities takes it by value.
 */
#pragma once
// The change history of one issue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::issues {

inline constexpr std::uint32_t k_default_activity_limit = 100;

// get_issue_activities: without a limit, at most 100 entries.
struct ActivitiesArgs {
  std::string issue_id;
  std::optional<std::uint32_t> limit;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    // Passes the limit as the caller gave it, so the default of 100 is not filled in here.
    return util::Summary().add("issue_id", issue_id).opt("limit", limit).finish();
  }
};

// The first `limit` activities in YouTrack's order, every category, no time window.
std::string get_activities(const tixhub::server::ToolContext& context, ActivitiesArgs args);

tixhub::server::ToolRows activity_rows();

}  // namespace tixhub::tools::issues

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::ActivitiesArgs> {
  using T = tixhub::tools::issues::ActivitiesArgs;
  static constexpr std::string_view name = "ActivitiesArgs";
  // The quoted keys are the JSON names, so a member can be renamed without changing them as long
  // as its pointer follows.
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("limit", &T::limit, Read::Optional, Write::Always,
                            "Maximum number of activity entries to return."),
                      field("dry_run", &T::dry_run, Read::Optional));
};
