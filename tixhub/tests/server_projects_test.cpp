// The project tools in-process: reads, team membership with its read-back, and roles, each
// call against the fake YouTrack with exactly the routes it needs.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// The tools that name a project find it by reading this list and comparing short names, which is
// why the target opens nearly every list of expected requests. `get_project` has no request of its
// own: it answers with the matching entry.
const std::string k_projects =
    "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,"
    "email,banned)&$top=100&$skip=0";
// The path takes the internal id 0-1, so the project list has to be read first. In the case with
// five fields, "state" differs in case, and the next two have a null or missing bundle, so they
// are passed over. The fourth supplies Open and Done, and the fifth is not used because a match
// was already found.
const std::string k_states =
    "/api/admin/projects/0-1/customFields?fields=field(name),bundle(values(name,description,"
    "isResolved))&$top=100&$skip=0";
// This reads one object, so it has no paging. Missing settings give an empty list. Decoding is
// lenient here: `"enabled":"yes"` becomes false, whereas a state whose `isResolved` is "yes" fails
// the whole call. An absent type or server id is left out of the answer, but an absent server URL
// is written as "".
const std::string k_vcs =
    "/api/admin/projects/0-1?fields=plugins(vcsIntegrationSettings(processors(id,$type,enabled,"
    "path,branchSpecification,committers,server(id,url))))";
// The first of the four reads that make up a team. If it fails, the other three are not made: a
// 404 keeps its raw status text, and a 403 is reworded as a missing permission.
const std::string k_team = "/api/admin/projects/0-1/team?fields=id,name,ringId,usersCount";
// The direct members. Adding or removing a user edits this list, and membership is checked against
// it, not against the wider list of effective users.
const std::string k_own_users =
    "/api/admin/projects/0-1/team/ownUsers?fields=id,login,fullName,email,banned&$top=100&$skip=0";
// The `$type` is requested because it has to be sent back with each group when the changed list is
// posted.
const std::string k_team_groups =
    "/api/admin/projects/0-1/team/groups?fields=id,$type,name,ringId&$top=100&$skip=0";
// The effective users, who need not be direct members: ann is listed here but not among the own
// users. The list fills `users` in the answer and does not make someone a member, so removing ann
// is refused and her role is reported under `others`.
const std::string k_team_users =
    "/api/admin/projects/0-1/team/users?fields=id,login,fullName,email,banned&$top=100&$skip=0";
// Shared by the read and by the POST that grants a role, so both replies have the same shape. The
// project inside the scope is requested because it decides which assignments belong to the project
// being worked on.
const std::string k_assigned_fields =
    "id,role(id,name,description),holder(id,$type,name,login,fullName),scope(id,$type,project(id,"
    "shortName,name))";
// The target carries no project filter, so assignments of other projects come back too and the
// tools have to drop them. It is built from the field list above, which must stay defined first:
// objects in one source file are initialised in the order they are written.
const std::string k_assigned =
    "/api/assignedRoles?fields=" + k_assigned_fields + "&$top=100&$skip=0";
// Read when granting, to turn a role name into its id. The name must match in case: "developer" is
// refused with the available names listed. Revoking does not read it and compares the role name on
// the assignments themselves.
const std::string k_roles = "/api/roles?fields=id,name,description&$top=100&$skip=0";
// A group is found by reading this list and comparing names exactly, unlike a user, who is fetched
// directly by login. Names need not be unique: two groups called QA are refused, with their ids
// and types in the message.
const std::string k_groups = "/api/groups?fields=id,$type,name,ringId&$top=100&$skip=0";
// The same text as the team read; the method tells the two routes apart. What is posted here is
// the complete new list of own users or of groups, not just the change.
const std::string k_team_post = "/api/admin/projects/0-1/team?fields=id,name,ringId,usersCount";

// The login goes into the path as it stands, which suits the plain logins used here. A 404 on this
// target is reported as an unknown user, while other failures such as a 401 keep their own text.
std::string user_path(const std::string& login) {
  return "/api/users/" + login + "?fields=id,login,fullName,email,banned";
}

// Two projects sharing a short name: the first listed is the one used.
const std::string k_project_list = R"([
  {"id":"0-1","shortName":"PROJ","name":"Project","description":null,"archived":false,
   "leader":{"id":"1-1","login":"jdoe","fullName":"J Doe","email":"j@x","banned":false}},
  {"id":"0-2","shortName":"OLD","name":"Old","archived":true},
  {"id":"0-3","shortName":"PROJ","name":"Second"}])";
// The first entry of the list as the tools write it back: its null description has become an empty
// string and the rest is unchanged. `get_project` for "PROJ" must give this one and not 0-3, which
// has the same short name.
const std::string k_proj =
    R"({"id":"0-1","shortName":"PROJ","name":"Project","description":"","archived":false,
        "leader":{"id":"1-1","login":"jdoe","fullName":"J Doe","email":"j@x","banned":false}})";

// The refusal comes with -32602 and before any request. It applies to `dry_run` set to true; an
// explicit false is accepted and the read goes ahead.
std::string read_only_refusal(const std::string& tool) {
  return "`" + tool +
         "` is a read-only tool and never writes to YouTrack, so `dry_run` does not apply to it; "
         "call it without `dry_run` to get the same result. Pass `dry_run: true` to a mutating "
         "tool (e.g. `apply_command`, `update_issue`, `delete_issue`) to preview a write.";
}

// The text for a 403 on the team, on the role assignments or on a write. Reads of the team and its
// assignments name "Read Project", and writes name "Update Project". A 403 on the project list or
// the role list is not reworded and keeps its HTTP text.
std::string permission(const std::string& action, const std::string& right) {
  return "permission denied: " + action + " requires the '" + right +
         "' permission for your YouTrack account";
}

using ProjectReadTest = ToolCaseTest;
// The alias gives the suite its own name without a new class: gtest takes the suite name from the
// word written here, while `run` comes from the shared fixture. The other suites below do the
// same.
TEST_P(ProjectReadTest, Call) {
  run(GetParam());
}

// Short names are compared as given, with no trimming and no case folding, so both "proj" and "
// PROJ" are looked up and not found. An argument the tool does not know, such as `project` for
// `list_projects`, has no effect, while a missing or wrongly typed `short_name` is refused before
// any request.
INSTANTIATE_TEST_SUITE_P(
    Reads, ProjectReadTest,
    ::testing::Values(
        Case{"ListAll",
             "list_projects",
             "{}",
             {get(k_projects, k_project_list)},
             {sent_get(k_projects)},
             ok("[" + k_proj +
                R"(,{"id":"0-2","shortName":"OLD","name":"Old","description":"","archived":true,
                     "leader":null},
                    {"id":"0-3","shortName":"PROJ","name":"Second","description":"",
                     "archived":false,"leader":null}])")},
        Case{"ListEmpty",
             "list_projects",
             R"({"project":"x"})",
             {get(k_projects, "[]")},
             {sent_get(k_projects)},
             ok("[]")},
        Case{"ListForbiddenKeepsTheStatusText",
             "list_projects",
             "{}",
             {fail("GET", k_projects, 403, "denied")},
             {sent_get(k_projects)},
             rpc(-32603, "HTTP 403 from {base}" + k_projects + ": denied")},
        Case{"ListRefusesDryRun",
             "list_projects",
             R"({"dry_run":true})",
             {},
             {},
             rpc(-32602, read_only_refusal("list_projects"))},
        Case{"GetTakesTheFirstOfTwo",
             "get_project",
             R"({"short_name":"PROJ","dry_run":false})",
             {get(k_projects, k_project_list)},
             {sent_get(k_projects)},
             ok(k_proj)},
        Case{"GetDoesNotFoldCase",
             "get_project",
             R"({"short_name":"proj"})",
             {get(k_projects, k_project_list)},
             {sent_get(k_projects)},
             rpc(-32603, "project 'proj' not found")},
        Case{"GetDoesNotTrim",
             "get_project",
             R"({"short_name":" PROJ"})",
             {get(k_projects, k_project_list)},
             {sent_get(k_projects)},
             rpc(-32603, "project ' PROJ' not found")},
        Case{"GetWithoutShortName",
             "get_project",
             "{}",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `short_name`")},
        Case{"GetWithANumber",
             "get_project",
             R"({"short_name":7})",
             {},
             {},
             bad_arguments(
                 "failed to deserialize parameters: invalid type: integer `7`, expected a string")},
        Case{"StatesSkipOtherFieldsAndEmptyBundles",
             "list_project_states",
             R"({"short_name":"PROJ"})",
             {get(k_projects, k_project_list), get(k_states, R"([
                {"field":{"name":"state"},"bundle":{"values":[{"name":"lower"}]}},
                {"field":{"name":"State"},"bundle":null},
                {"field":{"name":"State"}},
                {"field":{"name":"State"},"bundle":{"values":[
                  {"name":"Open","isResolved":false},
                  {"name":"Done","description":"finished","isResolved":true}]}},
                {"field":{"name":"State"},"bundle":{"values":[{"name":"later"}]}}])")},
             {sent_get(k_projects), sent_get(k_states)},
             ok(R"([{"name":"Open","description":"","isResolved":false},
                    {"name":"Done","description":"finished","isResolved":true}])")},
        Case{"StatesWithoutAStateField",
             "list_project_states",
             R"({"short_name":"PROJ"})",
             {get(k_projects, k_project_list), get(k_states, R"([{"field":{"name":"Priority"}}])")},
             {sent_get(k_projects), sent_get(k_states)},
             ok("[]")},
        Case{"StatesValueThatDoesNotDecode",
             "list_project_states",
             R"({"short_name":"PROJ"})",
             {get(k_projects, k_project_list),
              get(k_states, R"([{"field":{"name":"State"},"bundle":{"values":[
                {"name":"Open"},{"name":"Done","isResolved":"yes"}]}}])")},
             {sent_get(k_projects), sent_get(k_states)},
             rpc(-32603, "decode state value: invalid type: string \"yes\", expected a boolean")},
        Case{"StatesUnknownProject",
             "list_project_states",
             R"({"short_name":"NOPE"})",
             {get(k_projects, k_project_list)},
             {sent_get(k_projects)},
             rpc(-32603, "project 'NOPE' not found")},
        Case{"VcsProcessorsLeaveEmptyTypeAndServerIdOut",
             "list_project_vcs_processors",
             R"({"short_name":"PROJ"})",
             {get(k_projects, k_project_list),
              get(k_vcs, R"({"plugins":{"vcsIntegrationSettings":{"processors":[
                {"id":"p1","$type":"GiteaChangesProcessor","enabled":true,"path":"org/repo",
                 "branchSpecification":"+:*","committers":"dev","server":{"id":"s1","url":"https://git"}},
                {"id":"p2","enabled":"yes"}]}}})")},
             {sent_get(k_projects), sent_get(k_vcs)},
             ok(R"([{"id":"p1","$type":"GiteaChangesProcessor","enabled":true,"path":"org/repo",
                     "branchSpecification":"+:*","committers":"dev","serverUrl":"https://git",
                     "serverId":"s1"},
                    {"id":"p2","enabled":false,"path":"","branchSpecification":"","committers":"",
                     "serverUrl":""}])")},
        Case{"VcsWithoutSettings",
             "list_project_vcs_processors",
             R"({"short_name":"PROJ"})",
             {get(k_projects, k_project_list), get(k_vcs, R"({"plugins":{}})")},
             {sent_get(k_projects), sent_get(k_vcs)},
             ok("[]")}),
    case_name);

// The team: jdoe is a direct member, ann only an effective user; the group Devs is a member.
const std::string k_team_record = R"({"id":"t1","name":"PROJ Team","ringId":"r1","usersCount":2})";
// The full name is empty, so the member list has to fall back to the login and shows him as
// "jdoe". Ann, who has a full name, is shown as "Ann".
const std::string k_jdoe =
    R"({"id":"1-1","login":"jdoe","fullName":"","email":"j@x","banned":false})";
// Sits among the effective users but not among the own users, which makes her the test for rules
// that count direct members alone.
const std::string k_ann =
    R"({"id":"1-2","login":"ann","fullName":"Ann","email":"a@x","banned":false})";
// Not in the effective users that the routes return, so after kim is added the expected `users`
// still holds two people; success is judged by the own users. The banned flag does not stop the
// add.
const std::string k_kim =
    R"({"id":"1-3","login":"kim","fullName":"Kim","email":"k@x","banned":true})";
// The form in which the API sends a group. Of these keys the write uses two, as
// `{"id":"g1","$type":"UserGroup"}`.
const std::string k_devs = R"({"id":"g1","$type":"UserGroup","name":"Devs","ringId":"rg1"})";
// Not a member in the default routes, so it serves both as the group to add and as the one whose
// removal is refused.
const std::string k_qa = R"({"id":"g2","$type":"UserGroup","name":"QA","ringId":"rg2"})";
// Groups as written back: "$type" after the name.
const std::string k_devs_out = R"({"id":"g1","name":"Devs","$type":"UserGroup","ringId":"rg1"})";
const std::string k_qa_out = R"({"id":"g2","name":"QA","$type":"UserGroup","ringId":"rg2"})";

// The short name and name are "X" whatever the id, so an assignment can be matched to PROJ by
// project id alone: 0-1 is kept and 0-9 is dropped.
std::string scope(const std::string& project_id) {
  return R"({"id":"sc","$type":"ProjectScope","project":{"id":")" + project_id +
         R"(","shortName":"X","name":"X"}})";
}
// The holder and the scope are pasted in as they are and must be complete JSON values. The id and
// role land inside quotes without escaping, so they must not contain quotes or backslashes. The
// role id is derived from its name, "Developer" giving "r-Developer", which agrees with the ids in
// the role list used for granting.
std::string assignment(const std::string& id, const std::string& role, const std::string& holder,
                       const std::string& scope_json) {
  return R"({"id":")" + id + R"(","role":{"id":"r-)" + role + R"(","name":")" + role +
         R"(","description":""},"holder":)" + holder + R"(,"scope":)" + scope_json + "}";
}
// The id ties the holder to the own user 1-1. The `$type` yields the `kind` in the member list:
// User becomes "user", UserGroup "group" and ProjectTeam "team".
const std::string k_holder_jdoe =
    R"({"id":"1-1","$type":"User","name":"","login":"jdoe","fullName":""})";
// Holds a role on the project but is not a direct member, so with `all` set she is the one entry
// under `others`.
const std::string k_holder_ann =
    R"({"id":"1-2","$type":"User","name":"","login":"ann","fullName":"Ann"})";
// The team itself can hold a role. Its id t1 equals the id in the team record, so it is listed
// with the members as kind "team" and not among the outside holders.
const std::string k_holder_team =
    R"({"id":"t1","$type":"ProjectTeam","name":"PROJ Team","login":"","fullName":""})";
// Its id g1 is that of a member group, which places it among the members. It holds the same role
// as the team, so a revoke has to tell the two apart by holder.
const std::string k_holder_devs =
    R"({"id":"g1","$type":"UserGroup","name":"Devs","login":"","fullName":""})";

// Of these, the ones on another project or without a project are dropped.
const std::string k_assignments =
    "[" + assignment("a1", "Developer", k_holder_jdoe, scope("0-1")) + "," +
    assignment("a2", "Developer", k_holder_team, scope("0-1")) + "," +
    assignment("a3", "Observer", k_holder_ann, scope("0-1")) + "," +
    assignment("a4", "Developer", k_holder_jdoe, scope("0-9")) + "," +
    assignment("a5", "Admin", k_holder_jdoe, R"({"id":"global"})") + "," +
    assignment("a6", "Developer", k_holder_jdoe, scope("0-1")) + "," +
    assignment("a7", "Developer", k_holder_devs, scope("0-1")) + "]";

// An assignment as written back: the scope's project with all six keys.
std::string written(const std::string& id, const std::string& role, const std::string& holder) {
  // The scope's project arrives with three keys and leaves with six, the added ones holding "",
  // false and null. Its id is fixed at 0-1 because assignments of other projects do not reach the
  // answer.
  return R"({"id":")" + id + R"(","role":{"id":"r-)" + role + R"(","name":")" + role +
         R"(","description":""},"holder":)" + holder +
         R"(,"scope":{"id":"sc","$type":"ProjectScope","project":{"id":"0-1","shortName":"X",
            "name":"X","description":"","archived":false,"leader":null}}})";
}
// Five of the seven assignments remain: a4 is on project 0-9 and a5 has no project. The duplicate
// a6 stays beside a1, and ann's a3 stays too, since `all` governs the `others` key and not this
// list.
const std::string k_written_roles = "[" + written("a1", "Developer", k_holder_jdoe) + "," +
                                    written("a2", "Developer", k_holder_team) + "," +
                                    written("a3", "Observer", k_holder_ann) + "," +
                                    written("a6", "Developer", k_holder_jdoe) + "," +
                                    written("a7", "Developer", k_holder_devs) + "]";

// Takes both arguments as whole JSON arrays in the form the tools write, so groups must be the
// `_out` versions. The users and the count of 2 are fixed, because they come from routes that do
// not change when a member is added or removed.
std::string team_json(const std::string& own_users, const std::string& groups) {
  return R"({"id":"t1","name":"PROJ Team","ringId":"r1","usersCount":2,"users":[)" + k_jdoe + "," +
         k_ann + R"(],"ownUsers":)" + own_users + R"(,"groups":)" + groups + "}";
}
// One row per holder, with the roles gathered and duplicates kept: a1 and a6 give jdoe "Developer"
// twice. The rows run user, group, team, although the team's assignment a2 comes before the
// group's a7 in the reply.
const std::string k_members = R"([
  {"kind":"user","id":"1-1","name":"jdoe","login":"jdoe","roles":["Developer","Developer"]},
  {"kind":"group","id":"g1","name":"Devs","login":"","roles":["Developer"]},
  {"kind":"team","id":"t1","name":"PROJ Team","login":"","roles":["Developer"]}])";

// The routes for one full read of the team. The defaults describe jdoe as direct member and Devs
// as member group; the effective users are the same whatever is passed.
std::vector<Route> team_reads(const std::string& own_users = "[" + k_jdoe + "]",
                              const std::string& groups = "[" + k_devs + "]") {
  return {get(k_team, k_team_record), get(k_own_users, own_users), get(k_team_groups, groups),
          get(k_team_users, "[" + k_jdoe + "," + k_ann + "]")};
}
// The requests that match those routes, in the order the tools make them. The same four appear
// when a team is listed and when it is read back after a write.
std::vector<Sent> sent_team_reads() {
  return {sent_get(k_team), sent_get(k_own_users), sent_get(k_team_groups), sent_get(k_team_users)};
}

// Appends `b` to a copy of `a`, so the caller's list is left alone. A braced list gives the
// compiler nothing to deduce `T` from, so at least one of the two arguments must be a real vector,
// as in `join({get(...)}, team_reads())`.
template <typename T>
std::vector<T> join(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds a successful listing. The routes and requests are the same whether or not outside holders
// are wanted, so `others` changes the expected answer and nothing else.
Case list_team_case(std::string name, std::string arguments, bool others) {
  auto routes = join({get(k_projects, k_project_list)}, team_reads());
  routes.push_back(get(k_assigned, k_assignments));
  auto sent = join({sent_get(k_projects)}, sent_team_reads());
  // The project list is expected a second time, before the assignments are read. That makes seven
  // requests on six routes, as the one project route answers both reads.
  sent.push_back(sent_get(k_projects));
  sent.push_back(sent_get(k_assigned));
  std::string expected = R"({"project":"PROJ","team":)" +
                         team_json("[" + k_jdoe + "]", "[" + k_devs_out + "]") + R"(,"members":)" +
                         k_members;
  // Without the flag the key is missing altogether and is not an empty array. Ann is expected here
  // despite being an effective user, because her id is not that of an own user, a member group or
  // the team.
  if (others) {
    expected +=
        R"(,"others":[{"kind":"user","id":"1-2","name":"Ann","login":"ann","roles":["Observer"]}])";
  }
  expected += R"(,"roles":)" + k_written_roles + "}";
  // The routes and the requests are passed separately on purpose: a route says what the fake can
  // answer, and the other list says what must have been asked.
  return Case{std::move(name), "list_project_team", std::move(arguments), routes, sent,
              ok(expected)};
}

using ProjectTeamListTest = ToolCaseTest;
TEST_P(ProjectTeamListTest, Call) {
  run(GetParam());
}

// A missing, null or false `all` must give the same answer. The two 403 cases fail at different
// depths: the first stops after the project list and the team record, while the second has made
// the four team reads and the repeated project read before the assignments are refused. Their
// messages differ in the action they name.
INSTANTIATE_TEST_SUITE_P(
    List, ProjectTeamListTest,
    ::testing::Values(
        list_team_case("WithoutAll", R"({"short_name":"PROJ"})", false),
        list_team_case("AllNull", R"({"short_name":"PROJ","all":null})", false),
        list_team_case("AllFalse", R"({"short_name":"PROJ","all":false})", false),
        list_team_case("AllListsOutsideHolders", R"({"short_name":"PROJ","all":true})", true),
        Case{"OldServerAnswers404AfterTheProject",
             "list_project_team",
             R"({"short_name":"PROJ"})",
             {get(k_projects, k_project_list), fail("GET", k_team, 404, "no such resource")},
             {sent_get(k_projects), sent_get(k_team)},
             rpc(-32603, "HTTP 404 from {base}" + k_team + ": no such resource")},
        Case{"ForbiddenTeamRead",
             "list_project_team",
             R"({"short_name":"PROJ"})",
             {get(k_projects, k_project_list), fail("GET", k_team, 403, "no")},
             {sent_get(k_projects), sent_get(k_team)},
             rpc(-32603, permission("reading the team of project 'PROJ'", "Read Project"))},
        Case{"ForbiddenAssignmentRead", "list_project_team", R"({"short_name":"PROJ"})",
             join(join({get(k_projects, k_project_list)}, team_reads()),
                  {fail("GET", k_assigned, 403, "no")}),
             join(join({sent_get(k_projects)}, sent_team_reads()),
                  {sent_get(k_projects), sent_get(k_assigned)}),
             rpc(-32603,
                 permission("reading the role assignments of project 'PROJ'", "Read Project"))},
        Case{"CaseOfTheShortNameCounts",
             "list_project_team",
             R"({"short_name":"Proj"})",
             {get(k_projects, k_project_list)},
             {sent_get(k_projects)},
             rpc(-32603, "project 'Proj' not found")},
        Case{"RefusesDryRun",
             "list_project_team",
             R"({"short_name":"PROJ","dry_run":true})",
             {},
             {},
             rpc(-32602, read_only_refusal("list_project_team"))},
        Case{"AllMustBeABoolean",
             "list_project_team",
             R"({"short_name":"PROJ","all":"yes"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: invalid type: string \"yes\", "
                           "expected a boolean")}),
    case_name);

// Adding and removing: the member is resolved, the current list read, the whole new list
// posted, then the team read back.
Route twice(Route r, std::string second) {
  // The route now holds two answers for one target: the first serves the read before the write,
  // and this one serves the read-back. Because the route is taken by value, the caller's copy
  // keeps its single answer.
  r.answers.push_back(tix_test::Answer::json(200, std::move(second)));
  return r;
}

// Builds a successful change. `lookups` finds the member, `current` is the list to be edited as it
// stands before the write, `after` is the same list as read back, and `body` is what must be
// posted. With one lookup this makes eight requests: the project, the member, the current list,
// the POST and four reads.
Case change_case(std::string name, std::string tool, std::string arguments,
                 std::vector<Route> lookups, std::vector<Sent> sent_lookups, Route current,
                 std::string after, std::string body, std::vector<Route> reads_back,
                 std::string result) {
  auto routes = join({get(k_projects, k_project_list)}, lookups);
  // In the AddUser case this target answers with jdoe first and with jdoe and kim on the
  // read-back. With a single answer the team would look unchanged and the tool would report a
  // failure.
  routes.push_back(twice(current, after));
  // The reply to the POST does not decide the result. The refusal cases answer it with the same
  // record and still end in an error, because the read-back shows no change.
  routes.push_back(post(k_team_post, k_team_record));
  // These must leave out the edited list, whose route with its two answers is already in place
  // above.
  routes = join(routes, reads_back);
  auto sent = join({sent_get(k_projects)}, sent_lookups);
  sent.push_back(sent_get(current.target));
  // The body holds ids for the complete list: adding kim to jdoe sends 1-1 and 1-3, and removing
  // kim sends 1-1 alone.
  sent.push_back(sent_post(k_team_post, body));
  // The read-back covers the whole team, including the list that was read before the write.
  sent = join(sent, sent_team_reads());
  return Case{std::move(name), std::move(tool), std::move(arguments), routes, sent, ok(result)};
}

// Gives the three team routes other than the one being edited. A target that is not among the four
// would leave them all in, and the edited list would then have two routes.
std::vector<Route> reads_back_without(const std::string& skip) {
  std::vector<Route> out;
  // The vector returned by the call lives until the loop ends, so the reference stays valid, and
  // the routes kept are copied into `out`.
  for (auto& r : team_reads()) {
    if (r.target != skip) {
      out.push_back(r);
    }
  }
  return out;
}

const std::string k_kim_lookup = user_path("kim");

using ProjectTeamChangeTest = ToolCaseTest;
TEST_P(ProjectTeamChangeTest, Call) {
  run(GetParam());
}

// Users are posted by id alone, groups with their `$type` as well. Removing the last group must
// send `"groups":[]`, since leaving the key out would not say that the list is now empty. A null
// `group` beside a user counts as not given. The answer is the team as read back, so the expected
// JSON holds the full records and not just the ids that were posted.
INSTANTIATE_TEST_SUITE_P(
    Change, ProjectTeamChangeTest,
    ::testing::Values(
        change_case("AddUser", "add_project_team_member", R"({"short_name":"PROJ","user":"kim"})",
                    {get(k_kim_lookup, k_kim)}, {sent_get(k_kim_lookup)},
                    get(k_own_users, "[" + k_jdoe + "]"), "[" + k_jdoe + "," + k_kim + "]",
                    R"({"ownUsers":[{"id":"1-1"},{"id":"1-3"}]})", reads_back_without(k_own_users),
                    team_json("[" + k_jdoe + "," + k_kim + "]", "[" + k_devs_out + "]")),
        change_case("AddFirstUser", "add_project_team_member",
                    R"({"short_name":"PROJ","user":"kim","group":null})",
                    {get(k_kim_lookup, k_kim)}, {sent_get(k_kim_lookup)}, get(k_own_users, "[]"),
                    "[" + k_kim + "]", R"({"ownUsers":[{"id":"1-3"}]})",
                    reads_back_without(k_own_users),
                    team_json("[" + k_kim + "]", "[" + k_devs_out + "]")),
        change_case(
            "AddGroupSendsItsType", "add_project_team_member",
            R"({"short_name":"PROJ","group":"QA"})", {get(k_groups, "[" + k_qa + "]")},
            {sent_get(k_groups)}, get(k_team_groups, "[" + k_devs + "]"),
            "[" + k_devs + "," + k_qa + "]",
            R"({"groups":[{"id":"g1","$type":"UserGroup"},{"id":"g2","$type":"UserGroup"}]})",
            reads_back_without(k_team_groups),
            team_json("[" + k_jdoe + "]", "[" + k_devs_out + "," + k_qa_out + "]")),
        change_case("RemoveLastGroup", "remove_project_team_member",
                    R"({"short_name":"PROJ","group":"Devs"})",
                    {get(k_groups, "[" + k_devs + "," + k_qa + "]")}, {sent_get(k_groups)},
                    get(k_team_groups, "[" + k_devs + "]"), "[]", R"({"groups":[]})",
                    reads_back_without(k_team_groups), team_json("[" + k_jdoe + "]", "[]")),
        change_case("RemoveUser", "remove_project_team_member",
                    R"({"short_name":"PROJ","user":"kim"})", {get(k_kim_lookup, k_kim)},
                    {sent_get(k_kim_lookup)}, get(k_own_users, "[" + k_jdoe + "," + k_kim + "]"),
                    "[" + k_jdoe + "]", R"({"ownUsers":[{"id":"1-1"}]})",
                    reads_back_without(k_own_users),
                    team_json("[" + k_jdoe + "]", "[" + k_devs_out + "]"))),
    case_name);

const std::string k_jdoe_lookup = user_path("jdoe");
// Shared by the team and the role tools, for neither argument as well as for both; nulls count as
// not given. The check runs before any request and answers with -32602. A dry run is answered
// earlier still, so it accepts both and simply lists them.
const std::string k_exactly_one = "pass exactly one of `user` or `group`";

using ProjectTeamRefusalTest = ToolCaseTest;
TEST_P(ProjectTeamRefusalTest, Call) {
  run(GetParam());
}

// The requests in each case show how far a call gets. An unknown or ambiguous member stops after
// the lookup, and a member already present or absent stops after the current list, with no POST.
// In the last two cases the POST is accepted, but the list has one answer, so the read-back equals
// the first read and the tool must report the failure. The add says the team is unchanged; the
// removal points to the web UI.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ProjectTeamRefusalTest,
    ::testing::Values(
        Case{"Neither",
             "add_project_team_member",
             R"({"short_name":"PROJ"})",
             {},
             {},
             rpc(-32602, k_exactly_one)},
        Case{"Both",
             "remove_project_team_member",
             R"({"short_name":"PROJ","user":"a","group":"b"})",
             {},
             {},
             rpc(-32602, k_exactly_one)},
        Case{"BothNull",
             "add_project_team_member",
             R"({"short_name":"PROJ","user":null,"group":null})",
             {},
             {},
             rpc(-32602, k_exactly_one)},
        Case{"DryRunAnswersBeforeTheCheck",
             "add_project_team_member",
             R"({"short_name":"PROJ","user":"a","group":"b","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"add_project_team_member",
                    "args":"short_name=PROJ user=a group=b"})")},
        Case{"AlreadyADirectMember",
             "add_project_team_member",
             R"({"short_name":"PROJ","user":"jdoe"})",
             {get(k_projects, k_project_list), get(k_jdoe_lookup, k_jdoe),
              get(k_own_users, "[" + k_jdoe + "]")},
             {sent_get(k_projects), sent_get(k_jdoe_lookup), sent_get(k_own_users)},
             rpc(-32603, "user 'jdoe' is already a direct member of the 'PROJ' team")},
        Case{"AlreadyAMemberGroup",
             "add_project_team_member",
             R"({"short_name":"PROJ","group":"Devs"})",
             {get(k_projects, k_project_list), get(k_groups, "[" + k_devs + "]"),
              get(k_team_groups, "[" + k_devs + "]")},
             {sent_get(k_projects), sent_get(k_groups), sent_get(k_team_groups)},
             rpc(-32603, "group 'Devs' is already a member group of the 'PROJ' team")},
        Case{"OnlyAnEffectiveUserIsNotRemoved",
             "remove_project_team_member",
             R"({"short_name":"PROJ","user":"ann"})",
             {get(k_projects, k_project_list), get(user_path("ann"), k_ann),
              get(k_own_users, "[" + k_jdoe + "]")},
             {sent_get(k_projects), sent_get(user_path("ann")), sent_get(k_own_users)},
             rpc(-32603, "user 'ann' is not a direct member of the 'PROJ' team")},
        Case{"NotAMemberGroup",
             "remove_project_team_member",
             R"({"short_name":"PROJ","group":"QA"})",
             {get(k_projects, k_project_list), get(k_groups, "[" + k_qa + "]"),
              get(k_team_groups, "[" + k_devs + "]")},
             {sent_get(k_projects), sent_get(k_groups), sent_get(k_team_groups)},
             rpc(-32603, "group 'QA' is not a member group of the 'PROJ' team")},
        Case{"UnknownLogin",
             "add_project_team_member",
             R"({"short_name":"PROJ","user":"ghost"})",
             {get(k_projects, k_project_list), fail("GET", user_path("ghost"), 404, "Not Found")},
             {sent_get(k_projects), sent_get(user_path("ghost"))},
             rpc(-32603, "user 'ghost' not found")},
        // Only YouTrack's "no such user" reads as a missing user; an expired token does not.
        Case{"UserLookupFailureKeepsItsOwnText",
             "add_project_team_member",
             R"({"short_name":"PROJ","user":"kim"})",
             {get(k_projects, k_project_list), fail("GET", k_kim_lookup, 401, "token expired")},
             {sent_get(k_projects), sent_get(k_kim_lookup)},
             rpc(-32603, "HTTP 401 from {base}" + k_kim_lookup + ": token expired")},
        Case{"GroupNameCaseCounts",
             "add_project_team_member",
             R"({"short_name":"PROJ","group":"qa"})",
             {get(k_projects, k_project_list), get(k_groups, "[" + k_qa + "]")},
             {sent_get(k_projects), sent_get(k_groups)},
             rpc(-32603, "group 'qa' not found")},
        Case{"AmbiguousGroup",
             "add_project_team_member",
             R"({"short_name":"PROJ","group":"QA"})",
             {get(k_projects, k_project_list),
              get(k_groups, "[" + k_qa + R"(,{"id":"g3","$type":"UserGroup","name":"QA"}])")},
             {sent_get(k_projects), sent_get(k_groups)},
             rpc(-32603,
                 "group 'QA' is ambiguous: 2 candidates share that name (g2 (UserGroup), g3 "
                 "(UserGroup)); this command will not guess which one you mean")},
        Case{"ForbiddenWrite",
             "add_project_team_member",
             R"({"short_name":"PROJ","user":"kim"})",
             {get(k_projects, k_project_list), get(k_kim_lookup, k_kim),
              get(k_own_users, "[" + k_jdoe + "]"), fail("POST", k_team_post, 403, "no")},
             {sent_get(k_projects), sent_get(k_kim_lookup), sent_get(k_own_users),
              sent_post(k_team_post, R"({"ownUsers":[{"id":"1-1"},{"id":"1-3"}]})")},
             rpc(-32603, permission("changing the team of project 'PROJ'", "Update Project"))},
        Case{"AcceptedButNotAdded", "add_project_team_member",
             R"({"short_name":"PROJ","user":"kim"})",
             join({get(k_projects, k_project_list), get(k_kim_lookup, k_kim),
                   post(k_team_post, k_team_record)},
                  team_reads()),
             join({sent_get(k_projects), sent_get(k_kim_lookup), sent_get(k_own_users),
                   sent_post(k_team_post, R"({"ownUsers":[{"id":"1-1"},{"id":"1-3"}]})")},
                  sent_team_reads()),
             rpc(-32603,
                 "user 'kim' was not added to the 'PROJ' team; the API accepted the request but "
                 "the team is unchanged")},
        Case{"AcceptedButNotRemoved", "remove_project_team_member",
             R"({"short_name":"PROJ","group":"Devs"})",
             join({get(k_projects, k_project_list), get(k_groups, "[" + k_devs + "]"),
                   post(k_team_post, k_team_record)},
                  team_reads()),
             join({sent_get(k_projects), sent_get(k_groups), sent_get(k_team_groups),
                   sent_post(k_team_post, R"({"groups":[]})")},
                  sent_team_reads()),
             rpc(-32603,
                 "group 'Devs' could not be removed from the 'PROJ' team via the API; remove it "
                 "from Administration > Projects > PROJ > Access in the web UI")}),
    case_name);

// Roles.
const std::string k_role_list =
    R"([{"id":"r-Developer","name":"Developer","description":""},
        {"id":"r-Observer","name":"Observer","description":"reads"}])";
// Uses the field list of the read but has no paging, since the reply is one assignment and not a
// list.
const std::string k_assign_post = "/api/assignedRoles?fields=" + k_assigned_fields;
// The new assignment as the API returns it. The grant's answer is this record in its written form,
// with the scope's project filled up to six keys.
const std::string k_granted = assignment("a9", "Observer", k_holder_jdoe, scope("0-1"));

using ProjectRoleTest = ToolCaseTest;
TEST_P(ProjectRoleTest, Call) {
  run(GetParam());
}

// A grant reads the project, the role, the holder and the assignments in that order, so an unknown
// role stops it before the user is looked up, and a role already held stops it before the POST.
// The group's `$type` is copied into the holder, here "AllUsersGroup". A revoke takes the first
// assignment matching project, role and holder: for jdoe as Developer it deletes a1 and leaves a6,
// and for Devs it passes a1, a2 and a6 and deletes a7.
INSTANTIATE_TEST_SUITE_P(
    Roles, ProjectRoleTest,
    ::testing::Values(
        Case{
            "GrantToAUser",
            "grant_project_role",
            R"({"short_name":"PROJ","role":"Observer","user":"jdoe"})",
            {get(k_projects, k_project_list), get(k_roles, k_role_list), get(k_jdoe_lookup, k_jdoe),
             get(k_assigned, k_assignments), post(k_assign_post, k_granted)},
            {sent_get(k_projects), sent_get(k_roles), sent_get(k_jdoe_lookup), sent_get(k_assigned),
             sent_post(k_assign_post,
                       R"({"role":{"id":"r-Observer"},"holder":{"id":"1-1","$type":"User"},
                            "scope":{"$type":"ProjectScope","project":{"id":"0-1"}}})")},
            ok(written("a9", "Observer", k_holder_jdoe))},
        Case{"GrantToAGroupSendsItsType",
             "grant_project_role",
             R"({"short_name":"PROJ","role":"Observer","group":"QA"})",
             {get(k_projects, k_project_list), get(k_roles, k_role_list),
              get(k_groups, R"([{"id":"g2","$type":"AllUsersGroup","name":"QA"}])"),
              get(k_assigned, k_assignments),
              post(k_assign_post, R"({"id":"a9","role":{"id":"r-Observer","name":"Observer"},
                                      "holder":{"id":"g2","name":"QA"},"scope":{"id":"sc"}})")},
             {sent_get(k_projects), sent_get(k_roles), sent_get(k_groups), sent_get(k_assigned),
              sent_post(k_assign_post,
                        R"({"role":{"id":"r-Observer"},"holder":{"id":"g2","$type":"AllUsersGroup"},
                            "scope":{"$type":"ProjectScope","project":{"id":"0-1"}}})")},
             ok(R"({"id":"a9","role":{"id":"r-Observer","name":"Observer","description":""},
                    "holder":{"id":"g2","name":"QA","login":"","fullName":""},"scope":{"id":"sc"}})")},
        Case{"GrantTwiceIsRefusedWithoutAWrite",
             "grant_project_role",
             R"({"short_name":"PROJ","role":"Developer","user":"jdoe"})",
             {get(k_projects, k_project_list), get(k_roles, k_role_list),
              get(k_jdoe_lookup, k_jdoe), get(k_assigned, k_assignments)},
             {sent_get(k_projects), sent_get(k_roles), sent_get(k_jdoe_lookup),
              sent_get(k_assigned)},
             rpc(-32603, "user 'jdoe' already holds the 'Developer' role on 'PROJ'")},
        Case{"GrantUnknownRoleListsTheRoles",
             "grant_project_role",
             R"({"short_name":"PROJ","role":"developer","user":"jdoe"})",
             {get(k_projects, k_project_list), get(k_roles, k_role_list)},
             {sent_get(k_projects), sent_get(k_roles)},
             rpc(-32603, "role 'developer' not found; available roles: Developer, Observer")},
        Case{"GrantForbiddenRoleListKeepsTheStatus",
             "grant_project_role",
             R"({"short_name":"PROJ","role":"Observer","user":"jdoe"})",
             {get(k_projects, k_project_list), fail("GET", k_roles, 403, "no")},
             {sent_get(k_projects), sent_get(k_roles)},
             rpc(-32603, "HTTP 403 from {base}" + k_roles + ": no")},
        Case{
            "GrantForbiddenWrite",
            "grant_project_role",
            R"({"short_name":"PROJ","role":"Observer","user":"jdoe"})",
            {get(k_projects, k_project_list), get(k_roles, k_role_list), get(k_jdoe_lookup, k_jdoe),
             get(k_assigned, k_assignments), fail("POST", k_assign_post, 403, "no")},
            {sent_get(k_projects), sent_get(k_roles), sent_get(k_jdoe_lookup), sent_get(k_assigned),
             sent_post(k_assign_post,
                       R"({"role":{"id":"r-Observer"},"holder":{"id":"1-1","$type":"User"},
                            "scope":{"$type":"ProjectScope","project":{"id":"0-1"}}})")},
            rpc(-32603, permission("granting a role on project 'PROJ'", "Update Project"))},
        Case{"GrantOnAnOldServer",
             "grant_project_role",
             R"({"short_name":"PROJ","role":"Observer","user":"jdoe"})",
             {get(k_projects, k_project_list), fail("GET", k_roles, 404, "Not Found")},
             {sent_get(k_projects), sent_get(k_roles)},
             rpc(-32603, "HTTP 404 from {base}" + k_roles + ": Not Found")},
        // A login goes into a request path, so one that cannot be a path segment is refused.
        Case{"EmptyLoginIsRefusedBeforeAnyRequest",
             "grant_project_role",
             R"({"short_name":"PROJ","role":"Observer","user":""})",
             {},
             {},
             rpc(-32602, "invalid user: an empty id cannot be used in a request path")},
        Case{"DotDotLoginIsRefusedBeforeAnyRequest",
             "add_project_team_member",
             R"({"short_name":"PROJ","user":".."})",
             {},
             {},
             rpc(-32602, "invalid user: id '..' cannot be used in a request path")},
        Case{"RevokeFromAGroup",
             "revoke_project_role",
             R"({"short_name":"PROJ","role":"Developer","group":"Devs"})",
             {get(k_projects, k_project_list), get(k_groups, "[" + k_devs + "]"),
              get(k_assigned, k_assignments), del("/api/assignedRoles/a7")},
             {sent_get(k_projects), sent_get(k_groups), sent_get(k_assigned),
              sent_delete("/api/assignedRoles/a7")},
             ok(R"({"project":"PROJ","role":"Developer","holder":"group 'Devs'","revoked":true})")},
        Case{"RevokeDeletesOnlyTheFirstMatch",
             "revoke_project_role",
             R"({"short_name":"PROJ","role":"Developer","user":"jdoe"})",
             {get(k_projects, k_project_list), get(k_jdoe_lookup, k_jdoe),
              get(k_assigned, k_assignments), del("/api/assignedRoles/a1")},
             {sent_get(k_projects), sent_get(k_jdoe_lookup), sent_get(k_assigned),
              sent_delete("/api/assignedRoles/a1")},
             ok(R"({"project":"PROJ","role":"Developer","holder":"user 'jdoe'","revoked":true})")},
        Case{"RevokeWhatIsNotHeld",
             "revoke_project_role",
             R"({"short_name":"PROJ","role":"Observer","group":"Devs"})",
             {get(k_projects, k_project_list), get(k_groups, "[" + k_devs + "]"),
              get(k_assigned, k_assignments)},
             {sent_get(k_projects), sent_get(k_groups), sent_get(k_assigned)},
             rpc(-32603, "group 'Devs' does not hold the 'Observer' role on 'PROJ'")},
        Case{"RevokeForbiddenDelete",
             "revoke_project_role",
             R"({"short_name":"PROJ","role":"Developer","group":"Devs"})",
             {get(k_projects, k_project_list), get(k_groups, "[" + k_devs + "]"),
              get(k_assigned, k_assignments), del("/api/assignedRoles/a7", 403, "no")},
             {sent_get(k_projects), sent_get(k_groups), sent_get(k_assigned),
              sent_delete("/api/assignedRoles/a7")},
             rpc(-32603, permission("revoking a role on project 'PROJ'", "Update Project"))},
        Case{"RevokeUnknownLogin",
             "revoke_project_role",
             R"({"short_name":"PROJ","role":"Developer","user":"ghost"})",
             {get(k_projects, k_project_list), fail("GET", user_path("ghost"), 404, "")},
             {sent_get(k_projects), sent_get(user_path("ghost"))},
             rpc(-32603, "user 'ghost' not found")},
        Case{"GrantNeither",
             "grant_project_role",
             R"({"short_name":"PROJ","role":"Developer"})",
             {},
             {},
             rpc(-32602, k_exactly_one)},
        Case{"RevokeBoth",
             "revoke_project_role",
             R"({"short_name":"PROJ","role":"Developer","user":"a","group":"b"})",
             {},
             {},
             rpc(-32602, k_exactly_one)},
        Case{"GrantWithoutRole",
             "grant_project_role",
             R"({"short_name":"PROJ","user":"a"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `role`")},
        Case{"GrantDryRun",
             "grant_project_role",
             R"({"short_name":"PROJ","role":"Developer","group":"QA","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"grant_project_role",
                    "args":"short_name=PROJ role=Developer group=QA"})")}),
    case_name);

}  // namespace
