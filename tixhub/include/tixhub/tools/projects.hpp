#pragma once
// Tools on projects: reading projects, their State values and VCS processors, who has access
// to a project, team membership and project-scoped roles.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/api/team.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::projects {

// list_projects: nothing to pass.
struct NoArgs {
  std::optional<bool> dry_run;

  std::string log_summary() const { return {}; }
};

// get_project, list_project_states, list_project_vcs_processors.
struct ProjectRefArgs {
  std::string short_name;
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("short_name", short_name).finish(); }
};

// list_project_team.
struct ProjectTeamArgs {
  std::string short_name;
  std::optional<bool> all;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().add("short_name", short_name).flag("all", all.value_or(false)).finish();
  }
};

// add_project_team_member, remove_project_team_member: the project plus exactly one of
// `user` / `group`, which the bodies check.
struct TeamMemberArgs {
  std::string short_name;
  std::optional<std::string> user;
  std::optional<std::string> group;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary()
        .add("short_name", short_name)
        .opt("user", user)
        .opt("group", group)
        .finish();
  }
};

// grant_project_role, revoke_project_role: a membership target plus the role name.
struct ProjectRoleArgs {
  std::string short_name;
  std::string role;
  std::optional<std::string> user;
  std::optional<std::string> group;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary()
        .add("short_name", short_name)
        .add("role", role)
        .opt("user", user)
        .opt("group", group)
        .finish();
  }
};

// The user or group named by exactly one of `user` and `group`; -32602 otherwise, and for a
// login that cannot be a path segment (empty, "." or ".."). A given empty text counts as given.
youtrack_client::api::TeamMember team_member(const std::optional<std::string>& user,
                                             const std::optional<std::string>& group);

// Every project, as a JSON array.
std::string list_projects(const tixhub::server::ToolContext& context, NoArgs args);
// The project with exactly that short name.
std::string get_project(const tixhub::server::ToolContext& context, ProjectRefArgs args);
// The values of the project's State field ([] without one).
std::string list_states(const tixhub::server::ToolContext& context, ProjectRefArgs args);
std::string list_vcs_processors(const tixhub::server::ToolContext& context, ProjectRefArgs args);

// {"project", "team", "members", "others" (only with `all`), "roles"}.
std::string list_team(const tixhub::server::ToolContext& context, ProjectTeamArgs args);
// Both answer with the team as read back after the change.
std::string add_team_member(const tixhub::server::ToolContext& context, TeamMemberArgs args);
std::string remove_team_member(const tixhub::server::ToolContext& context, TeamMemberArgs args);

// The new assignment as YouTrack answers it.
std::string grant_role(const tixhub::server::ToolContext& context, ProjectRoleArgs args);
// {"project", "role", "holder", "revoked": true}.
std::string revoke_role(const tixhub::server::ToolContext& context, ProjectRoleArgs args);

// This module's rows of the tool table.
tixhub::server::ToolRows rows();

}  // namespace tixhub::tools::projects

namespace tixhub::tools::projects::docs {
inline constexpr std::string_view k_short_name = "Project short name (e.g. `PROJ`).";
inline constexpr std::string_view k_user =
    "Login of the user to act on. Mutually exclusive with `group`.";
inline constexpr std::string_view k_group =
    "Name of the user group to act on. Mutually exclusive with `user`.";
}  // namespace tixhub::tools::projects::docs

template <>
struct youtrack_client::json::Describe<tixhub::tools::projects::NoArgs> {
  using T = tixhub::tools::projects::NoArgs;
  static constexpr std::string_view name = "NoArgs";
  static constexpr auto fields = std::make_tuple(field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::projects::ProjectRefArgs> {
  using T = tixhub::tools::projects::ProjectRefArgs;
  static constexpr std::string_view name = "ProjectRefArgs";
  static constexpr auto fields =
      std::make_tuple(field("short_name", &T::short_name, Read::Required, Write::Always,
                            tixhub::tools::projects::docs::k_short_name),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::projects::ProjectTeamArgs> {
  using T = tixhub::tools::projects::ProjectTeamArgs;
  static constexpr std::string_view name = "ProjectTeamArgs";
  static constexpr auto fields =
      std::make_tuple(field("short_name", &T::short_name, Read::Required, Write::Always,
                            tixhub::tools::projects::docs::k_short_name),
                      field("all", &T::all, Read::Optional, Write::Always,
                            "Also return the non-member holders of a project-scoped role (\"Other\n"
                            "People with Access\"), matching the CLI's `--all`."),
                      field("dry_run", &T::dry_run, Read::Optional));
};

// The membership records advertise dry_run without a description.
template <>
struct youtrack_client::json::Describe<tixhub::tools::projects::TeamMemberArgs> {
  using T = tixhub::tools::projects::TeamMemberArgs;
  static constexpr std::string_view name = "TeamMemberArgs";
  static constexpr auto fields = std::make_tuple(
      field("short_name", &T::short_name, Read::Required, Write::Always,
            tixhub::tools::projects::docs::k_short_name),
      field("user", &T::user, Read::Optional, Write::Always, tixhub::tools::projects::docs::k_user),
      field("group", &T::group, Read::Optional, Write::Always,
            tixhub::tools::projects::docs::k_group),
      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::projects::ProjectRoleArgs> {
  using T = tixhub::tools::projects::ProjectRoleArgs;
  static constexpr std::string_view name = "ProjectRoleArgs";
  static constexpr auto fields = std::make_tuple(
      field("short_name", &T::short_name, Read::Required, Write::Always,
            tixhub::tools::projects::docs::k_short_name),
      field("role", &T::role, Read::Required, Write::Always,
            "Role name as the instance defines it (e.g. `Developer`)."),
      field("user", &T::user, Read::Optional, Write::Always, tixhub::tools::projects::docs::k_user),
      field("group", &T::group, Read::Optional, Write::Always,
            tixhub::tools::projects::docs::k_group),
      field("dry_run", &T::dry_run, Read::Optional));
};
