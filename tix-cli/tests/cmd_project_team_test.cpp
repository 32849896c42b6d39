// tix project team in-process against the fake YouTrack: the access rows of members and other
// role holders, the team summary, membership changes proven by a read-back, role grants and
// revocations, their previews (which send nothing), and the wording of refusals.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/project/team.hpp>
#include <tix/output.hpp>

#include "cmd_project_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// 0-1 is the id of ABC in k_abc. The commands are given the short name, so these routes are
// reached only after the project list has turned it into the id.
constexpr std::string_view k_team = "/api/admin/projects/0-1/team";
// Direct members. The membership checks before a write look here, not at k_users.
constexpr std::string_view k_own = "/api/admin/projects/0-1/team/ownUsers";
constexpr std::string_view k_groups = "/api/admin/projects/0-1/team/groups";
// Wider than ownUsers: serve_full_team puts carl here but not among the direct members.
constexpr std::string_view k_users = "/api/admin/projects/0-1/team/users";
constexpr std::string_view k_assigned = "/api/assignedRoles";

std::string ann() {
  return user_json("1-1", "ann", "Ann Lee");
}
// Bob has no full name, so listings must fall back to his login in the NAME column.
std::string bob() {
  return user_json("1-2", "bob");
}
std::string carl() {
  return user_json("1-5", "carl", "Carl");
}
constexpr std::string_view k_devs = R"({"id":"g1","name":"devs","$type":"UserGroup"})";

// Builds one project-scoped role assignment. The holder is pasted in as finished JSON, so it must
// already be a valid object; doubled braces are fmt's escape for a literal brace. The project's
// shortName is a fixed "P", which means a command can match the project by its id alone.
std::string assignment(std::string_view id, std::string_view role_id, std::string_view role,
                       std::string_view holder, std::string_view project_id = "0-1") {
  return fmt::format(
      R"({{"id":"{}","role":{{"id":"{}","name":"{}"}},"holder":{},)"
      R"("scope":{{"$type":"ProjectScope","project":{{"id":"{}","shortName":"P"}}}}}})",
      id, role_id, role, holder, project_id);
}

// The $type of a holder decides the TYPE column: User becomes "user", UserGroup "group" and
// ProjectTeam "team".
const std::string k_ann_holder =
    R"({"id":"1-1","$type":"User","login":"ann","fullName":"Ann Lee"})";
const std::string k_devs_holder = R"({"id":"g1","$type":"UserGroup","name":"devs"})";

// Ann twice as Developer, devs as Developer, the team itself as Observer; then two holders
// outside the team (a user and another project's team) and an assignment elsewhere.
std::string all_assignments() {
  // json_list takes views of the temporary strings made by these calls. They live until the end of
  // the return statement, so keep the calls inside it rather than storing the views first.
  return json_list(
      {assignment("a1", "r1", "Developer", k_ann_holder),
       assignment("a2", "r1", "Developer", k_devs_holder),
       assignment("a3", "r1", "Developer", k_ann_holder),
       assignment("a4", "r2", "Observer", R"({"id":"t1","$type":"ProjectTeam","name":"ABC Team"})"),
       assignment("a5", "r3", "Reporter",
                  R"({"id":"1-5","$type":"User","login":"carl","fullName":"Carl"})"),
       assignment("a6", "r4", "Admin", R"({"id":"t9","$type":"ProjectTeam","name":"Other Team"})"),
       assignment("a7", "r1", "Developer", k_ann_holder, "0-2")});
}

// Scripts the routes piece by piece. Because a scripted route that stays uncalled fails the test,
// a test should use just the helpers whose routes its command really reads; tests of early
// refusals therefore script single routes by hand instead of calling serve_team.
class Team : public ProjectCmdTest {
 protected:
  // The team record and its three member lists; each list answers in turn when given several.
  void serve_team(std::vector<Answer> own, std::vector<Answer> groups, std::string users = "[]") {
    // usersCount is fixed at 3 whatever lists are served, which lets a test see whether a number
    // was taken from this record or counted from the lists.
    server().on("GET", std::string(k_team),
                Answer::json(200, R"({"id":"t1","name":"ABC Team","ringId":"r","usersCount":3})"));
    // When the answers run out the last one is repeated, so a single answer serves any number of
    // reads. Two answers stand for the state before and after a write.
    server().on("GET", std::string(k_own), std::move(own));
    server().on("GET", std::string(k_groups), std::move(groups));
    server().on("GET", std::string(k_users), Answer::json(200, std::move(users)));
  }
  // Ann and bob are direct members, devs is the one group, and carl appears just in the full user
  // list.
  void serve_full_team() {
    serve_team({Answer::json(200, json_list({ann(), bob()}))},
               {Answer::json(200, json_list({k_devs}))}, json_list({ann(), bob(), carl()}));
  }
  // The default argument is evaluated at each call, so it is built when the test runs.
  void serve_assignments(std::string json = all_assignments()) {
    server().on("GET", std::string(k_assigned), Answer::json(200, std::move(json)));
  }
  // Groups are found by name in this list, while a user is fetched by login in the path. The
  // second group makes the lookup choose.
  void serve_groups() {
    server().on("GET", "/api/groups",
                Answer::json(200, json_list({k_devs, R"({"id":"g2","name":"ops"})"})));
  }
  void serve_user(std::string_view login, std::string json) {
    server().on("GET", fmt::format("/api/users/{}", login), Answer::json(200, std::move(json)));
  }
  // The refusal for an unknown role prints these names in this order.
  void serve_roles() {
    server().on(
        "GET", "/api/roles",
        Answer::json(200, R"([{"id":"r1","name":"Developer"},{"id":"r2","name":"Observer"},)"
                          R"({"id":"r3","name":"Reporter"}])"));
  }
};

// Uses the program's own table renderer, so the tests pin rows and headings but not column widths.
// The added line end is the one printed after the table.
std::string access_table(const std::vector<std::vector<std::string>>& rows) {
  return tix::output::render_table({"TYPE", "NAME", "LOGIN", "ROLES"}, rows) + "\n";
}

// ---- list

TEST_F(Team, ListsMembersWithTheirRolesThenOtherHolders) {
  serve_projects();
  serve_full_team();
  serve_assignments();
  // Ann's roles come from a1 and a3 and are not merged, hence "Developer, Developer"; a7 is left
  // out because it belongs to project 0-2. The team gets a row of its own since the holder of a4
  // has the team's id, t1.
  const std::string members = access_table({{"user", "Ann Lee", "ann", "Developer, Developer"},
                                            {"user", "bob", "bob", ""},
                                            {"group", "devs", "", "Developer"},
                                            {"team", "ABC Team", "", "Observer"}});
  const Outcome o = tix({"project", "team", "list", "ABC", "--all"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Direct 2 is ann and bob, groups 1 is devs, and users 3 also counts carl. Carl is still listed
  // under the others, because he holds a role without being a direct member.
  EXPECT_EQ(o.out, "Team: ABC Team (users: 3, direct: 2, groups: 1)\n" + members +
                       "Other people with access (project-scoped roles, not team members):\n" +
                       access_table({{"user", "Carl", "carl", "Reporter"},
                                     {"team", "Other Team", "", "Admin"}}));
  // -q drops the summary line but keeps the table; without --all the other holders are gone too.
  EXPECT_EQ(tix({"project", "team", "list", "ABC", "-q"}).out, members);
}

TEST_F(Team, EmptyTeamAndNoOtherHolders) {
  serve_projects();
  // The record still says usersCount 3, yet the summary below must show 0: its numbers are counted
  // from the lists.
  serve_team({Answer::json(200, "[]")}, {Answer::json(200, "[]")});
  serve_assignments("[]");
  EXPECT_EQ(tix({"project", "team", "list", "ABC"}).out,
            "Team: ABC Team (users: 0, direct: 0, groups: 0)\nNo team members.\n");
  // -q removes the summary and the heading of the second part, while the two placeholder lines for
  // empty tables stay.
  EXPECT_EQ(tix({"project", "team", "list", "ABC", "--all", "-q"}).out,
            "No team members.\nNone.\n");
}

TEST_F(Team, ListJsonCarriesOthersOnlyWithAll) {
  serve_projects();
  serve_team({Answer::json(200, json_list({bob()}))}, {Answer::json(200, "[]")});
  // This holder has no fullName, so the member's name in the JSON must fall back to "bob".
  serve_assignments(json_list(
      {assignment("a9", "r2", "Observer", R"({"id":"1-2","$type":"User","login":"bob"})")}));
  const Outcome plain = tix({"project", "team", "list", "ABC", "--json", "-q"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The team object keeps the fields of its record, including usersCount 3, although the served
  // user list is empty. -q does not silence --json.
  EXPECT_THAT(plain.out, ::testing::StartsWith("{\n  \"project\": \"ABC\",\n  \"team\": {\n"
                                               "    \"id\": \"t1\",\n    \"name\": \"ABC Team\",\n"
                                               "    \"ringId\": \"r\",\n    \"usersCount\": 3,\n"));
  // A member carries role names, while the top-level "roles" array holds the assignments
  // themselves, beginning with the id a9.
  EXPECT_THAT(plain.out,
              HasSubstr("  \"members\": [\n    {\n      \"kind\": \"user\",\n"
                        "      \"id\": \"1-2\",\n      \"name\": \"bob\",\n"
                        "      \"login\": \"bob\",\n      \"roles\": [\n        \"Observer\"\n"
                        "      ]\n    }\n  ],\n  \"roles\": [\n    {\n      \"id\": \"a9\",\n"));
  EXPECT_THAT(plain.out, Not(HasSubstr("\"others\"")));
  // With --all the key is present even when there is nobody to list, as an empty array between
  // "members" and "roles".
  EXPECT_THAT(tix({"project", "team", "list", "ABC", "--json", "--all"}).out,
              HasSubstr("    }\n  ],\n  \"others\": [],\n  \"roles\": [\n"));
}

TEST_F(Team, ListFailuresNameTheRead) {
  serve_projects();
  // No member list and no assignments are scripted, so the command has to stop at this refusal
  // without reading further.
  server().on("GET", std::string(k_team), Answer::json(403, R"({"error":"Forbidden"})"));
  EXPECT_EQ(
      tix({"project", "team", "list", "ABC"}).err,
      failure("read the team of ABC", denied("reading the team of project 'ABC'", "Read Project")));
  // NOPE is not among the served projects, so the failure comes from the project lookup and no
  // team is requested.
  EXPECT_EQ(tix({"project", "team", "list", "NOPE"}).err,
            failure("read the team of NOPE", "project 'NOPE' not found"));
}

// ---- previews send nothing

struct PreviewCase {
  // Used as the test's name suffix, so it must be unique and free of blanks and dashes.
  const char* name;
  std::vector<std::string> args;  // after `project team`
  // The complete standard output, compared exactly; it is empty where -q silences the text form.
  std::string out;
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one Team already has.
class TeamPreview : public Team, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(TeamPreview, SendsNothingAndResolvesNothing) {
  std::vector<std::string> args = {"project", "team"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  // Appended here so that no case can forget it and send a real change.
  args.push_back("--dry-run");
  const Outcome o = tix(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, GetParam().out);
  // Not even the project list may be read. That is why the cases can name projects, users and
  // roles the fake does not know.
  EXPECT_THAT(calls(), IsEmpty());
}

// Angle brackets mark the places where a real run would put an id it had to look up, and the
// payloads carry names as typed for the same reason. A revocation has no body: the text form
// leaves the payload line out, and JSON shows null. -q empties the text form but leaves the JSON
// form as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamPreview,
    ::testing::Values(
        PreviewCase{"add_group",
                    {"add", "XYZ", "--group", "nobody"},
                    "DRY-RUN: would send POST /api/admin/projects/<XYZ>/team (groups, add group "
                    "'nobody')\npayload: {\"groups\":[{\"name\":\"nobody\"}]}\n"},
        PreviewCase{"remove_user",
                    {"remove", "XYZ", "--user", "ghost"},
                    "DRY-RUN: would send POST /api/admin/projects/<XYZ>/team (ownUsers, remove "
                    "user 'ghost')\npayload: {\"ownUsers\":[{\"login\":\"ghost\"}]}\n"},
        PreviewCase{"grant_as_typed",
                    {"grant", "XYZ", "--role", "Nope", "--user", "ghost"},
                    "DRY-RUN: would send POST /api/assignedRoles\npayload: {\"role\":{\"name\":"
                    "\"Nope\"},\"holder\":{\"login\":\"ghost\"},\"scope\":{\"$type\":"
                    "\"ProjectScope\",\"project\":{\"shortName\":\"XYZ\"}}}\n"},
        PreviewCase{"grant_to_a_group", {"grant", "XYZ", "--role", "R", "--group", "g", "-q"}, ""},
        PreviewCase{"revoke_has_no_payload_line",
                    {"revoke", "XYZ", "--role", "Developer", "--group", "devs"},
                    "DRY-RUN: would send DELETE /api/assignedRoles/<'Developer' held by group "
                    "'devs' on XYZ>\n"},
        PreviewCase{"revoke_json",
                    {"revoke", "XYZ", "--role", "R", "--user", "u", "--json", "-q"},
                    "{\n  \"project\": \"XYZ\",\n  \"action\": \"team-revoke\",\n"
                    "  \"dry_run\": true,\n  \"endpoint\": \"DELETE /api/assignedRoles/<'R' held "
                    "by user 'u' on XYZ>\",\n  \"payload\": null\n}\n"},
        PreviewCase{"add_json",
                    {"add", "XYZ", "--user", "u", "--json"},
                    "{\n  \"project\": \"XYZ\",\n  \"action\": \"team-add\",\n"
                    "  \"dry_run\": true,\n  \"endpoint\": \"POST /api/admin/projects/<XYZ>/team "
                    "(ownUsers, add user 'u')\",\n  \"payload\": {\n    \"ownUsers\": [\n"
                    "      {\n        \"login\": \"u\"\n      }\n    ]\n  }\n}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Team, PreviewBuildsNoClient) {
  write_file(instance_file("acme"), "url: " + server().base_url() + "\ntoken: \"\"\n");
  const Outcome o = tix({"project", "team", "add", "ABC", "--user", "u", "--dry-run"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The start is enough here, since the cases above pin the full texts.
  EXPECT_THAT(o.out, ::testing::StartsWith("DRY-RUN: would send POST"));
}

// ---- add and remove

TEST_F(Team, AddUserWritesTheWholeListAndReadsItBack) {
  serve_projects();
  serve_user("carl", carl());
  // The first answer is the list the write is built from, the second the read-back. Carl's
  // presence in the second is what lets the command report success.
  serve_team({Answer::json(200, json_list({ann(), bob()})),
              Answer::json(200, json_list({ann(), bob(), carl()}))},
             {Answer::json(200, "[]")});
  // The answer to the write names no members, so it cannot serve as proof of the change.
  server().on("POST", std::string(k_team), Answer::json(200, R"({"id":"t1"})"));
  const Outcome o = tix({"project", "team", "add", "ABC", "--user", "carl"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Added user 'carl' to the ABC team.\n");
  // The body holds the whole list: 1-1 and 1-2 as read, then 1-5 for carl. Sending just the new
  // member would not carry the existing ones over.
  EXPECT_EQ(only("POST", k_team).body, R"({"ownUsers":[{"id":"1-1"},{"id":"1-2"},{"id":"1-5"}]})");
}

TEST_F(Team, AddGroupJsonPrintsTheTeamReadBack) {
  serve_projects();
  serve_groups();
  // The groups are empty before the write and hold devs after it.
  serve_team({Answer::json(200, "[]")},
             {Answer::json(200, "[]"), Answer::json(200, json_list({k_devs}))});
  server().on("POST", std::string(k_team), Answer::json(200, R"({"id":"t1"})"));
  const Outcome o = tix({"project", "team", "add", "ABC", "--group", "devs", "--json", "-q"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Group entries carry their $type next to the id; the user entries in the test above have the id
  // alone.
  EXPECT_EQ(only("POST", k_team).body, R"({"groups":[{"id":"g1","$type":"UserGroup"}]})");
  // The write's answer has no groups, so this text can come only from the team read back.
  EXPECT_THAT(o.out, HasSubstr("  \"groups\": [\n    {\n      \"id\": \"g1\",\n"));
}

TEST_F(Team, AddRefusalsAndUnchangedReadBack) {
  serve_projects();
  serve_user("ann", ann());
  serve_team({Answer::json(200, json_list({ann()}))}, {Answer::json(200, "[]")});
  EXPECT_EQ(tix({"project", "team", "add", "ABC", "--user", "ann"}).err,
            failure("add user 'ann' to the ABC team",
                    "user 'ann' is already a direct member of the 'ABC' team"));
  // Has to be checked at this point: the next command does send a POST, after which the list is no
  // longer empty.
  EXPECT_TRUE(server().requests_to("POST", k_team).empty());

  serve_user("bob", bob());
  // Scripted after the first refusal, so a write by that earlier command would have met an
  // unscripted route.
  server().on("POST", std::string(k_team), Answer::json(200, R"({"id":"t1"})"));
  // The direct members still hold just ann after an accepted write, and the command must report
  // that as a failure rather than trust status 200.
  EXPECT_EQ(tix({"project", "team", "add", "ABC", "--user", "bob"}).err,
            failure("add user 'bob' to the ABC team",
                    "user 'bob' was not added to the 'ABC' team; the API accepted the request but "
                    "the team is unchanged"));
}

// A failed lookup is "not found" only when YouTrack says so; an expired token stays visible.
TEST_F(Team, UserLookupFailuresKeepTheirCause) {
  serve_projects();
  // No team route is scripted, so both commands have to fail at the user lookup, before they read
  // any member list.
  server().on("GET", "/api/users/ghost", Answer::json(404, R"({"error":"Not Found"})"));
  server().on("GET", "/api/users/ann", Answer::json(401, R"({"error":"Unauthorized"})"));
  EXPECT_EQ(tix({"project", "team", "add", "ABC", "--user", "ghost"}).err,
            failure("add user 'ghost' to the ABC team", "user 'ghost' not found"));
  const Outcome expired = tix({"project", "team", "remove", "ABC", "--user", "ann"});
  // Just the start is compared; what follows "from" is left open.
  EXPECT_THAT(expired.err, ::testing::StartsWith("Error: remove user 'ann' from the ABC team\n\n"
                                                 "Caused by:\n    HTTP 401 from "));
  EXPECT_THAT(expired.err, Not(HasSubstr("not found")));
}

TEST_F(Team, RemoveGroupAndAKeptMember) {
  serve_projects();
  serve_groups();
  // The answers are used up in turn: devs for the first removal's check, an empty list for its
  // read-back, devs again for the second removal. The last answer then repeats, so the second
  // read-back still finds devs.
  serve_team({Answer::json(200, "[]")},
             {Answer::json(200, json_list({k_devs})), Answer::json(200, "[]"),
              Answer::json(200, json_list({k_devs}))});
  server().on("POST", std::string(k_team), Answer::json(200, R"({"id":"t1"})"));
  EXPECT_EQ(tix({"project", "team", "remove", "ABC", "--group", "devs"}).out,
            "Removed group 'devs' from the ABC team.\n");
  // front() picks the first removal's request, as the second one below sends another. Removing the
  // last group sends an empty list, not a body without the key.
  EXPECT_EQ(server().requests_to("POST", k_team).front().body, R"({"groups":[]})");

  // The third read of the groups still lists devs after the accepted write.
  const Outcome kept = tix({"project", "team", "remove", "ABC", "--group", "devs"});
  EXPECT_EQ(kept.err, failure("remove group 'devs' from the ABC team",
                              "group 'devs' could not be removed from the 'ABC' team via the API; "
                              "remove it from Administration > Projects > ABC > Access in the web "
                              "UI"));
}

TEST_F(Team, RemoveOfAUserOnlyInAGroupIsRefused) {
  serve_projects();
  serve_user("carl", carl());
  // The refusal rests on the direct members alone. Neither the other lists nor a POST is scripted,
  // so reading or writing more would fail the test.
  server().on("GET", std::string(k_own), Answer::json(200, "[]"));
  EXPECT_EQ(tix({"project", "team", "remove", "ABC", "--user", "carl"}).err,
            failure("remove user 'carl' from the ABC team",
                    "user 'carl' is not a direct member of the 'ABC' team"));
}

TEST_F(Team, ForbiddenTeamChangeNamesThePermission) {
  serve_projects();
  serve_user("carl", carl());
  // The check before the write needs just this list. The remaining team routes are not scripted
  // because a refused write must not be followed by a read-back.
  server().on("GET", std::string(k_own), Answer::json(200, "[]"));
  server().on("POST", std::string(k_team), Answer::json(403, R"({"error":"Forbidden"})"));
  EXPECT_EQ(tix({"project", "team", "add", "ABC", "--user", "carl"}).err,
            failure("add user 'carl' to the ABC team",
                    denied("changing the team of project 'ABC'", "Update Project")));
}

// ---- grant and revoke

TEST_F(Team, GrantCreatesTheAssignment) {
  serve_projects();
  serve_roles();
  serve_user("bob", bob());
  // Read before the grant to find out whether the holder already has the role. Bob holds none in
  // this list, so the grant goes ahead.
  serve_assignments();
  server().on("POST", std::string(k_assigned),
              Answer::json(200, assignment("a10", "r3", "Reporter",
                                           R"({"id":"1-2","$type":"User","login":"bob"})")));
  const Outcome o = tix({"project", "team", "grant", "ABC", "--role", "Reporter", "--user", "bob"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Granted 'Reporter' on ABC to user 'bob'.\n");
  // Role, holder and project are all sent as ids found by lookup, not as the names typed. This
  // check must come before the second grant, because `only` expects exactly one such request.
  EXPECT_EQ(only("POST", k_assigned).body,
            R"({"role":{"id":"r3"},"holder":{"id":"1-2","$type":"User"},)"
            R"("scope":{"$type":"ProjectScope","project":{"id":"0-1"}}})");
  // The same grant is accepted again since the scripted assignments do not change. The JSON is the
  // new assignment as the POST answered it, with id a10.
  EXPECT_THAT(tix({"project", "team", "grant", "ABC", "--role", "Reporter", "--user", "bob",
                   "--json", "-q"})
                  .out,
              ::testing::StartsWith("{\n  \"id\": \"a10\",\n  \"role\": {\n"));
}

TEST_F(Team, GrantRefusals) {
  serve_projects();
  serve_roles();
  serve_user("ann", ann());
  serve_assignments();
  EXPECT_EQ(tix({"project", "team", "grant", "ABC", "--role", "Lead", "--user", "ann"}).err,
            failure("grant 'Lead' on ABC to user 'ann'",
                    "role 'Lead' not found; available roles: Developer, Observer, Reporter"));
  // Assignment a1 already gives ann this role on project 0-1, so nothing may be sent.
  EXPECT_EQ(tix({"project", "team", "grant", "ABC", "--role", "Developer", "--user", "ann"}).err,
            failure("grant 'Developer' on ABC to user 'ann'",
                    "user 'ann' already holds the 'Developer' role on 'ABC'"));
  EXPECT_TRUE(server().requests_to("POST", k_assigned).empty());

  server().on("POST", std::string(k_assigned), Answer::json(403, R"({"error":"Forbidden"})"));
  // Observer is held by the team through a4 but not by ann herself. That does not count as a
  // duplicate, so the request goes out and meets the 403.
  EXPECT_EQ(tix({"project", "team", "grant", "ABC", "--role", "Observer", "--user", "ann"}).err,
            failure("grant 'Observer' on ABC to user 'ann'",
                    denied("granting a role on project 'ABC'", "Update Project")));
}

TEST_F(Team, RevokeDeletesTheMatchingAssignment) {
  serve_projects();
  serve_groups();
  serve_assignments();
  // Of the four Developer assignments just a2 belongs to devs; a1, a3 and a7 are ann's. A wrong
  // match would ask for an unscripted route. The role list is not scripted either: the role is
  // found by name in the assignments.
  server().on("DELETE", "/api/assignedRoles/a2", Answer::json(200, ""));
  const Outcome o =
      tix({"project", "team", "revoke", "ABC", "--role", "Developer", "--group", "devs"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Revoked 'Developer' on ABC from group 'devs'.\n");
  EXPECT_EQ(tix({"project", "team", "revoke", "ABC", "--role", "Developer", "--group", "devs",
                 "--json", "-q"})
                .out,
            "{\n  \"project\": \"ABC\",\n  \"action\": \"team-revoke\",\n"
            "  \"role\": \"Developer\",\n  \"holder\": \"group 'devs'\",\n  \"dry_run\": false,\n"
            "  \"ok\": true\n}\n");
  // Both runs delete a2, as the fake goes on listing it after the first.
  EXPECT_EQ(server().requests_to("DELETE", "/api/assignedRoles/a2").size(), 2u);
}

TEST_F(Team, RevokeRefusals) {
  serve_projects();
  serve_groups();
  serve_assignments();
  // Role names are compared with their case, so "developer" does not match "Developer". The DELETE
  // route is scripted below this check, so no deletion may be tried here.
  EXPECT_EQ(tix({"project", "team", "revoke", "ABC", "--role", "developer", "--group", "devs"}).err,
            failure("revoke 'developer' on ABC from group 'devs'",
                    "group 'devs' does not hold the 'developer' role on 'ABC'"));
  server().on("DELETE", "/api/assignedRoles/a2", Answer::json(403, R"({"error":"Forbidden"})"));
  EXPECT_EQ(tix({"project", "team", "revoke", "ABC", "--role", "Developer", "--group", "devs"}).err,
            failure("revoke 'Developer' on ABC from group 'devs'",
                    denied("revoking a role on project 'ABC'", "Update Project")));
}

}  // namespace
}  // namespace tix_cmd_test
