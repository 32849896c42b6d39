/*
 * Lists and adds issue comments. Listing goes through the client's general issue inspection and
 * picks out the comments, so it must also pick out the warning that says they could not be read;
 * adding is a direct client call.
 */
#include <tixhub/tools/comments.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/api/work.hpp>

namespace tixhub::tools::comments {

namespace api = youtrack_client::api;

namespace {

// How the dossier reports a comment read that failed: this prefix, then the error's text.
constexpr std::string_view k_comments_warning = "comments: ";

}  // namespace

std::string list_comments(const tixhub::server::ToolContext& context, ListCommentsArgs args) {
  auto dossier = api::inspect_issue(context.client, util::path_argument("issue_id", args.issue_id));
  for (const auto& warning : dossier.warnings) {
    // Without this check a failed comment read would be returned as if it were the issue's real
    // comment list. The warning "comments: timeout" becomes an error reading "timeout"; warnings
    // with other prefixes do not stop the listing.
    if (warning.starts_with(k_comments_warning)) {
      throw mcp::RpcError(mcp::error_code::k_internal_error,
                          warning.substr(k_comments_warning.size()));
    }
  }
  return util::json(dossier.comments);
}

std::string add_comment(const tixhub::server::ToolContext& context, AddCommentArgs args) {
  api::add_comment(context.client, util::path_argument("issue_id", args.issue_id), args.text);
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["issue_id"] = args.issue_id;
  return util::json(out);
}

tixhub::server::ToolRows rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<ListCommentsArgs, &list_comments>(
          "list_comments", "List comments on an issue, including author and timestamps."),
      mutation<AddCommentArgs, &add_comment>("add_comment", "Add a comment to an issue."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::comments
