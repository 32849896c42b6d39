/*
 * Drives the project functions of the client against a scripted server and checks the exact
 * requests, their order, and the value or error that comes back. A test registers answers on the
 * fixture's server, makes the call, then compares the recorded traffic. Short-name lookups,
 * planning and deletion are all expected to start from the same project listing. Planning and
 * creating are separate steps: a plan reads and validates without writing, and creation takes a
 * finished plan and sends a single POST.
 */
#include <youtrack_client/api/projects.hpp>

#include <gmock/gmock.h>

#include "api_admin_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

// Targets are compared as plain text, so field order, page size and start offset all count. The
// POST target checked in the creation test spells out the same field list, so a change to the
// fields in the client has to be made in both places.
constexpr std::string_view k_list =
    "GET /api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,"
    "fullName,email,banned)&$top=100&$skip=0";

struct LookupCase {
  std::string name;
  std::string wanted;
  std::string id;  // empty: not found
};

class GetProjectTest : public AdminTest, public ::testing::WithParamInterface<LookupCase> {};

// The wanted name is used untrimmed, so "PROJ " with its trailing space is not found and the
// message quotes it with the space, although PROJ itself is listed.
TEST_P(GetProjectTest, MatchesShortNameExactly) {
  serve_projects();
  const auto& c = GetParam();
  if (c.id.empty()) {
    EXPECT_EQ(api_error_of([&] { resolve_project_id(client, c.wanted); }).message(),
              fmt::format("project '{}' not found", c.wanted));
  } else {
    EXPECT_EQ(resolve_project_id(client, c.wanted), c.id);
    EXPECT_EQ(get_project(client, c.wanted).short_name, c.wanted);
  }
  // Only the first request is compared, because the found branch calls the client twice and the
  // refused branch once.
  EXPECT_EQ(sent().front(), k_list);
}

INSTANTIATE_TEST_SUITE_P(Table, GetProjectTest,
                         ::testing::Values(LookupCase{"Exact", "OTHER", "0-2"},
                                           LookupCase{"OtherCase", "proj", ""},
                                           LookupCase{"TrailingSpace", "PROJ ", ""}),
                         [](const auto& info) { return info.param.name; });

struct RefusedPlanCase {
  std::string name;
  std::string key;
  std::string project_name;
  std::optional<std::string> template_name;
  std::string error;
};

class RefusedProjectPlanTest : public AdminTest,
                               public ::testing::WithParamInterface<RefusedPlanCase> {};

// No answers are registered, so validation has to finish before the listing that detects a taken
// key and before the leader lookup.
TEST_P(RefusedProjectPlanTest, RefusesBeforeAnyRequest) {
  const auto& c = GetParam();
  auto error = api_error_of([&] {
    plan_create_project(client, c.key, c.project_name, std::nullopt, std::nullopt, c.template_name);
  });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_EQ(error.message(), c.error);
  EXPECT_TRUE(server.requests().empty());
}

// The first row has both key and name blank, which fixes the order of the checks: the key is
// reported first. In the last row " Agile " is trimmed and lowercased before it is matched, hence
// 'agile' in the message.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedProjectPlanTest,
    ::testing::Values(
        RefusedPlanCase{"BlankKeyFirst", "  ", " ", std::nullopt, "project key is required"},
        RefusedPlanCase{"BlankName", "NEW", "\t", std::nullopt, "project name is required"},
        RefusedPlanCase{"UnknownTemplate", "NEW", "New", std::string(" Agile "),
                        "unknown project template 'agile'; expected one of kanban, scrum"}),
    [](const auto& info) { return info.param.name; });

// Blank optional values count as not given. The description "   " becomes empty and is left out of
// the body, and the leader "  " falls back to the signed-in user, here 1-9. The template " Kanban
// " becomes kanban and travels in the query, not in the body.
TEST_F(AdminTest, ProjectPlanTrimsLowersTemplateAndUsesSignedInLeader) {
  serve_projects();
  serve_me("boss", "1-9");
  auto plan = plan_create_project(client, " NEW ", " New one ", std::string("   "),
                                  std::string("  "), std::string(" Kanban "));
  EXPECT_EQ(plan.short_name, "NEW");
  EXPECT_EQ(plan.name, "New one");
  EXPECT_EQ(plan.description, "");
  EXPECT_EQ(plan.leader_id, "1-9");
  EXPECT_EQ(plan.leader_login, "boss");
  EXPECT_EQ(plan.template_name, "kanban");
  EXPECT_EQ(plan.endpoint(), "POST /api/admin/projects?template=kanban");
  EXPECT_EQ(plan.body().dump(), R"({"shortName":"NEW","name":"New one","leader":{"id":"1-9"}})");
  // The listing comes before the leader request, and the exact match on two GETs also proves that
  // planning posts nothing.
  EXPECT_THAT(sent(),
              ElementsAre(k_list, "GET /api/users/me?fields=id,login,fullName,email,banned"));
}

// An empty template string gives no template and no query. The leader " ann " is trimmed before it
// goes into the user path, and the body carries the id 1-3, not the login.
TEST_F(AdminTest, ProjectPlanWithNamedLeaderAndDescription) {
  serve_projects();
  serve_user("ann", "1-3");
  auto plan = plan_create_project(client, "NEW", "New", std::string(" Text "), std::string(" ann "),
                                  std::string(""));
  EXPECT_EQ(plan.template_name, std::nullopt);
  EXPECT_EQ(plan.endpoint(), "POST /api/admin/projects");
  EXPECT_EQ(plan.body().dump(),
            R"({"shortName":"NEW","name":"New","leader":{"id":"1-3"},"description":"Text"})");
}

// The taken key is reported with the id of the project that holds it, 0-1. The second call passes
// the key check and fails on the leader; the answer is registered for "ghost" without spaces, so
// trimming has to happen before the request.
TEST_F(AdminTest, ProjectPlanRefusesTakenKeyAndUnknownLeader) {
  serve_projects();
  server.on("GET", "/api/users/ghost", Answer::json(404, R"({"error":"no such user"})"));
  EXPECT_EQ(api_error_of([&] {
              plan_create_project(client, "PROJ", "x", std::nullopt, std::nullopt, std::nullopt);
            }).message(),
            "project 'PROJ' already exists (0-1)");
  EXPECT_EQ(api_error_of([&] {
              plan_create_project(client, "NEW", "x", std::nullopt, std::string(" ghost "),
                                  std::nullopt);
            }).message(),
            "user 'ghost' not found");
  EXPECT_TRUE(server.requests_to("POST", "/api/admin/projects").empty());
}

// The plan is filled in by hand, so no planning reads occur. The total of one request shows that
// creation neither checks the key again nor rereads the project: the id 0-7 comes straight from
// the POST answer.
TEST_F(AdminTest, CreateProjectSendsTemplateAsQueryAndTrustsAnswer) {
  server.on("POST", "/api/admin/projects", Answer::json(200, project_json("0-7", "NEW").dump()));
  CreateProjectPlan plan{"NEW", "New", "", "1-9", "boss", std::string("scrum")};
  EXPECT_EQ(create_project(client, plan).id, "0-7");
  auto r = only("POST", "/api/admin/projects");
  EXPECT_EQ(r.target,
            "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,"
            "fullName,email,banned)&template=scrum");
  EXPECT_EQ(r.body, R"({"shortName":"NEW","name":"New","leader":{"id":"1-9"}})");
  EXPECT_EQ(server.requests().size(), 1u);
}

// The two GET answers are used in turn: the first lets the lookup find the project, the second is
// the empty list read after the DELETE. The id "a b" shows that the request path is encoded as
// a%20b, while the endpoint text for display keeps the plain space.
TEST_F(AdminTest, DeleteProjectIsProvenByRereading) {
  server.on("GET", "/api/admin/projects",
            {Answer::json(200, Json::array({project_json("a b", "PROJ")}).dump()),
             Answer::json(200, "[]")});
  server.on("DELETE", "/api/admin/projects/a%20b", Answer::json(200, ""));
  EXPECT_EQ(delete_project(client, "PROJ").id, "a b");
  EXPECT_THAT(sent(), ElementsAre(k_list, "DELETE /api/admin/projects/a%20b", k_list));
  EXPECT_EQ(delete_project_endpoint("a b"), "DELETE /api/admin/projects/a b");
}

// The listing still contains PROJ after the DELETE, so a 200 answer alone must not count as
// success.
TEST_F(AdminTest, DeleteProjectStillListedFails) {
  serve_projects();
  server.on("DELETE", "/api/admin/projects/0-1", Answer::json(200, ""));
  EXPECT_EQ(api_error_of([&] { delete_project(client, "PROJ"); }).message(),
            "project 'PROJ' was not deleted; the API accepted the request but the project still "
            "exists");
}

constexpr std::string_view k_states_path = "/api/admin/projects/0-1/customFields";

struct StatesCase {
  std::string name;
  std::string fields;  // the answer
  std::vector<std::string> states;
};

class ProjectStatesTest : public AdminTest, public ::testing::WithParamInterface<StatesCase> {};

// The field name has to be exactly "State", and the values keep the order of the answer. A project
// without a usable field gives an empty list, not an error.
TEST_P(ProjectStatesTest, FirstStateFieldWithValues) {
  serve_projects();
  server.on("GET", std::string(k_states_path), Answer::json(200, GetParam().fields));
  std::vector<std::string> names;
  for (const auto& s : list_project_states(client, "PROJ")) {
    names.push_back(s.name);
  }
  EXPECT_EQ(names, GetParam().states);
  EXPECT_EQ(only("GET", k_states_path).target,
            "/api/admin/projects/0-1/customFields?fields=field(name),bundle(values(name,"
            "description,isResolved))&$top=100&$skip=0");
}

// In FirstWithValuesWins the first State field has a bundle without values and is passed over, the
// second supplies Open and Done, and the third is not merged in, so Late is missing from the
// result.
INSTANTIATE_TEST_SUITE_P(
    Table, ProjectStatesTest,
    ::testing::Values(
        StatesCase{"NoStateField",
                   R"([{"field":{"name":"Priority"},"bundle":{"values":[{"name":"A"}]}}])",
                   {}},
        StatesCase{"FirstWithValuesWins",
                   R"([{"field":{"name":"State"},"bundle":{}},
                       {"field":{"name":"State"},"bundle":{"values":[{"name":"Open"},{"name":"Done","isResolved":true}]}},
                       {"field":{"name":"State"},"bundle":{"values":[{"name":"Late"}]}}])",
                   {"Open", "Done"}},
        StatesCase{"CaseSensitive",
                   R"([{"field":{"name":"state"},"bundle":{"values":[{"name":"x"}]}}])",
                   {}},
        StatesCase{"EmptyValues", R"([{"field":{"name":"State"},"bundle":{"values":[]}}])", {}}),
    [](const auto& info) { return info.param.name; });

// A value of the wrong type fails the whole call instead of being skipped, and the error kind is
// Invalid although the cause lies in the server's answer.
TEST_F(AdminTest, UndecodableStateValueFails) {
  serve_projects();
  server.on("GET", std::string(k_states_path),
            Answer::json(200, R"([{"field":{"name":"State"},"bundle":{"values":[{"name":5}]}}])"));
  auto error = api_error_of([&] { list_project_states(client, "PROJ"); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_EQ(error.message(), "decode state value: invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace youtrack_client::api::testing
