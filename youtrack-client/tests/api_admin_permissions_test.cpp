// Which operations reword an HTTP 403 as a missing permission, and which leave it alone.

#include <functional>

#include <gmock/gmock.h>
#include <youtrack_client/api/attach_field.hpp>
#include <youtrack_client/api/boards.hpp>
#include <youtrack_client/api/project_fields.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/api/roles.hpp>
#include <youtrack_client/api/sprints.hpp>
#include <youtrack_client/api/team.hpp>
#include <youtrack_client/api/vcs.hpp>

#include "api_admin_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using Server = tix_test::FakeServer;

// A free function, because the case tables are built outside the fixture and cannot reach its
// protected serve_projects. It lets an operation turn PROJ into the id 0-1 that the refused paths
// contain.
void projects(Server& s) {
  s.on("GET", "/api/admin/projects",
       Answer::json(200, Json::array({project_json("0-1", "PROJ")}).dump()));
}
void ann(Server& s) {
  s.on("GET", "/api/users/ann", Answer::json(200, user_json("1-1", "ann").dump()));
}
void roles(Server& s) {
  s.on("GET", "/api/roles", Answer::json(200, R"([{"id":"r1","name":"Developer"}])"));
}
// The list is raw JSON text, so that a case can decide which assignments exist.
void assignments(Server& s, std::string list) {
  s.on("GET", "/api/assignedRoles", Answer::json(200, std::move(list)));
}
void boards(Server& s) {
  s.on("GET", "/api/agiles", Answer::json(200, R"([{"id":"b1","name":"B"}])"));
}

// Gives a plan for either half of attaching. With a create_type the field id is empty and the
// prototype POST comes first; without one the plan points at the existing f1 and goes straight to
// the attachment POST. The string type needs no bundle.
AttachFieldPlan attach_plan(std::optional<std::string> create_type) {
  AttachFieldPlan plan;
  plan.project_id = "0-1";
  plan.project = "PROJ";
  plan.field_name = "F";
  // Reads create_type before it is moved from further down, so these two statements must keep
  // their order.
  plan.field_id = create_type ? "" : "f1";
  plan.value_type = "string";
  plan.project_field_type = "SimpleProjectCustomField";
  plan.create_type = std::move(create_type);
  return plan;
}

struct PermissionCase {
  std::string name;
  std::function<void(Server&)> setup;  // every route but the refused one
  std::string method;                  // the refused request
  std::string path;
  // Runs the operation under test and is expected to throw; its result is dropped.
  std::function<void(const client::Client&)> call;
  std::string action;  // empty: the 403 stays an HTTP-status error
  std::string permission;
};

class PermissionWordingTest : public AdminTest,
                              public ::testing::WithParamInterface<PermissionCase> {};

// Each case lets the earlier requests of an operation succeed and refuses a single one with 403. A
// known permission turns the error into an Invalid one with a readable sentence, and otherwise it
// stays a Client error that keeps its HTTP status.
TEST_P(PermissionWordingTest, RewordsOnlyWhereThePermissionIsKnown) {
  const auto& c = GetParam();
  c.setup(server);
  // Registered after the setup, which must not serve this same method and path itself.
  server.on(c.method, c.path, forbidden());
  auto error = api_error_of([&] { c.call(client); });
  if (c.action.empty()) {
    EXPECT_EQ(error.kind(), ApiErrorKind::Client);
    EXPECT_EQ(error.http_status(), 403);
    // Only the start is compared, since the rest depends on the request.
    EXPECT_THAT(error.message(), ::testing::StartsWith("HTTP 403 from "));
  } else {
    EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
    EXPECT_EQ(error.message(), denied(c.action, c.permission));
  }
  // A refused request must be sent just once, so a 403 is not retried.
  EXPECT_EQ(server.requests_to(c.method, c.path).size(), 1u);
}

// For operations whose first request is already the refused one.
const auto k_none = [](Server&) {};

// The messages quote the names a user typed, such as PROJ or B, while the refused paths hold the
// ids, which is why operations take or resolve both. The board and custom field writes all name
// Update Project as the permission.
INSTANTIATE_TEST_SUITE_P(
    Reworded, PermissionWordingTest,
    ::testing::Values(
        PermissionCase{"CreateProject", k_none, "POST", "/api/admin/projects",
                       [](const auto& c) {
                         create_project(c, CreateProjectPlan{"NEW", "New", "", "1", "me", {}});
                       },
                       "creating project 'NEW'", "Create Project"},
        PermissionCase{"DeleteProject", projects, "DELETE", "/api/admin/projects/0-1",
                       [](const auto& c) { delete_project(c, "PROJ"); }, "deleting project 'PROJ'",
                       "Delete Project"},
        PermissionCase{"ReadTeam", projects, "GET", "/api/admin/projects/0-1/team",
                       [](const auto& c) { get_project_team(c, "PROJ"); },
                       "reading the team of project 'PROJ'", "Read Project"},
        PermissionCase{
            "ChangeTeam",
            [](Server& s) {
              // Adding a member needs the project, the user and the current own users before it
              // writes. The empty list means ann is not a member yet, so there is something to add
              // and the POST is reached.
              projects(s);
              ann(s);
              s.on("GET", "/api/admin/projects/0-1/team/ownUsers", Answer::json(200, "[]"));
            },
            "POST", "/api/admin/projects/0-1/team",
            [](const auto& c) { add_project_team_member(c, "PROJ", TeamMember::user("ann")); },
            "changing the team of project 'PROJ'", "Update Project"},
        PermissionCase{"ReadAssignments", projects, "GET", "/api/assignedRoles",
                       [](const auto& c) { list_project_assigned_roles(c, "PROJ"); },
                       "reading the role assignments of project 'PROJ'", "Read Project"},
        PermissionCase{"GrantRole",
                       [](Server& s) {
                         projects(s);
                         ann(s);
                         roles(s);
                         // The path is the same as that of the refused POST, and only the method
                         // tells them apart. The query asks for k_assigned_role_fields and the
                         // first page of 100, and the empty answer means the role has not been
                         // granted yet.
                         s.on("GET",
                              "/api/assignedRoles?fields=" + std::string(k_assigned_role_fields) +
                                  "&$top=100&$skip=0",
                              Answer::json(200, "[]"));
                       },
                       "POST", "/api/assignedRoles",
                       [](const auto& c) {
                         grant_project_role(c, "PROJ", TeamMember::user("ann"), "Developer");
                       },
                       "granting a role on project 'PROJ'", "Update Project"},
        PermissionCase{
            "RevokeRole",
            [](Server& s) {
              projects(s);
              ann(s);
              // The role r1, the holder 1-1 and the project 0-1 agree with what the other setups
              // serve, so this assignment is the one to revoke. The space in its id "a 1" becomes
              // %20 in the DELETE path.
              assignments(
                  s,
                  R"([{"id":"a 1","role":{"id":"r1","name":"Developer"},"holder":{"id":"1-1"},"scope":{"project":{"id":"0-1","shortName":"PROJ"}}}])");
            },
            "DELETE", "/api/assignedRoles/a%201",
            [](const auto& c) {
              revoke_project_role(c, "PROJ", TeamMember::user("ann"), "Developer");
            },
            "revoking a role on project 'PROJ'", "Update Project"},
        PermissionCase{"ReadProjectFields", projects, "GET", "/api/admin/projects/0-1/customFields",
                       [](const auto& c) { list_project_custom_fields(c, "PROJ"); },
                       "reading the custom fields of project 'PROJ'", "Read Project"},
        PermissionCase{"DetachField", k_none, "DELETE", "/api/admin/projects/0-1/customFields/pf1",
                       [](const auto& c) {
                         models::ProjectCustomField f;
                         // The id alone forms the path; the names in the message come from the
                         // arguments. No route for the second read is needed, as the refused
                         // DELETE ends the operation.
                         f.id = "pf1";
                         detach_project_custom_field(c, "0-1", f, "PROJ", "F");
                       },
                       "detaching a custom field from project 'PROJ'", "Update Project"},
        PermissionCase{"CreatePrototype", k_none, "POST",
                       "/api/admin/customFieldSettings/customFields",
                       [](const auto& c) { attach_project_custom_field(c, attach_plan("string")); },
                       "creating the instance-level custom field 'F'", "Update Project"},
        PermissionCase{
            "AttachField", k_none, "POST", "/api/admin/projects/0-1/customFields",
            [](const auto& c) { attach_project_custom_field(c, attach_plan(std::nullopt)); },
            "attaching a custom field to project 'PROJ'", "Update Project"},
        PermissionCase{"CreateBoard", k_none, "POST", "/api/agiles",
                       [](const auto& c) {
                         // The first value, B, is the board name that the message quotes.
                         create_board(c, CreateBoardPlan{"B", "1", "me", {"0-1"}, {"PROJ"}, {}});
                       },
                       "creating board 'B'", "Update Project"},
        PermissionCase{"DeleteBoard", k_none, "DELETE", "/api/agiles/b1",
                       [](const auto& c) { delete_board(c, "B", "b1"); }, "deleting board 'B'",
                       "Update Project"},
        PermissionCase{"UpdateBoard", k_none, "POST", "/api/agiles/b1",
                       [](const auto& c) {
                         UpdateBoardPlan plan;
                         plan.board_id = "b1";
                         plan.board_name = "B";
                         // A changed name and no column writes, so the board itself is the only
                         // thing to POST.
                         plan.body["name"] = "C";
                         update_board(c, plan);
                       },
                       "updating board 'B'", "Update Project"},
        PermissionCase{"ColumnWrite", k_none, "POST", "/api/agiles/b1/columnSettings/columns/c1",
                       [](const auto& c) {
                         UpdateBoardPlan plan;
                         plan.board_id = "b1";
                         plan.board_name = "B";
                         // The opposite of the case above: body is left alone and a single column
                         // is written. The request goes to the path of column c1, and the error
                         // names that column as well as the board. The null limit is sent as a
                         // value and is worded like any other change of the limit.
                         plan.column_writes.push_back({"c1", "Doing", Json{{"wipLimit", nullptr}}});
                         update_board(c, plan);
                       },
                       "setting the WIP limit of column 'Doing' on board 'B'", "Update Project"}),
    [](const auto& info) { return info.param.name; });

// An empty action marks requests for which no particular permission is named, so the plain HTTP
// error must come through. Most are reads of lists, but CreateSprint shows that a write can belong
// here too.
INSTANTIATE_TEST_SUITE_P(
    Unchanged, PermissionWordingTest,
    ::testing::Values(
        PermissionCase{"ListProjects", k_none, "GET", "/api/admin/projects",
                       [](const auto& c) { list_projects(c); }, "", ""},
        PermissionCase{"TeamLists",
                       [](Server& s) {
                         // The project id is passed in directly, so no project list is needed. The
                         // team itself is answered and only the list of its own users is refused:
                         // a 403 there stays plain, while the ReadTeam case has it reworded for
                         // the team request.
                         s.on("GET", "/api/admin/projects/0-1/team",
                              Answer::json(200, R"({"id":"t"})"));
                       },
                       "GET", "/api/admin/projects/0-1/team/ownUsers",
                       [](const auto& c) { project_team_by_id(c, "0-1", "PROJ"); }, "", ""},
        PermissionCase{"Roles", k_none, "GET", "/api/roles",
                       [](const auto& c) { resolve_role(c, "Developer"); }, "", ""},
        PermissionCase{"Prototypes", k_none, "GET", "/api/admin/customFieldSettings/customFields",
                       [](const auto& c) { list_custom_field_prototypes(c); }, "", ""},
        PermissionCase{"VcsList", projects, "GET", "/api/admin/projects/0-1",
                       [](const auto& c) { list_project_vcs_processors(c, "PROJ"); }, "", ""},
        PermissionCase{"Boards", k_none, "GET", "/api/agiles",
                       [](const auto& c) { list_boards(c); }, "", ""},
        PermissionCase{
            "CreateSprint", boards, "POST", "/api/agiles/b1/sprints",
            [](const auto& c) { create_sprint(c, "B", "S1", std::nullopt, std::nullopt); }, "",
            ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace youtrack_client::api::testing
