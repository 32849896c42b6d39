/*
 * Answers the tool calls that list, add and delete the time entries logged on an issue. Ids pass a
 * check before they reach the client, and a malformed one throws before a request is made. The two
 * changes answer with a short confirmation made from the caller's own arguments.
 */
#include <tixhub/tools/work_items.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/work.hpp>

namespace tixhub::tools::work_items {

namespace api = youtrack_client::api;

std::string list_work_items(const tixhub::server::ToolContext& context, ListWorkItemsArgs args) {
  return util::json(
      api::list_work_items_full(context.client, util::path_argument("issue_id", args.issue_id)));
}

// The confirmation repeats the id and minutes from the request; the client's result is not used,
// so the new entry's id is not part of the answer.
std::string add_work_item(const tixhub::server::ToolContext& context, AddWorkItemArgs args) {
  api::add_work_item(context.client, util::path_argument("issue_id", args.issue_id), args.minutes,
                     args.description);
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["issue_id"] = args.issue_id;
  out["minutes"] = args.minutes;
  return util::json(out);
}

// Checks both ids before the client call. C++ leaves the order of evaluating arguments open, so if
// both are malformed either one may be the one reported.
std::string delete_work_item(const tixhub::server::ToolContext& context, DeleteWorkItemArgs args) {
  api::delete_work_item(context.client, util::path_argument("issue_id", args.issue_id),
                        util::path_argument("work_item_id", args.work_item_id));
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["deleted_work_item_id"] = args.work_item_id;
  return util::json(out);
}

// Static storage lets the table outlive the call. The template arguments tie each handler to its
// argument type, so the two have to change together.
tixhub::server::ToolRows rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<ListWorkItemsArgs, &list_work_items>(
          "list_work_items", "List time-tracking work items logged against an issue."),
      mutation<AddWorkItemArgs, &add_work_item>(
          "add_work_item",
          "Log a time-tracking work item against an issue. Requires the issue ID, a positive "
          "duration in minutes, and a description."),
      mutation<DeleteWorkItemArgs, &delete_work_item>(
          "delete_work_item", "Delete a work item from an issue by its ID."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::work_items
