/*
 * Answers the tool calls that list tags and attach them to or detach them from an issue. Changes
 * work on tag ids, so the name the caller gives is resolved to an id first. Attaching follows a
 * plan that also says whether the tag has to be created beforehand.
 */
#include <tixhub/tools/tags.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/api/tags.hpp>

namespace tixhub::tools::tags {

namespace api = youtrack_client::api;

std::string list_tags(const tixhub::server::ToolContext& context, ListTagsArgs /*args*/) {
  return util::json(api::list_tags(context.client));
}

std::string list_issue_tags(const tixhub::server::ToolContext& context, IssueTagsArgs args) {
  return util::json(
      api::list_issue_tags(context.client, util::path_argument("issue_id", args.issue_id)));
}

// Runs in three steps: plan, create if the plan says so, attach. A failure while attaching leaves
// a tag created in the second step in place.
std::string add_issue_tag(const tixhub::server::ToolContext& context, AddIssueTagArgs args) {
  // `path_argument` returns a reference to its own argument, so this refers to `args.issue_id` and
  // is valid as long as `args` lives.
  const auto& issue_id = util::path_argument("issue_id", args.issue_id);
  // Creation is opt-in: an absent `create` is passed as false.
  auto plan =
      api::plan_add_issue_tag(context.client, issue_id, args.tag, args.create.value_or(false));
  if (plan.create) {
    // Attaching needs an id, so the new tag's id has to be stored in the plan before the next
    // call.
    plan.tag_id = api::create_tag(context.client, plan.tag_name).id;
  }
  auto attached = api::add_issue_tag(context.client, issue_id, plan.tag_id);
  mcp::Json out = mcp::Json::object();
  out["issue_id"] = args.issue_id;
  out["tag"] = youtrack_client::json::to_value(attached);
  // Reports what the plan decided, not what the caller asked for with `create`.
  out["created"] = plan.create;
  return util::json(out);
}

// Resolves the tag against the issue first. The tag found then gives the id to detach, and is kept
// so that the answer can still describe it once it is gone from the issue.
std::string remove_issue_tag(const tixhub::server::ToolContext& context, RemoveIssueTagArgs args) {
  const auto& issue_id = util::path_argument("issue_id", args.issue_id);
  auto tag = api::resolve_issue_tag(context.client, issue_id, args.tag);
  api::remove_issue_tag(context.client, issue_id, tag.id);
  mcp::Json out = mcp::Json::object();
  out["issue_id"] = args.issue_id;
  out["tag"] = youtrack_client::json::to_value(tag);
  out["removed"] = true;
  return util::json(out);
}

// The descriptions carry rules the caller relies on, such as that names are not unique and that
// creation is opt-in; keep them in step with the handlers.
tixhub::server::ToolRows rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<ListTagsArgs, &list_tags>(
          "list_tags",
          "List every issue tag defined on the instance, with its name and database id. Tag "
          "names are not unique, so the id is what identifies a tag; use this to check a name "
          "exists before `add_issue_tag`."),
      read_only<IssueTagsArgs, &list_issue_tags>(
          "list_issue_tags", "List the tags attached to one issue, with name and database id."),
      mutation<AddIssueTagArgs, &add_issue_tag>(
          "add_issue_tag",
          "Attach an EXISTING tag to an issue, resolved by exact name to its database id. This "
          "does NOT create a tag: an unknown name is an error naming the near matches, and an "
          "ambiguous name is an error naming every candidate id. Pass `create: true` to create "
          "the instance-wide tag first, which affects every project on the instance. Inverse: "
          "`remove_issue_tag`."),
      mutation<RemoveIssueTagArgs, &remove_issue_tag>(
          "remove_issue_tag",
          "Detach a tag from an issue, resolved by name or id against the tags attached to that "
          "issue. The tag itself is left defined on the instance; only the issue's reference to "
          "it is removed. The issue's tags are re-read afterwards, so a request the server "
          "accepted and then ignored is reported. Inverse of `add_issue_tag`."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::tags
