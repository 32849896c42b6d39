/*
 * Serves an issue's change history as one read-only tool that makes a single client call and
 * returns its result as JSON.
 */
#include <tixhub/tools/issues/activities.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/issues.hpp>

namespace tixhub::tools::issues {

namespace api = youtrack_client::api;

// The caller controls just the issue and the limit; the arguments between them stay empty, and a
// missing limit becomes k_default_activity_limit.
std::string get_activities(const tixhub::server::ToolContext& context, ActivitiesArgs args) {
  return util::json(api::list_issue_activities(
      context.client, util::path_argument("issue_id", args.issue_id), {}, std::nullopt,
      std::nullopt, args.limit.value_or(k_default_activity_limit)));
}

tixhub::server::ToolRows activity_rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<ActivitiesArgs, &get_activities>(
          "get_issue_activities", "Get the change history (activity stream) of an issue."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::issues
