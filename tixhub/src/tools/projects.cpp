/*
 * Answers the tool calls about projects: lookups, team membership and project roles. Lookups
 * return the client's result as JSON text. The calls that change a team or a role first turn the
 * user or group argument into one member value, so a wrong combination is refused before any
 * request. The access listing joins two server answers, the team and the assigned roles, into rows
 * of members and, on request, of other role holders.
 */
#include <tixhub/tools/projects.hpp>

#include <array>

#include <tixhub/mcp/rpc.hpp>
#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/api/roles.hpp>
#include <youtrack_client/api/vcs.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/project_access.hpp>

namespace tixhub::tools::projects {

namespace api = youtrack_client::api;
using youtrack_client::json::to_value;

// Comparing the two `has_value` results catches both mistakes at once: true and true when both are
// given, false and false when neither is. Past this check exactly one is set, which makes the
// dereference of `group` at the end valid.
api::TeamMember team_member(const std::optional<std::string>& user,
                            const std::optional<std::string>& group) {
  if (user.has_value() == group.has_value()) {
    throw mcp::RpcError(mcp::error_code::k_invalid_params, "pass exactly one of `user` or `group`");
  }
  if (user) {
    // The login becomes a path segment of the user lookup.
    return api::TeamMember::user(util::path_argument("user", *user));
  }
  return api::TeamMember::group(*group);
}

std::string list_projects(const tixhub::server::ToolContext& context, NoArgs /*args*/) {
  return util::json(api::list_projects(context.client));
}

std::string get_project(const tixhub::server::ToolContext& context, ProjectRefArgs args) {
  return util::json(api::get_project(context.client, args.short_name));
}

std::string list_states(const tixhub::server::ToolContext& context, ProjectRefArgs args) {
  return util::json(api::list_project_states(context.client, args.short_name));
}

std::string list_vcs_processors(const tixhub::server::ToolContext& context, ProjectRefArgs args) {
  return util::json(api::list_project_vcs_processors(context.client, args.short_name));
}

// Fetches the team and the roles once and derives the rows from them locally, so `members`,
// `others` and `roles` in one answer rest on the same data.
std::string list_team(const tixhub::server::ToolContext& context, ProjectTeamArgs args) {
  namespace access = youtrack_client::project_access;
  const auto team = api::get_project_team(context.client, args.short_name);
  const auto roles = api::list_project_assigned_roles(context.client, args.short_name);
  const auto members = access::member_rows(team, roles);

  mcp::Json out = mcp::Json::object();
  out["project"] = args.short_name;
  // `to_value` gives a nested JSON value. `util::json` returns text and would put a quoted string
  // here.
  out["team"] = to_value(team);
  out["members"] = to_value(members);
  // An absent `all` counts as false, and the `others` key is then left out instead of being empty.
  // `other_rows` takes the member rows as input, so those must be computed first.
  if (args.all.value_or(false)) {
    out["others"] = to_value(access::other_rows(members, roles));
  }
  out["roles"] = to_value(roles);
  return util::json(out);
}

// Building the member comes first because it may throw, and nothing has been sent at that point.
std::string add_team_member(const tixhub::server::ToolContext& context, TeamMemberArgs args) {
  const auto member = team_member(args.user, args.group);
  return util::json(api::add_project_team_member(context.client, args.short_name, member));
}

// Uses the same member rules as adding, so the arguments that added a user or group also serve to
// remove it.
std::string remove_team_member(const tixhub::server::ToolContext& context, TeamMemberArgs args) {
  const auto member = team_member(args.user, args.group);
  return util::json(api::remove_project_team_member(context.client, args.short_name, member));
}

// Returns the client's result for the grant, unlike `revoke_role`, which has to write its own
// answer.
std::string grant_role(const tixhub::server::ToolContext& context, ProjectRoleArgs args) {
  const auto member = team_member(args.user, args.group);
  return util::json(api::grant_project_role(context.client, args.short_name, member, args.role));
}

// Nothing from the revoke call is used, so the answer is put together from the arguments.
// `revoked` is a constant that is reached only if the call did not throw.
std::string revoke_role(const tixhub::server::ToolContext& context, ProjectRoleArgs args) {
  const auto member = team_member(args.user, args.group);
  api::revoke_project_role(context.client, args.short_name, member, args.role);
  mcp::Json out = mcp::Json::object();
  out["project"] = args.short_name;
  out["role"] = args.role;
  // Names the user or group through the member value, so one key covers both cases.
  out["holder"] = member.describe();
  out["revoked"] = true;
  return util::json(out);
}

// The string is the public tool name and can differ from the function: `list_states` is offered as
// `list_project_states`. Renaming a function leaves callers unaffected; changing the string does
// not.
tixhub::server::ToolRows rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<NoArgs, &list_projects>(
          "list_projects",
          "List all projects, including short name, name, description, archived status, and "
          "leader."),
      read_only<ProjectRefArgs, &get_project>("get_project",
                                              "Get a single project by its short name."),
      read_only<ProjectRefArgs, &list_states>(
          "list_project_states", "List the valid State values for a project's State custom field."),
      read_only<ProjectRefArgs, &list_vcs_processors>(
          "list_project_vcs_processors",
          "List the VCS integration processors configured on a project."),
      read_only<ProjectTeamArgs, &list_team>(
          "list_project_team",
          "List who has access to a project: the team's member users and member groups, the "
          "team group itself, and every project-scoped role assignment. Set `all: true` to also "
          "return non-member role holders (\"Other People with Access\"). Requires a YouTrack "
          "2026.1 or newer server; older servers return 404."),
      mutation<TeamMemberArgs, &add_team_member>(
          "add_project_team_member",
          "Add a user (by login) or a group (by name) to a project's team. Pass exactly one of "
          "`user` or `group`. Requires a YouTrack 2026.1 or newer server; older servers return "
          "404."),
      mutation<TeamMemberArgs, &remove_team_member>(
          "remove_project_team_member",
          "Remove a user (by login) or a group (by name) from a project's team. Pass exactly one "
          "of `user` or `group`. Requires a YouTrack 2026.1 or newer server; older servers "
          "return 404."),
      mutation<ProjectRoleArgs, &grant_role>(
          "grant_project_role",
          "Grant a project-scoped role to a user (by login) or a group (by name). Pass exactly "
          "one of `user` or `group`. Requires a YouTrack 2026.1 or newer server; older servers "
          "return 404."),
      mutation<ProjectRoleArgs, &revoke_role>(
          "revoke_project_role",
          "Revoke a project-scoped role from a user (by login) or a group (by name). Pass "
          "exactly one of `user` or `group`. Requires a YouTrack 2026.1 or newer server; older "
          "servers return 404."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::projects
