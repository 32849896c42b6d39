/*
 * Checks how role assignments become the rows of a project access report, and how such a row is
 * written as JSON. The small builders make users, groups, teams and assignments, which the case
 * tables combine with the rows they expect. member_rows takes a team and the assignments and lists
 * who belongs to the team; other_rows takes rows already listed and the same kind of assignments,
 * and lists the remaining holders. Whole vectors are compared, so the order of rows and of roles
 * within a row is part of the result.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <youtrack_client/json/write.hpp>
#include <youtrack_client/project_access.hpp>

namespace {

namespace models = youtrack_client::models;
using youtrack_client::project_access::AccessRow;
using youtrack_client::project_access::member_rows;
using youtrack_client::project_access::other_rows;

models::User user(std::string id, std::string login, std::string full_name) {
  models::User u;
  u.id = std::move(id);
  u.login = std::move(login);
  u.full_name = std::move(full_name);
  return u;
}

models::UserGroup group(std::string id, std::string name) {
  models::UserGroup g;
  g.id = std::move(id);
  g.name = std::move(name);
  return g;
}

// The role and the holder's id come first because they tie an assignment to a row. The name
// arguments matter for other_rows, which has no user or group record to take a name from, so the
// member cases leave them empty.
models::AssignedRole assigned(std::string role, std::string holder_id, std::string type = "User",
                              std::string name = "", std::string login = "",
                              std::string full_name = "") {
  models::AssignedRole a;
  a.role.name = std::move(role);
  a.holder.id = std::move(holder_id);
  a.holder.type = std::move(type);
  a.holder.name = std::move(name);
  a.holder.login = std::move(login);
  a.holder.full_name = std::move(full_name);
  return a;
}

// The id is fixed to "T", so an assignment whose holder is "T" belongs to the team itself. The
// user list gets one extra person, and since no expected row contains "U9", a member_rows that
// read that list would fail the cases.
models::ProjectTeam team(std::vector<models::User> own_users,
                         std::vector<models::UserGroup> groups) {
  models::ProjectTeam t;
  t.id = "T";
  t.name = "Core Team";
  t.own_users = std::move(own_users);
  t.groups = std::move(groups);
  // The full user list is not part of the report.
  t.users = {user("U9", "hidden", "Not Shown")};
  return t;
}

struct MemberCase {
  std::string label;
  models::ProjectTeam team;
  std::vector<models::AssignedRole> roles;
  std::vector<AccessRow> expected;
};

class MemberRows : public testing::TestWithParam<MemberCase> {};

TEST_P(MemberRows, ListsMembersWithRoles) {
  EXPECT_EQ(member_rows(GetParam().team, GetParam().roles), GetParam().expected);
}

// Rows come as own users, then groups, then the team. Users and groups are listed even without
// roles, as "U2" is, but the team gets a row only if it holds a role. Roles keep the order of the
// assignments and are not merged: "U1" gets Developer and then Admin, although the group's
// Observer stands between them, and the same role given twice is listed twice. An empty full name
// falls back to the login, so "U2" is shown as "bob". Holders outside the team, such as "X", are
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, MemberRows,
    testing::Values(MemberCase{"empty_team", team({}, {}), {assigned("Admin", "X")}, {}},
                    MemberCase{
                        "users_groups_team",
                        team({user("U1", "ann", "Ann Lee"), user("U2", "bob", "")},
                             {group("G1", "Devs")}),
                        {assigned("Developer", "U1"), assigned("Observer", "G1", "UserGroup"),
                         assigned("Admin", "U1"), assigned("Viewer", "T", "ProjectTeam")},
                        {AccessRow{"user", "U1", "Ann Lee", "ann", {"Developer", "Admin"}},
                         AccessRow{"user", "U2", "bob", "bob", {}},
                         AccessRow{"group", "G1", "Devs", "", {"Observer"}},
                         AccessRow{"team", "T", "Core Team", "", {"Viewer"}}}},
                    MemberCase{"role_twice_listed_twice",
                               team({user("U1", "ann", "Ann")}, {}),
                               {assigned("Dev", "U1"), assigned("Dev", "U1")},
                               {AccessRow{"user", "U1", "Ann", "ann", {"Dev", "Dev"}}}},
                    MemberCase{"team_without_roles_has_no_row",
                               team({}, {group("G1", "Devs")}),
                               {assigned("Dev", "G1", "UserGroup")},
                               {AccessRow{"group", "G1", "Devs", "", {"Dev"}}}}),
    [](const auto& info) { return info.param.label; });

// `listed` stands for the rows that member_rows has already produced; their holders must not
// appear a second time.
struct OtherCase {
  std::string label;
  std::vector<AccessRow> listed;
  std::vector<models::AssignedRole> roles;
  std::vector<AccessRow> expected;
};

class OtherRows : public testing::TestWithParam<OtherCase> {};

TEST_P(OtherRows, ListsRemainingHolders) {
  EXPECT_EQ(other_rows(GetParam().listed, GetParam().roles), GetParam().expected);
}

// Each holder gets one row, placed where it first appears, and later assignments add to it: "U5"
// collects A, C and D ahead of the group that comes second. The kind depends on the exact type
// text: "User" gives user, "ProjectTeam" gives team, and the other types tried, including "user"
// and an empty one, give group. With an empty full name the holder's name is used before the
// login, so "U2" is shown as "name2".
INSTANTIATE_TEST_SUITE_P(
    Table, OtherRows,
    testing::Values(OtherCase{"members_skipped",
                              {AccessRow{"user", "U1", "Ann", "ann", {"Dev"}}},
                              {assigned("Dev", "U1")},
                              {}},
                    OtherCase{"one_row_per_holder_with_all_roles",
                              {},
                              {assigned("A", "U5", "User", "", "eve", "Eve"),
                               assigned("B", "G5", "UserGroup", "Ops"),
                               assigned("C", "U5", "User", "", "eve", "Eve"),
                               assigned("D", "U5", "User", "", "eve", "Eve")},
                              {AccessRow{"user", "U5", "Eve", "eve", {"A", "C", "D"}},
                               AccessRow{"group", "G5", "Ops", "", {"B"}}}},
                    OtherCase{"kinds_by_exact_type",
                              {},
                              {assigned("R", "P1", "ProjectTeam", "Other Team"),
                               assigned("R", "U1", "user", "n1", "l1"),
                               assigned("R", "X1", "", "Nameless"),
                               assigned("R", "U2", "User", "name2", "login2", "")},
                              {AccessRow{"team", "P1", "Other Team", "", {"R"}},
                               AccessRow{"group", "U1", "n1", "l1", {"R"}},
                               AccessRow{"group", "X1", "Nameless", "", {"R"}},
                               AccessRow{"user", "U2", "name2", "login2", {"R"}}}}),
    [](const auto& info) { return info.param.label; });

// An empty login and an empty role list are still written, so each row has the same five keys
// whatever its kind. Repeated roles also pass through to the JSON unchanged.
TEST(AccessRowJson, WritesAllKeysInOrder) {
  using youtrack_client::json::to_pretty;
  using youtrack_client::json::to_value;
  const AccessRow group_row{"group", "G1", "Devs", "", {}};
  EXPECT_EQ(to_value(group_row).dump(),
            R"({"kind":"group","id":"G1","name":"Devs","login":"","roles":[]})");
  EXPECT_EQ(to_pretty(group_row),
            "{\n  \"kind\": \"group\",\n  \"id\": \"G1\",\n  \"name\": \"Devs\",\n"
            "  \"login\": \"\",\n  \"roles\": []\n}");
  EXPECT_EQ(to_value(AccessRow{"user", "U1", "Ann", "ann", {"A", "A"}}).dump(),
            R"({"kind":"user","id":"U1","name":"Ann","login":"ann","roles":["A","A"]})");
}

}  // namespace
