// `tix board` in-process against the fake YouTrack: the listing, the default board, creation
// and deletion with their dry runs, the confirmation and the re-read after a delete, and the
// partial update: --wip parsing, the bodies and column writes sent or previewed, the order of
// the refusals and a failure half way through the writes.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cmd_board_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Json = nlohmann::ordered_json;

// The answer to GET /api/users/me, the account that owns a new board when no --owner is given. Its
// id goes into the payload as the owner, and its login shows up in the resolved summary.
const std::string k_me = R"({"id":"1-1","login":"me","fullName":"Me Myself"})";
// The two projects give different results for the two ways of naming one: "LIB" matches a short
// name and leads to 0-2, "Application" matches a full name and leads to 0-1, reported as APP.
// Tests that check flag order ask for LIB first, the reverse of this list.
const std::string k_projects = R"([{"id":"0-1","shortName":"APP","name":"Application"},)"
                               R"({"id":"0-2","shortName":"LIB","name":"Library"}])";
// The id and name must agree with the B1/"Main" entry that list_boards serves, since the commands
// find the board there first. The column ids end up in the paths of the WIP writes: "Doing" leads
// to /api/agiles/B1/columnSettings/columns/c2.
const std::string k_main_board =
    R"({"id":"B1","name":"Main","columnSettings":{"field":{"id":"cf1","name":"State"},"columns":[)"
    R"({"id":"c1","presentation":"Open","ordinal":0},)"
    R"({"id":"c2","presentation":"Doing","ordinal":1},)"
    R"({"id":"c3","presentation":"Done","ordinal":2,"isResolved":true}]}})";

// ---- list and show

TEST_F(BoardTest, ListPrintsTheTableOrJson) {
  // Several answers for one route are used up in order, and the last one keeps answering. The four
  // runs below get two boards, one board, an empty list and the empty list again.
  server().on("GET", "/api/agiles",
              {Answer::json(200, boards_json({{"B1", "Main"}, {"B2", "Ops board"}})),
               Answer::json(200, boards_json({{"B1", "Main"}})), Answer::json(200, "[]")});
  // The table is the result of the command, so -q leaves it in place. With rows present, the
  // header is closed by a line of '='.
  EXPECT_EQ(tix({"board", "list", "-q"}).out,
            "+------------+----+\n"
            "| BOARD NAME | ID |\n"
            "+=================+\n"
            "| Main       | B1 |\n"
            "|------------+----|\n"
            "| Ops board  | B2 |\n"
            "+------------+----+\n");
  EXPECT_EQ(tix({"board", "list", "--json"}).out,
            "[\n  {\n    \"id\": \"B1\",\n    \"name\": \"Main\"\n  }\n]\n");
  // Without rows the header is closed by the dashed bottom border, and the run still prints a
  // table where one could expect a message.
  EXPECT_EQ(tix({"board", "list"}).out,
            "+------------+----+\n"
            "| BOARD NAME | ID |\n"
            "+------------+----+\n");
  EXPECT_EQ(tix({"board", "list", "--json"}).out, "[]\n");
  for (const auto& r : server().requests()) {
    // Pins the paging as well as the fields: every run must stop after the first page, because a
    // follow-up request with a $skip other than 0 would fail this comparison.
    EXPECT_EQ(r.target, "/api/agiles?fields=id,name&$top=100&$skip=0");
  }
}

// A refused listing keeps the raw HTTP error, with status, full URL and body, as the cause. That
// differs from a refused create, update or delete, where a 403 is reworded into the permission
// that is needed.
TEST_F(BoardTest, ListFailureIsNamed) {
  server().on("GET", "/api/agiles", Answer::json(403, "nope"));
  const Outcome o = tix({"board", "list"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // The expected text takes the base URL from the running fake, since the message quotes the
  // complete address that was requested.
  EXPECT_EQ(o.err, fmt::format("Error: fetch agile boards\n\nCaused by:\n    HTTP 403 from "
                               "{}/api/agiles?fields=id,name&$top=100&$skip=0: nope\n",
                               server().base_url()));
}

TEST_F(BoardTest, ShowUsesTheNameAsTypedElseTheConfiguredBoard) {
  // The two names differ only in the spaces around them, so the test can tell an exact match from
  // a trimmed one: trimming " Main " before the lookup would pick B1.
  list_boards({{"B1", "Main"}, {"B2", " Main "}});
  board_reads("B2", R"({"id":"B2","name":" Main "})");
  board_reads("B1", R"({"id":"B1","name":"Main"})");
  // The name is printed with its own spaces, hence two blanks after the colon and two before the
  // id.
  EXPECT_THAT(tix({"board", "show", " Main "}).out, StartsWith("Board:  Main  (B2)\n"));
  // A name made of blanks counts as not given, so the configured default "Main" is used and B1 is
  // read.
  EXPECT_THAT(tix({"board", "show", "  "}).out, StartsWith("Board: Main (B1)\n"));
  // The projects and sprints routes answered with empty lists, and neither key appears in the
  // JSON.
  EXPECT_EQ(tix({"board", "show", "--json"}).out,
            "{\n  \"id\": \"B1\",\n  \"name\": \"Main\"\n}\n");
}

TEST_F(BoardTest, NoBoardAnywhereFailsBeforeAnyRequest) {
  // SetUp gave "acme" the default board "Main". Adding the same instance again without that
  // setting takes the default away, so a command without a board name has nothing to fall back on.
  add_instance("acme", true);  // no board_name
  // Missing and blank names are treated alike, and the sprint commands share the rule and the
  // message. In the update case --name is the new name of the board and does not say which board
  // to change. The delete case passes --yes, so the prompt plays no part in the outcome.
  for (const auto& args : std::vector<std::vector<std::string>>{{"board", "show"},
                                                                {"board", "delete", " ", "--yes"},
                                                                {"board", "update", "--name", "X"},
                                                                {"sprint", "list", "--board", "  "},
                                                                {"sprint", "create", "S"}}) {
    const Outcome o = tix(args);
    EXPECT_EQ(o.status, 1) << args[1];
    EXPECT_EQ(o.err,
              "Error: no board specified: name the board (`--board <name>` where the command "
              "takes a flag) or set a default with `config set board <name>`\n");
  }
  // No route is scripted here either, so the check for a board has to come before the listing that
  // would look it up.
  EXPECT_THAT(server().requests(), IsEmpty());
}

TEST_F(BoardTest, ShowOfAnUnknownOrAmbiguousBoard) {
  // The first run gets a list without "Nope", the second a list with two boards called "Twin".
  // Both fail during the name lookup, so no route for a single board is scripted.
  server().on("GET", "/api/agiles",
              {Answer::json(200, boards_json({{"B1", "Main"}})),
               Answer::json(200, boards_json({{"B3", "Twin"}, {"B4", "Twin"}}))});
  EXPECT_EQ(tix({"board", "show", "Nope"}).err,
            "Error: read the settings of board 'Nope'\n\nCaused by:\n    board 'Nope' not found\n");
  // The message carries the ids because the name alone cannot tell the candidates apart.
  EXPECT_EQ(tix({"board", "show", "Twin"}).err,
            "Error: read the settings of board 'Twin'\n\nCaused by:\n    board 'Twin' is "
            "ambiguous: 2 candidates share that name (B3, B4); this command will not guess which "
            "one you mean\n");
}

// ---- create

class BoardCreate : public BoardTest {
 protected:
  // Scripts what a create reads before it writes: the boards, to refuse a name already taken, the
  // projects, to turn names into ids, and the current user as the owner. A scripted route has to
  // be called, so this suits only tests whose plan gets through all three reads; one that stops
  // earlier or passes --owner must script its own.
  void plan_reads() {
    list_boards({{"B1", "Main"}});
    server().on("GET", "/api/admin/projects", Answer::json(200, k_projects));
    server().on("GET", "/api/users/me", Answer::json(200, k_me));
  }
};

TEST_F(BoardCreate, DryRunPrintsThePlan) {
  plan_reads();
  // The name is typed with spaces around it and the projects in the reverse of the server's order,
  // one by short name and one by full name.
  const Outcome text = tix({"--dry-run", "board", "create", "  New  ", "--project", "LIB",
                            "--project", "Application", "--template", "scrum"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The name is trimmed for the payload. The projects keep the order of the flags, 0-2 before 0-1,
  // and the summary lists the short name APP although "Application" was typed.
  EXPECT_EQ(text.out,
            "DRY-RUN: would send POST /api/agiles?template=scrum\n"
            R"(payload: {"name":"New","owner":{"id":"1-1"},"projects":[{"id":"0-2"},{"id":"0-1"}]})"
            "\n"
            R"(resolved: {"owner":"me","owner_id":"1-1","projects":["LIB","APP"],)"
            R"("project_ids":["0-2","0-1"],"template":"scrum"})"
            "\n");

  // --dry-run is accepted after the subcommand as well as before it. Without --template the
  // endpoint has no query and the summary holds a null template.
  const Outcome json = tix({"board", "create", "New", "--project", "APP", "--json", "--dry-run"});
  ASSERT_EQ(json.status, 0) << json.err;
  // Both sides are parsed, so indentation and line breaks do not matter in this comparison.
  EXPECT_EQ(Json::parse(json.out),
            Json::parse(R"({"board":"New","action":"create","dry_run":true,)"
                        R"("endpoint":"POST /api/agiles","payload":{"name":"New",)"
                        R"("owner":{"id":"1-1"},"projects":[{"id":"0-1"}]},)"
                        R"("resolved":{"owner":"me","owner_id":"1-1","projects":["APP"],)"
                        R"("project_ids":["0-1"],"template":null}})"));
  // Under -q the text preview disappears completely, because it is a message about the run;
  // compare the board table, which -q keeps.
  EXPECT_THAT(tix({"-q", "--dry-run", "board", "create", "New", "--project", "APP"}).out,
              IsEmpty());
  for (const auto& r : server().requests()) {
    EXPECT_EQ(r.method, "GET");
  }
}

TEST_F(BoardCreate, CreatesReadsBackAndReports) {
  plan_reads();
  // The answer to the POST supplies the id for the read-back: B9 leads to the three reads scripted
  // on the next line.
  server().on("POST", "/api/agiles", Answer::json(200, R"({"id":"B9","name":"New"})"));
  board_reads("B9", R"({"id":"B9","name":"New"})", R"([{"id":"0-1","shortName":"APP"}])");

  const Outcome o = tix({"board", "create", "New", "--project", "APP", "--template", "kanban"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(o.out, StartsWith("Created board New (B9).\nBoard: New (B9)\n+---"));
  // The scripted project has only an id and a short name; the value it lacks is shown as "-".
  EXPECT_THAT(o.out, HasSubstr("| APP        | -    | 0-1 |\n"));
  const auto posts = server().requests_to("POST", "/api/agiles");
  // An ASSERT, because the lines below index posts[0] and must not run on an empty list.
  ASSERT_EQ(posts.size(), 1u);
  // The template travels in the query next to the field selection, and the body checked below does
  // not mention it.
  EXPECT_EQ(posts[0].target, "/api/agiles?fields=id,name&template=kanban");
  EXPECT_EQ(posts[0].body, R"({"name":"New","owner":{"id":"1-1"},"projects":[{"id":"0-1"}]})");
  // The whole plan is read before the one write, so a bad project or owner can still stop the
  // command without leaving a board behind. The three reads of B9 come after the POST and supply
  // the board that is printed.
  EXPECT_THAT(targets(), ElementsAre("GET /api/agiles", "GET /api/admin/projects",
                                     "GET /api/users/me", "POST /api/agiles", "GET /api/agiles/B9",
                                     "GET /api/agiles/B9/projects", "GET /api/agiles/B9/sprints"));

  // Creating "New" a second time is not refused, because the list route still answers with "Main"
  // alone. Quiet drops both the "Created board" line and the "Board:" heading, so the output
  // begins with the table.
  const Outcome quiet = tix({"-q", "board", "create", "New", "--project", "APP"});
  EXPECT_THAT(quiet.out, StartsWith("+---"));
  EXPECT_THAT(quiet.out, Not(HasSubstr("Created board")));
  // Project values the server left out are filled in: empty strings for the name and description,
  // false for archived and null for the leader. The sprint list is empty and is left out.
  EXPECT_EQ(tix({"-q", "board", "create", "New", "--project", "APP", "--json"}).out,
            "{\n  \"id\": \"B9\",\n  \"name\": \"New\",\n  \"projects\": [\n    {\n      \"id\": "
            "\"0-1\",\n      \"shortName\": \"APP\",\n      \"name\": \"\",\n      "
            "\"description\": \"\",\n      \"archived\": false,\n      \"leader\": null\n    }\n  "
            "]\n}\n");
}

// The outer message quotes the board name exactly as typed, while the cause uses the trimmed form
// that was compared: ' Main' outside, 'Main' inside.
TEST_F(BoardCreate, PlanRefusalsCarryTheNameAsTyped) {
  list_boards({{"B1", "Main"}});
  server().on("GET", "/api/admin/projects", Answer::json(200, k_projects));
  // The owner lookup asks for one user by login, so a 404 here means "not found". The path has no
  // blanks although " ghost " is typed below, which shows that the owner is trimmed first.
  // /api/users/me is not scripted: the first three refusals must come before any owner lookup, and
  // the last one names an owner.
  server().on("GET", "/api/users/ghost", Answer::json(404, "no such user"));
  const auto err = [&](const std::vector<std::string>& args) { return tix(args).err; };
  // A dry run applies the same checks as a real one, so a blank name is refused here too.
  EXPECT_EQ(err({"--dry-run", "board", "create", "   ", "--project", "APP"}),
            "Error: create board '   '\n\nCaused by:\n    board name is required\n");
  EXPECT_EQ(err({"board", "create", " Main", "--project", "APP"}),
            "Error: create board ' Main'\n\nCaused by:\n    board 'Main' already exists (B1)\n");
  // APP resolves and NOPE does not. One unknown project refuses the whole command; the board is
  // not created with the projects that were found.
  EXPECT_EQ(err({"board", "create", "New", "--project", "APP", "--project", "NOPE"}),
            "Error: create board 'New'\n\nCaused by:\n    project 'NOPE' not found\n");
  EXPECT_EQ(err({"board", "create", "New", "--project", "APP", "--owner", " ghost "}),
            "Error: create board 'New'\n\nCaused by:\n    user 'ghost' not found\n");
  EXPECT_THAT(server().requests_to("POST", "/api/agiles"), IsEmpty());
}

// The body "forbidden" of the 403 does not reach the user; the cause names the missing permission
// and the board instead.
TEST_F(BoardCreate, RefusedWriteNamesThePermission) {
  plan_reads();
  server().on("POST", "/api/agiles", Answer::json(403, "forbidden"));
  EXPECT_EQ(tix({"board", "create", "New", "--project", "APP"}).err,
            "Error: create board 'New'\n\nCaused by:\n    permission denied: creating board 'New' "
            "requires the 'Update Project' permission for your YouTrack account\n");
}

// ---- delete

TEST_F(BoardTest, DeleteDryRunAsksNothingAndSendsNothing) {
  list_boards({{"B1", "Main"}});
  // The dry run reads the board in full, while a real delete only lists the boards. This line is
  // therefore needed here and would fail the tests of the real delete, where the three routes
  // would stay uncalled.
  board_reads("B1", R"({"id":"B1","name":"Main"})");
  // Neither --yes nor any typed input is given, and the output holds no question: a dry run does
  // not prompt.
  EXPECT_EQ(tix({"board", "delete", "--dry-run"}).out,
            "DRY-RUN: would send DELETE /api/agiles/B1\n");
  // --json is accepted without --yes here, since nothing has to be confirmed. The payload is null
  // because a DELETE has no body.
  EXPECT_EQ(tix({"board", "delete", "Main", "--dry-run", "--json"}).out,
            "{\n  \"board\": \"Main\",\n  \"action\": \"delete\",\n  \"dry_run\": true,\n  "
            "\"endpoint\": \"DELETE /api/agiles/B1\",\n  \"payload\": null\n}\n");
  EXPECT_EQ(tix({"board", "delete", "--dry-run", "-q"}).out, "");
  EXPECT_THAT(server().requests_to("DELETE", "/api/agiles/B1"), IsEmpty());
}

// The lookup fails on the listing, so the reads of a single board are not reached and are not
// scripted.
TEST_F(BoardTest, DeleteDryRunOfAnUnknownBoard) {
  list_boards({{"B1", "Main"}});
  EXPECT_EQ(tix({"board", "delete", "Gone", "--dry-run"}).err,
            "Error: delete board 'Gone'\n\nCaused by:\n    board 'Gone' not found\n");
}

// One reply to the delete prompt: `typed` is the complete input, with or without a line break, and
// `deletes` says whether it counts as consent.
struct AnswerCase {
  const char* name;
  std::string typed;
  bool deletes;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages; without it the parameter would appear as a dump of its bytes. The other case types
// below have one for the same reason.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardDeleteAnswer : public BoardTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(BoardDeleteAnswer, OnlyYesDeletes) {
  const auto& c = GetParam();
  // The routes are scripted only for the replies that delete. For the others any request would
  // fail the test, which proves that the prompt comes before the first request and takes the name
  // "Main" from the configuration.
  if (c.deletes) {
    // The first list leads from "Main" to B1; the second, read after the DELETE, no longer holds
    // it and so confirms the deletion.
    server().on("GET", "/api/agiles",
                {Answer::json(200, boards_json({{"B1", "Main"}})), Answer::json(200, "[]")});
    server().on("DELETE", "/api/agiles/B1", Answer::json(200, ""));
  }
  const Outcome o = tix({"board", "delete"}, {}, c.typed);
  // Declining is a normal outcome: "Aborted." goes with status 0, as a completed delete does.
  ASSERT_EQ(o.status, 0) << o.err;
  // The question ends without a line break and the typed reply is not part of the output, so the
  // result follows on the same line.
  EXPECT_EQ(o.out, std::string("Delete board Main and its sprints? [y/N] ") +
                       (c.deletes ? "Deleted board Main (B1).\n" : "Aborted.\n"));
  EXPECT_EQ(server().requests_to("DELETE", "/api/agiles/B1").size(), c.deletes ? 1u : 0u);
}

// Surrounding blanks and letter case are ignored, and a final line break is optional: " yes \n"
// and "YES" both delete. Only the whole words count, so "ye" aborts, as do an empty line and the
// end of the input. The lambda turns the case names into test names, which GoogleTest requires to
// be unique and to consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, BoardDeleteAnswer,
    ::testing::Values(AnswerCase{"upper_y", "Y\n", true}, AnswerCase{"spaced_yes", " yes \n", true},
                      AnswerCase{"shouted_yes", "YES", true}, AnswerCase{"ye", "ye\n", false},
                      AnswerCase{"no", "no\n", false}, AnswerCase{"empty_line", "\n", false},
                      AnswerCase{"end_of_input", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Quiet must not hide the question, or the command would wait for input without saying so.
// "Aborted." is printed as well, and no request is sent, since no route is scripted.
TEST_F(BoardTest, DeleteUnderQuietStillAsksAndAborts) {
  EXPECT_EQ(tix({"-q", "board", "delete", "Main"}, {}, "n\n").out,
            "Delete board Main and its sprints? [y/N] Aborted.\n");
}

// A prompt would mix with the JSON on the output, so the combination is refused. No route is
// scripted: the check comes before the board lookup.
TEST_F(BoardTest, DeleteWithJsonNeedsYes) {
  const Outcome o = tix({"board", "delete", "Main", "--json"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Error: `board delete --json` requires --yes: there is nobody to prompt\n");
}

TEST_F(BoardTest, DeleteConfirmsByReadingTheBoardsAgain) {
  // "Other" stays in the second list, so the check has to look for the deleted board itself; a
  // list that is merely not empty must not count as a failure.
  server().on("GET", "/api/agiles",
              {Answer::json(200, boards_json({{"B1", "Main"}, {"B2", "Other"}})),
               Answer::json(200, boards_json({{"B2", "Other"}}))});
  server().on("DELETE", "/api/agiles/B1", Answer::json(200, ""));
  const Outcome o = tix({"-q", "board", "delete", "--yes", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The JSON result is printed even under -q, and it holds the id, which the dry-run envelope has
  // only within its endpoint.
  EXPECT_EQ(o.out,
            "{\n  \"board\": \"Main\",\n  \"action\": \"delete\",\n  \"id\": \"B1\",\n  "
            "\"dry_run\": false,\n  \"ok\": true\n}\n");
  EXPECT_THAT(targets(),
              ElementsAre("GET /api/agiles", "DELETE /api/agiles/B1", "GET /api/agiles"));
}

// The list route keeps giving the same answer, so B1 is still there after a DELETE that returned
// 200. The command trusts the second listing over the status and fails, with nothing on the
// output.
TEST_F(BoardTest, DeleteThatDidNotHappenFails) {
  list_boards({{"B1", "Main"}});
  server().on("DELETE", "/api/agiles/B1", Answer::json(200, ""));
  const Outcome o = tix({"board", "delete", "--yes"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(
      o.err,
      "Error: delete board 'Main'\n\nCaused by:\n    board 'Main' (B1) still exists after the "
      "delete; the server accepted the request without applying it\n");
}

// The 403 is turned into the permission message with the board name, and the context "delete
// board" comes before it.
TEST_F(BoardTest, DeleteRefusedByTheServer) {
  list_boards({{"B1", "Main"}});
  server().on("DELETE", "/api/agiles/B1", Answer::json(403, "forbidden"));
  EXPECT_EQ(tix({"board", "delete", "--yes"}).err,
            "Error: delete board 'Main'\n\nCaused by:\n    permission denied: deleting board "
            "'Main' requires the 'Update Project' permission for your YouTrack account\n");
}

// ---- update

class BoardUpdate : public BoardTest {
 protected:
  // The plan's first reads: the board list and the board "Main" in full.
  void main_board() {
    list_boards({{"B1", "Main"}});
    // These answers also serve the read-back after a write, which then still shows the old board.
    // A test that needs a changed board scripts /api/agiles/B1 itself, with two answers.
    board_reads("B1", k_main_board);
  }
  // Scripts the name lookups that a case expects, by keyword. An uncalled route fails the test and
  // so does an unscripted request, so the list in a case states exactly which lookups the plan
  // makes: one too many or one too few is an error.
  void lookups(const std::vector<std::string>& which) {
    for (const auto& w : which) {
      if (w == "users") {
        server().on("GET", "/api/users/ann",
                    Answer::json(200, R"({"id":"1-5","login":"ann","fullName":"Ann"})"));
      } else if (w == "ghost") {
        server().on("GET", "/api/users/ghost", Answer::json(404, "no such user"));
      } else if (w == "projects") {
        server().on("GET", "/api/admin/projects", Answer::json(200, k_projects));
      } else if (w == "fields") {
        server().on("GET", "/api/admin/customFieldSettings/customFields",
                    Answer::json(200, R"([{"id":"cf1","name":"State"},{"id":"cf2","name":"Type"},)"
                                      R"({"id":"cf3","name":"Estimation"},)"
                                      R"({"id":"cf4","name":"Priority"}])"));
      } else if (w == "queries") {
        server().on("GET", "/api/savedQueries",
                    Answer::json(200, R"([{"id":"sq1","name":"Open work","query":"#U"}])"));
      } else if (w == "groups") {
        server().on("GET", "/api/groups",
                    Answer::json(200, R"([{"id":"g1","name":"devs"},{"id":"g2","name":"leads"}])"));
      } else {
        // Makes a misspelt keyword in a case table visible at once. ADD_FAILURE records the
        // failure and lets the loop go on.
        ADD_FAILURE() << "no lookup " << w;
      }
    }
  }
};

// A --wip text that cannot be parsed; `message` is what follows "Error: invalid --wip value: ".
struct WipFailCase {
  const char* name;
  std::string wip;
  std::string message;
};

void PrintTo(const WipFailCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardWipRefusal : public BoardUpdate, public ::testing::WithParamInterface<WipFailCase> {};

TEST_P(BoardWipRefusal, FailsBeforeAnyRequest) {
  for (const bool dry : {false, true}) {
    // A valid --name and a valid first --wip come before the bad one, so the test shows that all
    // the limits are parsed before anything is looked up or sent. The error also lacks the "update
    // board" context that failures of the plan carry.
    std::vector<std::string> args = {"board", "update",    "--name", "X",
                                     "--wip", "Doing=1:2", "--wip",  GetParam().wip};
    if (dry) {
      args.push_back("--dry-run");
    }
    const Outcome o = tix(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Error: invalid --wip value: " + GetParam().message + "\n");
  }
  EXPECT_THAT(server().requests(), IsEmpty());
}

// The text is split at the first '=' and the rest at the first ':'. "A=B=1:2" thus gives column A
// and minimum "B=1", and "Doing=1:2:3" gives maximum "2:3". The minimum is checked before the
// maximum, so "x:y" complains about x. 9223372036854775808 is one more than a signed 64-bit
// integer can hold and is reported like any other text that is not a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardWipRefusal,
    ::testing::Values(
        WipFailCase{"no_equals", "Doing 1:2",
                    "expected <COLUMN>=<MIN>:<MAX>, got 'Doing 1:2' (no '=' separator)"},
        WipFailCase{"no_column", "  =1:2", "expected a column name before '=' in '  =1:2'"},
        WipFailCase{"no_colon", "Doing=5",
                    "expected <MIN>:<MAX> after '=' in 'Doing=5' (no ':' separator)"},
        WipFailCase{"minimum_first", "Doing=x:y",
                    "minimum limit 'x' in 'Doing=x:y' is not a whole number"},
        WipFailCase{"two_colons", "Doing=1:2:3",
                    "maximum limit '2:3' in 'Doing=1:2:3' is not a whole number"},
        WipFailCase{"two_equals", "A=B=1:2",
                    "minimum limit 'B=1' in 'A=B=1:2' is not a whole number"},
        WipFailCase{"sign_alone",
                    "Doing=-:", "minimum limit '-' in 'Doing=-:' is not a whole number"},
        WipFailCase{"beyond_64_bits", "Doing=:9223372036854775808",
                    "maximum limit '9223372036854775808' in 'Doing=:9223372036854775808' is not a "
                    "whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

struct WipCase {
  const char* name;
  std::string wip;
  std::string payload;  // compact JSON of the column write
};

void PrintTo(const WipCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardWip : public BoardUpdate, public ::testing::WithParamInterface<WipCase> {};

// With --wip alone the first column write is the main write of the preview.
TEST_P(BoardWip, PreviewsTheColumnWrite) {
  main_board();
  const Outcome o = tix({"board", "update", "--dry-run", "--wip", GetParam().wip});
  ASSERT_EQ(o.status, 0) << o.err;
  // The name "Doing" is resolved to column c2 through the board that was read. The summary stays
  // empty, because a column is not listed among the resolved names.
  EXPECT_EQ(o.out, "DRY-RUN: would send POST /api/agiles/B1/columnSettings/columns/c2\npayload: " +
                       GetParam().payload + "\nresolved: {}\n");
}

// Blanks around the column and each number are dropped, and a sign is allowed. An empty side
// becomes null, while both sides empty make the whole wipLimit null, which clears it. A minimum
// above the maximum, 7:3, is passed on as typed, and the two ends of the signed 64-bit range
// arrive without loss.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardWip,
    ::testing::Values(WipCase{"both", "Doing=2:5", R"({"wipLimit":{"min":2,"max":5}})"},
                      WipCase{"spaces_and_signs", "  Doing = -1 : +5 ",
                              R"({"wipLimit":{"min":-1,"max":5}})"},
                      WipCase{"max_only", "Doing=:5", R"({"wipLimit":{"min":null,"max":5}})"},
                      WipCase{"min_only", "Doing= 3 :", R"({"wipLimit":{"min":3,"max":null}})"},
                      WipCase{"cleared", "Doing=:", R"({"wipLimit":null})"},
                      WipCase{"min_above_max", "Doing=7:3", R"({"wipLimit":{"min":7,"max":3}})"},
                      WipCase{"extremes", "Doing=-9223372036854775808:9223372036854775807",
                              R"({"wipLimit":{"min":-9223372036854775808,)"
                              R"("max":9223372036854775807}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// One set of update flags with what the preview must show. `lookups` holds keywords for
// BoardUpdate::lookups and stays empty when no name has to be resolved.
struct BodyCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> lookups;
  std::string payload;   // compact JSON of the board write
  std::string resolved;  // compact JSON of the summary
};

void PrintTo(const BodyCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardUpdateBody : public BoardUpdate, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BoardUpdateBody, PreviewsTheBody) {
  const auto& c = GetParam();
  main_board();
  lookups(c.lookups);
  std::vector<std::string> args = {"board", "update", "Main", "--dry-run", "--json"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome o = tix(args);
  ASSERT_EQ(o.status, 0) << o.err;
  // ordered_json keeps keys in insertion order, so payload and resolved come after the endpoint.
  // The comparison below is on text, which makes the order of the keys and the absence of an
  // "extra_writes" key part of the expectation.
  Json want = Json::parse(R"({"board":"Main","action":"update","dry_run":true,)"
                          R"("endpoint":"POST /api/agiles/B1"})");
  want["payload"] = Json::parse(c.payload);
  want["resolved"] = Json::parse(c.resolved);
  EXPECT_EQ(o.out, want.dump(2) + "\n");
}

// The body holds only the settings that were given, with names replaced by ids. Its order is fixed
// and does not follow the flags: in "groups_in_table_order" --name is typed last yet comes first,
// and visibleFor precedes updateableBy. Naming a group also sets the matching ProjectBased flag to
// false. Projects, by contrast, keep the order typed. Blank --owner and --backlog trigger no
// lookup and add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardUpdateBody,
    ::testing::Values(
        BodyCase{"name_trimmed", {"--name", " New "}, {}, R"({"name":"New"})", "{}"},
        BodyCase{"owner",
                 {"--owner", " ann "},
                 {"users"},
                 R"({"owner":{"id":"1-5"}})",
                 R"({"owner":{"login":"ann","id":"1-5"}})"},
        BodyCase{"projects_replace_in_order",
                 {"--project", "LIB", "--project", "Application"},
                 {"projects"},
                 R"({"projects":[{"id":"0-2"},{"id":"0-1"}]})",
                 R"({"projects":[{"shortName":"LIB","id":"0-2"},{"shortName":"APP","id":"0-1"}]})"},
        BodyCase{"column_field",
                 {"--column-field", "State"},
                 {"fields"},
                 R"({"columnSettings":{"field":{"id":"cf1","$type":"CustomField"}}})",
                 R"({"column_field":{"name":"State","id":"cf1"}})"},
        BodyCase{"swimlane_field",
                 {"--swimlane-field", "Type"},
                 {"fields"},
                 R"({"swimlaneSettings":{"$type":"AttributeBasedSwimlaneSettings","enabled":true,)"
                 R"("field":{"id":"cf2","$type":"CustomFilterField"}}})",
                 R"({"swimlane_field":{"name":"Type","id":"cf2"}})"},
        BodyCase{"no_swimlanes", {"--no-swimlanes"}, {}, R"({"swimlaneSettings":null})", "{}"},
        BodyCase{"sprints_enabled_not_explicit",
                 {"--explicit-sprints", "false", "--sprints", "enabled"},
                 {},
                 R"({"sprintsSettings":{"disableSprints":false,"isExplicit":false}})",
                 "{}"},
        BodyCase{"sprints_disabled",
                 {"--sprints", "disabled"},
                 {},
                 R"({"sprintsSettings":{"disableSprints":true}})",
                 "{}"},
        BodyCase{"estimation_field",
                 {"--estimation-field", "Estimation"},
                 {"fields"},
                 R"({"estimationField":{"id":"cf3"}})",
                 R"({"estimation_field":{"name":"Estimation","id":"cf3"}})"},
        BodyCase{"colour_by_field",
                 {"--color-coding-field", "Priority"},
                 {"fields"},
                 R"({"colorCoding":{"$type":"FieldBasedColorCoding","prototype":{"id":"cf4"}}})",
                 R"({"color_coding_field":{"name":"Priority","id":"cf4"}})"},
        BodyCase{"colour_by_project",
                 {"--color-coding-project"},
                 {},
                 R"({"colorCoding":{"$type":"ProjectBasedColorCoding"}})",
                 "{}"},
        BodyCase{"backlog",
                 {"--backlog", "Open work"},
                 {"queries"},
                 R"({"backlog":{"id":"sq1"}})",
                 R"({"backlog":{"name":"Open work","id":"sq1"}})"},
        BodyCase{"groups_in_table_order",
                 {"--updateable-by", "leads", "--visible-for", "devs", "--name", "N"},
                 {"groups"},
                 R"({"name":"N","visibleFor":{"id":"g1"},"visibleForProjectBased":false,)"
                 R"("updateableBy":{"id":"g2"},"updateableByProjectBased":false})",
                 R"({"visible_for":{"name":"devs","id":"g1"},)"
                 R"("updateable_by":{"name":"leads","id":"g2"}})"},
        BodyCase{"blank_texts_count_as_absent",
                 {"--owner", "  ", "--backlog", "", "--no-swimlanes"},
                 {},
                 R"({"swimlaneSettings":null})",
                 "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardUpdate, PreviewListsTheColumnWritesAfterTheBoardWrite) {
  main_board();
  // "Doing" is given twice on purpose: first with a maximum of 5, then cleared. The limits are
  // neither merged nor sorted, so the preview shows c2, c3 and c2 again, and the last write for a
  // column decides its limit.
  const std::vector<std::string> args = {"board", "update",   "--name",   "New",
                                         "--wip", "Doing=:5", "--wip",    "Done=1:2",
                                         "--wip", "Doing=:",  "--dry-run"};
  const Outcome text = tix(args);
  ASSERT_EQ(text.status, 0) << text.err;
  // Only the main write has a "resolved" line; each column write adds just its endpoint and
  // payload.
  EXPECT_EQ(text.out,
            "DRY-RUN: would send POST /api/agiles/B1\n"
            "payload: {\"name\":\"New\"}\n"
            "resolved: {}\n"
            "DRY-RUN: would send POST /api/agiles/B1/columnSettings/columns/c2\n"
            "payload: {\"wipLimit\":{\"min\":null,\"max\":5}}\n"
            "DRY-RUN: would send POST /api/agiles/B1/columnSettings/columns/c3\n"
            "payload: {\"wipLimit\":{\"min\":1,\"max\":2}}\n"
            "DRY-RUN: would send POST /api/agiles/B1/columnSettings/columns/c2\n"
            "payload: {\"wipLimit\":null}\n");

  std::vector<std::string> json_args = args;
  json_args.push_back("--json");
  const Outcome json = tix(json_args);
  ASSERT_EQ(json.status, 0) << json.err;
  // In JSON the main write fills endpoint and payload, and the column writes follow in
  // "extra_writes", in the order of the flags.
  EXPECT_EQ(Json::parse(json.out),
            Json::parse(R"({"board":"Main","action":"update","dry_run":true,)"
                        R"("endpoint":"POST /api/agiles/B1","payload":{"name":"New"},)"
                        R"("resolved":{},"extra_writes":[)"
                        R"({"endpoint":"POST /api/agiles/B1/columnSettings/columns/c2",)"
                        R"("payload":{"wipLimit":{"min":null,"max":5}}},)"
                        R"({"endpoint":"POST /api/agiles/B1/columnSettings/columns/c3",)"
                        R"("payload":{"wipLimit":{"min":1,"max":2}}},)"
                        R"({"endpoint":"POST /api/agiles/B1/columnSettings/columns/c2",)"
                        R"("payload":{"wipLimit":null}}]})"));

  // --wip alone: the first column write leads, the others follow.
  const Outcome only_wip =
      tix({"board", "update", "--wip", "Done=1:", "--wip", "Open=:3", "--dry-run", "--json"});
  ASSERT_EQ(only_wip.status, 0) << only_wip.err;
  const Json envelope = Json::parse(only_wip.out);
  // "Done" leads because it was typed first, although "Open" is the first column on the board.
  EXPECT_EQ(envelope["endpoint"], "POST /api/agiles/B1/columnSettings/columns/c3");
  EXPECT_EQ(envelope["payload"], Json::parse(R"({"wipLimit":{"min":1,"max":null}})"));
  // Has to stop the test on a mismatch: element 0 of this const array is read next, and
  // nlohmann::json does not check the index there.
  ASSERT_EQ(envelope["extra_writes"].size(), 1u);
  EXPECT_EQ(envelope["extra_writes"][0]["endpoint"],
            "POST /api/agiles/B1/columnSettings/columns/c1");
  EXPECT_EQ(tix({"-q", "board", "update", "--name", "N", "--dry-run"}).out, "");
  for (const auto& r : server().requests()) {
    EXPECT_EQ(r.method, "GET");
  }
}

TEST_F(BoardUpdate, SendsTheBoardWriteThenEachColumnThenReadsBack) {
  list_boards({{"B1", "Main"}});
  // The first answer serves the plan, which needs the columns to find c2 and c3. The second serves
  // the read-back and differs in name and columns, so the output reveals which of the two was
  // printed.
  server().on("GET", "/api/agiles/B1",
              {Answer::json(200, k_main_board),
               Answer::json(200, R"({"id":"B1","name":"New","columnSettings":{"columns":[]}})")});
  server().on("GET", "/api/agiles/B1/projects", Answer::json(200, "[]"));
  server().on("GET", "/api/agiles/B1/sprints", Answer::json(200, "[]"));
  server().on("POST", "/api/agiles/B1", Answer::json(200, "{}"));
  server().on("POST", "/api/agiles/B1/columnSettings/columns/c2", Answer::json(200, "{}"));
  server().on("POST", "/api/agiles/B1/columnSettings/columns/c3", Answer::json(200, "{}"));

  const Outcome o =
      tix({"board", "update", "--name", "New", "--wip", "Doing=:5", "--wip", "Done=1:2"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(o.out, StartsWith("Updated board New (B1).\nBoard: New (B1)\n"));
  // These lines can only come from the second answer, which has no column field and no columns;
  // the first has three columns.
  EXPECT_THAT(o.out, HasSubstr("Column field: -\nNo columns.\n"));
  // The board write goes out before the column writes, and those follow the flags. The read-back
  // comes last, so the board printed reflects all the writes.
  EXPECT_THAT(targets(),
              ElementsAre("GET /api/agiles", "GET /api/agiles/B1", "GET /api/agiles/B1/projects",
                          "GET /api/agiles/B1/sprints", "POST /api/agiles/B1",
                          "POST /api/agiles/B1/columnSettings/columns/c2",
                          "POST /api/agiles/B1/columnSettings/columns/c3", "GET /api/agiles/B1",
                          "GET /api/agiles/B1/projects", "GET /api/agiles/B1/sprints"));
  const auto requests = server().requests();
  // Requests 0 to 3 are the reads of the plan, which puts the three POSTs at 4, 5 and 6.
  EXPECT_EQ(requests[4].body, R"({"name":"New"})");
  EXPECT_EQ(requests[5].body, R"({"wipLimit":{"min":null,"max":5}})");
  EXPECT_EQ(requests[6].body, R"({"wipLimit":{"min":1,"max":2}})");
}

TEST_F(BoardUpdate, JsonUnderQuietPrintsTheBoardReadBack) {
  main_board();
  // Only the column route is scripted: with --wip alone there is no board write, and an empty one
  // would fail as an unscripted request.
  server().on("POST", "/api/agiles/B1/columnSettings/columns/c1", Answer::json(200, "{}"));
  const Outcome o = tix({"-q", "board", "update", "--wip", "Open=:", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(o.out, StartsWith("{\n  \"id\": \"B1\",\n  \"name\": \"Main\",\n"));
  EXPECT_THAT(server().requests_to("POST", "/api/agiles/B1"), IsEmpty());
  // Without --json, quiet leaves out the "Updated board" line as well.
  EXPECT_EQ(tix({"-q", "board", "update", "--wip", "Open=:"}).out.find("Updated board"),
            std::string::npos);
}

TEST_F(BoardUpdate, AColumnWriteRefusedHalfWayLeavesTheEarlierWrites) {
  main_board();
  server().on("POST", "/api/agiles/B1", Answer::json(200, "{}"));
  server().on("POST", "/api/agiles/B1/columnSettings/columns/c1", Answer::json(200, "{}"));
  // The second column is refused. No route exists for c3, so a command that carried on after the
  // refusal would fail the test.
  server().on("POST", "/api/agiles/B1/columnSettings/columns/c2", Answer::json(403, "no"));
  const Outcome o = tix({"board", "update", "--no-swimlanes", "--wip", "Open=1:", "--wip",
                         "Doing=1:", "--wip", "Done=1:"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(
      o.err,
      "Error: update board 'Main'\n\nCaused by:\n    permission denied: setting the WIP limit "
      "of column 'Doing' on board 'Main' requires the 'Update Project' permission for your "
      "YouTrack account\n");
  // The list ends with the refused write: nothing is sent to undo the board write or the limit of
  // "Open", and the board is not read back. The error names the column, which tells the user how
  // far the update got.
  EXPECT_THAT(targets(),
              ElementsAre("GET /api/agiles", "GET /api/agiles/B1", "GET /api/agiles/B1/projects",
                          "GET /api/agiles/B1/sprints", "POST /api/agiles/B1",
                          "POST /api/agiles/B1/columnSettings/columns/c1",
                          "POST /api/agiles/B1/columnSettings/columns/c2"));
}

// Several bad settings and the one to be reported. `lookups` holds only the reads made up to that
// point, so a lookup beyond the reported refusal fails as an unscripted request.
struct RefusalOrderCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> lookups;
  std::string cause;
};

void PrintTo(const RefusalOrderCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardUpdateRefusal : public BoardUpdate,
                           public ::testing::WithParamInterface<RefusalOrderCase> {};

// Each case names several bad settings; the first in the plan's order is the one reported, and
// nothing is written.
TEST_P(BoardUpdateRefusal, ReportsTheFirstInPlanOrder) {
  const auto& c = GetParam();
  // Every case needs these reads, even "nothing_to_update": the board is found and read in full
  // before the settings are examined.
  main_board();
  lookups(c.lookups);
  std::vector<std::string> args = {"board", "update"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome o = tix(args);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Error: update board 'Main'\n\nCaused by:\n    " + c.cause + "\n");
  for (const auto& r : server().requests()) {
    EXPECT_EQ(r.method, "GET");
  }
}

// The order pinned here is owner, projects, fields, backlog, groups, columns, whatever the order
// of the flags. For example, "projects_before_fields" types --column-field first but still reports
// project NOPE, and the custom fields are not requested. A blank project is looked up as '' and
// refused, whereas a blank name counts as absent. In "columns_last" the group "leads" resolves
// first, and then the unknown column is reported with the columns the board has.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardUpdateRefusal,
    ::testing::Values(
        RefusalOrderCase{"nothing_to_update",
                         {},
                         {},
                         "nothing to update: pass at least one "
                         "setting flag"},
        RefusalOrderCase{"blank_name_is_nothing",
                         {"--name", "   "},
                         {},
                         "nothing to update: pass at least one setting flag"},
        RefusalOrderCase{"owner_before_projects",
                         {"--owner", "ghost", "--project", "NOPE"},
                         {"ghost"},
                         "user 'ghost' not found"},
        RefusalOrderCase{"projects_before_fields",
                         {"--column-field", "Nope", "--project", "NOPE"},
                         {"projects"},
                         "project 'NOPE' not found"},
        RefusalOrderCase{
            "blank_project_is_looked_up", {"--project", " "}, {"projects"}, "project '' not found"},
        RefusalOrderCase{
            "estimation_after_column_field",
            {"--column-field", "State", "--estimation-field", "Nope", "--backlog", "nope"},
            {"fields"},
            "custom field 'Nope' is not defined at the instance level"},
        RefusalOrderCase{"backlog_before_groups",
                         {"--visible-for", "nope", "--backlog", "nope"},
                         {"queries"},
                         "saved search 'nope' not found"},
        RefusalOrderCase{"visible_before_updateable",
                         {"--updateable-by", "nobody", "--visible-for", "nada"},
                         {"groups"},
                         "group 'nada' not found"},
        RefusalOrderCase{"columns_last",
                         {"--wip", "Review=1:2", "--updateable-by", "leads"},
                         {"groups"},
                         "column 'Review' not found on board 'Main'; columns: Open, Doing, Done"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardUpdate, UnknownAndAmbiguousNames) {
  list_boards({{"B1", "Main"}});
  // Two columns share the name "Doing" under different ids. These three board routes serve only
  // the second run; the first stops at the listing because "Nope" is not in it.
  server().on("GET", "/api/agiles/B1",
              Answer::json(200, R"({"id":"B1","name":"Main","columnSettings":{"columns":[)"
                                R"({"id":"c2","presentation":"Doing","ordinal":1},)"
                                R"({"id":"c5","presentation":"Doing","ordinal":2}]}})"));
  server().on("GET", "/api/agiles/B1/projects", Answer::json(200, "[]"));
  server().on("GET", "/api/agiles/B1/sprints", Answer::json(200, "[]"));
  EXPECT_EQ(tix({"board", "update", "Nope", "--name", "X"}).err,
            "Error: update board 'Nope'\n\nCaused by:\n    board 'Nope' not found\n");
  // With two matches no write is sent, and the ids c2 and c5 are given to tell the columns apart,
  // as for boards with the same name.
  EXPECT_EQ(
      tix({"board", "update", "--wip", "Doing=1:2"}).err,
      "Error: update board 'Main'\n\nCaused by:\n    column 'Doing' is ambiguous: 2 "
      "candidates share that name (c2, c5); this command will not guess which one you mean\n");
}

}  // namespace
}  // namespace tix_cmd_test
