/*
 * Lists an issue's custom fields and clears single ones, each through one YouTrack client call.
 * Both handlers pass the issue id through util::path_argument and return JSON text, and
 * field_rows() binds them to their tool names.
 */
#include <tixhub/tools/issues/fields.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/issue_fields.hpp>
#include <youtrack_client/api/issues.hpp>

namespace tixhub::tools::issues {

namespace api = youtrack_client::api;

std::string list_custom_fields(const tixhub::server::ToolContext& context, IssueIdArgs args) {
  return util::json(api::list_issue_custom_fields(context.client,
                                                  util::path_argument("issue_id", args.issue_id)));
}

// The field name goes to the client as the caller wrote it. An exception from the client passes
// straight through, so the ok reply is built only after the call has returned.
std::string clear_issue_field(const tixhub::server::ToolContext& context,
                              ClearIssueFieldArgs args) {
  api::clear_custom_field(context.client, util::path_argument("issue_id", args.issue_id),
                          args.field_name);
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["issue_id"] = args.issue_id;
  out["field_name"] = args.field_name;
  // Written as a constant null to show the cleared state; the field is not read back.
  out["value"] = nullptr;
  return util::json(out);
}

tixhub::server::ToolRows field_rows() {
  using namespace tixhub::server;
  // Rows pair an argument type with its handler at compile time, so changing a handler's argument
  // struct means changing its row too.
  static constexpr std::array k_rows = {
      read_only<IssueIdArgs, &list_custom_fields>(
          "list_issue_custom_fields",
          "List the custom fields and their current values on an issue."),
      mutation<ClearIssueFieldArgs, &clear_issue_field>(
          "clear_issue_field",
          "Set a single-value custom field on an issue back to no value (the state a freshly "
          "filed issue is in, e.g. `AI Agent` rendered as \"No AI Agent\"). Works for enum, user, "
          "date, and other single-value fields; use `list_issue_custom_fields` for exact field "
          "names. Clearing an already-unset field succeeds as a no-op. YouTrack rejects clearing "
          "a field the project marks required, and that error is returned verbatim. Inverse of "
          "setting a field via `apply_command`."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::issues
