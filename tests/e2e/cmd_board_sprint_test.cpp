// tix board and tix sprint as a process: exit statuses, the deletion question answered on
// standard input, the instance chosen by the environment, and sprint writes under --dry-run.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_support.hpp"

namespace tix_cmd_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using tix_test::Answer;

// Runs the board and sprint commands as a process and checks exit status, both output streams and
// the requests sent. Each test starts with the default instance `acme`, whose stored board name
// `Main` stands in when a command names no board. A command that needs the board finds its id in
// the list from /api/agiles and then works on the paths below that id. Answers are scripted before
// the command runs.
class BoardProcess : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true, "tok-123", "board_name: Main\n");
  }
};

TEST_F(BoardProcess, UsageErrorsEndWithStatusTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"board"}, {"sprint"}, {"board", "help"}, {"board", "create", "X"}}) {
    // Wrong usage ends with 2 and leaves standard output empty, which sets it apart from the
    // failures with status 1 further down.
    const Outcome o = tix(args);
    EXPECT_EQ(o.status, 2) << args.back();
    EXPECT_EQ(o.out, "") << args.back();
  }
  EXPECT_THAT(tix({"board"}).err, HasSubstr("Usage: tix board"));
  EXPECT_THAT(server().requests(), IsEmpty());
}

TEST_F(BoardProcess, DeletionAskedOnStandardInput) {
  // The declined run sends nothing, so both answers are left for the accepted one: the first list
  // gives the id B1, and a further read finds the board gone.
  server().on("GET", "/api/agiles",
              {Answer::json(200, R"([{"id":"B1","name":"Main"}])"), Answer::json(200, "[]")});
  server().on("DELETE", "/api/agiles/B1", Answer::json(200, ""));

  // The question can name the board without a request, because `Main` comes from the stored
  // instance.
  const Outcome declined = tix({"board", "delete"}, {}, "n\n");
  EXPECT_EQ(declined.status, 0);
  EXPECT_EQ(declined.out, "Delete board Main and its sprints? [y/N] Aborted.\n");
  EXPECT_THAT(server().requests(), IsEmpty());

  // -q drops the closing message but not the question, which still has to be answered.
  const Outcome accepted = tix({"board", "delete", "-q"}, {}, "yes\n");
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_EQ(accepted.out, "Delete board Main and its sprints? [y/N] ");
  EXPECT_EQ(server().requests_to("DELETE", "/api/agiles/B1").size(), 1u);
}

TEST_F(BoardProcess, FailuresEndWithStatusOne) {
  const Outcome wip = tix({"board", "update", "--wip", "Doing"});
  EXPECT_EQ(wip.status, 1);
  EXPECT_EQ(wip.err,
            "Error: invalid --wip value: expected <COLUMN>=<MIN>:<MAX>, got 'Doing' (no '=' "
            "separator)\n");
  // The text has the right shape, but February has no 30th, so the date is refused before any
  // request.
  const Outcome date = tix({"sprint", "create", "S", "--start", "2024-02-30"});
  EXPECT_EQ(date.status, 1);
  EXPECT_EQ(date.err, "Error: --start\n\nCaused by:\n    expected YYYY-MM-DD, got `2024-02-30`\n");
  EXPECT_THAT(server().requests(), IsEmpty());
}

TEST_F(BoardProcess, InstanceFromTheEnvironmentAndSprintWritesUnderDryRun) {
  add_instance("ops", false, "tok-ops", "board_name: Ops\n");
  server().on("GET", "/api/agiles", Answer::json(200, R"([{"id":"B2","name":"Ops"}])"));
  server().on("POST", "/api/agiles/B2/sprints",
              Answer::json(200, R"({"id":"s1","name":"S 1","isCurrent":false})"));
  // The variable wins over the default `acme`, as the token and board of `ops` below show.
  // --dry-run does not hold back the creation of a sprint.
  const Outcome o = tix({"--dry-run", "sprint", "create", "S 1"}, {{"TIXLINE_INSTANCE", "ops"}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Created sprint 'S 1' on board 'Ops'.\n");
  const auto posts = server().requests_to("POST", "/api/agiles/B2/sprints");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer tok-ops");
  // Dates that were not given are left out of the body instead of being sent as null.
  EXPECT_EQ(posts[0].body, R"({"name":"S 1"})");
}

TEST_F(BoardProcess, ShowPrintsTheReport) {
  // The list turns the name `Main` into B1; the board, its projects and its sprints are then read
  // by that id.
  server().on("GET", "/api/agiles", Answer::json(200, R"([{"id":"B1","name":"Main"}])"));
  server().on("GET", "/api/agiles/B1", Answer::json(200, R"({"id":"B1","name":"Main"})"));
  server().on("GET", "/api/agiles/B1/projects", Answer::json(200, "[]"));
  server().on("GET", "/api/agiles/B1/sprints", Answer::json(200, "[]"));
  const Outcome o = tix({"board", "show"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(o.out, StartsWith("Board: Main (B1)\n+---"));
  EXPECT_EQ(o.err, "");
}

}  // namespace
}  // namespace tix_cmd_e2e
