#pragma once
// A project's team: reading it with its three member lists, and adding or removing one user
// or group by posting the whole list again, proven by a read-back. Also the group and member
// resolutions that the team and role operations share.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/people.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_team_fields = "id,name,ringId,usersCount";
inline constexpr std::string_view k_group_fields = "id,$type,name,ringId";

// Whom the caller names: a user by login or a group by name; the kind is always explicit.
struct TeamMember {
  enum class Kind { User, Group };
  Kind kind = Kind::User;
  std::string name;  // the login or the group name, as given

  static TeamMember user(std::string login) { return {Kind::User, std::move(login)}; }
  static TeamMember group(std::string name) { return {Kind::Group, std::move(name)}; }
  // "user '<login>'" or "group '<name>'".
  std::string describe() const;

  bool operator==(const TeamMember&) const = default;
};

std::vector<models::UserGroup> team_groups(const client::Client& client,
                                           std::string_view project_id);
std::vector<models::User> team_own_users(const client::Client& client, std::string_view project_id);
std::vector<models::User> team_users(const client::Client& client, std::string_view project_id);
// The team record (403 reads as a missing "Read Project" permission), then its direct users,
// groups and effective users from their own reads.
models::ProjectTeam project_team_by_id(const client::Client& client, std::string_view project_id,
                                       std::string_view short_name);
models::ProjectTeam get_project_team(const client::Client& client, std::string_view short_name);
// POSTs the body to the team; the answer is read and dropped. 403 reads as a missing
// "Update Project" permission.
void post_project_team(const client::Client& client, std::string_view project_id,
                       std::string_view short_name, const nlohmann::ordered_json& body);

// The one group with exactly that name; none and several are refused.
models::UserGroup resolve_group(const client::Client& client, std::string_view name);
// The member as a role holder: a user by login (a 404 reads "user '<login>' not found",
// other failures stay as they are), or a group by name.
models::RoleHolder resolve_holder(const client::Client& client, const TeamMember& member);
// {"id"}, plus "$type" when the group has one.
nlohmann::ordered_json group_ref(const models::UserGroup& group);
// A group among the team's groups, a user among its direct users, by id.
bool team_contains(const models::ProjectTeam& team, const TeamMember& member,
                   std::string_view holder_id);

// Both return the team as read back after the change, and fail when the change is missing.
models::ProjectTeam add_project_team_member(const client::Client& client,
                                            std::string_view short_name, const TeamMember& member);
models::ProjectTeam remove_project_team_member(const client::Client& client,
                                               std::string_view short_name,
                                               const TeamMember& member);

}  // namespace youtrack_client::api
