/*
 * Tests team membership and project roles against a scripted server. A membership change resolves
 * the project and the member, reads the current direct users or groups, posts the complete new
 * list, and then rereads the team; success depends on that second reading, not on the accepted
 * POST. Role changes are decided by comparing role, holder and project with the listed assignments
 * before a POST or DELETE goes out. The role fixture builds on the team fixture, so both share the
 * same project, user and groups.
 */
#include <youtrack_client/api/roles.hpp>
#include <youtrack_client/api/team.hpp>

#include <gmock/gmock.h>

#include "api_admin_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

// The id 0-1 in these paths is what PROJ resolves to. Direct users and groups are separate lists,
// and the posted body names just the one being changed; the users path is read only as part of the
// reread.
constexpr std::string_view k_team = "/api/admin/projects/0-1/team";
constexpr std::string_view k_own = "/api/admin/projects/0-1/team/ownUsers";
constexpr std::string_view k_groups = "/api/admin/projects/0-1/team/groups";
constexpr std::string_view k_users = "/api/admin/projects/0-1/team/users";

// The answers are allowed, not required, because refusals stop at different points. Two groups are
// named "twin" to make a name ambiguous, "ops" has an empty $type to show how a missing type is
// sent, and "ghost" answers 404.
class TeamTest : public AdminTest {
 protected:
  TeamTest() {
    serve_projects(default_projects(), Need::Allowed);
    serve_user("ann", "1-1", Need::Allowed);
    server.allow("GET", "/api/groups",
                 Answer::json(200, R"([{"id":"g1","name":"devs","$type":"UserGroup"},
                                    {"id":"g2","name":"ops","$type":""},
                                    {"id":"g3","name":"twin","$type":"UserGroup"},
                                    {"id":"g4","name":"twin","$type":"UserGroup"}])"));
    server.allow("GET", "/api/users/ghost", Answer::json(404, "{}"));
    server.allow("GET", std::string(k_team), Answer::json(200, R"({"id":"t","name":"PROJ Team"})"));
    server.allow("POST", std::string(k_team), Answer::json(200, R"({"id":"t"})"));
    server.allow("GET", std::string(k_users), Answer::json(200, "[]"));
  }
  // Direct users and groups before the change, then as read back.
  void serve_members(std::string own_before, std::string own_after, std::string groups_before,
                     std::string groups_after, Need need = Need::Called) {
    // Each list gets two answers, used in turn. A user change reads the direct users before and
    // after the POST but reads the groups once, in the reread, so in that case the groups come
    // from `groups_before`. Keep both group arguments equal in such tests, or the second one goes
    // unnoticed.
    serve(need, "GET", std::string(k_own),
          {Answer::json(200, std::move(own_before)), Answer::json(200, std::move(own_after))});
    serve(
        need, "GET", std::string(k_groups),
        {Answer::json(200, std::move(groups_before)), Answer::json(200, std::move(groups_after))});
  }
};

// The existing g2 has an empty $type and is sent back by id alone, while the added g9 carries its
// $type even though it is empty.
TEST_F(TeamTest, AddingAGroupPostsTheWholeListAndReadsBack) {
  // The group being added has an empty $type too: it is still written.
  serve_members("[]", "[]", R"([{"id":"g2","name":"ops","$type":""}])",
                R"([{"id":"g2","name":"ops"},{"id":"g9","name":"new"}])");
  // This replaces the group list from the constructor, which has no group called "new".
  server.on("GET", "/api/groups", Answer::json(200, R"([{"id":"g9","name":"new","$type":""}])"));
  auto team = add_project_team_member(client, "PROJ", TeamMember::group("new"));
  EXPECT_EQ(body_of(only("POST", k_team)).dump(),
            R"({"groups":[{"id":"g2"},{"id":"g9","$type":""}]})");
  EXPECT_EQ(team.groups.size(), 2u);
  EXPECT_EQ(team.name, "PROJ Team");
}

// The POST states the full list, so bob has to be sent again along with ann; he stays first and
// the new member is appended.
TEST_F(TeamTest, AddingAUserPostsDirectUsersPlusOneInOrder) {
  serve_members(R"([{"id":"1-5","login":"bob"}])",
                R"([{"id":"1-5","login":"bob"},{"id":"1-1","login":"ann"}])", "[]", "[]");
  auto team = add_project_team_member(client, "PROJ", TeamMember::user("ann"));
  EXPECT_EQ(body_of(only("POST", k_team)).dump(), R"({"ownUsers":[{"id":"1-5"},{"id":"1-1"}]})");
  EXPECT_EQ(team.own_users.size(), 2u);
  // The order shows the whole flow: resolve project and user, read the direct users, POST, then
  // four reads for the team, its direct users, its groups and all its users. Groups are not read
  // before the POST because a user change does not depend on them.
  EXPECT_THAT(
      sent(),
      ElementsAre(
          "GET /api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,"
          "fullName,email,banned)&$top=100&$skip=0",
          "GET /api/users/ann?fields=id,login,fullName,email,banned",
          "GET "
          "/api/admin/projects/0-1/team/"
          "ownUsers?fields=id,login,fullName,email,banned&$top=100&$skip=0",
          "POST /api/admin/projects/0-1/team?fields=id,name,ringId,usersCount",
          "GET /api/admin/projects/0-1/team?fields=id,name,ringId,usersCount",
          "GET "
          "/api/admin/projects/0-1/team/"
          "ownUsers?fields=id,login,fullName,email,banned&$top=100&$skip=0",
          "GET /api/admin/projects/0-1/team/groups?fields=id,$type,name,ringId&$top=100&$skip=0",
          "GET "
          "/api/admin/projects/0-1/team/"
          "users?fields=id,login,fullName,email,banned&$top=100&$skip=0"));
}

// Removal means posting the list without the member, so taking out the last one has to send an
// explicit empty array; leaving the key out would not express the change.
TEST_F(TeamTest, RemovingTheLastDirectUserPostsAnEmptyList) {
  serve_members(R"([{"id":"1-1","login":"ann"}])", "[]", "[]", "[]");
  remove_project_team_member(client, "PROJ", TeamMember::user("ann"));
  EXPECT_EQ(body_of(only("POST", k_team)).dump(), R"({"ownUsers":[]})");
}

TEST_F(TeamTest, RemovingAGroupKeepsTheOthers) {
  serve_members("[]", "[]",
                R"([{"id":"g1","name":"devs","$type":"UserGroup"},{"id":"g2","name":"ops"}])",
                R"([{"id":"g2","name":"ops"}])");
  remove_project_team_member(client, "PROJ", TeamMember::group("devs"));
  EXPECT_EQ(body_of(only("POST", k_team)).dump(), R"({"groups":[{"id":"g2"}]})");
}

// `add` selects between adding and removing, and the four lists are handed on to serve_members in
// the same order.
struct ReadBackCase {
  std::string name;
  bool add;
  TeamMember member;
  std::string own_before, own_after, groups_before, groups_after;
  std::string error;
};

class TeamReadBackTest : public TeamTest, public ::testing::WithParamInterface<ReadBackCase> {};

// The single POST shows that the request was really sent and not repeated, so the error can only
// come from the reread.
TEST_P(TeamReadBackTest, AcceptedButUnchangedFails) {
  const auto& c = GetParam();
  serve_members(c.own_before, c.own_after, c.groups_before, c.groups_after);
  auto error = api_error_of([&] {
    c.add ? add_project_team_member(client, "PROJ", c.member)
          : remove_project_team_member(client, "PROJ", c.member);
  });
  EXPECT_EQ(error.message(), c.error);
  EXPECT_EQ(server.requests_to("POST", k_team).size(), 1u);
}

// In every row the lists before and after are the same, so the change never shows up. The removal
// rows contain nothing but ids, which means members are matched by id and not by login or name.
INSTANTIATE_TEST_SUITE_P(
    Table, TeamReadBackTest,
    ::testing::Values(
        ReadBackCase{"UserNotAdded", true, TeamMember::user("ann"), "[]", "[]", "[]", "[]",
                     "user 'ann' was not added to the 'PROJ' team; the API accepted the request "
                     "but the team is unchanged"},
        ReadBackCase{"GroupNotAdded", true, TeamMember::group("devs"), "[]", "[]", "[]", "[]",
                     "group 'devs' was not added to the 'PROJ' team; the API accepted the request "
                     "but the team is unchanged"},
        ReadBackCase{"UserNotRemoved", false, TeamMember::user("ann"), R"([{"id":"1-1"}])",
                     R"([{"id":"1-1"}])", "[]", "[]",
                     "user 'ann' could not be removed from the 'PROJ' team via the API; remove it "
                     "from Administration > Projects > PROJ > Access in the web UI"},
        ReadBackCase{"GroupNotRemoved", false, TeamMember::group("devs"), "[]", "[]",
                     R"([{"id":"g1"}])", R"([{"id":"g1"}])",
                     "group 'devs' could not be removed from the 'PROJ' team via the API; remove "
                     "it from Administration > Projects > PROJ > Access in the web UI"}),
    [](const auto& info) { return info.param.name; });

// Other test sources define a RefusalCase and a LookupCase with different members. The unnamed
// namespace keeps these types apart, so it has to stay around them.
struct RefusalCase {
  std::string name;
  bool add;
  TeamMember member;
  std::string own, groups;
  std::string error;
};

class TeamRefusalTest : public TeamTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TeamRefusalTest, NothingIsPosted) {
  const auto& c = GetParam();
  // Both readings return the same lists, and they are only allowed because some rows, such as
  // UnknownUser, fail while the member is still being resolved.
  serve_members(c.own, c.own, c.groups, c.groups, Need::Allowed);
  auto error = api_error_of([&] {
    c.add ? add_project_team_member(client, "PROJ", c.member)
          : remove_project_team_member(client, "PROJ", c.member);
  });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_EQ(error.message(), c.error);
  EXPECT_TRUE(server.requests_to("POST", k_team).empty());
}

// OnlyThroughAGroup has devs in the team but no direct users, so removing ann is refused:
// membership through a group is not hers to lose here. AmbiguousGroup finds g3 and g4 under one
// name and lists both instead of taking the first. "Devs" does not match "devs", as group names
// are case sensitive.
INSTANTIATE_TEST_SUITE_P(
    Table, TeamRefusalTest,
    ::testing::Values(
        RefusalCase{"AlreadyDirect", true, TeamMember::user("ann"), R"([{"id":"1-1"}])", "[]",
                    "user 'ann' is already a direct member of the 'PROJ' team"},
        RefusalCase{"AlreadyGroup", true, TeamMember::group("devs"), "[]", R"([{"id":"g1"}])",
                    "group 'devs' is already a member group of the 'PROJ' team"},
        RefusalCase{"OnlyThroughAGroup", false, TeamMember::user("ann"), "[]", R"([{"id":"g1"}])",
                    "user 'ann' is not a direct member of the 'PROJ' team"},
        RefusalCase{"NotAMemberGroup", false, TeamMember::group("ops"), "[]", R"([{"id":"g1"}])",
                    "group 'ops' is not a member group of the 'PROJ' team"},
        RefusalCase{"AmbiguousGroup", true, TeamMember::group("twin"), "[]", "[]",
                    "group 'twin' is ambiguous: 2 candidates share that name (g3 (UserGroup), g4 "
                    "(UserGroup)); this command will not guess which one you mean"},
        RefusalCase{"GroupOtherCase", true, TeamMember::group("Devs"), "[]", "[]",
                    "group 'Devs' not found"},
        RefusalCase{"UnknownUser", true, TeamMember::user("ghost"), "[]", "[]",
                    "user 'ghost' not found"}),
    [](const auto& info) { return info.param.name; });

// The status is 200, but the text "ok" is not JSON, so the call stops while decoding and never
// reaches the reread. That is why the direct users need just one answer here.
TEST_F(TeamTest, NonJsonAnswerToThePostIsADecodeErrorWithoutReadBack) {
  server.on("GET", std::string(k_own), Answer::json(200, "[]"));
  server.on("POST", std::string(k_team), Answer::text(200, "ok"));
  auto error =
      api_error_of([&] { add_project_team_member(client, "PROJ", TeamMember::user("ann")); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Client);
  EXPECT_THAT(error.message(), ::testing::StartsWith("decode response from "));
  EXPECT_TRUE(server.requests_to("GET", k_team).empty());
}

// For a user the holder's name is the full name, with login and full name filled in as well; a
// group has only its own name and leaves those two empty.
TEST_F(TeamTest, HolderOfAUserAndOfAGroup) {
  auto user = resolve_holder(client, TeamMember::user("ann"));
  EXPECT_EQ(user, (models::RoleHolder{"1-1", "User", "ann Full", "ann", "ann Full"}));
  auto group = resolve_holder(client, TeamMember::group("devs"));
  EXPECT_EQ(group, (models::RoleHolder{"g1", "UserGroup", "devs", "", ""}));
  // An empty type is left out of a plain group reference, unlike in the entry for a newly added
  // group, where it is written.
  EXPECT_EQ(group_ref(models::UserGroup{"g2", "ops", "", "r"}).dump(), R"({"id":"g2"})");
}

struct LookupCase {
  std::string name;
  Answer answer;
  ApiErrorKind kind;
  std::string message;  // the start of it
};

// Built on AdminTest and not on TeamTest, so the only answer for "ghost" is the one in the row.
class UserLookupTest : public AdminTest, public ::testing::WithParamInterface<LookupCase> {};

// Only YouTrack's 404 means the user does not exist; every other failure keeps its own cause.
TEST_P(UserLookupTest, OnlyA404ReadsAsNotFound) {
  server.on("GET", "/api/users/ghost", GetParam().answer);
  auto error = api_error_of([&] { resolve_holder(client, TeamMember::user("ghost")); });
  EXPECT_EQ(error.kind(), GetParam().kind);
  EXPECT_THAT(error.message(), ::testing::StartsWith(GetParam().message));
}

// The 404 row is the only one of kind Invalid. A 200 answer with an HTML page counts as a decode
// failure, so a page served in place of the API is not mistaken for a missing user.
INSTANTIATE_TEST_SUITE_P(
    Table, UserLookupTest,
    ::testing::Values(LookupCase{"NotFound", Answer::json(404, R"({"error":"Not Found"})"),
                                 ApiErrorKind::Invalid, "user 'ghost' not found"},
                      LookupCase{"Unauthorised", Answer::json(401, R"({"error":"Unauthorized"})"),
                                 ApiErrorKind::Client, "HTTP 401 from "},
                      LookupCase{"Forbidden", Answer::json(403, R"({"error":"Forbidden"})"),
                                 ApiErrorKind::Client, "HTTP 403 from "},
                      LookupCase{"Undecodable", Answer::text(200, "<html>"), ApiErrorKind::Client,
                                 "decode response from "}),
    [](const auto& info) { return info.param.name; });

// Roles.

constexpr std::string_view k_assigned = "/api/assignedRoles";

// Returns one assignment as JSON text, ready to be joined into a list. The holder's $type is User
// whatever id is passed, so tests using a group id such as g1 rely on the id alone. Without a
// project the scope has no project key, which stands for an assignment not tied to one.
std::string assignment(std::string id, std::string role_id, std::string role_name,
                       std::string holder, std::optional<std::string> project) {
  Json a{{"id", id},
         {"role", {{"id", role_id}, {"name", role_name}}},
         {"holder", {{"id", holder}, {"$type", "User"}}},
         {"scope", {{"id", "s"}, {"$type", "ProjectScope"}}}};
  if (project) {
    a["scope"]["project"] = project_json(*project, *project == "0-1" ? "PROJ" : "OTHER");
  }
  return a.dump();
}

// Only a2 has a DELETE route, so a revoke test has to arrange its list with a2 as the assignment
// to remove. The POST answer carries the id "new" to tell a created assignment from a listed one.
class RoleTest : public TeamTest {
 protected:
  RoleTest() {
    server.allow(
        "GET", "/api/roles",
        Answer::json(200, R"([{"id":"r1","name":"Developer"},{"id":"r2","name":"Admin"}])"));
    server.allow("POST", std::string(k_assigned),
                 Answer::json(200, assignment("new", "r1", "Developer", "1-1", "0-1")));
    server.allow("DELETE", "/api/assignedRoles/a2", Answer::json(200, ""));
  }
  std::vector<std::string> deletes() const {
    std::vector<std::string> out;
    for (const auto& line : sent()) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // prefix test on the method.
      if (line.rfind("DELETE ", 0) == 0) {
        out.push_back(line);
      }
    }
    return out;
  }
  void serve_assignments(std::vector<std::string> list) {
    // The entries are already JSON text, so joining them with commas inside brackets gives a valid
    // array, and an empty list gives "[]".
    server.on("GET", std::string(k_assigned),
              Answer::json(200, fmt::format("[{}]", fmt::join(list, ","))));
  }
};

// The request carries no project filter, so the selection happens in the client: a1 belongs to
// project 0-2 and a3 has no project, which leaves a2.
TEST_F(RoleTest, AssignmentsAreFilteredToTheProject) {
  serve_assignments({assignment("a1", "r1", "Developer", "1-1", "0-2"),
                     assignment("a2", "r1", "Developer", "1-1", "0-1"),
                     assignment("a3", "r2", "Admin", "1-1", std::nullopt)});
  auto list = list_project_assigned_roles(client, "PROJ");
  // Stops the test here if the size is wrong, since indexing an empty list below would be
  // undefined behaviour.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "a2");
  EXPECT_EQ(only("GET", k_assigned).target,
            "/api/assignedRoles?fields=id,role(id,name,description),holder(id,$type,name,login,"
            "fullName),scope(id,$type,project(id,shortName,name))&$top=100&$skip=0");
}

struct GrantCase {
  std::string name;
  TeamMember member;
  std::vector<std::string> assignments;
  std::string body;   // expected POST body
  std::string error;  // when refused
};

class GrantRoleTest : public RoleTest, public ::testing::WithParamInterface<GrantCase> {};

// The assignments are served for successful grants too, because the check for an existing one
// comes before the POST. A row with a non-empty error must end without any POST.
TEST_P(GrantRoleTest, PostsRoleHolderAndProjectScope) {
  const auto& c = GetParam();
  serve_assignments(c.assignments);
  if (!c.error.empty()) {
    EXPECT_EQ(
        api_error_of([&] { grant_project_role(client, "PROJ", c.member, "Developer"); }).message(),
        c.error);
    EXPECT_TRUE(server.requests_to("POST", k_assigned).empty());
    return;
  }
  EXPECT_EQ(grant_project_role(client, "PROJ", c.member, "Developer").id, "new");
  EXPECT_EQ(only("POST", k_assigned).body, c.body);
}

// A grant is a duplicate only when role, holder and project all match. HeldOnAnotherProject has
// the same role and holder on 0-2 and is still posted, while AlreadyHeld differs just in having
// 0-1 and is refused. The holder's $type in the body comes from the resolved member: User for ann,
// UserGroup for devs.
INSTANTIATE_TEST_SUITE_P(
    Table, GrantRoleTest,
    ::testing::Values(
        GrantCase{
            "User",
            TeamMember::user("ann"),
            {},
            R"({"role":{"id":"r1"},"holder":{"id":"1-1","$type":"User"},"scope":{"$type":"ProjectScope","project":{"id":"0-1"}}})",
            ""},
        GrantCase{
            "GroupKeepsItsType",
            TeamMember::group("devs"),
            {},
            R"({"role":{"id":"r1"},"holder":{"id":"g1","$type":"UserGroup"},"scope":{"$type":"ProjectScope","project":{"id":"0-1"}}})",
            ""},
        GrantCase{
            "HeldOnAnotherProject",
            TeamMember::user("ann"),
            {assignment("a1", "r1", "Developer", "1-1", "0-2")},
            R"({"role":{"id":"r1"},"holder":{"id":"1-1","$type":"User"},"scope":{"$type":"ProjectScope","project":{"id":"0-1"}}})",
            ""},
        GrantCase{"AlreadyHeld",
                  TeamMember::user("ann"),
                  {assignment("a1", "r1", "Developer", "1-1", "0-1")},
                  "",
                  "user 'ann' already holds the 'Developer' role on 'PROJ'"}),
    [](const auto& info) { return info.param.name; });

// The message lists the available roles in the order the server returned them, so reordering the
// fixture's roles changes the expected text.
TEST_F(RoleTest, RoleNamesAreCaseSensitive) {
  EXPECT_EQ(api_error_of([&] { resolve_role(client, "developer"); }).message(),
            "role 'developer' not found; available roles: Developer, Admin");
}

// a1 has the wrong role, while a2 and a3 both match. Only a2 is deleted, so one call removes one
// assignment and an identical one stays in place.
TEST_F(RoleTest, RevokeDeletesTheFirstMatchingAssignment) {
  serve_assignments({assignment("a1", "r2", "Admin", "1-1", "0-1"),
                     assignment("a2", "r1", "Developer", "1-1", "0-1"),
                     assignment("a3", "r1", "Developer", "1-1", "0-1")});
  EXPECT_EQ(revoke_project_role(client, "PROJ", TeamMember::user("ann"), "Developer").id, "a2");
  EXPECT_THAT(deletes(), ElementsAre("DELETE /api/assignedRoles/a2"));
}

// Each entry misses one condition: a1 is held by the group g1 and not by ann, and a2 is hers but
// has no project. Neither counts as a direct role on PROJ, so the call is refused before any
// DELETE.
TEST_F(RoleTest, RevokeOfARoleNotHeldDirectlyOnTheProjectSendsNothing) {
  serve_assignments({assignment("a1", "r1", "Developer", "g1", "0-1"),
                     assignment("a2", "r1", "Developer", "1-1", std::nullopt)});
  EXPECT_EQ(api_error_of([&] {
              revoke_project_role(client, "PROJ", TeamMember::user("ann"), "Developer");
            }).message(),
            "user 'ann' does not hold the 'Developer' role on 'PROJ'");
  EXPECT_TRUE(deletes().empty());
}

}  // namespace
}  // namespace youtrack_client::api::testing
