#pragma once
// `tix project team`: who has access to a project (team members with their project roles, and
// on request every other holder of a role there), team membership and role grants.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_client/api/team.hpp>
#include <youtrack_client/models/project.hpp>
#include <youtrack_client/project_access.hpp>

namespace tix::commands::project::team {

using Json = nlohmann::ordered_json;
using youtrack_client::api::TeamMember;
using youtrack_client::project_access::AccessRow;

cli::Row row();

// add and remove.
struct ProjectTeamMemberArgs {
  std::string short_name;
  std::optional<std::string> user;
  std::optional<std::string> group;
  bool json = false;
  friend bool operator==(const ProjectTeamMemberArgs&, const ProjectTeamMemberArgs&) = default;
};

// grant and revoke.
struct ProjectTeamRoleArgs {
  std::string short_name;
  std::optional<std::string> user;
  std::optional<std::string> group;
  std::string role;
  bool json = false;
  friend bool operator==(const ProjectTeamRoleArgs&, const ProjectTeamRoleArgs&) = default;
};

// The user or the group named; fails with "pass exactly one of --user or --group" otherwise.
TeamMember member_of(const std::optional<std::string>& user,
                     const std::optional<std::string>& group);

// Dry-run payloads, built from the names as typed: {"groups": [{"name"}]} or
// {"ownUsers": [{"login"}]}; and {"role": {"name"}, "holder": {"login"} or {"name"},
// "scope": {"$type": "ProjectScope", "project": {"shortName"}}}.
Json membership_payload(const TeamMember& member);
Json role_payload(const TeamMember& member, std::string_view role, std::string_view short_name);

// The access table: TYPE, NAME, LOGIN, ROLES (joined with ", "), and a newline.
void print_rows(std::span<const AccessRow> rows, std::ostream& out);

// The `team list --json` document: {"project", "team", "members"[, "others"], "roles"}.
struct TeamListJson {
  std::string_view project;
  const youtrack_client::models::ProjectTeam& team;
  std::span<const AccessRow> members;
  std::optional<std::span<const AccessRow>> others;  // with --all only
  std::span<const youtrack_client::models::AssignedRole> roles;

  Json to_json() const;
};

namespace list {
struct ProjectTeamListArgs {
  std::string short_name;
  bool all = false;
  bool json = false;
  friend bool operator==(const ProjectTeamListArgs&, const ProjectTeamListArgs&) = default;
};
cli::Row row();
void run(const ProjectTeamListArgs& args, Context& context);
}  // namespace list

namespace add {
cli::Row row();
void run(const ProjectTeamMemberArgs& args, Context& context);
}  // namespace add

namespace remove {
cli::Row row();
void run(const ProjectTeamMemberArgs& args, Context& context);
}  // namespace remove

namespace grant {
cli::Row row();
void run(const ProjectTeamRoleArgs& args, Context& context);
}  // namespace grant

namespace revoke {
cli::Row row();
void run(const ProjectTeamRoleArgs& args, Context& context);
}  // namespace revoke

// The grammar shared by add/remove and by grant/revoke.
cli::Row member_row(std::string name, std::string about,
                    void (*run)(const ProjectTeamMemberArgs&, Context&));
cli::Row role_row(std::string name, std::string about,
                  void (*run)(const ProjectTeamRoleArgs&, Context&));

}  // namespace tix::commands::project::team
