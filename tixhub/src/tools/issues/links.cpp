/*
 * Answers the tool calls that list, create and remove links between issues, and counts an issue's
 * linked issues per label. The handlers turn their arguments into calls on the YouTrack client and
 * return JSON text. Those that change a link read the source issue's links again afterwards, so
 * the counts they report come from the server and not from arithmetic on the request.
 */
#include <tixhub/tools/issues/links.hpp>

#include <array>
#include <cstdint>
#include <map>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/links.hpp>

namespace tixhub::tools::issues {

namespace api = youtrack_client::api;

namespace {

// Call this only after the change went through, since `ok` is a constant here. The counts take one
// more request; if that throws, the caller sees the error although the link change stands.
std::string link_result(const youtrack_client::client::Client& client, const LinkArgs& args) {
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["issue_id"] = args.issue_id;
  out["link_type"] = args.link_type;
  out["target_issue_id"] = args.target_issue_id;
  out["linkedIssueCounts"] = linked_issue_counts(client, args.issue_id);
  return util::json(out);
}

}  // namespace

// Adds up targets, not summaries: two entries labelled `relates to` with 2 and 1 targets give
// `relates to` = 3. No links at all gives an empty object.
mcp::Json build_linked_issue_counts(
    const std::vector<youtrack_client::models::IssueLinkSummary>& links) {
  std::map<std::string, std::uint64_t> counts;  // std::less on std::string is byte order
  for (const auto& link : links) {
    // Without this skip a link type with no targets would show up with a count of 0.
    if (link.targets.empty()) {
      continue;
    }
    // A missing or empty verb falls back to the link type's name, so those targets are still
    // counted.
    const auto& label = link.verb && !link.verb->empty() ? *link.verb : link.link_type;
    counts[label] += link.targets.size();
  }
  mcp::Json out = mcp::Json::object();
  for (const auto& [label, n] : counts) {
    out[label] = n;
  }
  return out;
}

mcp::Json linked_issue_counts(const youtrack_client::client::Client& client,
                              std::string_view issue_id) {
  return build_linked_issue_counts(api::list_issue_links(client, issue_id));
}

std::string list_link_types(const tixhub::server::ToolContext& context, NoArgs /*args*/) {
  return util::json(api::list_link_types(context.client));
}

// The `api::` prefix matters: this function has the same name as the client call it wraps.
std::string list_issue_links(const tixhub::server::ToolContext& context, IssueIdArgs args) {
  return util::json(
      api::list_issue_links(context.client, util::path_argument("issue_id", args.issue_id)));
}

std::string link_issues(const tixhub::server::ToolContext& context, LinkArgs args) {
  api::create_link(context.client, util::path_argument("issue_id", args.issue_id), args.link_type,
                   args.target_issue_id);
  return link_result(context.client, args);
}

std::string remove_issue_link(const tixhub::server::ToolContext& context, LinkArgs args) {
  // Both checks run for their exception alone, before any request; the returned references are not
  // needed because `args` is used below.
  util::path_argument("issue_id", args.issue_id);
  util::path_argument("target_issue_id", args.target_issue_id);
  try {
    api::delete_link(context.client, args.issue_id, args.link_type, args.target_issue_id);
  } catch (const api::ApiError& e) {
    // A link that is not there is the caller's to fix, unlike an issue YouTrack cannot find.
    if (e.kind() == api::ApiErrorKind::Invalid) {
      // Keeps the client's message but changes the error type, so the caller is told that its
      // parameters were wrong.
      throw mcp::RpcError(mcp::error_code::k_invalid_params, e.message());
    }
    // Rethrows the same exception object, so the other kinds reach the caller unchanged.
    throw;
  }
  return link_result(context.client, args);
}

// Pairs each handler with its argument type, tool name and description. `read_only` and `mutation`
// tell lookups from changes, so a handler that starts to write must change its wrapper too.
tixhub::server::ToolRows link_rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<NoArgs, &list_link_types>(
          "list_link_types",
          "List the issue link types configured on the instance (e.g. Relates, Depends on), "
          "including the command-language verbs."),
      read_only<IssueIdArgs, &list_issue_links>(
          "list_issue_links",
          "List an issue's links as focused summaries: link-type name, direction, command verb, "
          "and target issue ids."),
      mutation<LinkArgs, &link_issues>(
          "link_issues",
          "Create a link from one issue to another. Identify `link_type` by its command verb "
          "(e.g. `depends on`, `parent for`, `relates to`) or the link-type display name; use "
          "`list_link_types` to discover the available verbs. Returns `linkedIssueCounts`, the "
          "source issue's per-verb link counts after the change. Inverse: `remove_issue_link`."),
      mutation<LinkArgs, &remove_issue_link>(
          "remove_issue_link",
          "Remove an existing link from one issue to another, identified by the same "
          "`link_type` verb/name used to create it. Returns `linkedIssueCounts`, the source "
          "issue's per-verb link counts after removal, so the caller can confirm the count "
          "dropped. Both ids may be readable (e.g. `PROJ-123`) or internal. Removing a link that "
          "does not exist is an invalid-params error naming the link, distinct from an "
          "unresolvable issue id. Inverse of `link_issues`."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::issues
