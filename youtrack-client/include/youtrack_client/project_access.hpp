#pragma once
// The rows of a project's access report: each team member (user, group, the team itself)
// with the roles it holds, and every other holder of a role in the project.

#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::project_access {

// Written with youtrack_client::json::to_pretty / to_value: all five keys, always, in order.
struct AccessRow {
  std::string kind;  // "user", "group" or "team"
  std::string id;
  std::string name;
  std::string login;  // empty for groups and teams
  std::vector<std::string> roles;

  bool operator==(const AccessRow&) const = default;
};

// The team's own users, then its groups, then the team itself when it holds a role. Each row
// lists the role names assigned to its id, in assignment order, repeats kept.
std::vector<AccessRow> member_rows(const models::ProjectTeam& team,
                                   std::span<const models::AssignedRole> assigned_roles);

// One row per role holder not among `listed` rows, at the position of its first assignment.
std::vector<AccessRow> other_rows(std::span<const AccessRow> listed,
                                  std::span<const models::AssignedRole> assigned_roles);

}  // namespace youtrack_client::project_access

namespace youtrack_client::json {

template <>
struct Describe<project_access::AccessRow> {
  using T = project_access::AccessRow;
  static constexpr std::string_view name = "AccessRow";
  static constexpr auto fields =
      std::make_tuple(field("kind", &T::kind), field("id", &T::id), field("name", &T::name),
                      field("login", &T::login), field("roles", &T::roles));
};

}  // namespace youtrack_client::json
