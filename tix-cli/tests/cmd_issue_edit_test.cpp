// tix issue create, update, delete, comment and apply in-process against the fake YouTrack:
// the requests with their bodies, the status lines and JSON, dry runs that send nothing (or,
// for apply, only the preview), the delete prompt and the long texts read from files and
// standard input.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tix/commands/issue.hpp>

#include "cmd_issue_support.hpp"

namespace tix_cmd_test {
namespace {

// OTHER comes first on purpose: a create for PROJ has to match on shortName and send id 0-1, while
// simply taking the first entry would send 0-9 and fail the expected body. The OTHER entry also
// has no name, so the listing must be readable without one.
const Route k_projects{"GET",
                       "/api/admin/projects",
                       {Answer::json(200, R"([{"id":"0-9","shortName":"OTHER"},)"
                                          R"({"id":"0-1","shortName":"PROJ","name":"Project"}])")}};
// The query string is part of the expected request line, so changing the fields that create asks
// for breaks each case here that posts. The string ends without a space; the cases put one in
// front of the JSON body they append.
const std::string k_create_path =
    "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,"
    "name))";
const std::string k_update_path =
    "/api/issues/PROJ-1?fields=idReadable,summary,customFields(name,value(login,fullName,"
    "presentation,name))";

// The default answer carries the id PROJ-7, which appears in no argument list, so "Created PROJ-7:
// Crash" can get its id only from the answer. The --json case passes a fuller record, because
// there the printed custom fields must come from the answer too.
Route created(const std::string& body = R"({"idReadable":"PROJ-7","summary":"Crash"})") {
  return {"POST", "/api/issues", {Answer::json(200, body)}};
}

// ---- create

class Create : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// One body serves the whole table. The values of a RunCase are positional: case name, arguments,
// routes to answer, requests expected in order, exit status, standard output, standard error and
// standard input. Trailing values may be left off, but an earlier one may not, which is why a case
// that feeds standard input spells out an empty error text first. The other suites below use the
// same layout.
TEST_P(Create, Runs) {
  check(GetParam());
}

// The project listing is fetched before the POST, since the body needs the project's id. " Bug "
// is trimmed to "Bug", and a type of two spaces drops customFields altogether, while the newline
// of a description from standard input stays. Blank summary, blank project and an unreadable
// description file are refused before any request, the summary ahead of the project. "PROJ "
// passes the blank check but is looked up with its space, so it fails after the listing. A dry run
// skips these checks and prints its plain line even with --json, whereas --json still prints under
// -q.
INSTANTIATE_TEST_SUITE_P(
    Cases, Create,
    ::testing::Values(
        RunCase{"every_field",
                {"issue", "create", "--project", "PROJ", "--summary", "Crash", "--description",
                 "Steps", "--type", " Bug ", "--assignee", "jdoe"},
                {k_projects, created()},
                {"GET " + k_projects_page,
                 "POST " + k_create_path +
                     R"( {"project":{"id":"0-1"},"summary":"Crash","description":"Steps",)"
                     R"("customFields":[{"name":"Type","$type":"SingleEnumIssueCustomField",)"
                     R"("value":{"name":"Bug"}},{"name":"Assignee","$type":)"
                     R"("SingleUserIssueCustomField","value":{"login":"jdoe"}}]})"},
                0,
                "Created PROJ-7: Crash\n"},
        RunCase{"blank_type_and_description_from_stdin",
                {"issue", "create", "--project", "PROJ", "--summary", "Crash", "--type", "  ",
                 "--description-file", "-"},
                {k_projects, created()},
                {"GET " + k_projects_page,
                 "POST " + k_create_path +
                     R"( {"project":{"id":"0-1"},"summary":"Crash","description":"line\n"})"},
                0,
                "Created PROJ-7: Crash\n",
                "",
                "line\n"},
        RunCase{"json_record_under_quiet",
                {"-q", "issue", "create", "--project", "PROJ", "--summary", "Crash", "--json"},
                {k_projects, created(R"({"idReadable":"PROJ-7","summary":"Crash","customFields":)"
                                     R"([{"name":"State","value":{"name":"Open"}}]})")},
                {"GET " + k_projects_page,
                 "POST " + k_create_path + R"( {"project":{"id":"0-1"},"summary":"Crash"})"},
                0,
                "{\n  \"idReadable\": \"PROJ-7\",\n  \"summary\": \"Crash\",\n  \"description\": "
                "\"\",\n  \"customFields\": [\n    {\n      \"name\": \"State\",\n      "
                "\"value\": {\n        \"name\": \"Open\"\n      }\n    }\n  ]\n}\n"},
        RunCase{"quiet_prints_nothing",
                {"--quiet", "issue", "create", "--project", "PROJ", "--summary", "Crash"},
                {k_projects, created()},
                {"GET " + k_projects_page,
                 "POST " + k_create_path + R"( {"project":{"id":"0-1"},"summary":"Crash"})"},
                0,
                ""},
        RunCase{"dry_run_checks_nothing",
                {"--dry-run", "issue", "create", "--project", " ", "--summary", "  ", "--json"},
                {},
                {},
                0,
                "DRY-RUN: would POST /api/issues for project ' ' with summary '  '\n"},
        RunCase{"summary_required",
                {"issue", "create", "--project", "PROJ", "--summary", " \t"},
                {},
                {},
                1,
                "",
                error_text("create issue", "summary is required")},
        RunCase{"summary_before_project",
                {"issue", "create", "--project", "", "--summary", ""},
                {},
                {},
                1,
                "",
                error_text("create issue", "summary is required")},
        RunCase{"project_required",
                {"issue", "create", "--project", "  ", "--summary", "Crash"},
                {},
                {},
                1,
                "",
                error_text("create issue", "project short name is required")},
        RunCase{"project_compared_untrimmed",
                {"issue", "create", "--project", "PROJ ", "--summary", "Crash"},
                {k_projects},
                {"GET " + k_projects_page},
                1,
                "",
                error_text("create issue", "project 'PROJ ' not found")},
        RunCase{"missing_description_file",
                {"issue", "create", "--project", "PROJ", "--summary", "Crash", "--description-file",
                 "no/such/file"},
                {},
                {},
                1,
                "",
                error_text("read body file 'no/such/file'", "No such file or directory")}),
    case_name);

// ---- update

class Update : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(Update, Runs) {
  check(GetParam());
}

// The answer carries a summary even for the case that sends just a description, and that case
// still expects summary_updated to be false. The flags in the JSON output therefore follow what
// was asked for on the command line, not what the server returned.
const Route k_updated{"POST",
                      "/api/issues/PROJ-1",
                      {Answer::json(200, R"({"idReadable":"PROJ-1","summary":"New"})")}};
// An empty object with status 200 is enough for a command to count as applied. The apply cases
// further down share this route.
const Route k_command_ok{"POST", "/api/commands", {Answer::json(200, "{}")}};

// Summary and description go to the issue itself first; state, priority, type and assignee then go
// as one command, in that fixed order whatever the order of the options. If the first request
// fails, the command is not sent. If the command fails, the summary has already been written, and
// the expected requests show nothing that takes it back. An empty description is still a change
// and is posted as "". An empty state counts as a given field, so the run succeeds without a
// request, while giving no field at all is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Update,
    ::testing::Values(
        RunCase{"summary_then_command",
                {"issue", "update", "PROJ-1", "--summary", "New", "--state", "Open"},
                {k_updated, k_command_ok},
                {"POST " + k_update_path + R"( {"summary":"New"})",
                 R"(POST /api/commands {"query":"state Open","issues":[{"idReadable":"PROJ-1"}]})"},
                0,
                "Updated PROJ-1.\n"},
        RunCase{"summary_object",
                {"issue", "update", "PROJ-1", "--summary", "New", "--state", "Open", "--json"},
                {k_updated, k_command_ok},
                {"POST " + k_update_path + R"( {"summary":"New"})",
                 R"(POST /api/commands {"query":"state Open","issues":[{"idReadable":"PROJ-1"}]})"},
                0,
                "{\n  \"id\": \"PROJ-1\",\n  \"command\": \"state Open\",\n  \"summary_updated\": "
                "true,\n  \"description_updated\": false\n}\n"},
        RunCase{"every_phrase_in_order_values_verbatim",
                {"issue", "update", "PROJ-1", "--assignee", "me", "--type", "Bug", "--priority",
                 "Show-stopper", "--state", "In Progress"},
                {k_command_ok},
                {R"(POST /api/commands {"query":"state In Progress priority Show-stopper type Bug )"
                 R"(for me","issues":[{"idReadable":"PROJ-1"}]})"},
                0,
                "Updated PROJ-1.\n"},
        RunCase{"empty_description_from_stdin",
                {"issue", "update", "PROJ-1", "--description-file", "-", "--json"},
                {k_updated},
                {"POST " + k_update_path + R"( {"description":""})"},
                0,
                "{\n  \"id\": \"PROJ-1\",\n  \"command\": \"\",\n  \"summary_updated\": false,\n "
                " \"description_updated\": true\n}\n"},
        RunCase{"empty_state_sends_nothing",
                {"issue", "update", "PROJ-1", "--state", ""},
                {},
                {},
                0,
                "Updated PROJ-1.\n"},
        RunCase{"nothing_to_update",
                {"issue", "update", "PROJ-1", "--json"},
                {},
                {},
                1,
                "",
                "Error: no fields to update: pass --summary, --description, --description-file, "
                "--state, --priority, --type, or --assignee\n"},
        RunCase{"dry_run_lists_each_write",
                {"--dry-run", "issue", "update", "PROJ-1", "--summary", "S", "--description-file",
                 "-", "--priority", "Major"},
                {},
                {},
                0,
                "DRY-RUN: would update PROJ-1\n  - POST /api/issues/PROJ-1 with new summary\n  - "
                "POST /api/issues/PROJ-1 with new description\n  - POST /api/commands with "
                "`priority Major`\n",
                "",
                "text"},
        RunCase{"dry_run_ignores_json",
                {"--dry-run", "issue", "update", "PROJ-1", "--state", "Done", "--json"},
                {},
                {},
                0,
                "DRY-RUN: would update PROJ-1\n  - POST /api/commands with `state Done`\n"},
        RunCase{"top_level_failure_stops_before_the_command",
                {"issue", "update", "PROJ-1", "--description", "D", "--state", "Open"},
                {{"POST", "/api/issues/PROJ-1", {Answer::text(400, "bad description")}}},
                {"POST " + k_update_path + R"( {"description":"D"})"},
                1,
                "",
                error_text("update top-level fields",
                           "HTTP 400 from {base}" + k_update_path + ": bad description")},
        RunCase{"command_failure_keeps_the_summary",
                {"issue", "update", "PROJ-1", "--summary", "New", "--state", "Nope"},
                {k_updated, {"POST", "/api/commands", {Answer::text(400, "unknown state")}}},
                {"POST " + k_update_path + R"( {"summary":"New"})",
                 R"(POST /api/commands {"query":"state Nope","issues":[{"idReadable":"PROJ-1"}]})"},
                1,
                "",
                error_text("apply command `state Nope`",
                           "HTTP 400 from {base}/api/commands: unknown state")}),
    case_name);

// Calls the phrase builder directly, with no server involved, to pin the order, the spacing and
// the treatment of empty values that the update cases see only through whole requests.
TEST(UpdateFieldCommand, PhrasesInOrder) {
  using tix::commands::issue::update::build_field_command;
  using tix::commands::issue::update::IssueUpdateArgs;
  IssueUpdateArgs a;
  // With no field set the result is the empty string, which is also what the JSON output of an
  // update shows as its command when only the description changes and no command is sent.
  EXPECT_EQ(build_field_command(a), "");
  a.state = "In Progress";
  a.assignee = "me";
  EXPECT_EQ(build_field_command(a), "state In Progress for me");
  // Resetting the whole struct drops the state and assignee set above; if they stayed, their
  // phrases would turn up in the next expected string.
  a = {};
  a.issue_type = "Bug";
  a.priority = "Major";
  // A state that is present but empty adds no phrase and leaves no leading space. Type is also
  // assigned before priority here, yet priority comes first in the result, so the order belongs to
  // the builder and not to the caller.
  a.state = "";
  EXPECT_EQ(build_field_command(a), "priority Major type Bug");
  a = {};
  a.assignee = " x ";
  // The value is not trimmed: "for", the joining space and " x " give two spaces after "for" and
  // one at the end.
  EXPECT_EQ(build_field_command(a), "for  x ");
}

// ---- delete

class Delete : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// The prompt goes to standard output and ends without a newline, so in the expected text the
// outcome follows it on the same line. A case that leaves off its standard input stands for input
// that ends before any answer.
TEST_P(Delete, Runs) {
  check(GetParam());
}

// The body is empty and so is not valid JSON; a delete has to succeed on the status alone, without
// parsing the answer.
const Route k_deleted{"DELETE", "/api/issues/PROJ-1", {Answer::json(200, "")}};

// An answer is trimmed and compared without regard to case, so " YES \n" deletes, but it must be
// the whole word: "ye" is refused, not taken as a prefix of "yes". Refusing, or reaching the end
// of input, sends nothing and still exits with 0, so a script cannot tell an abort from a delete
// by the status. With -q the prompt and "Aborted." are still printed and only the final "Deleted"
// line goes. The yes flag works before or after the id, and the "n" waiting on standard input then
// has no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, Delete,
    ::testing::Values(RunCase{"yes_answer_trimmed_any_case",
                              {"issue", "delete", "PROJ-1"},
                              {k_deleted},
                              {"DELETE /api/issues/PROJ-1"},
                              0,
                              "Delete issue PROJ-1? [y/N] Deleted issue PROJ-1.\n",
                              "",
                              " YES \n"},
                      RunCase{"y_answer",
                              {"issue", "delete", "PROJ-1"},
                              {k_deleted},
                              {"DELETE /api/issues/PROJ-1"},
                              0,
                              "Delete issue PROJ-1? [y/N] Deleted issue PROJ-1.\n",
                              "",
                              "y\n"},
                      RunCase{"ye_refused",
                              {"issue", "delete", "PROJ-1"},
                              {},
                              {},
                              0,
                              "Delete issue PROJ-1? [y/N] Aborted.\n",
                              "",
                              "ye\n"},
                      RunCase{"end_of_input_refused",
                              {"issue", "delete", "PROJ-1"},
                              {},
                              {},
                              0,
                              "Delete issue PROJ-1? [y/N] Aborted.\n"},
                      RunCase{"quiet_still_prompts_and_aborts",
                              {"-q", "issue", "delete", "PROJ-1"},
                              {},
                              {},
                              0,
                              "Delete issue PROJ-1? [y/N] Aborted.\n",
                              "",
                              "no\n"},
                      RunCase{"quiet_prompts_then_deletes_silently",
                              {"-q", "issue", "delete", "PROJ-1"},
                              {k_deleted},
                              {"DELETE /api/issues/PROJ-1"},
                              0,
                              "Delete issue PROJ-1? [y/N] ",
                              "",
                              "yes\n"},
                      RunCase{"yes_flag_skips_the_prompt",
                              {"issue", "delete", "-y", "PROJ-1"},
                              {k_deleted},
                              {"DELETE /api/issues/PROJ-1"},
                              0,
                              "Deleted issue PROJ-1.\n",
                              "",
                              "n\n"},
                      RunCase{"dry_run_neither_prompts_nor_sends",
                              {"--dry-run", "issue", "delete", "PROJ-1"},
                              {},
                              {},
                              0,
                              "DRY-RUN: would DELETE /api/issues/PROJ-1\n",
                              "",
                              "y\n"},
                      RunCase{"refused_by_youtrack",
                              {"issue", "delete", "PROJ-1", "--yes"},
                              {{"DELETE", "/api/issues/PROJ-1", {Answer::text(404, "gone")}}},
                              {"DELETE /api/issues/PROJ-1"},
                              1,
                              "",
                              error_text("delete PROJ-1",
                                         "HTTP 404 from {base}/api/issues/PROJ-1: gone")}),
    case_name);

// ---- comment

class Comment : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(Comment, Runs) {
  check(GetParam());
}

// This string ends with the space that separates path and body, so the cases append the JSON
// directly, unlike the create and update paths above.
const std::string k_comments = "POST /api/issues/PROJ-1/comments?fields=id,text ";
// The text in the answer is "x", which no case posts. The --json case expects "hi", so the printed
// text must be the one that was sent and not the one the server echoes.
const Route k_commented{
    "POST", "/api/issues/PROJ-1/comments", {Answer::json(200, R"({"id":"4-1","text":"x"})")}};

// Separate words are joined with one space. Only an empty text is refused: three spaces are posted
// as they stand, and text from standard input keeps its last newline. The dry run shows this too,
// where "a\nb\n" is followed by the message's own newline and so ends in two. With --json the
// record is printed even under -q, and a dry run differs from a real one only in its dry_run
// value. The byte 0xff can never occur in UTF-8, so that input is rejected before anything is
// posted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Comment,
    ::testing::Values(
        RunCase{"words_joined",
                {"issue", "comment", "PROJ-1", "hello", "world"},
                {k_commented},
                {k_comments + R"({"text":"hello world"})"},
                0,
                "Comment added to PROJ-1.\n"},
        RunCase{"white_space_is_a_text",
                {"issue", "comment", "PROJ-1", "   "},
                {k_commented},
                {k_comments + R"({"text":"   "})"},
                0,
                "Comment added to PROJ-1.\n"},
        RunCase{"stdin_kept_exactly",
                {"issue", "comment", "PROJ-1", "--comment-file", "-"},
                {k_commented},
                {k_comments + R"({"text":"line one\nline two\n"})"},
                0,
                "Comment added to PROJ-1.\n",
                "",
                "line one\nline two\n"},
        RunCase{"json",
                {"issue", "comment", "PROJ-1", "hi", "--json"},
                {k_commented},
                {k_comments + R"({"text":"hi"})"},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"comment\",\n  \"text\": \"hi\",\n  "
                "\"dry_run\": false,\n  \"ok\": true\n}\n"},
        RunCase{"dry_run_json_sends_nothing",
                {"--dry-run", "-q", "issue", "comment", "PROJ-1", "hi", "--json"},
                {},
                {},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"comment\",\n  \"text\": \"hi\",\n  "
                "\"dry_run\": true,\n  \"ok\": true\n}\n"},
        RunCase{"dry_run_shows_the_whole_body",
                {"--dry-run", "issue", "comment", "PROJ-1", "--comment-file", "-"},
                {},
                {},
                0,
                "DRY-RUN: would POST a comment to PROJ-1: a\nb\n\n",
                "",
                "a\nb\n"},
        RunCase{"no_text",
                {"issue", "comment", "PROJ-1"},
                {},
                {},
                1,
                "",
                "Error: comment text is required: pass it positionally or via --comment-file\n"},
        RunCase{"empty_stdin",
                {"issue", "comment", "PROJ-1", "--comment-file", "-"},
                {},
                {},
                1,
                "",
                "Error: comment text is required: pass it positionally or via --comment-file\n"},
        RunCase{"invalid_utf8_stdin",
                {"issue", "comment", "PROJ-1", "--comment-file", "-"},
                {},
                {},
                1,
                "",
                error_text("read body from stdin", "stream did not contain valid UTF-8"),
                "ok \xff\n"},
        RunCase{"refused_by_youtrack",
                {"issue", "comment", "PROJ-1", "hi"},
                {{"POST", "/api/issues/PROJ-1/comments", {Answer::text(403, "read only")}}},
                {k_comments + R"({"text":"hi"})"},
                1,
                "",
                error_text("add comment",
                           "HTTP 403 from {base}/api/issues/PROJ-1/comments?fields=id,"
                           "text: read only")}),
    case_name);

// Files named on the command line: a path relative to nothing the test controls is avoided by
// writing them under the test's own directory.
class CommentFile : public IssueCmdTest {};

TEST_F(CommentFile, TrailingNewlineKept) {
  const auto path = (root() / "body.md").string();
  write_file(path, "first\n\nlast\n");
  // The answer has neither id nor text, so the command must not depend on finding them.
  server().on("POST", "/api/issues/PROJ-1/comments", Answer::json(200, "{}"));
  const Outcome o = tix({"issue", "comment", "PROJ-1", "--comment-file", path});
  ASSERT_EQ(o.status, 0) << o.err;
  // The raw string holds a backslash and an n, not a line break, because the comparison is with
  // the JSON body, where each newline of the file appears escaped. Comparing the whole vector also
  // proves that exactly one request was sent.
  EXPECT_EQ(sent(), std::vector<std::string>{k_comments + R"({"text":"first\n\nlast\n"})"});
}

// These cases are not RunCase entries because both the arguments and the expected messages contain
// the test's own directory, which is known only once the fixture exists.
TEST_F(CommentFile, RefusalsNameThePathAsTyped) {
  const auto invalid = (root() / "latin1.txt").string();
  // In UTF-8 the byte 0xe9 opens a three-byte sequence, but a newline follows instead of a
  // continuation byte, so the file is invalid although the same bytes are good Latin-1.
  write_file(invalid, "caf\xe9\n");
  const auto empty = (root() / "empty.txt").string();
  // An empty file can be read without error, so the refusal comes later, from the check on the
  // text, with the same message as when no text is given at all.
  write_file(empty, "");
  struct Case {
    std::string path;
    std::string err;
  };
  // Each element has to be written as Case{...}: the loop runs over a braced list, whose type can
  // be deduced only when all its elements already have one and the same type.
  for (const auto& c : {
           // The wording differs from that for standard input: a file with bad bytes is reported
           // as not valid UTF-8 under its own path, while one that cannot be opened or read gets
           // "read body file" and the system's reason.
           Case{invalid, error_text("body file '" + invalid + "' is not valid UTF-8",
                                    "stream did not contain valid UTF-8")},
           Case{empty,
                "Error: comment text is required: pass it positionally or via "
                "--comment-file\n"},
           Case{root().string(),
                error_text("read body file '" + root().string() + "'", "Is a directory")},
           Case{"--", error_text("read body file '--'", "No such file or directory")},
       }) {
    // The path is joined to the option with an equals sign so that "--" arrives as the option's
    // value and is looked up as a file name. Passed as a separate argument, it could be taken for
    // the marker that ends the options.
    const Outcome o = tix({"issue", "comment", "PROJ-1", "--comment-file=" + c.path});
    // A failed expectation does not stop the loop, so the remaining paths are still tried; the
    // path is added to the message to show which one failed.
    EXPECT_EQ(o.status, 1) << c.path;
    EXPECT_EQ(o.err, c.err);
  }
  // No route is registered in this test, because each refusal has to happen before a request is
  // made.
  EXPECT_TRUE(sent().empty());
}

// Words and a file are two sources for the same text, and the command refuses to choose between
// them or to join them.
TEST_F(CommentFile, WordsAndAFileConflict) {
  const Outcome o = tix({"issue", "comment", "PROJ-1", "hello", "--comment-file", "-"});
  // Status 2 marks a command line that was rejected as such, apart from the 1 used for refusals
  // and failures while a command runs.
  EXPECT_EQ(o.status, 2);
  // Only a fragment is compared, so the rest of the message may change its wording; the full text
  // is shown if the fragment is absent.
  EXPECT_NE(o.err.find("cannot be used with"), std::string::npos) << o.err;
}

// ---- apply

class Apply : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(Apply, Runs) {
  check(GetParam());
}

// Used both as the path of the route and in the expected request, so here the query takes part in
// setting up the answer as well. The other routes name a bare path and still answer requests that
// carry a query.
const std::string k_assist =
    "/api/commands/assist?fields=commands(description,error,delete),comment";
// This is the tail of a body and closes both the array and the object, so a case supplies the
// opening brace, the query and the comma before it. After {"query":"state Done", it gives one
// complete object with both ids.
const std::string k_two_ids = R"("issues":[{"idReadable":"PROJ-1"},{"idReadable":"PROJ-2"}]})";

// All ids travel in one request, so the command is posted once and not per issue. The command must
// not be blank but is otherwise sent as typed, as " tag wip " shows. Here a dry run does contact
// the server, though only the assist address: each description is printed without its HTML tags,
// after "would:" or "ERROR:" according to its error flag, and the delete flag may be absent. A
// command reported as an error still exits with 0; only a failed preview request gives 1. With
// --quiet the preview is requested all the same, but nothing is printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Apply,
    ::testing::Values(
        RunCase{"one_request_for_all_ids",
                {"issue", "apply", "PROJ-1", "PROJ-2", "-c", "state Done"},
                {k_command_ok},
                {R"(POST /api/commands {"query":"state Done",)" + k_two_ids},
                0,
                "Applied `state Done` to PROJ-1, PROJ-2.\n"},
        RunCase{"command_kept_as_typed",
                {"issue", "apply", "--command", " tag wip ", "PROJ-1"},
                {k_command_ok},
                {R"(POST /api/commands {"query":" tag wip ","issues":[{"idReadable":"PROJ-1"}]})"},
                0,
                "Applied ` tag wip ` to PROJ-1.\n"},
        RunCase{"blank_command",
                {"issue", "apply", "PROJ-1", "-c", "   "},
                {},
                {},
                1,
                "",
                "Error: --command is required\n"},
        RunCase{"dry_run_previews",
                {"--dry-run", "issue", "apply", "PROJ-1", "PROJ-2", "-c", "state Done x"},
                {{"POST",
                  k_assist,
                  {Answer::json(200, R"({"commands":[{"description":"Set <b>State</b> to Done",)"
                                     R"("error":false,"delete":false},{"description":"Unknown )"
                                     R"(command <i>x</i>","error":true}]})")}}},
                {"POST " + k_assist + R"( {"query":"state Done x",)" + k_two_ids},
                0,
                "DRY-RUN: would POST /api/commands with `state Done x` on 2 issue(s): PROJ-1, "
                "PROJ-2\n  would: Set State to Done\n  ERROR: Unknown command x\n"},
        RunCase{"dry_run_nothing_parsed",
                {"--dry-run", "issue", "apply", "PROJ-1", "-c", "zzz"},
                {{"POST", k_assist, {Answer::json(200, R"({"commands":[]})")}}},
                {"POST " + k_assist + R"( {"query":"zzz","issues":[{"idReadable":"PROJ-1"}]})"},
                0,
                "DRY-RUN: would POST /api/commands with `zzz` on 1 issue(s): PROJ-1\n  YouTrack "
                "parsed no commands from that string.\n"},
        RunCase{"quiet_dry_run_still_asks",
                {"--dry-run", "--quiet", "issue", "apply", "PROJ-1", "-c", "zzz"},
                {{"POST", k_assist, {Answer::json(200, R"({"commands":[]})")}}},
                {"POST " + k_assist + R"( {"query":"zzz","issues":[{"idReadable":"PROJ-1"}]})"},
                0,
                ""},
        RunCase{"preview_fails",
                {"--dry-run", "issue", "apply", "PROJ-1", "-c", "zzz"},
                {{"POST", k_assist, {Answer::text(500, "down")}}},
                {"POST " + k_assist + R"( {"query":"zzz","issues":[{"idReadable":"PROJ-1"}]})"},
                1,
                "",
                error_text("parse `zzz`", "HTTP 500 from {base}" + k_assist + ": down")},
        RunCase{"apply_fails",
                {"issue", "apply", "PROJ-1", "-c", "zzz"},
                {{"POST", "/api/commands", {Answer::text(400, "unknown command")}}},
                {R"(POST /api/commands {"query":"zzz","issues":[{"idReadable":"PROJ-1"}]})"},
                1,
                "",
                error_text("apply `zzz`", "HTTP 400 from {base}/api/commands: unknown command")}),
    case_name);

}  // namespace
}  // namespace tix_cmd_test
