/*
 * Turns tool calls about agile boards and sprints into YouTrack client calls, and their results
 * into JSON text. Each handler takes the client from the ToolContext and its arguments by value,
 * and keeps no state between calls. Creating and updating go through a plan that is built first
 * and then executed, while deletion resolves the board name to an id before it removes anything.
 * rows() ties the handlers to their tool names, and the server's tool table collects them from
 * there.
 */
#include <tixhub/tools/agile.hpp>

#include <array>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tixhub/mcp/rpc.hpp>
#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/boards.hpp>
#include <youtrack_client/api/sprints.hpp>

namespace tixhub::tools::agile {

namespace api = youtrack_client::api;

// Logs the values themselves, with the project list joined into one entry, so projects AB and CD
// appear as AB,CD.
std::string CreateBoardArgs::log_summary() const {
  return util::Summary()
      .add("board", name)
      .add("projects", fmt::format("{}", fmt::join(projects, ",")))
      .opt("owner", owner)
      .opt("template", template_name)
      .finish();
}

// Settings reported with flag() show whether the caller supplied them, not what they contain,
// while opt() is handed the optional itself. A new setting needs an entry here as well as a copy
// in update_board.
std::string UpdateBoardArgs::log_summary() const {
  return util::Summary()
      .add("board", board_name)
      .flag("name", name.has_value())
      .flag("owner", owner.has_value())
      .flag("projects", projects.has_value())
      .flag("column_field", column_field.has_value())
      .flag("wip", wip.has_value())
      .flag("swimlane_field", swimlane_field.has_value())
      .opt("no_swimlanes", no_swimlanes)
      .opt("sprints", sprints)
      .opt("explicit_sprints", explicit_sprints)
      .flag("estimation_field", estimation_field.has_value())
      .flag("color_coding_field", color_coding_field.has_value())
      .opt("color_coding_project", color_coding_project)
      .flag("backlog", backlog.has_value())
      .flag("visible_for", visible_for.has_value())
      .flag("updateable_by", updateable_by.has_value())
      .finish();
}

std::string list_boards(const tixhub::server::ToolContext& context, NoArgs /*args*/) {
  return util::json(api::list_boards(context.client));
}

std::string get_board(const tixhub::server::ToolContext& context, GetBoardArgs args) {
  return util::json(api::get_board(context.client, args.board_name));
}

std::string list_sprints(const tixhub::server::ToolContext& context, ListSprintsArgs args) {
  return util::json(api::list_sprints(context.client, args.board_name));
}

// The client call takes a list of issues, so the single id is wrapped in braces. The reply is
// built from the arguments once the call has returned, so an exception from it means no ok is
// reported.
std::string set_issue_sprint(const tixhub::server::ToolContext& context, SetSprintArgs args) {
  api::set_issues_sprint(context.client, {args.issue_id}, args.board_name, args.sprint_name);
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["issue_id"] = args.issue_id;
  out["board"] = args.board_name;
  out["sprint"] = args.sprint_name;
  return util::json(out);
}

std::string create_board(const tixhub::server::ToolContext& context, CreateBoardArgs args) {
  // Execution receives nothing but the client and this plan, so whatever the arguments ask for has
  // to be settled in this step.
  const auto plan = api::plan_create_board(context.client, args.name, args.projects, args.owner,
                                           args.template_name);
  return util::json(api::create_board(context.client, plan));
}

std::string delete_board(const tixhub::server::ToolContext& context, DeleteBoardArgs args) {
  // The delete needs the id from this lookup, and the reply reports the resolved board's name and
  // id in place of the caller's text.
  const auto board = api::resolve_board(context.client, args.board_name);
  api::delete_board(context.client, args.board_name, board.id);
  mcp::Json out = mcp::Json::object();
  out["board"] = board.name;
  out["id"] = board.id;
  out["deleted"] = true;
  return util::json(out);
}

std::string update_board(const tixhub::server::ToolContext& context, UpdateBoardArgs args) {
  api::UpdateBoardRequest request;
  // Entries are parsed before any client call, so one bad entry aborts the update with nothing
  // written. Without wip, nothing is added to the request's list.
  if (args.wip) {
    for (const auto& entry : *args.wip) {
      try {
        request.wip.push_back(api::WipLimitArg::parse(entry));
      } catch (const common::Error& e) {
        // Rethrown as an RPC error whose prefix says which argument failed, followed by the
        // parser's own message.
        throw mcp::RpcError(mcp::error_code::k_internal_error,
                            fmt::format("invalid wip value: {}", e.message()));
      }
    }
  }
  request.board = std::move(args.board_name);
  request.name = std::move(args.name);
  request.owner = std::move(args.owner);
  request.projects = std::move(args.projects);
  request.column_field = std::move(args.column_field);
  request.swimlane_field = std::move(args.swimlane_field);
  // A missing value and an explicit false come out the same here, unlike sprints and
  // explicit_sprints below, which are passed on without a default.
  request.no_swimlanes = args.no_swimlanes.value_or(false);
  request.sprints = args.sprints;
  request.explicit_sprints = args.explicit_sprints;
  request.estimation_field = std::move(args.estimation_field);
  request.color_coding_field = std::move(args.color_coding_field);
  request.color_coding_project = args.color_coding_project.value_or(false);
  request.backlog = std::move(args.backlog);
  request.visible_for = std::move(args.visible_for);
  request.updateable_by = std::move(args.updateable_by);
  const auto plan = api::plan_update_board(context.client, request);
  return util::json(api::update_board(context.client, plan));
}

tixhub::server::ToolRows rows() {
  using namespace tixhub::server;
  // std::array deduces its element type and length from the entries, so a new tool is one more row
  // and needs no count. Use mutation for a handler that changes data on the server and read_only
  // for one that just fetches.
  static constexpr std::array k_rows = {
      read_only<NoArgs, &list_boards>("list_boards", "List agile boards (id and name)."),
      read_only<GetBoardArgs, &get_board>(
          "get_board",
          "Read the full settings of one agile board by name: owner, projects, column settings "
          "and WIP limits, swimlanes, sprint settings and sprints, estimation fields, colour "
          "coding, backlog, and visibility."),
      mutation<CreateBoardArgs, &create_board>(
          "create_board",
          "Create an agile board. `projects` is the list of project short names the board draws "
          "from and must not be empty; `owner` defaults to the authenticated account; `template` "
          "(`kanban` or `scrum`) pre-populates columns and sprints, and omitting it creates a "
          "board with no columns."),
      mutation<UpdateBoardArgs, &update_board>(
          "update_board",
          "Change the settings of an agile board. Only the settings named in the arguments are "
          "written, so anything omitted is left as it is on the server. A name that matches "
          "several projects, groups, fields, or columns is an error listing the candidates "
          "rather than a guess."),
      mutation<DeleteBoardArgs, &delete_board>(
          "delete_board",
          "Delete an agile board by name, then re-read the board list to confirm the delete took "
          "effect. The board's sprints go with it; the issues do not."),
      read_only<ListSprintsArgs, &list_sprints>(
          "list_sprints", "List the sprints on an agile board by board name."),
      mutation<SetSprintArgs, &set_issue_sprint>(
          "set_issue_sprint",
          "Assign an issue to a sprint on an agile board (both identified by name)."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::agile
