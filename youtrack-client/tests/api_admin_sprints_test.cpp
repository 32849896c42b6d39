/*
 * Checks the sprint functions at three levels: the JSON body on its own, the requests sent once
 * names are resolved, and refusals that must leave the server unwritten. The server tests share
 * one board with three sprints, two of which have the same name. Creating and updating go from
 * board name to board id, an update also goes from sprint name to sprint id, and then one POST
 * follows. Assigning issues skips these lookups and sends a single command that names the board
 * and sprint.
 */
#include <youtrack_client/api/sprints.hpp>

#include <gmock/gmock.h>

#include "api_admin_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

struct BodyCase {
  std::string name;
  std::optional<std::string> sprint_name;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> finish;
  std::string body;
};

class SprintBodyTest : public ::testing::TestWithParam<BodyCase> {};

// An absent value leaves its key out, while a given one is written as it is, so an empty name and
// a start of -5 both appear in the body. The text comparison also fixes the key order: name,
// start, finish.
TEST_P(SprintBodyTest, OnlyGivenValuesInOrder) {
  const auto& c = GetParam();
  EXPECT_EQ(build_sprint_body(c.sprint_name, c.start, c.finish).dump(), c.body);
}

INSTANTIATE_TEST_SUITE_P(Table, SprintBodyTest,
                         ::testing::Values(BodyCase{"Nothing", std::nullopt, std::nullopt,
                                                    std::nullopt, "{}"},
                                           BodyCase{"FinishOnly", std::nullopt, std::nullopt,
                                                    1700000000000, R"({"finish":1700000000000})"},
                                           BodyCase{"NameAndStart", std::string("S"), -5,
                                                    std::nullopt, R"({"name":"S","start":-5})"},
                                           BodyCase{"All", std::string(""), 1, 2,
                                                    R"({"name":"","start":1,"finish":2})"}),
                         [](const auto& info) { return info.param.name; });

// The id s9 is not among the listed sprints, so a result carrying it must come from the POST
// answer.
constexpr std::string_view k_sprint_answer =
    R"({"id":"s9","name":"x","isCurrent":false,"archived":false})";

// Routes are registered with allow because no single test uses them all. The board id "b 1"
// contains a space so that its encoding as b%201 is exercised. Of the two sprints called Twin only
// s2 has a POST route, as the first match is the one to be updated.
class SprintTest : public AdminTest {
 protected:
  SprintTest() {
    server.allow("GET", "/api/agiles", Answer::json(200, R"([{"id":"b 1","name":"B"}])"));
    server.allow(
        "GET", "/api/agiles/b%201/sprints",
        Answer::json(
            200,
            R"([{"id":"s1","name":"Sprint 1"},{"id":"s2","name":"Twin"},{"id":"s3","name":"Twin"}])"));
    server.allow("POST", "/api/agiles/b%201/sprints",
                 Answer::json(200, std::string(k_sprint_answer)));
    server.allow("POST", "/api/agiles/b%201/sprints/s2",
                 Answer::json(200, std::string(k_sprint_answer)));
    server.allow("POST", "/api/commands", Answer::json(200, "{}"));
  }
};

// "b" differs from "B" only in case and still gives BoardNotFound, a kind of its own apart from
// Invalid.
TEST_F(SprintTest, ListResolvesTheBoardByExactName) {
  EXPECT_EQ(list_sprints(client, "B").size(), 3u);
  EXPECT_EQ(api_error_of([&] { list_sprints(client, "b"); }).kind(), ApiErrorKind::BoardNotFound);
}

// The outer spaces of the name are kept in the body: trimming serves only to detect a blank name,
// which the refusal table covers. The missing finish is left out.
TEST_F(SprintTest, CreateSendsTheNameAsGiven) {
  EXPECT_EQ(create_sprint(client, "B", " Sprint 2 ", 10, std::nullopt).id, "s9");
  auto post = only("POST", "/api/agiles/b%201/sprints");
  EXPECT_EQ(post.target,
            "/api/agiles/b%201/sprints?fields=id,name,isCurrent,start,finish,archived");
  EXPECT_EQ(post.body, R"({"name":" Sprint 2 ","start":10})");
}

TEST_F(SprintTest, UpdateChangesTheFirstSprintOfThatName) {
  update_sprint(client, "B", "Twin", std::string("Renamed"), std::nullopt, std::nullopt);
  auto post = only("POST", "/api/agiles/b%201/sprints/s2");
  EXPECT_EQ(post.target,
            "/api/agiles/b%201/sprints/s2?fields=id,name,isCurrent,start,finish,archived");
  EXPECT_EQ(post.body, R"({"name":"Renamed"})");
}

// The flag `reads` tells whether the refusal is expected after the lookups (true) or before any
// request (false).
struct RefusalCase {
  std::string name;
  std::function<void(const client::Client&)> call;
  ApiErrorKind kind;
  std::string error;
  bool reads;
};

class SprintRefusalTest : public SprintTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SprintRefusalTest, NothingIsWritten) {
  const auto& c = GetParam();
  auto error = api_error_of([&] { c.call(client); });
  EXPECT_EQ(error.kind(), c.kind);
  EXPECT_EQ(error.message(), c.error);
  EXPECT_EQ(server.requests().empty(), !c.reads);
  // A refusal that needed lookups may have sent GETs, but a request with any other method means
  // something was written.
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.method, "GET");
  }
}

// Only SprintOtherCase reads, because its arguments are well formed and the mismatch between
// "sprint 1" and "Sprint 1" shows up only against the listed sprints. The other rows fail on their
// arguments alone.
INSTANTIATE_TEST_SUITE_P(
    Table, SprintRefusalTest,
    ::testing::Values(
        RefusalCase{"BlankNameOnCreate",
                    [](const auto& c) { create_sprint(c, "B", " \t", std::nullopt, std::nullopt); },
                    ApiErrorKind::Invalid, "sprint name is required", false},
        RefusalCase{"UpdateWithoutChange",
                    [](const auto& c) {
                      update_sprint(c, "B", "Twin", std::nullopt, std::nullopt, std::nullopt);
                    },
                    ApiErrorKind::Invalid,
                    "nothing to update: pass at least one of --name, --start, --finish", false},
        RefusalCase{
            "SprintOtherCase",
            [](const auto& c) { update_sprint(c, "B", "sprint 1", std::nullopt, 1, std::nullopt); },
            ApiErrorKind::SprintNotFound, "sprint 'sprint 1' not found on board 'B'", true},
        RefusalCase{"BlankBoard", [](const auto& c) { set_issues_sprint(c, {"P-1"}, " ", "S"); },
                    ApiErrorKind::Invalid, "board name is required", false},
        RefusalCase{"BlankSprint", [](const auto& c) { set_issues_sprint(c, {"P-1"}, "B", ""); },
                    ApiErrorKind::Invalid, "sprint name is required", false},
        RefusalCase{"NoIssue", [](const auto& c) { set_issues_sprint(c, {}, "B", "S"); },
                    ApiErrorKind::Invalid, "at least one issue id is required", false}),
    [](const auto& info) { return info.param.name; });

// Braces keep names with spaces together in the command. "Team Board" is not a board the fixture
// lists, yet the call succeeds with one request, so neither name is checked beforehand. Issues
// with different prefixes, P and Q, share the same command.
TEST_F(SprintTest, SettingTheSprintOfThreeIssuesIsOneCommand) {
  set_issues_sprint(client, {"P-1", "P-2", "Q-3"}, "Team Board", "Sprint 4");
  EXPECT_THAT(sent(), ElementsAre("POST /api/commands"));
  EXPECT_EQ(
      body_of(only("POST", "/api/commands")),
      Json::parse(
          R"({"query":"Board {Team Board} {Sprint 4}","issues":[{"idReadable":"P-1"},{"idReadable":"P-2"},{"idReadable":"Q-3"}]})"));
}

}  // namespace
}  // namespace youtrack_client::api::testing
