#pragma once
// Project-scoped role assignments: reading those of one project, granting a role to a user
// or group on a project, and revoking such a grant.

#include <string>
#include <string_view>
#include <vector>

#include <youtrack_client/api/team.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_assigned_role_fields =
    "id,role(id,name,description),holder(id,$type,name,login,fullName),scope(id,$type,project(id,"
    "shortName,name))";
inline constexpr std::string_view k_role_fields = "id,name,description";

// Every assignment of the instance whose scope is that project, in server order. 403 reads
// as a missing "Read Project" permission.
std::vector<models::AssignedRole> assigned_roles_for_project(const client::Client& client,
                                                             std::string_view project_id,
                                                             std::string_view short_name);
std::vector<models::AssignedRole> list_project_assigned_roles(const client::Client& client,
                                                              std::string_view short_name);
// The first role with exactly that name; a miss lists every role name.
models::Role resolve_role(const client::Client& client, std::string_view name);
// Refuses a role the holder already holds directly on the project; returns the new
// assignment as YouTrack answers it.
models::AssignedRole grant_project_role(const client::Client& client, std::string_view short_name,
                                        const TeamMember& member, std::string_view role_name);
// Deletes the first direct assignment of that role name to the holder; returns it.
models::AssignedRole revoke_project_role(const client::Client& client, std::string_view short_name,
                                         const TeamMember& member, std::string_view role_name);

}  // namespace youtrack_client::api
