// tix project list, show, states, create and delete in-process against the fake YouTrack: the
// tables and key/value lines, JSON, the dry-run previews, the delete prompt and its refusals,
// the re-read after a delete and the permission wording.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/project.hpp>
#include <tix/output.hpp>

#include "cmd_project_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tix::commands::project::leader_display;
using youtrack_client::models::User;

// Runs the project commands through tix() against canned HTTP answers and compares exit status,
// stdout and stderr, mostly as whole strings, so a change in wording, spacing or JSON key order
// fails here. A test first registers answers on the fake server, then runs the command, then reads
// calls() or a recorded request to see what was sent. Request records and registered answers live
// for the whole test, so a second run in the same test adds to the record, and checks on one run's
// requests must come before the next run. Short names are resolved through GET
// /api/admin/projects, which is why nearly every test serves that list first.
const std::vector<std::string> k_project_header = {"SHORT NAME", "NAME",        "LEADER",
                                                   "ARCHIVED",   "DESCRIPTION", "ID"};

// Expected tables go through the same render_table as the program, so these tests pin cells, row
// order and the final newline, but not column widths or how a two-line cell is laid out.
std::string projects_table(const std::vector<std::vector<std::string>>& rows) {
  return tix::output::render_table(k_project_header, rows) + "\n";
}

// Cells follow the header order, so the id comes last. An unarchived project has a blank ARCHIVED
// cell here, while `project show` spells it out as "no".
const std::vector<std::string> k_abc_row = {"ABC", "Alpha",         "Ann Lee (ann)",
                                            "",    "First\nsecond", "0-1"};
// The opposite case: archived gives "yes", and a null leader and an empty description both give
// blank cells.
const std::vector<std::string> k_old_row = {"OLD", "Old", "", "yes", "", "0-2"};

// ---- presentation

struct LeaderCase {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores
  // and must be unique within its suite.
  const char* name;
  std::optional<User> leader;
  std::string shown;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LeaderCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LeaderCase& c, std::ostream* os) {
  *os << c.name;
}

class Leader : public ::testing::TestWithParam<LeaderCase> {};

TEST_P(Leader, Display) {
  EXPECT_EQ(leader_display(GetParam().leader), GetParam().shown);
}

// The login goes in brackets only when there is a full name before it. With one of the two missing
// the other stands alone without brackets, and with both missing the result is empty, just as for
// no leader at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Leader,
    ::testing::Values(LeaderCase{"none", std::nullopt, ""},
                      LeaderCase{"both", User{"1", "ann", "Ann Lee", "", false}, "Ann Lee (ann)"},
                      LeaderCase{"no_full_name", User{"1", "ann", "", "", false}, "ann"},
                      LeaderCase{"no_login", User{"1", "", "Ann Lee", "", false}, "Ann Lee"},
                      LeaderCase{"neither", User{"1", "", "", "", false}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- list, show, states

class ProjectRead : public ProjectCmdTest {};

// The one registered answer serves both runs. --quiet and --dry-run are passed to show that they
// neither silence nor alter a command that only reads.
TEST_F(ProjectRead, ListTableJsonAndEmpty) {
  serve_projects({Answer::json(200, json_list({k_abc, k_old}))});
  const Outcome table = tix({"project", "list", "--quiet", "--dry-run"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out, projects_table({k_abc_row, k_old_row}));

  // JSON keeps what the table flattens: archived is a real boolean, a missing leader is null, and
  // the line break in the description is escaped.
  const Outcome json = tix({"project", "list", "--json"});
  EXPECT_EQ(json.out,
            "[\n  {\n    \"id\": \"0-1\",\n    \"shortName\": \"ABC\",\n    \"name\": \"Alpha\",\n"
            "    \"description\": \"First\\nsecond\",\n    \"archived\": false,\n"
            "    \"leader\": {\n      \"id\": \"1-1\",\n      \"login\": \"ann\",\n"
            "      \"fullName\": \"Ann Lee\",\n      \"email\": \"ann@x\",\n"
            "      \"banned\": false\n    }\n  },\n"
            "  {\n    \"id\": \"0-2\",\n    \"shortName\": \"OLD\",\n    \"name\": \"Old\",\n"
            "    \"description\": \"\",\n    \"archived\": true,\n    \"leader\": null\n  }\n]\n");

  // Registering the route again replaces the earlier answer. An empty list gives a sentence as
  // text but a valid empty array as JSON, so scripts can parse the output either way.
  serve_projects({Answer::json(200, "[]")});
  EXPECT_EQ(tix({"project", "list"}).out, "No projects.\n");
  EXPECT_EQ(tix({"project", "list", "--json"}).out, "[]\n");
}

TEST_F(ProjectRead, ListFailureNamesTheStep) {
  serve_projects({Answer::json(401, "bad token")});
  const Outcome o = tix({"project", "list"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // Only the fixed start is compared; what follows "from " is left open.
  EXPECT_THAT(o.err,
              ::testing::StartsWith("Error: list projects\n\nCaused by:\n    HTTP 401 from "));
}

// Covers the key/value form. The second line of a description is printed as it is, without
// indentation, and an empty value still keeps its label and the space after it.
TEST_F(ProjectRead, ShowLinesJsonAndExactMatch) {
  serve_projects();
  const Outcome abc = tix({"project", "show", "ABC", "-q"});
  ASSERT_EQ(abc.status, 0) << abc.err;
  EXPECT_EQ(abc.out,
            "short name:  ABC\nname:        Alpha\nid:          0-1\narchived:    no\n"
            "leader:      Ann Lee (ann)\ndescription: First\nsecond\n");
  EXPECT_EQ(tix({"project", "show", "OLD"}).out,
            "short name:  OLD\nname:        Old\nid:          0-2\narchived:    yes\n"
            "leader:      \ndescription: \n");
  // With --json the output is a single object, not an array of one, hence the closing brace at the
  // left margin.
  EXPECT_THAT(tix({"project", "show", "OLD", "--json"}).out,
              ::testing::EndsWith("\"archived\": true,\n  \"leader\": null\n}\n"));

  // The short name is matched by case: "abc" does not find ABC. This error is a single line with
  // no "Caused by" part, unlike the miss in `project states`.
  const Outcome miss = tix({"project", "show", "abc"});
  EXPECT_EQ(miss.status, 1);
  EXPECT_EQ(miss.err, "Error: project 'abc' not found\n");
}

TEST_F(ProjectRead, StatesTableJsonAndNone) {
  serve_projects();
  // The first two fields must be passed over: "state" differs in case, and the first "State" has a
  // bundle without values. Only the third yields rows, so a search that stopped at the first name
  // match, or ignored case, would fail.
  server().on(
      "GET", "/api/admin/projects/0-1/customFields",
      Answer::json(200, R"([{"field":{"name":"state"},"bundle":{"values":[{"name":"wrong"}]}},)"
                        R"({"field":{"name":"State"},"bundle":{}},)"
                        R"({"field":{"name":"State"},"bundle":{"values":[)"
                        R"({"name":"Open","description":"New work","isResolved":false},)"
                        R"({"name":"Done","description":null,"isResolved":true}]}}])"));
  server().on("GET", "/api/admin/projects/0-2/customFields", Answer::json(200, "[]"));

  const Outcome table = tix({"project", "states", "ABC"});
  ASSERT_EQ(table.status, 0) << table.err;
  // An unresolved state has a blank RESOLVED cell, and the null description of Done becomes an
  // empty cell here and an empty string in the JSON below.
  EXPECT_EQ(table.out, tix::output::render_table({"STATE", "RESOLVED", "DESCRIPTION"},
                                                 {{"Open", "", "New work"}, {"Done", "yes", ""}}) +
                           "\n");
  EXPECT_EQ(tix({"project", "states", "ABC", "--json"}).out,
            "[\n  {\n    \"name\": \"Open\",\n    \"description\": \"New work\",\n"
            "    \"isResolved\": false\n  },\n  {\n    \"name\": \"Done\",\n"
            "    \"description\": \"\",\n    \"isResolved\": true\n  }\n]\n");
  EXPECT_EQ(tix({"project", "states", "OLD"}).out, "No State values defined for OLD.\n");
  EXPECT_EQ(tix({"project", "states", "OLD", "--json"}).out, "[]\n");

  // Here the miss is wrapped in the step that failed, so the text is built with failure().
  const Outcome miss = tix({"project", "states", "NOPE"});
  EXPECT_EQ(miss.status, 1);
  EXPECT_EQ(miss.err, failure("list states for NOPE", "project 'NOPE' not found"));
}

// ---- create

class ProjectCreate : public ProjectCmdTest {
 protected:
  // Answers the lookup of the token's own user, who becomes leader when --leader is absent or
  // blank.
  void serve_me() {
    server().on("GET", "/api/users/me", Answer::json(200, user_json("1-9", "boss", "The Boss")));
  }
};

// The key " NEW " is trimmed to NEW, and a leader of two blanks counts as not given, so the
// current user 1-9 is used. The template travels in the query string and therefore appears in the
// endpoint line and under resolved, not in the payload.
TEST_F(ProjectCreate, DryRunTextShowsTheTemplateFormAndTheResolvedLeader) {
  serve_projects();
  serve_me();
  const Outcome o = tix({"project", "create", "--key", " NEW ", "--name", "New one", "--template",
                         "scrum", "--leader", "  ", "--dry-run"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "DRY-RUN: would send POST /api/admin/projects?template=scrum\n"
            "payload: {\"shortName\":\"NEW\",\"name\":\"New one\",\"leader\":{\"id\":\"1-9\"}}\n"
            "resolved: {\"leader\":\"boss\",\"leader_id\":\"1-9\",\"template\":\"scrum\"}\n");
  // The preview still makes both reads, for the key check and the leader id, but no POST. This
  // must stand before the next run, which adds its own requests to the record.
  EXPECT_THAT(calls(), ElementsAre("GET /api/admin/projects", "GET /api/users/me"));
  EXPECT_EQ(tix({"project", "create", "--key", "NEW", "--name", "N", "--dry-run", "-q"}).out, "");
}

// The leader " ann " is trimmed before it goes into the request path, and " Text " is trimmed
// before it goes into the payload. -q does not suppress JSON, and an absent template is shown as
// null instead of being left out.
TEST_F(ProjectCreate, DryRunJsonEnvelopeWithANamedLeaderAndNoTemplate) {
  serve_projects();
  server().on("GET", "/api/users/ann", Answer::json(200, user_json("1-3", "ann")));
  const Outcome o = tix({"project", "create", "--key", "NEW", "--name", "N", "--leader", " ann ",
                         "--description", " Text ", "--dry-run", "--json", "-q"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\n  \"project\": \"NEW\",\n  \"action\": \"create\",\n  \"dry_run\": true,\n"
            "  \"endpoint\": \"POST /api/admin/projects\",\n  \"payload\": {\n"
            "    \"shortName\": \"NEW\",\n    \"name\": \"N\",\n    \"leader\": {\n"
            "      \"id\": \"1-3\"\n    },\n    \"description\": \"Text\"\n  },\n"
            "  \"resolved\": {\n    \"leader\": \"ann\",\n    \"leader_id\": \"1-3\",\n"
            "    \"template\": null\n  }\n}\n");
  EXPECT_TRUE(server().requests_to("POST", "/api/admin/projects").empty());
}

// The printed row comes from the answer to the POST, not from the plan: the request names leader
// 1-9, but the answer has a null leader, so the LEADER cell is blank.
TEST_F(ProjectCreate, SendsThePlanAndPrintsTheCreatedProject) {
  serve_projects();
  serve_me();
  server().on("POST", "/api/admin/projects",
              Answer::json(200, R"({"id":"0-7","shortName":"NEW","name":"New one",)"
                                R"("description":"","archived":false,"leader":null})"));
  const Outcome o =
      tix({"project", "create", "--key", "NEW", "--name", "New one", "--template", "kanban"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Created project NEW (0-7).\n" +
                       projects_table({{"NEW", "New one", "", "", "", "0-7"}}));
  // Read now, because the runs below post to the same path again.
  const auto post = only("POST", "/api/admin/projects");
  // The sent target has "&" before template because another query parameter precedes it; the
  // dry-run line shows only "?template=...".
  EXPECT_THAT(post.target, ::testing::EndsWith("&template=kanban"));
  EXPECT_EQ(post.body, R"({"shortName":"NEW","name":"New one","leader":{"id":"1-9"}})");

  // -q drops the "Created project" line but keeps the table, since the table is the result itself.
  EXPECT_EQ(tix({"project", "create", "--key", "NEW", "--name", "New one", "-q"}).out,
            projects_table({{"NEW", "New one", "", "", "", "0-7"}}));
  EXPECT_THAT(tix({"project", "create", "--key", "NEW", "--name", "New one", "-q", "--json"}).out,
              ::testing::StartsWith("{\n  \"id\": \"0-7\",\n  \"shortName\": \"NEW\",\n"));
}

// One way for create to be refused, with the answers the fake server needs to get that far.
struct CreateRefusal {
  const char* name;
  // Must begin with "--key" and its value, because the test takes the typed key from a fixed
  // position.
  std::vector<std::string> args;
  std::string cause;
  // False for refusals that are found from the arguments alone, before the project list is needed.
  bool reads_projects = true;
  unsigned user_status = 0;  // the answer to the leader's lookup; 0: not looked up
};

void PrintTo(const CreateRefusal& c, std::ostream* os) {
  *os << c.name;
}

class ProjectCreateRefusal : public ProjectCreate,
                             public ::testing::WithParamInterface<CreateRefusal> {};

// Every refusal of the plan comes before any write and names the key as typed.
TEST_P(ProjectCreateRefusal, NothingIsWritten) {
  if (GetParam().reads_projects) {
    serve_projects();
  }
  if (GetParam().user_status != 0) {
    // The path has the trimmed login: " someone " must be looked up as "someone", or this answer
    // would not be the one used.
    server().on("GET", "/api/users/someone",
                Answer::json(GetParam().user_status, R"({"error":"refused"})"));
  }
  std::vector<std::string> args = {"project", "create"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const Outcome o = tix(args);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // args[3] is the value after "--key", following "project", "create" and "--key". For the taken
  // key the heading therefore keeps the blanks of " ABC ", while the cause below it quotes the
  // trimmed 'ABC'.
  EXPECT_THAT(o.err, ::testing::StartsWith(
                         fmt::format("Error: create project {}\n\nCaused by:\n", args[3])));
  EXPECT_THAT(o.err, ::testing::HasSubstr(GetParam().cause));
  EXPECT_TRUE(server().requests_to("POST", "/api/admin/projects").empty());
}

// The two leader cases differ only in the status that matters: 404 is turned into "not found", and
// 401 keeps its HTTP wording. The taken key is refused although no current user is served.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectCreateRefusal,
    ::testing::Values(
        CreateRefusal{
            "blank_key", {"--key", "  ", "--name", "N"}, "    project key is required\n", false},
        CreateRefusal{
            "blank_name", {"--key", "K", "--name", " "}, "    project name is required\n", false},
        CreateRefusal{"taken_key",
                      {"--key", " ABC ", "--name", "N"},
                      "    project 'ABC' already exists (0-1)\n"},
        CreateRefusal{"unknown_leader",
                      {"--key", "NEW", "--name", "N", "--leader", " someone "},
                      "    user 'someone' not found\n",
                      true,
                      404},
        // An expired token is reported as such, not as a missing user.
        CreateRefusal{"leader_lookup_unauthorised",
                      {"--key", "NEW", "--name", "N", "--leader", "someone"},
                      "    HTTP 401 from ",
                      true,
                      401}),
    [](const auto& info) { return std::string(info.param.name); });

// Both reads succeed, so the 403 can only come from the POST, and the message then names the
// missing permission instead of the bare HTTP status.
TEST_F(ProjectCreate, ForbiddenCreationNamesThePermission) {
  serve_projects();
  serve_me();
  server().on("POST", "/api/admin/projects", Answer::json(403, R"({"error":"Forbidden"})"));
  const Outcome o = tix({"project", "create", "--key", "NEW", "--name", "N"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            failure("create project NEW", denied("creating project 'NEW'", "Create Project")));
}

// ---- delete

class ProjectDelete : public ProjectCmdTest {};

// What is typed at the delete prompt, and whether that counts as consent.
struct PromptCase {
  const char* name;
  // Fed to the command as its standard input; an empty string means end of input at once.
  std::string typed;
  bool goes_ahead;
};

void PrintTo(const PromptCase& c, std::ostream* os) {
  *os << c.name;
}

class ProjectDeletePrompt : public ProjectDelete,
                            public ::testing::WithParamInterface<PromptCase> {};

// The prompt comes before any request, so a refusal leaves no trace on the server and still exits
// with 0. -q hides the success message but neither the prompt nor "Aborted.".
TEST_P(ProjectDeletePrompt, OnlyYesGoesAhead) {
  if (GetParam().goes_ahead) {
    // Two answers in turn: the first lets ABC be resolved to 0-1, and the second, without ABC, is
    // what the check after the DELETE reads.
    serve_projects(
        {Answer::json(200, json_list({k_abc, k_old})), Answer::json(200, json_list({k_old}))});
    server().on("DELETE", "/api/admin/projects/0-1", Answer::json(200, ""));
  }
  const Outcome o = tix({"project", "delete", "ABC", "-q"}, {}, GetParam().typed);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string prompt = "Delete project ABC and every issue in it? [y/N] ";
  if (GetParam().goes_ahead) {
    // No newline follows the prompt, because the typed line is input and is not echoed into the
    // output.
    EXPECT_EQ(o.out, prompt);
    EXPECT_THAT(calls(), ElementsAre("GET /api/admin/projects", "DELETE /api/admin/projects/0-1",
                                     "GET /api/admin/projects"));
  } else {
    EXPECT_EQ(o.out, prompt + "Aborted.\n");
    EXPECT_THAT(calls(), IsEmpty());
  }
}

// Blanks around the reply and its case are ignored, but the whole word has to match: "yess" is
// refused although it starts with "yes". An empty line and end of input take the default, which is
// no.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectDeletePrompt,
    ::testing::Values(PromptCase{"y", "y\n", true},
                      PromptCase{"yes_any_case_and_blanks", " YeS \n", true},
                      PromptCase{"upper_y", "Y", true}, PromptCase{"n", "n\n", false},
                      PromptCase{"no", "no\n", false}, PromptCase{"longer_word", "yess\n", false},
                      PromptCase{"empty_line", "\n", false}, PromptCase{"end_of_input", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The pair of answers is registered again before each run, because the previous run has moved on
// to the list without ABC and the next lookup would not find it.
TEST_F(ProjectDelete, YesSkipsThePromptAndReports) {
  serve_projects(
      {Answer::json(200, json_list({k_abc, k_old})), Answer::json(200, json_list({k_old}))});
  server().on("DELETE", "/api/admin/projects/0-1", Answer::json(200, ""));
  EXPECT_EQ(tix({"project", "delete", "ABC", "--yes"}).out, "Deleted project ABC (0-1).\n");
  serve_projects(
      {Answer::json(200, json_list({k_abc, k_old})), Answer::json(200, json_list({k_old}))});
  const Outcome json = tix({"project", "delete", "ABC", "--yes", "--json", "-q"});
  EXPECT_EQ(json.out,
            "{\n  \"project\": \"ABC\",\n  \"action\": \"delete\",\n  \"id\": \"0-1\",\n"
            "  \"dry_run\": false,\n  \"ok\": true\n}\n");
  serve_projects(
      {Answer::json(200, json_list({k_abc, k_old})), Answer::json(200, json_list({k_old}))});
  EXPECT_EQ(tix({"project", "delete", "ABC", "--yes", "-q"}).out, "");
}

// The "y" waiting on standard input must make no difference: with --json a prompt would mix with
// the output, so the command stops before reading a reply or sending a request.
TEST_F(ProjectDelete, JsonWithoutYesIsRefusedBeforeAnyRequest) {
  const Outcome o = tix({"project", "delete", "ABC", "--json"}, {}, "y\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Error: `project delete --json` requires --yes: there is nobody to prompt\n");
  EXPECT_THAT(calls(), IsEmpty());
}

// The endpoint holds the id 0-1, so the project must be read even for a preview. --dry-run also
// lifts the need for --yes with --json, as nothing is deleted.
TEST_F(ProjectDelete, DryRunReadsTheProjectAndNeedsNoPrompt) {
  serve_projects();
  const Outcome json = tix({"project", "delete", "ABC", "--json", "--dry-run"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\n  \"project\": \"ABC\",\n  \"action\": \"delete\",\n  \"dry_run\": true,\n"
            "  \"endpoint\": \"DELETE /api/admin/projects/0-1\",\n  \"payload\": null\n}\n");
  EXPECT_EQ(tix({"project", "delete", "ABC", "--dry-run"}).out,
            "DRY-RUN: would send DELETE /api/admin/projects/0-1\n");
  // One read for each of the two runs so far and no DELETE. The failing run below would add
  // another read.
  EXPECT_THAT(calls(), ElementsAre("GET /api/admin/projects", "GET /api/admin/projects"));

  const Outcome miss = tix({"project", "delete", "NOPE", "--dry-run"});
  EXPECT_EQ(miss.err, failure("delete project NOPE", "project 'NOPE' not found"));
}

// The default list still contains ABC on the second read, so a 200 on the DELETE alone is not
// taken as success.
TEST_F(ProjectDelete, AcceptedButStillListedIsAFailure) {
  serve_projects();
  server().on("DELETE", "/api/admin/projects/0-1", Answer::json(200, ""));
  const Outcome o = tix({"project", "delete", "ABC"}, {}, "y\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, failure("delete project ABC",
                           "project 'ABC' was not deleted; the API accepted the request but the "
                           "project still exists"));
}

// Both runs share one setup: NOPE fails at the lookup, so the 403 is reached only by the run for
// ABC.
TEST_F(ProjectDelete, ConfirmedUnknownProjectAndForbiddenDelete) {
  serve_projects();
  server().on("DELETE", "/api/admin/projects/0-1", Answer::json(403, R"({"error":"Forbidden"})"));
  EXPECT_EQ(tix({"project", "delete", "NOPE", "--yes"}).err,
            failure("delete project NOPE", "project 'NOPE' not found"));
  EXPECT_EQ(tix({"project", "delete", "ABC", "--yes"}).err,
            failure("delete project ABC", denied("deleting project 'ABC'", "Delete Project")));
}

}  // namespace
}  // namespace tix_cmd_test
