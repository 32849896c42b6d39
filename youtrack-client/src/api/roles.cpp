/*
 * Lists, grants and revokes roles scoped to a project. Both writes first resolve the project and
 * the holder to ids, then scan the project's current assignments: a grant requires that no
 * matching one exists, a revoke that one does. The assignments come from a single list covering
 * more than one project, which is narrowed down here.
 */
#include <youtrack_client/api/roles.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/projects.hpp>

#include "api/admin.hpp"
#include "api/request.hpp"

namespace youtrack_client::api {

// Fetches the whole assignment list and keeps entries whose scope names this project id.
// Assignments without a project in their scope are dropped, so a role held more widely does not
// appear. The short name is used just in the error text.
std::vector<models::AssignedRole> assigned_roles_for_project(const client::Client& client,
                                                             std::string_view project_id,
                                                             std::string_view short_name) {
  auto all = admin::needing(
      "Read Project", fmt::format("reading the role assignments of project '{}'", short_name), [&] {
        return fetch_all_pages<models::AssignedRole>(
            client, fmt::format("/api/assignedRoles?fields={}", k_assigned_role_fields));
      });
  std::vector<models::AssignedRole> out;
  for (auto& assignment : all) {
    if (assignment.scope.project && assignment.scope.project->id == project_id) {
      out.push_back(std::move(assignment));
    }
  }
  return out;
}

std::vector<models::AssignedRole> list_project_assigned_roles(const client::Client& client,
                                                              std::string_view short_name) {
  auto project = get_project(client, short_name);
  return assigned_roles_for_project(client, project.id, short_name);
}

models::Role resolve_role(const client::Client& client, std::string_view name) {
  auto roles =
      fetch_all_pages<models::Role>(client, fmt::format("/api/roles?fields={}", k_role_fields));
  std::vector<std::string> names;
  for (auto& role : roles) {
    if (role.name == name) {
      return std::move(role);
    }
    // Gathered along the way for the error below, which needs the full list precisely when no role
    // matched.
    names.push_back(role.name);
  }
  invalid("role '{}' not found; available roles: {}", name, fmt::join(names, ", "));
}

// Role and holder are resolved before the scan because the duplicate check compares ids, not
// display names.
models::AssignedRole grant_project_role(const client::Client& client, std::string_view short_name,
                                        const TeamMember& member, std::string_view role_name) {
  auto project = get_project(client, short_name);
  auto role = resolve_role(client, role_name);
  auto holder = resolve_holder(client, member);
  for (const auto& a : assigned_roles_for_project(client, project.id, short_name)) {
    if (a.role.id == role.id && a.holder.id == holder.id) {
      invalid("{} already holds the '{}' role on '{}'", member.describe(), role_name, short_name);
    }
  }
  nlohmann::ordered_json body;
  body["role"] = {{"id", role.id}};
  body["holder"] = {{"id", holder.id}, {"$type", holder.type}};
  // The nested braces build JSON objects: for a project id of "0-1" the scope becomes
  // {"$type":"ProjectScope","project":{"id":"0-1"}}.
  body["scope"] = {{"$type", "ProjectScope"}, {"project", {{"id", project.id}}}};
  return admin::needing(
      "Update Project", fmt::format("granting a role on project '{}'", short_name), [&] {
        return request::post<models::AssignedRole>(
            client, fmt::format("/api/assignedRoles?fields={}", k_assigned_role_fields), body);
      });
}

// Matches the role by the name stored in the assignment, with no role lookup, so an unknown role
// name gives the same error as a role the member does not hold.
models::AssignedRole revoke_project_role(const client::Client& client, std::string_view short_name,
                                         const TeamMember& member, std::string_view role_name) {
  auto project = get_project(client, short_name);
  auto holder = resolve_holder(client, member);
  for (auto& a : assigned_roles_for_project(client, project.id, short_name)) {
    if (a.holder.id != holder.id || a.role.name != role_name) {
      continue;
    }
    admin::needing(
        "Update Project", fmt::format("revoking a role on project '{}'", short_name), [&] {
          request::delete_ignore(client, fmt::format("/api/assignedRoles/{}", path_id(a.id)));
        });
    // Returning here ends the loop after the first match, and the caller gets the assignment as it
    // was before the delete.
    return std::move(a);
  }
  invalid("{} does not hold the '{}' role on '{}'", member.describe(), role_name, short_name);
}

}  // namespace youtrack_client::api
