/*
 * Answers the two tool calls that read issues: a paged search and the full view of one issue. Both
 * pass their arguments to the YouTrack client and return its result as JSON text, keeping no state
 * between calls.
 */
#include <tixhub/tools/issues/search.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/issues.hpp>

namespace tixhub::tools::issues {

namespace api = youtrack_client::api;

// A call without a query searches with an empty string. `top` and `skip` are handed on unchanged,
// so their defaults and limits are not decided here.
std::string search_issues(const tixhub::server::ToolContext& context, SearchIssuesArgs args) {
  return util::json(
      api::fetch_issues_page(context.client, args.query.value_or(""), args.top, args.skip));
}

// The id check is evaluated before the client call, so a malformed id throws before any request.
std::string get_issue(const tixhub::server::ToolContext& context, GetIssueArgs args) {
  return util::json(
      api::inspect_issue(context.client, util::path_argument("issue_id", args.issue_id)));
}

tixhub::server::ToolRows search_rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<SearchIssuesArgs, &search_issues>(
          "search_issues",
          "Search issues with a YouTrack query (e.g. `project: PROJ State: Open #Unresolved`). "
          "`top` limits the count, `skip` offsets for paging. Returns id, summary, custom "
          "fields, assignee, and sprints."),
      read_only<GetIssueArgs, &get_issue>(
          "get_issue",
          "Get a single issue by its readable ID (e.g. `PROJ-123`) or database ID, including "
          "description, custom fields, comments, work items, sprints, and links."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::issues
