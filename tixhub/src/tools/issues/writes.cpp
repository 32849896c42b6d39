/*
 * Answers the tool calls that create, update and delete issues or run a YouTrack command on one.
 * The handlers pass their arguments to the client and return either its result or a short
 * confirmation as JSON text. Running a command has a second path, a dry run, which asks the server
 * how it reads the command and reports that without applying it.
 */
#include <tixhub/tools/issues/writes.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/issues.hpp>

namespace tixhub::tools::issues {

namespace api = youtrack_client::api;

// The request is filled by position, so these values must stay in the order of the fields of
// `CreateIssueRequest`. `args` is moved from and must not be read afterwards.
std::string create_issue(const tixhub::server::ToolContext& context, CreateIssueArgs args) {
  api::CreateIssueRequest request{std::move(args.project_short_name), std::move(args.summary),
                                  std::move(args.description).value_or(""),
                                  std::move(args.issue_type), std::move(args.assignee)};
  return util::json(api::create_issue(context.client, request));
}

// Summary and description go on as received, so it is the client call that decides what an absent
// one means.
std::string update_issue(const tixhub::server::ToolContext& context, UpdateIssueArgs args) {
  return util::json(api::update_summary_description(context.client,
                                                    util::path_argument("issue_id", args.issue_id),
                                                    args.summary, args.description));
}

// The confirmation repeats the id the caller sent and is built only after the delete call returned
// without throwing.
std::string delete_issue(const tixhub::server::ToolContext& context, DeleteIssueArgs args) {
  api::delete_issue(context.client, util::path_argument("issue_id", args.issue_id));
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["deleted_issue_id"] = args.issue_id;
  return util::json(out);
}

// Without the dry-run setting the command is applied at once and the answer returns early;
// everything below that branch only previews.
std::string apply_command(const tixhub::server::ToolContext& context, ApplyCommandArgs args) {
  if (!util::dry_run_set(args)) {
    api::apply_command_one(context.client, args.issue_id, args.command);
    mcp::Json out = mcp::Json::object();
    out["ok"] = true;
    out["issue_id"] = args.issue_id;
    out["command"] = args.command;
    return util::json(out);
  }
  // The preview call takes a list of issues, hence the braces around a single id.
  const auto assist = api::preview_command(context.client, {args.issue_id}, args.command);
  mcp::Json commands = mcp::Json::array();
  // One entry per command the server recognised in the text, so a text holding two commands gives
  // two entries, each with its own error and delete marks.
  for (const auto& c : assist.commands) {
    mcp::Json one = mcp::Json::object();
    one["description"] = c.description_text();
    one["error"] = c.error;
    one["delete"] = c.delete_;
    commands.push_back(std::move(one));
  }
  mcp::Json preview = mcp::Json::object();
  preview["endpoint"] = "/api/commands/assist";
  // Sums up the entries, so a caller can test one value instead of walking the list.
  preview["has_errors"] = assist.has_errors();
  preview["commands"] = std::move(commands);
  return util::dry_run_envelope("apply_command", args, std::move(preview));
}

// `apply_command` is registered as `previewable_mutation` because its handler has the dry-run
// branch; the `mutation` handlers here have none and act whenever they are called.
tixhub::server::ToolRows write_rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      mutation<CreateIssueArgs, &create_issue>(
          "create_issue",
          "Create a new issue. Requires the project short name and a summary; description, "
          "issue type, and assignee are optional."),
      mutation<UpdateIssueArgs, &update_issue>(
          "update_issue", "Update an existing issue's summary and/or description."),
      mutation<DeleteIssueArgs, &delete_issue>(
          "delete_issue",
          "Delete an issue by its ID (a readable id like `PROJ-123`, a database id, or a draft "
          "id like `3-22`). WARNING: deletion is IRREVERSIBLE; the caller is responsible for "
          "confirming intent before calling. Inverse of `create_issue` / `create_draft_issue`."),
      previewable_mutation<ApplyCommandArgs, &apply_command>(
          "apply_command",
          "Apply a YouTrack command to an issue (e.g. `State Fixed`, `Assignee me`, `Priority "
          "Critical`). General-purpose way to change fields and links via the command "
          "language. For tags prefer `add_issue_tag` / `remove_issue_tag`, which resolve the tag "
          "to its id and never create one by accident."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::issues
