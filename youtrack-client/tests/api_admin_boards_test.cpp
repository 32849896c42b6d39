/*
 * Checks the board calls of the API client against a scripted server: name resolution, reading,
 * creating, deleting and updating boards, and the parsing of WIP-limit arguments. The fixture
 * prepares the answers for common reads, and tests that write add their own. Most tests compare
 * the recorded requests, the JSON bodies or the error texts exactly, so the order of requests and
 * of JSON members is part of what they hold fixed. Planning and sending are tested apart: a plan
 * is built from reads, then handed to a call that writes.
 */
#include <youtrack_client/api/boards.hpp>

#include <gmock/gmock.h>

#include "api_admin_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The exact request for the first page of the board list. The tests for reading and for deleting
// both expect it, so a change to the fields or the page size has to be made here.
constexpr std::string_view k_boards = "GET /api/agiles?fields=id,name&$top=100&$skip=0";

// The names here are chosen for the resolution tests. "Twin" occurs twice among boards, fields and
// saved searches so that each kind of lookup can be ambiguous, while "B" is unique. Adding an
// entry can change the ids listed in expected error texts.
class BoardTest : public AdminTest {
 protected:
  BoardTest() {
    server.allow(
        "GET", "/api/agiles",
        Answer::json(
            200,
            R"([{"id":"b1","name":"B"},{"id":"b2","name":"Twin"},{"id":"b3","name":"Twin"}])"));
    // The project inside this answer has the id "stale" on purpose: it differs from the one served
    // by the board's own project list, so a test can tell which of the two the client kept.
    server.allow(
        "GET", "/api/agiles/b1",
        Answer::json(200, R"({"id":"b1","name":"B","projects":[{"id":"stale","shortName":"X"}],
                  "columnSettings":{"id":"cs","columns":[{"id":"c1","presentation":"Todo"},
                  {"id":"c2","presentation":"Doing"},{"id":"c3","presentation":"Done"}]}})"));
    server.allow("GET", "/api/agiles/b1/projects",
                 Answer::json(200, Json::array({project_json("0-1", "PROJ")}).dump()));
    server.allow("GET", "/api/agiles/b1/sprints",
                 Answer::json(200, R"([{"id":"s1","name":"Sprint 1","isCurrent":true}])"));
    // The short name of 0-2 equals the full name of 0-1, which shows which kind of match wins.
    // "Shared" is the full name of two projects and the short name of none.
    server.allow("GET", "/api/admin/projects",
                 Answer::json(200, Json::array({project_json("0-1", "PROJ", "Alpha"),
                                                project_json("0-2", "Alpha", "Beta"),
                                                project_json("0-3", "A", "Shared"),
                                                project_json("0-4", "B", "Shared")})
                                       .dump()));
    // The field type ids matter as well as the names, because the message for an ambiguous field
    // quotes them.
    server.allow("GET", "/api/admin/customFieldSettings/customFields",
                 Answer::json(200, R"([{"id":"f1","name":"State","fieldType":{"id":"state[1]"}},
                                    {"id":"f2","name":"Estimation","fieldType":{"id":"period"}},
                                    {"id":"f3","name":"Twin","fieldType":{"id":"enum[1]"}},
                                    {"id":"f4","name":"Twin","fieldType":{"id":"user[1]"}}])"));
    server.allow(
        "GET", "/api/savedQueries",
        Answer::json(
            200,
            R"([{"id":"q1","name":"Backlog"},{"id":"q2","name":"Twin"},{"id":"q3","name":"Twin"}])"));
    server.allow(
        "GET", "/api/groups",
        Answer::json(
            200, R"([{"id":"g1","name":"devs","$type":"UserGroup"},{"id":"g2","name":"leads"}])"));
    serve_user("ann", "1-1", Need::Allowed);
    // The 404 stands for a login that does not exist and leads to the "user 'ghost' not found"
    // cases.
    server.allow("GET", "/api/users/ghost", Answer::json(404, "{}"));
    serve_me("me", "1-0", Need::Allowed);
  }
};

// Reading and resolution.

struct ResolveBoardCase {
  std::string name;
  std::string wanted;
  std::string id;
  // Compared only when an error is expected, so its value in the "Exact" row has no effect.
  ApiErrorKind kind;
  // Empty means that the name must resolve to id.
  std::string error;
};

class ResolveBoardTest : public BoardTest,
                         public ::testing::WithParamInterface<ResolveBoardCase> {};

TEST_P(ResolveBoardTest, ExactNameOnce) {
  const auto& c = GetParam();
  if (c.error.empty()) {
    EXPECT_EQ(resolve_board(client, c.wanted).id, c.id);
    return;
  }
  auto error = api_error_of([&] { resolve_board(client, c.wanted); });
  EXPECT_EQ(error.kind(), c.kind);
  EXPECT_EQ(error.message(), c.error);
}

// Board names are matched without trimming or case folding: " B " and "b" both miss board "B".
// "Twin" matches b2 and b3, so the lookup refuses and lists both ids instead of taking the first.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveBoardTest,
    ::testing::Values(
        ResolveBoardCase{"Exact", "B", "b1", ApiErrorKind::Invalid, ""},
        ResolveBoardCase{"Spaces", " B ", "", ApiErrorKind::BoardNotFound, "board ' B ' not found"},
        ResolveBoardCase{"OtherCase", "b", "", ApiErrorKind::BoardNotFound, "board 'b' not found"},
        ResolveBoardCase{"Twice", "Twin", "", ApiErrorKind::Invalid,
                         "board 'Twin' is ambiguous: 2 candidates share that name (b2, b3); this "
                         "command will not guess which one you mean"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BoardTest, GetBoardReadsSettingsThenProjectsThenSprints) {
  auto board = get_board(client, "B");
  ASSERT_EQ(board.projects.size(), 1u);
  // Must be the project from the separate list, not the "stale" one embedded in the board.
  EXPECT_EQ(board.projects[0].id, "0-1");
  ASSERT_EQ(board.sprints.size(), 1u);
  EXPECT_TRUE(board.sprints[0].is_current);
  ASSERT_TRUE(board.column_settings);
  EXPECT_EQ(board.column_settings->columns.size(), 3u);
  // ElementsAre fixes the number of requests as well as their order. The list comes first because
  // the name must be turned into an id; settings, projects and sprints are then read by that id.
  EXPECT_THAT(
      sent(),
      ElementsAre(
          k_boards, fmt::format("GET /api/agiles/b1?fields={}", k_board_fields),
          "GET /api/agiles/b1/projects?fields=id,shortName,name,archived&$top=100&$skip=0",
          "GET /api/agiles/b1/sprints?fields=id,name,isCurrent,start,finish&$top=100&$skip=0"));
}

TEST_F(BoardTest, BoardIdIsEncodedAndHundredSprintsCostTwoReads) {
  // The slash in the id must travel as %2F, since a plain one would split the id into two path
  // segments.
  server.on("GET", "/api/agiles/b%2F1", Answer::json(200, R"({"id":"b/1","name":"Odd"})"));
  server.on("GET", "/api/agiles/b%2F1/projects", Answer::json(200, "[]"));
  // The first answer holds 100 sprints, exactly the page size, so the client cannot tell whether
  // more follow and has to ask again. The empty second answer ends the paging.
  server.on(
      "GET", "/api/agiles/b%2F1/sprints",
      {Answer::json(
           200,
           array_of(100,
                    [](std::size_t i) {
                      return Json{{"id", fmt::format("s{}", i)}, {"name", fmt::format("S{}", i)}};
                    })),
       Answer::json(200, "[]")});
  EXPECT_EQ(read_board(client, "b/1").sprints.size(), 100u);
  auto sprints = server.requests_to("GET", "/api/agiles/b%2F1/sprints");
  ASSERT_EQ(sprints.size(), 2u);
  // The second request skips the 100 sprints already received.
  EXPECT_THAT(sprints[1].target, ::testing::EndsWith("&$top=100&$skip=100"));
}

struct ResolveNameCase {
  std::string name;
  // Chooses which of the two resolvers the row runs.
  bool project;  // else a board field
  std::string wanted;
  std::string id;
  std::string error;
};

class BoardNameResolutionTest : public BoardTest,
                                public ::testing::WithParamInterface<ResolveNameCase> {};

TEST_P(BoardNameResolutionTest, ProjectsAndFields) {
  const auto& c = GetParam();
  // Wrapping the choice in one callable lets the success branch call it directly and the failure
  // branch pass it to api_error_of.
  auto resolve = [&] {
    return c.project ? resolve_board_project(client, c.wanted).id
                     : resolve_board_field(client, c.wanted).id;
  };
  if (c.error.empty()) {
    EXPECT_EQ(resolve(), c.id);
  } else {
    EXPECT_EQ(api_error_of(resolve).message(), c.error);
  }
}

// For projects, a short name beats a full name: "Alpha" gives 0-2, whose short name it is, and not
// 0-1, whose full name it is. "Beta" matches no short name and is found by full name. Both
// projects and fields are case-sensitive, so "proj" and "state" fail. Ambiguity messages list
// short names with ids for projects, and ids with types for fields.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardNameResolutionTest,
    ::testing::Values(
        ResolveNameCase{"ShortNameBeatsName", true, "Alpha", "0-2", ""},
        ResolveNameCase{"NameWhenNoShortName", true, "Beta", "0-2", ""},
        ResolveNameCase{"SharedName", true, "Shared", "",
                        "project 'Shared' is ambiguous: 2 candidates share that name (A (0-3), B "
                        "(0-4)); this command will not guess which one you mean"},
        ResolveNameCase{"NoProject", true, "proj", "", "project 'proj' not found"},
        ResolveNameCase{"Field", false, "Estimation", "f2", ""},
        ResolveNameCase{"FieldOtherCase", false, "state", "",
                        "custom field 'state' is not defined at the instance level"},
        ResolveNameCase{
            "FieldTwice", false, "Twin", "",
            "custom field 'Twin' is ambiguous: 2 candidates share that name (f3 "
            "(enum[1]), f4 (user[1])); this command will not guess which one you mean"}),
    [](const auto& info) { return info.param.name; });

// Creation and deletion.

struct RefusedCreateCase {
  // More than a label: the test body compares it to decide whether to pass an owner, so renaming
  // the "UnknownOwner" row would change what that row tests.
  std::string name;
  std::string board;
  std::vector<std::string> projects;
  std::optional<std::string> template_name;
  std::string error;
  bool reads;  // whether the refusal needed the server
};

class RefusedBoardPlanTest : public BoardTest,
                             public ::testing::WithParamInterface<RefusedCreateCase> {};

TEST_P(RefusedBoardPlanTest, RefusedWithoutWriting) {
  const auto& c = GetParam();
  EXPECT_EQ(api_error_of([&] {
              // The owner is " ghost " with spaces, while the expected message says 'ghost', so
              // the login must be trimmed before the lookup.
              plan_create_board(
                  client, c.board, c.projects,
                  c.name == "UnknownOwner" ? std::optional<std::string>(" ghost ") : std::nullopt,
                  c.template_name);
            }).message(),
            c.error);
  // Holds both ways: rows with reads set to false must send nothing at all, and the others must
  // have sent at least one request.
  EXPECT_EQ(server.requests().empty(), !c.reads);
  // A refused plan may read but must not have written anything.
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.method, "GET");
  }
}

// The first three rows can be judged from the arguments alone and must fail before any request.
// The others need the server. Input is normalized before it is compared or quoted: " Board "
// becomes 'board' and " Twin " becomes 'Twin'. A taken name is refused even when two boards share
// it, and the message then names the first, b2.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedBoardPlanTest,
    ::testing::Values(
        RefusedCreateCase{
            "BlankName", "  ", {"PROJ"}, std::nullopt, "board name is required", false},
        RefusedCreateCase{"NoProject",
                          "New",
                          {},
                          std::nullopt,
                          "at least one --project is required: a board with no project has nothing "
                          "to draw from",
                          false},
        RefusedCreateCase{"UnknownTemplate",
                          "New",
                          {"PROJ"},
                          std::string(" Board "),
                          "unknown board template 'board'; expected one of kanban, scrum",
                          false},
        RefusedCreateCase{"NameTaken",
                          " Twin ",
                          {"PROJ"},
                          std::nullopt,
                          "board 'Twin' already exists (b2)",
                          true},
        RefusedCreateCase{"UnknownProject",
                          "New",
                          {"PROJ", "nope"},
                          std::nullopt,
                          "project 'nope' not found",
                          true},
        RefusedCreateCase{
            "UnknownOwner", "New", {"PROJ"}, std::nullopt, "user 'ghost' not found", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(BoardTest, CreatePlanResolvesProjectsInOrderAndTheOwner) {
  // Each argument is padded or repeated for a reason: the name, the first project, the owner and
  // the template must be trimmed, the template must also be lowercased, and the second "PROJ" must
  // not be removed as a duplicate.
  auto plan = plan_create_board(client, " New ", {" PROJ ", "Beta", "PROJ"}, std::string(" ann "),
                                std::string(" Kanban "));
  EXPECT_EQ(plan.endpoint(), "POST /api/agiles?template=kanban");
  EXPECT_EQ(
      plan.body().dump(),
      R"({"name":"New","owner":{"id":"1-1"},"projects":[{"id":"0-1"},{"id":"0-2"},{"id":"0-1"}]})");
  // The summary shows short names, so the project asked for as "Beta" appears as "Alpha". Names
  // and ids are parallel lists in the order of the arguments.
  EXPECT_EQ(
      plan.resolved().dump(),
      R"({"owner":"ann","owner_id":"1-1","projects":["PROJ","Alpha","PROJ"],"project_ids":["0-1","0-2","0-1"],"template":"kanban"})");
}

TEST_F(BoardTest, CreatePlanWithoutOwnerOrTemplate) {
  // Blank text counts as not given. The owner then falls back to the current user, and the
  // template is left out of the endpoint but shown as null in the summary.
  auto plan = plan_create_board(client, "New", {"PROJ"}, std::string(" "), std::string("  "));
  EXPECT_EQ(plan.endpoint(), "POST /api/agiles");
  EXPECT_EQ(plan.owner_login, "me");
  EXPECT_EQ(plan.resolved()["template"], nullptr);
}

TEST_F(BoardTest, CreateSendsThePlanAndReadsTheBoardBack) {
  server.on("POST", "/api/agiles", Answer::json(200, R"({"id":"b1","name":"B"})"));
  // Filled by position: board name, owner id, owner login, project ids, project short names,
  // template. Building the plan by hand avoids the planning reads, so the POST is the first
  // request sent.
  CreateBoardPlan plan{"B", "1-1", "ann", {"0-1"}, {"PROJ"}, std::string("scrum")};
  auto board = create_board(client, plan);
  // The answer to the POST has no projects, so this one can only come from reading the board back.
  EXPECT_EQ(board.projects.size(), 1u);
  auto post = only("POST", "/api/agiles");
  EXPECT_EQ(post.target, "/api/agiles?fields=id,name&template=scrum");
  // What is sent must equal what the plan shows, so that a preview of the plan can be relied on.
  EXPECT_EQ(post.body, plan.body().dump());
  EXPECT_THAT(sent()[1], StartsWith("GET /api/agiles/b1?fields=id,name,owner("));
}

TEST_F(BoardTest, DeleteIsProvenByRereadingTheList) {
  // Both deletes are answered with 200, and only the board list read afterwards tells them apart.
  // It never contained b9, so that delete passes; it still contains b1, so that one must be
  // reported as not applied.
  server.on("DELETE", "/api/agiles/b1", Answer::json(200, ""));
  server.on("DELETE", "/api/agiles/b9", Answer::json(200, ""));
  delete_board(client, "Gone", "b9");
  EXPECT_EQ(api_error_of([&] { delete_board(client, "B", "b1"); }).message(),
            "board 'B' (b1) still exists after the delete; the server accepted the request without "
            "applying it");
  EXPECT_THAT(sent(),
              ElementsAre("DELETE /api/agiles/b9", k_boards, "DELETE /api/agiles/b1", k_boards));
  // The endpoint text keeps the id as given, with its space unencoded.
  EXPECT_EQ(delete_board_endpoint("b 1"), "DELETE /api/agiles/b 1");
}

// WIP-limit arguments.

struct WipCase {
  std::string text;
  // Column, limits and body are checked only when error is empty. In rows that expect an error
  // they are placeholders, even where they are filled in.
  std::string column;
  std::optional<std::int64_t> min;
  std::optional<std::int64_t> max;
  std::string body;
  std::string error;
};

class WipLimitArgTest : public ::testing::TestWithParam<WipCase> {};

TEST_P(WipLimitArgTest, ParsesOrNamesTheFault) {
  const auto& c = GetParam();
  if (!c.error.empty()) {
    // The ApiError handler has to come first: a fault in the argument must not be reported as an
    // API error, and only other errors may reach the message check. Returning normally is a
    // failure too.
    try {
      WipLimitArg::parse(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const ApiError&) {
      ADD_FAILURE() << "a WIP argument fault is a plain error";
    } catch (const common::Error& e) {
      EXPECT_EQ(e.message(), c.error);
    }
    return;
  }
  auto arg = WipLimitArg::parse(c.text);
  EXPECT_EQ(arg, (WipLimitArg{c.column, c.min, c.max}));
  EXPECT_EQ(arg.body().dump(), c.body);
}

// The column ends at the first '=', so "a=b=1:2" has column "a" and the bad minimum "b=1". Spaces
// around the column and the limits are dropped. An empty side becomes null, and two empty sides
// turn the whole wipLimit into null. Signs are accepted once, so "+2" is 2 but "+-1" fails. A
// minimum above the maximum, as in 9:3, is passed through unchanged. When both sides are bad, the
// minimum is reported. Twenty nines do not fit in 64 bits and get the same message as text.
INSTANTIATE_TEST_SUITE_P(
    Table, WipLimitArgTest,
    ::testing::Values(
        WipCase{" In Progress =1:5", "In Progress", 1, 5, R"({"wipLimit":{"min":1,"max":5}})", ""},
        WipCase{"Doing=:5", "Doing", std::nullopt, 5, R"({"wipLimit":{"min":null,"max":5}})", ""},
        WipCase{"Doing= 2 : ", "Doing", 2, std::nullopt, R"({"wipLimit":{"min":2,"max":null}})",
                ""},
        WipCase{"Doing=:", "Doing", std::nullopt, std::nullopt, R"({"wipLimit":null})", ""},
        WipCase{"Doing=-1:+2", "Doing", -1, 2, R"({"wipLimit":{"min":-1,"max":2}})", ""},
        WipCase{"Doing=9:3", "Doing", 9, 3, R"({"wipLimit":{"min":9,"max":3}})", ""},
        WipCase{"a=b=1:2", "a", std::nullopt, std::nullopt, "",
                "minimum limit 'b=1' in 'a=b=1:2' is not a whole number"},
        WipCase{"Doing",
                "",
                {},
                {},
                "",
                "expected <COLUMN>=<MIN>:<MAX>, got 'Doing' (no '=' separator)"},
        WipCase{"Doing=3",
                "",
                {},
                {},
                "",
                "expected <MIN>:<MAX> after '=' in 'Doing=3' (no ':' separator)"},
        WipCase{" =1:2", "", {}, {}, "", "expected a column name before '=' in ' =1:2'"},
        WipCase{
            "Doing=a:2", "", {}, {}, "", "minimum limit 'a' in 'Doing=a:2' is not a whole number"},
        WipCase{
            "Doing=a:b", "", {}, {}, "", "minimum limit 'a' in 'Doing=a:b' is not a whole number"},
        WipCase{"Doing=1:2.5",
                "",
                {},
                {},
                "",
                "maximum limit '2.5' in 'Doing=1:2.5' is not a whole number"},
        WipCase{"Doing=+-1:2",
                "",
                {},
                {},
                "",
                "minimum limit '+-1' in 'Doing=+-1:2' is not a whole number"},
        WipCase{
            "Doing=-:2", "", {}, {}, "", "minimum limit '-' in 'Doing=-:2' is not a whole number"},
        WipCase{"Doing=1:99999999999999999999",
                "",
                {},
                {},
                "",
                "maximum limit '99999999999999999999' in 'Doing=1:99999999999999999999' is not a "
                "whole number"}));

// Update plan.

UpdateBoardRequest request_for(std::string board) {
  UpdateBoardRequest r;
  r.board = std::move(board);
  return r;
}

TEST_F(BoardTest, EverySettingInItsFixedOrder) {
  // The settings are filled from last to first compared with the expected body, which makes it
  // plain that the order of the JSON members is fixed by the plan.
  auto r = request_for("B");
  r.updateable_by = " leads ";
  r.visible_for = "devs";
  r.backlog = "Backlog";
  r.color_coding_field = "State";
  r.estimation_field = "Estimation";
  r.explicit_sprints = true;
  // The body stores the opposite: true here becomes "disableSprints":false.
  r.sprints = true;
  r.swimlane_field = "State";
  r.column_field = "State";
  r.projects = std::vector<std::string>{"PROJ", " Beta"};
  r.owner = " ann ";
  r.name = " Renamed ";
  r.wip = {WipLimitArg::parse("Doing=1:3")};
  auto plan = plan_update_board(client, r);
  EXPECT_EQ(plan.board_id, "b1");
  EXPECT_EQ(plan.board_name, "B");
  // Compared as text so that member order counts. Naming a group for visibility or updates also
  // sets the matching ProjectBased flag to false, although the request does not mention it.
  EXPECT_EQ(
      plan.body.dump(),
      R"({"name":"Renamed","owner":{"id":"1-1"},"projects":[{"id":"0-1"},{"id":"0-2"}],)"
      R"("columnSettings":{"field":{"id":"f1","$type":"CustomField"}},)"
      R"("swimlaneSettings":{"$type":"AttributeBasedSwimlaneSettings","enabled":true,"field":{"id":"f1","$type":"CustomFilterField"}},)"
      R"("sprintsSettings":{"disableSprints":false,"isExplicit":true},"estimationField":{"id":"f2"},)"
      R"("colorCoding":{"$type":"FieldBasedColorCoding","prototype":{"id":"f1"}},"backlog":{"id":"q1"},)"
      R"("visibleFor":{"id":"g1"},"visibleForProjectBased":false,"updateableBy":{"id":"g2"},"updateableByProjectBased":false})");
  // The summary pairs each name with the id it resolved to, and uses the stored names: " Beta"
  // appears under its short name "Alpha" and " leads " without spaces.
  EXPECT_EQ(
      plan.resolved.dump(),
      R"({"owner":{"login":"ann","id":"1-1"},"projects":[{"shortName":"PROJ","id":"0-1"},{"shortName":"Alpha","id":"0-2"}],)"
      R"("column_field":{"name":"State","id":"f1"},"swimlane_field":{"name":"State","id":"f1"},)"
      R"("estimation_field":{"name":"Estimation","id":"f2"},"color_coding_field":{"name":"State","id":"f1"},)"
      R"("backlog":{"name":"Backlog","id":"q1"},"visible_for":{"name":"devs","id":"g1"},"updateable_by":{"name":"leads","id":"g2"}})");
  // WIP limits stay out of the board body. Each becomes a write of its own, addressed by the id of
  // the column, here c2 for "Doing".
  ASSERT_EQ(plan.column_writes.size(), 1u);
  EXPECT_EQ(plan.column_writes[0],
            (ColumnWrite{"c2", "Doing", Json::parse(R"({"wipLimit":{"min":1,"max":3}})")}));
  EXPECT_EQ(plan.endpoint(), "POST /api/agiles/b1");
  EXPECT_EQ(plan.column_endpoint(plan.column_writes[0]),
            "POST /api/agiles/b1/columnSettings/columns/c2");
  // Planning may look up as much as it needs but must not change anything.
  for (const auto& req : server.requests()) {
    EXPECT_EQ(req.method, "GET");
  }
}

struct UpdateCase {
  std::string name;
  // Changes a request that already names board "B", so each row sets only what it is about.
  std::function<void(UpdateBoardRequest&)> fill;
  std::string body;  // expected plan body
  std::string error;
};

class UpdatePlanTest : public BoardTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdatePlanTest, OnlyTheNamedSettings) {
  const auto& c = GetParam();
  auto r = request_for("B");
  c.fill(r);
  // An expected error ends the test here; body is compared only in rows without one.
  if (!c.error.empty()) {
    EXPECT_EQ(api_error_of([&] { plan_update_board(client, r); }).message(), c.error);
    return;
  }
  EXPECT_EQ(plan_update_board(client, r).body.dump(), c.body);
}

// Rows with a body prove that settings not asked for are absent from it: sprints set to false
// gives disableSprints without isExplicit, and the other way round. Turning swimlanes off sends an
// explicit null, which differs from leaving the member out. Saved searches, groups and columns are
// matched by exact case, so "backlog", "Devs" and "doing" are not found.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdatePlanTest,
    ::testing::Values(
        UpdateCase{"NothingGiven", [](auto&) {}, "",
                   "nothing to update: pass at least one setting flag"},
        UpdateCase{"BlankTextsCountAsAbsent",
                   [](auto& r) {
                     // Blank texts and an empty project list must all count as not given. If just
                     // one of them were taken as a value, the plan would have something to update
                     // and the error would not appear.
                     r.name = "  ";
                     r.owner = "";
                     r.projects = std::vector<std::string>{};
                     r.backlog = " ";
                   },
                   "", "nothing to update: pass at least one setting flag"},
        UpdateCase{"SprintsDisabledAlone", [](auto& r) { r.sprints = false; },
                   R"({"sprintsSettings":{"disableSprints":true}})", ""},
        UpdateCase{"ExplicitSprintsAlone", [](auto& r) { r.explicit_sprints = false; },
                   R"({"sprintsSettings":{"isExplicit":false}})", ""},
        UpdateCase{"NoSwimlanes", [](auto& r) { r.no_swimlanes = true; },
                   R"({"swimlaneSettings":null})", ""},
        UpdateCase{"ProjectColours", [](auto& r) { r.color_coding_project = true; },
                   R"({"colorCoding":{"$type":"ProjectBasedColorCoding"}})", ""},
        UpdateCase{"UnknownSavedSearch", [](auto& r) { r.backlog = "backlog"; }, "",
                   "saved search 'backlog' not found"},
        UpdateCase{"AmbiguousSavedSearch", [](auto& r) { r.backlog = "Twin"; }, "",
                   "saved search 'Twin' is ambiguous: 2 candidates share that name (q2, q3); this "
                   "command will not guess which one you mean"},
        UpdateCase{"UnknownOwner", [](auto& r) { r.owner = " ghost "; }, "",
                   "user 'ghost' not found"},
        UpdateCase{"UnknownGroup", [](auto& r) { r.visible_for = "Devs"; }, "",
                   "group 'Devs' not found"},
        UpdateCase{"WipColumnOtherCase",
                   [](auto& r) {
                     // Built directly instead of parsed, since only the column lookup is under
                     // test. The message lists the board's columns in their stored order.
                     r.wip = {WipLimitArg{"doing", 1, 2}};
                   },
                   "", "column 'doing' not found on board 'B'; columns: Todo, Doing, Done"}),
    [](const auto& info) { return info.param.name; });

struct ExclusiveCase {
  std::string name;
  std::function<void(UpdateBoardRequest&)> fill;
  std::string error;
};

class ExclusiveSettingsTest : public BoardTest,
                              public ::testing::WithParamInterface<ExclusiveCase> {};

TEST_P(ExclusiveSettingsTest, RefusedBeforeAnyRead) {
  // No board has this name. A lookup made too early would send a request and report a missing
  // board, so the test also proves that the conflict is checked first.
  auto r = request_for("nope");
  GetParam().fill(r);
  EXPECT_EQ(api_error_of([&] { plan_update_board(client, r); }).message(), GetParam().error);
  EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExclusiveSettingsTest,
    ::testing::Values(
        ExclusiveCase{"BlankSwimlaneFieldAndNoSwimlanes",
                      [](auto& r) {
                        // A blank field still conflicts, although blank text elsewhere counts as
                        // not given: what matters is that the option was passed at all.
                        r.swimlane_field = " ";
                        r.no_swimlanes = true;
                      },
                      "--swimlane-field and --no-swimlanes are mutually exclusive"},
        ExclusiveCase{"FieldAndProjectColours",
                      [](auto& r) {
                        r.color_coding_field = "State";
                        r.color_coding_project = true;
                      },
                      "--color-coding-field and --color-coding-project are mutually exclusive"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BoardTest, UnknownBoardComesBeforeNothingToUpdate) {
  // The request has two faults, an unknown board and no settings. The board must be reported, so
  // it has to be looked up before the plan is found to be empty.
  auto error = api_error_of([&] { plan_update_board(client, request_for("Nope")); });
  EXPECT_EQ(error.kind(), ApiErrorKind::BoardNotFound);
}

TEST_F(BoardTest, WipOnlyUpdateWritesColumnsInOrderThenReadsBack) {
  server.on("POST", "/api/agiles/b1/columnSettings/columns/c2", Answer::json(200, "{}"));
  auto r = request_for("B");
  // Both limits address the same column. They must stay two writes in the given order, so that the
  // later one, which clears the limit, takes effect last.
  r.wip = {WipLimitArg::parse("Doing=1:2"), WipLimitArg::parse("Doing=:")};
  auto plan = plan_update_board(client, r);
  ASSERT_EQ(plan.column_writes.size(), 2u);
  // Drops the reads made while planning, so that the checks below see only what update_board
  // sends.
  server.clear_requests();
  auto board = update_board(client, plan);
  EXPECT_EQ(board.id, "b1");
  auto writes = server.requests_to("POST", "/api/agiles/b1/columnSettings/columns/c2");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].body, R"({"wipLimit":{"min":1,"max":2}})");
  EXPECT_EQ(writes[1].body, R"({"wipLimit":null})");
  // With no board setting in the plan, the board itself must not be posted to.
  EXPECT_TRUE(server.requests_to("POST", "/api/agiles/b1").empty());
  // The board is read back only after the last column write, with its projects and sprints in
  // separate requests.
  EXPECT_THAT(sent(), ElementsAre("POST /api/agiles/b1/columnSettings/columns/c2",
                                  "POST /api/agiles/b1/columnSettings/columns/c2",
                                  StartsWith("GET /api/agiles/b1?fields="),
                                  StartsWith("GET /api/agiles/b1/projects?"),
                                  StartsWith("GET /api/agiles/b1/sprints?")));
}

TEST_F(BoardTest, UpdatePostsTheBodyBeforeTheColumns) {
  server.on("POST", "/api/agiles/b1", Answer::json(200, "{}"));
  server.on("POST", "/api/agiles/b1/columnSettings/columns/c1", Answer::json(200, "{}"));
  // A plan made by hand needs no lookups, so the first two recorded requests are the writes
  // themselves: first the board body, then the column.
  UpdateBoardPlan plan;
  plan.board_id = "b1";
  plan.board_name = "B";
  plan.body["name"] = "C";
  plan.column_writes = {{"c1", "Todo", Json{{"wipLimit", nullptr}}}};
  update_board(client, plan);
  EXPECT_EQ(sent()[0], "POST /api/agiles/b1");
  EXPECT_EQ(only("POST", "/api/agiles/b1").body, R"({"name":"C"})");
  EXPECT_EQ(sent()[1], "POST /api/agiles/b1/columnSettings/columns/c1");
}

}  // namespace
}  // namespace youtrack_client::api::testing
