/*
 * Builds the access table of a project from its team and its role assignments. member_rows lists
 * the team's own users and groups; other_rows takes rows already listed and adds the remaining
 * role holders. Both collect roles by holder id, so ids must be comparable across users, groups
 * and teams.
 */
#include <youtrack_client/project_access.hpp>

#include <algorithm>
#include <string_view>

namespace youtrack_client::project_access {
namespace {

// Roles keep the order of the assignments, and a role name assigned twice appears twice.
std::vector<std::string> roles_of(std::string_view holder_id,
                                  std::span<const models::AssignedRole> assigned_roles) {
  std::vector<std::string> roles;
  for (const auto& assigned : assigned_roles) {
    if (assigned.holder.id == holder_id) {
      roles.push_back(assigned.role.name);
    }
  }
  return roles;
}

std::string_view kind_of_holder(std::string_view type) {
  if (type == "ProjectTeam") {
    return "team";
  }
  if (type == "User") {
    return "user";
  }
  // Any type other than the two above is shown as a group.
  return "group";
}

bool has_id(std::span<const AccessRow> rows, std::string_view id) {
  return std::any_of(rows.begin(), rows.end(), [id](const AccessRow& row) { return row.id == id; });
}

}  // namespace

std::vector<AccessRow> member_rows(const models::ProjectTeam& team,
                                   std::span<const models::AssignedRole> assigned_roles) {
  std::vector<AccessRow> rows;
  for (const auto& user : team.own_users) {
    rows.push_back(AccessRow{"user", user.id, user.full_name.empty() ? user.login : user.full_name,
                             user.login, roles_of(user.id, assigned_roles)});
  }
  for (const auto& group : team.groups) {
    rows.push_back(
        AccessRow{"group", group.id, group.name, "", roles_of(group.id, assigned_roles)});
  }
  // Users and groups get a row even without roles, but the team itself appears only when it holds
  // one.
  if (auto team_roles = roles_of(team.id, assigned_roles); !team_roles.empty()) {
    rows.push_back(AccessRow{"team", team.id, team.name, "", std::move(team_roles)});
  }
  return rows;
}

std::vector<AccessRow> other_rows(std::span<const AccessRow> listed,
                                  std::span<const models::AssignedRole> assigned_roles) {
  std::vector<AccessRow> rows;
  for (const auto& assigned : assigned_roles) {
    const auto& holder = assigned.holder;
    // The second check matters for a holder with several assignments: its first row already
    // carries all its roles, so later ones are skipped.
    if (has_id(listed, holder.id) || has_id(rows, holder.id)) {
      continue;
    }
    rows.push_back(AccessRow{std::string(kind_of_holder(holder.type)), holder.id,
                             holder.full_name.empty() ? holder.name : holder.full_name,
                             holder.login, roles_of(holder.id, assigned_roles)});
  }
  return rows;
}

}  // namespace youtrack_client::project_access
