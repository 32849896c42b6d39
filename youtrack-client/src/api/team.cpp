/*
 * Reads project teams and adds or removes one user or group at a time. Both changes run through
 * change_team: it resolves the project and the member to ids, reads the current direct members of
 * that kind, posts the complete new list, then reads the team back to confirm the effect. Users
 * and groups live in separate lists, ownUsers and groups, and a change posts just the one that
 * matches the member's kind. The project's short name serves for lookup and messages, while the
 * paths are built from its id.
 */
#include <youtrack_client/api/team.hpp>

#include <fmt/format.h>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/api/users.hpp>

#include "api/admin.hpp"
#include "api/request.hpp"

namespace youtrack_client::api {

namespace {

// The list argument is the last path segment under the team, such as 'groups', and T has to fit
// the requested fields. Paging is left to fetch_all_pages, which matters because change_team posts
// back what it reads here.
template <typename T>
std::vector<T> team_list(const client::Client& client, std::string_view project_id,
                         std::string_view list, std::string_view fields) {
  return fetch_all_pages<T>(client, fmt::format("/api/admin/projects/{}/team/{}?fields={}",
                                                path_id(project_id), list, fields));
}

template <typename T>
bool has_id(const std::vector<T>& items, std::string_view id) {
  for (const auto& item : items) {
    if (item.id == id) {
      return true;
    }
  }
  return false;
}

enum class Change { Add, Remove };

// The posted list replaces the membership, so it has to name everyone who stays. With groups A and
// B, adding C posts A, B, C and removing B posts A. Leaving out an existing entry would drop it
// from the team.
models::ProjectTeam change_team(const client::Client& client, std::string_view short_name,
                                const TeamMember& member, Change change) {
  auto project = get_project(client, short_name);
  // Resolving the member before anything is posted means an unknown or ambiguous name ends the
  // call with the team untouched.
  auto holder = resolve_holder(client, member);
  const auto who = member.describe();
  nlohmann::ordered_json body;
  if (member.kind == TeamMember::Kind::Group) {
    auto groups = team_groups(client, project.id);
    const bool present = has_id(groups, holder.id);
    // Created as an explicit array so that removing the last group sends an empty list; a default
    // json value would be sent as null.
    auto list = nlohmann::ordered_json::array();
    if (change == Change::Add) {
      // Adding a member twice and removing one that is absent are both errors rather than silent
      // successes, and both are caught before the post.
      if (present) {
        invalid("{} is already a member group of the '{}' team", who, short_name);
      }
      for (const auto& g : groups) {
        list.push_back(group_ref(g));
      }
      // The new group has no UserGroup at hand, so its reference is built from the holder, whose
      // type resolve_holder copied from the group.
      list.push_back({{"id", holder.id}, {"$type", holder.type}});
    } else {
      if (!present) {
        invalid("{} is not a member group of the '{}' team", who, short_name);
      }
      for (const auto& g : groups) {
        if (g.id != holder.id) {
          list.push_back(group_ref(g));
        }
      }
    }
    body["groups"] = std::move(list);
  } else {
    // Only direct members count here. Someone listed in the team's users but not in ownUsers can
    // still be added directly, and cannot be removed by this call.
    auto users = team_own_users(client, project.id);
    const bool present = has_id(users, holder.id);
    auto list = nlohmann::ordered_json::array();
    if (change == Change::Add) {
      if (present) {
        invalid("{} is already a direct member of the '{}' team", who, short_name);
      }
      for (const auto& u : users) {
        list.push_back({{"id", u.id}});
      }
      list.push_back({{"id", holder.id}});
    } else {
      if (!present) {
        invalid("{} is not a direct member of the '{}' team", who, short_name);
      }
      for (const auto& u : users) {
        if (u.id != holder.id) {
          list.push_back({{"id", u.id}});
        }
      }
    }
    body["ownUsers"] = std::move(list);
  }
  post_project_team(client, project.id, short_name, body);
  // The answer to the post is not used. A fresh read decides whether the change took hold, since
  // the API may accept a request and leave the team as it was.
  auto team = project_team_by_id(client, project.id, short_name);
  const bool contained = team_contains(team, member, holder.id);
  if (change == Change::Add && !contained) {
    invalid(
        "{} was not added to the '{}' team; the API accepted the request but the team is "
        "unchanged",
        who, short_name);
  }
  // Here the server accepted the shorter list but still reports the member, so the message sends
  // the user to the web UI instead of suggesting a retry.
  if (change == Change::Remove && contained) {
    invalid(
        "{} could not be removed from the '{}' team via the API; remove it from Administration > "
        "Projects > {} > Access in the web UI",
        who, short_name, short_name);
  }
  return team;
}

}  // namespace

std::string TeamMember::describe() const {
  return kind == Kind::User ? fmt::format("user '{}'", name) : fmt::format("group '{}'", name);
}

std::vector<models::UserGroup> team_groups(const client::Client& client,
                                           std::string_view project_id) {
  return team_list<models::UserGroup>(client, project_id, "groups", k_group_fields);
}

std::vector<models::User> team_own_users(const client::Client& client,
                                         std::string_view project_id) {
  return team_list<models::User>(client, project_id, "ownUsers", k_user_fields);
}

std::vector<models::User> team_users(const client::Client& client, std::string_view project_id) {
  return team_list<models::User>(client, project_id, "users", k_user_fields);
}

// Takes both identifiers: the id builds the paths, the short name only words the error. Callers
// that have just the short name go through get_project_team, which looks up the id first.
models::ProjectTeam project_team_by_id(const client::Client& client, std::string_view project_id,
                                       std::string_view short_name) {
  auto team = admin::needing("Read Project",
                             fmt::format("reading the team of project '{}'", short_name), [&] {
                               return request::get<models::ProjectTeam>(
                                   client, fmt::format("/api/admin/projects/{}/team?fields={}",
                                                       path_id(project_id), k_team_fields));
                             });
  // The three member lists are fetched from their own paged endpoints and replace whatever the
  // single team answer held, so the result costs at least four requests.
  team.own_users = team_own_users(client, project_id);
  team.groups = team_groups(client, project_id);
  team.users = team_users(client, project_id);
  return team;
}

models::ProjectTeam get_project_team(const client::Client& client, std::string_view short_name) {
  auto project = get_project(client, short_name);
  return project_team_by_id(client, project.id, short_name);
}

// The body should hold just the list being changed, 'groups' or 'ownUsers'. The answer is parsed
// and dropped; callers read the team again to see the outcome.
void post_project_team(const client::Client& client, std::string_view project_id,
                       std::string_view short_name, const nlohmann::ordered_json& body) {
  admin::needing(
      "Update Project", fmt::format("changing the team of project '{}'", short_name), [&] {
        request::post<nlohmann::ordered_json>(client,
                                              fmt::format("/api/admin/projects/{}/team?fields={}",
                                                          path_id(project_id), k_team_fields),
                                              body);
      });
}

// Fetches the groups and filters here by exact, case-sensitive name. No match and several matches
// both raise an error, so a caller that gets a result has exactly one group.
models::UserGroup resolve_group(const client::Client& client, std::string_view name) {
  auto groups = fetch_all_pages<models::UserGroup>(
      client, fmt::format("/api/groups?fields={}", k_group_fields));
  std::vector<models::UserGroup> matches;
  for (auto& group : groups) {
    if (group.name == name) {
      matches.push_back(std::move(group));
    }
  }
  if (matches.empty()) {
    invalid("group '{}' not found", name);
  }
  if (matches.size() > 1) {
    std::vector<std::string> candidates;
    for (const auto& g : matches) {
      // Names are equal at this point, so the id and type are what lets the user tell the
      // candidates apart.
      candidates.push_back(fmt::format("{} ({})", g.id, g.type));
    }
    throw ambiguous("group", name, candidates);
  }
  // The explicit move is needed because an element of a local vector, unlike a local variable,
  // would otherwise be copied on return.
  return std::move(matches.front());
}

// Brings users and groups to one shape so that change_team can compare ids without caring which it
// has. A user's name is the full name, not the login; for a group, login and full_name stay at
// their defaults.
models::RoleHolder resolve_holder(const client::Client& client, const TeamMember& member) {
  models::RoleHolder holder;
  if (member.kind == TeamMember::Kind::User) {
    auto user = admin::user_by_login(client, member.name);
    holder.id = user.id;
    holder.type = "User";
    holder.name = user.full_name;
    holder.login = user.login;
    holder.full_name = user.full_name;
  } else {
    auto group = resolve_group(client, member.name);
    holder.id = group.id;
    holder.type = group.type;
    holder.name = group.name;
  }
  return holder;
}

// Enough to point at an existing group inside a posted list. An unknown type is left out rather
// than sent as an empty '$type'.
nlohmann::ordered_json group_ref(const models::UserGroup& group) {
  nlohmann::ordered_json ref;
  ref["id"] = group.id;
  if (!group.type.empty()) {
    ref["$type"] = group.type;
  }
  return ref;
}

// Looks in the same list that change_team edits for this kind, so a person present only in
// team.users is not counted as contained.
bool team_contains(const models::ProjectTeam& team, const TeamMember& member,
                   std::string_view holder_id) {
  return member.kind == TeamMember::Kind::Group ? has_id(team.groups, holder_id)
                                                : has_id(team.own_users, holder_id);
}

models::ProjectTeam add_project_team_member(const client::Client& client,
                                            std::string_view short_name, const TeamMember& member) {
  return change_team(client, short_name, member, Change::Add);
}

models::ProjectTeam remove_project_team_member(const client::Client& client,
                                               std::string_view short_name,
                                               const TeamMember& member) {
  return change_team(client, short_name, member, Change::Remove);
}

}  // namespace youtrack_client::api
