// tix issue sprint set, tag, link/unlink, daily-sync and schedule in-process against the fake
// YouTrack: the reads a preview still makes, the writes in order, the envelopes and status
// objects, partial results, and the refusals.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tix/commands/issue.hpp>

#include "cmd_issue_support.hpp"

namespace tix_cmd_test {
namespace {

// Runs issue subcommands for sprints, tags, links, work logs and dates, and compares what they
// print and what a fake server received. A table row holds the arguments, the routes with canned
// answers, the requests expected in order, the status, and the output and error text; check()
// takes it from there. The constants and small builders spell out request lines and replies that
// rows share. Rows for previews and for input refused locally list no write, so the absence of a
// request is tested too.
const std::string k_two_issues = R"("issues":[{"idReadable":"PROJ-1"},{"idReadable":"PROJ-2"}]})";
// The tail of a command body: a row writes the opening brace and the query, and this adds the
// issue list and the closing brace.
const std::string k_one_issue = R"("issues":[{"idReadable":"PROJ-1"}]})";
// An empty object is enough for success, as the sprint and link messages are built from what was
// asked and resolved, not from this reply.
const Route k_command_ok{"POST", "/api/commands", {Answer::json(200, "{}")}};

// ---- sprint set

const std::string k_boards_read = "GET /api/agiles?fields=id,name&$top=100&$skip=0";
// 108-1 is the id that the board list gives for Main, so this request shows that the name was
// resolved first.
const std::string k_board_sprints_read =
    "GET /api/agiles/108-1/sprints?fields=id,name,isCurrent,start,finish&$top=100&$skip=0";

// Builds the two reads behind a board name. Other comes first in the list, so code that took the
// first board would ask for the sprints of 108-9, which has no route here.
std::vector<Route> board_with_sprints(const std::string& sprints) {
  return {{"GET",
           "/api/agiles",
           {Answer::json(200, R"([{"id":"108-9","name":"Other"},{"id":"108-1","name":"Main"}])")}},
          {"GET", "/api/agiles/108-1/sprints", {Answer::json(200, sprints)}}};
}

// Lets a row append a write route to the reads. T is deduced from both arguments and a bare braced
// list cannot be deduced, which is why the caller spells out the vector type around a single
// route.
template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// GoogleTest ties rows to tests by fixture class, so one class shared by the tables would run the
// rows of one under the test of another.
class SprintSet : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// A --sprint with a name in it needs no lookup. Without the option the boards are listed, then the
// sprints of the matching board, and the one marked isCurrent wins, as Sprint 7 does over Sprint
// 6. With none marked, Sprint 10 is chosen over Sprint 2, although plain text order would put
// Sprint 2 last.
TEST_P(SprintSet, Runs) {
  check(GetParam());
}

// A preview skips the POST but keeps the lookup when --sprint is missing, since its line names the
// sprint. A --board of two spaces counts as missing and is refused before a request goes out.
// Board names match by exact case: main does not find Main, and the run stops after the board
// list. A board without sprints stops one read later. The braces in the command keep a name with
// spaces, such as Sprint 7, together as one value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SprintSet,
    ::testing::Values(
        RunCase{"explicit_board_and_sprint",
                {"issue", "sprint", "set", "PROJ-1", "PROJ-2", "--board", "Main", "--sprint",
                 "Sprint 7"},
                {k_command_ok},
                {R"(POST /api/commands {"query":"Board {Main} {Sprint 7}",)" + k_two_issues},
                0,
                "Sprint updated for PROJ-1, PROJ-2 -> Sprint 7 (Main).\n"},
        RunCase{"current_sprint_of_the_board",
                {"issue", "sprint", "set", "PROJ-1", "--board", "Main", "--json"},
                board_with_sprints(R"([{"id":"1","name":"Sprint 6"},)"
                                   R"({"id":"2","name":"Sprint 7","isCurrent":true}])") +
                    std::vector<Route>{k_command_ok},
                {k_boards_read, k_board_sprints_read,
                 R"(POST /api/commands {"query":"Board {Main} {Sprint 7}",)" + k_one_issue},
                0,
                "{\n  \"issues\": [\n    \"PROJ-1\"\n  ],\n  \"action\": \"sprint-set\",\n  "
                "\"board\": \"Main\",\n  \"sprint\": \"Sprint 7\",\n  \"dry_run\": false,\n  "
                "\"ok\": true\n}\n"},
        RunCase{
            "dry_run_with_a_sprint_sends_nothing",
            {"--dry-run", "issue", "sprint", "set", "PROJ-1", "--board", "Main", "--sprint", "S"},
            {},
            {},
            0,
            "DRY-RUN: would move PROJ-1 to sprint S on board Main.\n"},
        RunCase{
            "dry_run_still_reads_the_current_sprint",
            {"--dry-run", "issue", "sprint", "set", "PROJ-1", "--board", "Main"},
            board_with_sprints(R"([{"id":"1","name":"Sprint 2"},{"id":"2","name":"Sprint 10"}])"),
            {k_boards_read, k_board_sprints_read},
            0,
            "DRY-RUN: would move PROJ-1 to sprint Sprint 10 on board Main.\n"},
        RunCase{"no_board_anywhere",
                {"issue", "sprint", "set", "PROJ-1", "--board", "  ", "--sprint", "S"},
                {},
                {},
                1,
                "",
                "Error: no board specified: pass --board <name> or set `config set board "
                "<name>`\n"},
        RunCase{"board_without_sprints",
                {"issue", "sprint", "set", "PROJ-1", "--board", "Main"},
                board_with_sprints("[]"),
                {k_boards_read, k_board_sprints_read},
                1,
                "",
                "Error: could not determine current sprint for board 'Main' (no sprints found); "
                "pass --sprint <name>\n"},
        RunCase{"unknown_board",
                {"issue", "sprint", "set", "PROJ-1", "--board", "main"},
                {{"GET", "/api/agiles", {Answer::json(200, R"([{"id":"108-1","name":"Main"}])")}}},
                {k_boards_read},
                1,
                "",
                error_text("list sprints", "board 'main' not found")},
        RunCase{"write_refused",
                {"-q", "issue", "sprint", "set", "PROJ-1", "--board", "Main", "--sprint", "S"},
                {{"POST", "/api/commands", {Answer::text(400, "no such sprint")}}},
                {R"(POST /api/commands {"query":"Board {Main} {S}",)" + k_one_issue},
                1,
                "",
                error_text("apply sprint to issues",
                           "HTTP 400 from {base}/api/commands: no such sprint")}),
    case_name);

class SprintSetConfigured : public IssueCmdTest {};

// A --sprint of one space falls back to default_sprint, and the absent --board falls back to
// board_name.
TEST_F(SprintSetConfigured, BoardAndSprintFromTheInstance) {
  add_instance("acme", true, "tok-123", "board_name: Team Board\ndefault_sprint: Sprint 9\n");
  server().on("POST", "/api/commands", Answer::json(200, "{}"));
  const Outcome o = tix({"issue", "sprint", "set", "PROJ-1", "--sprint", " "});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Sprint updated for PROJ-1 -> Sprint 9 (Team Board).\n");
  // The list holds one request: with both names known from the instance file, neither boards nor
  // sprints are read.
  EXPECT_EQ(sent(),
            std::vector<std::string>{
                R"(POST /api/commands {"query":"Board {Team Board} {Sprint 9}",)" + k_one_issue});
}

// A blank default_sprint is not treated like a missing one: it starts no search for the current
// sprint. The check in front of the POST stops it, which is why the error carries the apply prefix
// and nothing is sent.
TEST_F(SprintSetConfigured, BlankConfiguredSprintIsRefusedByTheWrite) {
  // The single quotes keep the two spaces as the value; YAML would drop them from an unquoted
  // scalar.
  add_instance("acme", true, "tok-123", "board_name: Main\ndefault_sprint: '  '\n");
  const Outcome o = tix({"issue", "sprint", "set", "PROJ-1"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, error_text("apply sprint to issues", "sprint name is required"));
  EXPECT_TRUE(sent().empty());
}

// ---- tag list, add, remove

const std::string k_all_tags = "GET /api/tags?fields=id,name&$top=100&$skip=0";
// A remove sends this read twice, before and after the DELETE. The list_fails row cuts the first
// four characters, the method and its space, to get the path with its query.
const std::string k_issue_tags = "GET /api/issues/PROJ-1/tags?fields=id,name&$top=100&$skip=0";
// Ends in a space because the JSON body follows on the same line.
const std::string k_attach = "POST /api/issues/PROJ-1/tags?fields=id,name ";
// Chosen for the name rules: backend and Backend differ in case alone and must resolve to t1 and
// t2, while dup belongs to both t3 and t4.
const std::string k_visible =
    R"([{"id":"t1","name":"backend"},{"id":"t2","name":"Backend"},{"id":"t3","name":"dup"},)"
    R"({"id":"t4","name":"dup"},{"id":"t5","name":"frontend"}])";
// The tags on the issue, as opposed to the visible ones. The error for a missed name lists them in
// this order.
const std::string k_attached =
    R"([{"id":"t1","name":"backend"},{"id":"t6","name":"urgent"},{"id":"t7","name":"t1x"}])";

Route visible_tags() {
  return {"GET", "/api/tags", {Answer::json(200, k_visible)}};
}
// Takes a list because a remove reads the tags again after deleting, and the second answer is the
// state it then finds. With a single answer the second read gets the same list again, which is how
// the remove_still_attached row is made.
Route attached(std::vector<Answer> answers) {
  return {"GET", "/api/issues/PROJ-1/tags", std::move(answers)};
}
// The argument is a JSON tag object, not a bare name. When --create finds the tag already there,
// this route serves the one write and the result says created is false.
Route attach_answer(const std::string& tag) {
  return {"POST", "/api/issues/PROJ-1/tags", {Answer::json(200, tag)}};
}

// How add finds its tag: the name is trimmed and compared by exact case with the visible tags. One
// match is attached by id. With no match, --create posts the tag first and attaches the id from
// the reply, t9 for fresh; without --create the error suggests names, and Backen brings up both
// backend and Backend. Two matches are refused even with --create, and a blank name is refused
// before the list is read.
class Tag : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// How remove finds its tag: it looks at the tags on the issue and accepts a name or an id, so
// urgent and t6 both lead to t6. Unlike add it does not trim, and a leading space makes backend a
// miss. After the DELETE the tags are read again: if t1 is still listed, the run ends with status
// 1 although the DELETE got a 200. A name shared by t3 and t4 is refused with the advice to pass
// the id.
TEST_P(Tag, Runs) {
  check(GetParam());
}

// With --dry-run the lookup still happens, so the preview shows the id that would be sent: t5 for
// frontend. A tag yet to be created has no id, because the POST to /api/tags would assign it, and
// the preview adds a create_tag part instead. A remove has no body: the JSON form says null and
// the text form leaves the payload line out. --quiet silences the text preview, but neither the
// JSON one nor the table of tag list.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tag,
    ::testing::Values(
        RunCase{"list_table",
                {"--quiet", "issue", "tag", "list", "PROJ-1"},
                {attached({Answer::json(200, R"([{"id":"t1","name":"backend"},)"
                                             R"({"id":"t6","name":"urgent"}])")})},
                {k_issue_tags},
                0,
                "+---------+----+\n| TAG     | ID |\n+==============+\n| backend | t1 |\n"
                "|---------+----|\n| urgent  | t6 |\n+---------+----+\n"},
        RunCase{"list_empty",
                {"issue", "tag", "list", "PROJ-1"},
                {attached({Answer::json(200, "[]")})},
                {k_issue_tags},
                0,
                "No tags on PROJ-1.\n"},
        RunCase{"list_json_empty",
                {"issue", "tag", "list", "PROJ-1", "--json"},
                {attached({Answer::json(200, "[]")})},
                {k_issue_tags},
                0,
                "[]\n"},
        RunCase{"list_fails",
                {"issue", "tag", "list", "PROJ-1"},
                {attached({Answer::text(404, "gone")})},
                {k_issue_tags},
                1,
                "",
                error_text("list tags on PROJ-1",
                           "HTTP 404 from {base}" + k_issue_tags.substr(4) + ": gone")},
        RunCase{"add_existing_exact_case",
                {"issue", "tag", "add", "PROJ-1", "backend"},
                {visible_tags(), attach_answer(R"({"id":"t1","name":"backend"})")},
                {k_all_tags, k_attach + R"({"id":"t1"})"},
                0,
                "Tagged PROJ-1 with `backend` (t1).\n"},
        RunCase{
            "add_create_of_an_existing_name_attaches_it",
            {"issue", "tag", "add", "PROJ-1", "Backend", "--create", "--json"},
            {visible_tags(), attach_answer(R"({"id":"t2","name":"Backend"})")},
            {k_all_tags, k_attach + R"({"id":"t2"})"},
            0,
            "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"tag-add\",\n  \"tag\": \"Backend\",\n "
            " \"tag_id\": \"t2\",\n  \"created\": false,\n  \"dry_run\": false,\n  \"ok\": "
            "true\n}\n"},
        RunCase{"add_creates_a_missing_tag",
                {"issue", "tag", "add", "PROJ-1", " fresh ", "--create"},
                {visible_tags(),
                 {"POST", "/api/tags", {Answer::json(200, R"({"id":"t9","name":"fresh"})")}},
                 attach_answer(R"({"id":"t9","name":"fresh"})")},
                {k_all_tags, R"(POST /api/tags?fields=id,name {"name":"fresh"})",
                 k_attach + R"({"id":"t9"})"},
                0,
                "Created tag `fresh` (t9) and tagged PROJ-1.\n"},
        RunCase{"add_dry_run_envelope_of_a_creation",
                {"--dry-run", "--quiet", "issue", "tag", "add", "PROJ-1", "fresh", "--create",
                 "--json"},
                {visible_tags()},
                {k_all_tags},
                0,
                R"({
  "issue": "PROJ-1",
  "action": "tag-add",
  "dry_run": true,
  "endpoint": "POST /api/issues/PROJ-1/tags",
  "payload": {
    "id": ""
  },
  "resolved": {
    "tag": "fresh",
    "tag_id": "",
    "create_tag": {
      "endpoint": "POST /api/tags",
      "name": "fresh"
    }
  }
}
)"},
        RunCase{"add_dry_run_text",
                {"--dry-run", "issue", "tag", "add", "PROJ-1", "frontend"},
                {visible_tags()},
                {k_all_tags},
                0,
                "DRY-RUN: would send POST /api/issues/PROJ-1/tags\npayload: {\"id\":\"t5\"}\n"
                "resolved: {\"tag\":\"frontend\",\"tag_id\":\"t5\"}\n"},
        RunCase{"add_quiet_dry_run_prints_nothing",
                {"--dry-run", "-q", "issue", "tag", "add", "PROJ-1", "frontend"},
                {visible_tags()},
                {k_all_tags},
                0,
                ""},
        RunCase{"add_ambiguous_even_with_create",
                {"issue", "tag", "add", "PROJ-1", "dup", "--create"},
                {visible_tags()},
                {k_all_tags},
                1,
                "",
                error_text("tag PROJ-1 with 'dup'",
                           "tag 'dup' is ambiguous: 2 visible tags share that name (t3, t4); this "
                           "command will not guess which one to attach")},
        RunCase{"add_unknown_with_suggestions",
                {"issue", "tag", "add", "PROJ-1", "Backen"},
                {visible_tags()},
                {k_all_tags},
                1,
                "",
                error_text("tag PROJ-1 with 'Backen'",
                           "no tag named 'Backen' exists (did you mean: backend, Backend); pass "
                           "--create (CLI) or `create: true` (MCP) to create it")},
        RunCase{"add_blank_name",
                {"issue", "tag", "add", "PROJ-1", " \t"},
                {},
                {},
                1,
                "",
                error_text("tag PROJ-1 with ' \t'", "tag name is required")},
        RunCase{"remove_by_name_verified",
                {"issue", "tag", "remove", "PROJ-1", "backend"},
                {attached({Answer::json(200, k_attached),
                           Answer::json(200, R"([{"id":"t6","name":"urgent"}])")}),
                 {"DELETE", "/api/issues/PROJ-1/tags/t1", {Answer::json(200, "")}}},
                {k_issue_tags, "DELETE /api/issues/PROJ-1/tags/t1", k_issue_tags},
                0,
                "Removed `backend` (t1) from PROJ-1.\n"},
        RunCase{"remove_by_id_json",
                {"-q", "issue", "tag", "remove", "PROJ-1", "t6", "--json"},
                {attached({Answer::json(200, k_attached), Answer::json(200, "[]")}),
                 {"DELETE", "/api/issues/PROJ-1/tags/t6", {Answer::json(200, "")}}},
                {k_issue_tags, "DELETE /api/issues/PROJ-1/tags/t6", k_issue_tags},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"tag-remove\",\n  \"tag\": "
                "\"urgent\",\n  \"tag_id\": \"t6\",\n  \"dry_run\": false,\n  \"ok\": true\n}\n"},
        RunCase{"remove_still_attached",
                {"issue", "tag", "remove", "PROJ-1", "backend"},
                {attached({Answer::json(200, k_attached)}),
                 {"DELETE", "/api/issues/PROJ-1/tags/t1", {Answer::json(200, "")}}},
                {k_issue_tags, "DELETE /api/issues/PROJ-1/tags/t1", k_issue_tags},
                1,
                "",
                error_text("remove tag 'backend' from PROJ-1",
                           "tag 't1' was not removed from PROJ-1; the API accepted the request "
                           "but the tag is still attached")},
        RunCase{"remove_ambiguous_name",
                {"issue", "tag", "remove", "PROJ-1", "dup"},
                {attached(
                    {Answer::json(200, R"([{"id":"t3","name":"dup"},{"id":"t4","name":"dup"}])")})},
                {k_issue_tags},
                1,
                "",
                error_text("remove tag 'dup' from PROJ-1",
                           "tag 'dup' is ambiguous on PROJ-1: 2 attached tags share that name (t3, "
                           "t4); pass the tag id instead")},
        RunCase{"remove_untrimmed_miss",
                {"issue", "tag", "remove", "PROJ-1", " backend"},
                {attached({Answer::json(200, k_attached)})},
                {k_issue_tags},
                1,
                "",
                error_text("remove tag ' backend' from PROJ-1",
                           "PROJ-1 has no tag ' backend'; attached tags: backend, urgent, t1x")},
        RunCase{"remove_from_an_untagged_issue",
                {"issue", "tag", "remove", "PROJ-1", "x"},
                {attached({Answer::json(200, "[]")})},
                {k_issue_tags},
                1,
                "",
                error_text("remove tag 'x' from PROJ-1",
                           "PROJ-1 has no tag 'x'; attached tags: (none)")},
        RunCase{
            "remove_dry_run_envelope",
            {"--dry-run", "issue", "tag", "remove", "PROJ-1", "urgent", "--json"},
            {attached({Answer::json(200, k_attached)})},
            {k_issue_tags},
            0,
            "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"tag-remove\",\n  \"dry_run\": true,\n "
            " \"endpoint\": \"DELETE /api/issues/PROJ-1/tags/t6\",\n  \"payload\": null,\n  "
            "\"resolved\": {\n    \"tag\": \"urgent\",\n    \"tag_id\": \"t6\"\n  }\n}\n"},
        RunCase{"remove_dry_run_text_has_no_payload",
                {"--dry-run", "issue", "tag", "remove", "PROJ-1", "urgent"},
                {attached({Answer::json(200, k_attached)})},
                {k_issue_tags},
                0,
                "DRY-RUN: would send DELETE /api/issues/PROJ-1/tags/t6\nresolved: "
                "{\"tag\":\"urgent\",\"tag_id\":\"t6\"}\n"}),
    case_name);

// In the path the issue A 1 becomes A%201 and the tag id 7/8 becomes 7%2F8, while the message
// shows both as they are.
TEST_F(IssueCmdTest, TagIdsAreEncodedInPathsOnly) {
  // The first answer resolves the name x to 7/8; the second confirms that the tag is gone.
  server().on("GET", "/api/issues/A%201/tags",
              {Answer::json(200, R"([{"id":"7/8","name":"x"}])"), Answer::json(200, "[]")});
  // Left bare, the slash would split the id into two path segments and the request would miss this
  // route.
  server().on("DELETE", "/api/issues/A%201/tags/7%2F8", Answer::json(200, ""));
  const Outcome o = tix({"issue", "tag", "remove", "A 1", "x"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Removed `x` (7/8) from A 1.\n");
}

// ---- link and unlink

const std::string k_types_read =
    "GET /api/issueLinkTypes?fields=name,localizedName,sourceToTarget,targetToSource,directed&$top="
    "100&$skip=0";
// Covers the shapes a type can have: the same verb both ways (Relates), two different verbs
// (Depend, Duplicate, Subtask) and no verbs (Blocks), where the name has to serve instead.
const std::string k_types =
    R"([{"name":"Relates","sourceToTarget":"relates to","targetToSource":"relates to"},)"
    R"({"name":"Depend","sourceToTarget":"depends on","targetToSource":"is required for","directed":true},)"
    R"({"name":"Duplicate","sourceToTarget":"duplicates","targetToSource":"is duplicated by"},)"
    R"({"name":"Subtask","sourceToTarget":"parent for","targetToSource":"subtask of"},)"
    R"({"name":"Blocks"}])";
// Copies k_types while the constants are initialized, which happens in the order they are written
// here, so it has to stay below k_types.
const Route k_link_types{"GET", "/api/issueLinkTypes", {Answer::json(200, k_types)}};

// Builds the expected request for a command on PROJ-1; a link target is part of the command text.
// The command is pasted in without JSON escaping, so a quote or backslash in it would give a
// malformed body.
std::string command_sent(const std::string& command) {
  return R"(POST /api/commands {"query":")" + command + R"(",)" + k_one_issue;
}

// How --type becomes a verb: it is trimmed and compared, ignoring case, with the verbs and names
// of the types. A matching verb is sent as the server spells it, so SUBTASK OF becomes subtask of.
// A name stands for its sourceToTarget verb: depend gives depends on, and the default relates
// gives relates to. A type without verbs yields its name in lower case, so BLOCKS gives blocks.
class Link : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// The direction lies in the verb: the command is applied to PROJ-1 and the target follows the
// verb. Unlink resolves the type the same way and puts remove in front.
TEST_P(Link, Runs) {
  check(GetParam());
}

// The types are read before --type is judged, so a blank type is refused after the GET, and a
// preview makes that GET too. An unknown type lists the verbs sorted and without repeats: zeta,
// Alpha, zeta and a type without verbs come out as Alpha, zeta. The JSON result keeps link_type as
// typed, spaces included, next to the resolved verb. Its ok is true in a preview as well, so
// dry_run is what tells the two apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, Link,
    ::testing::Values(
        RunCase{"default_relates_by_name",
                {"issue", "link", "PROJ-1", "PROJ-2"},
                {k_link_types, k_command_ok},
                {k_types_read, command_sent("relates to PROJ-2")},
                0,
                "Linked PROJ-1 relates to PROJ-2.\n"},
        RunCase{"unlink_verb_any_case",
                {"issue", "unlink", "PROJ-1", "--type", "Depends On", "PROJ-2"},
                {k_link_types, k_command_ok},
                {k_types_read, command_sent("remove depends on PROJ-2")},
                0,
                "Unlinked PROJ-1 depends on PROJ-2.\n"},
        RunCase{"inward_slot",
                {"issue", "link", "PROJ-1", "PROJ-2", "--type", "SUBTASK OF"},
                {k_link_types, k_command_ok},
                {k_types_read, command_sent("subtask of PROJ-2")},
                0,
                "Linked PROJ-1 subtask of PROJ-2.\n"},
        RunCase{"json_keeps_the_type_as_typed",
                {"issue", "link", "PROJ-1", "PROJ-2", "--type", " is required for ", "--json"},
                {k_link_types, k_command_ok},
                {k_types_read, command_sent("is required for PROJ-2")},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"link\",\n  \"link_type\": \" is "
                "required for \",\n  \"verb\": \"is required for\",\n  \"command\": \"is required "
                "for PROJ-2\",\n  \"target\": \"PROJ-2\",\n  \"dry_run\": false,\n  \"ok\": "
                "true\n}\n"},
        RunCase{"name_without_verbs_lower_cased",
                {"issue", "link", "PROJ-1", "PROJ-2", "--type", "BLOCKS"},
                {k_link_types, k_command_ok},
                {k_types_read, command_sent("blocks PROJ-2")},
                0,
                "Linked PROJ-1 blocks PROJ-2.\n"},
        RunCase{"dry_run_reads_the_types",
                {"--dry-run", "issue", "unlink", "PROJ-1", "PROJ-2", "--type", "depend"},
                {k_link_types},
                {k_types_read},
                0,
                "DRY-RUN: would unlink PROJ-1 with `remove depends on PROJ-2`.\n"},
        RunCase{
            "dry_run_json",
            {"--dry-run", "-q", "issue", "link", "PROJ-1", "PROJ-2", "--json"},
            {k_link_types},
            {k_types_read},
            0,
            "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"link\",\n  \"link_type\": "
            "\"relates\",\n  \"verb\": \"relates to\",\n  \"command\": \"relates to PROJ-2\",\n "
            " \"target\": \"PROJ-2\",\n  \"dry_run\": true,\n  \"ok\": true\n}\n"},
        RunCase{"unknown_type_lists_the_verbs",
                {"issue", "link", "PROJ-1", "PROJ-2", "--type", " blocked "},
                {{"GET",
                  "/api/issueLinkTypes",
                  {Answer::json(200, R"([{"name":"A","sourceToTarget":"zeta"},)"
                                     R"({"name":"B","sourceToTarget":"Alpha"},)"
                                     R"({"name":"C","sourceToTarget":"zeta"},{"name":"D"}])")}}},
                {k_types_read},
                1,
                "",
                "Error: link type ' blocked ' not found; available: Alpha, zeta\n"},
        RunCase{"blank_type_after_the_read",
                {"--dry-run", "issue", "link", "PROJ-1", "PROJ-2", "--type", "  "},
                {k_link_types},
                {k_types_read},
                1,
                "",
                "Error: link type must not be empty\n"},
        RunCase{"types_unreadable",
                {"issue", "link", "PROJ-1", "PROJ-2"},
                {{"GET", "/api/issueLinkTypes", {Answer::text(403, "no")}}},
                {k_types_read},
                1,
                "",
                error_text("fetch /api/issueLinkTypes to resolve link-type verb",
                           "HTTP 403 from {base}" + k_types_read.substr(4) + ": no")},
        RunCase{"command_refused",
                {"issue", "unlink", "PROJ-1", "PROJ-9"},
                {k_link_types, {"POST", "/api/commands", {Answer::text(400, "not linked")}}},
                {k_types_read, command_sent("remove relates to PROJ-9")},
                1,
                "",
                error_text("apply `remove relates to PROJ-9` to PROJ-1",
                           "HTTP 400 from {base}/api/commands: not linked")}),
    case_name);

// Calls the resolver directly, without a server: it works on the list of types it is given and
// reports a miss by throwing.
TEST(LinkVerb, NoVerbsAnywhere) {
  using tix::commands::issue::link::resolve_link_verb;
  youtrack_client::models::IssueLinkType bare;
  bare.name = "Bare";
  EXPECT_EQ(resolve_link_verb("bare", {bare}), "bare");
  try {
    // The result does not matter: if the call returned, control would reach FAIL, which fails the
    // test and leaves it.
    resolve_link_verb("x", {bare});
    FAIL();
  } catch (const std::exception& e) {
    // The type exists, yet the list says (none), because it offers verbs and this type has just a
    // name.
    EXPECT_STREQ(e.what(), "link type 'x' not found; available: (none)");
  }
  // A verb of a later type wins over the name of an earlier one.
  youtrack_client::models::IssueLinkType named_like_a_verb;
  named_like_a_verb.name = "duplicates";
  named_like_a_verb.source_to_target = "clones";
  youtrack_client::models::IssueLinkType dup;
  dup.name = "Duplicate";
  dup.source_to_target = "duplicates";
  // A search that went type by type would stop at the first one, whose name fits, and return
  // clones.
  EXPECT_EQ(resolve_link_verb("Duplicates", {named_like_a_verb, dup}), "duplicates");
}

// ---- daily-sync

const std::string k_work_post =
    "POST /api/issues/PROJ-1/timeTracking/workItems?fields=date,duration(minutes),author(login),"
    "text ";
const std::string k_comment_post = "POST /api/issues/PROJ-1/comments?fields=id,text ";
// The state goes out as a custom field update on the issue itself, not through /api/commands.
const std::string k_state_post =
    "POST /api/issues/PROJ-1?fields=idReadable,customFields(name,value(name)) ";
// The path has no query string, yet the route serves the work item POST, which carries ?fields=.
// The rows with a failing state update write the query out.
const Route k_work_ok{
    "POST", "/api/issues/PROJ-1/timeTracking/workItems", {Answer::json(200, "{}")}};
const Route k_comment_ok{"POST", "/api/issues/PROJ-1/comments", {Answer::json(200, "{}")}};

// The writes go out in a fixed order: work item, comment, state. --minutes 30 becomes the duration
// text 30m. The work text is --work if given, otherwise the comment, so Standup is sent in the
// work item and again as a comment.
class DailySync : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// When a later write fails, the finished ones are listed on standard output, the error goes to
// standard error and the status is 1; no request takes back the 30 minutes already logged. If
// nothing was written yet, there is no partial list. --quiet drops the list but not the error.
TEST_P(DailySync, Runs) {
  check(GetParam());
}

// A real run checks its arguments before the first write. --work with --minutes 0 counts as
// nothing to do, because the text belongs to a work item and zero minutes make none. Minutes
// without a text are refused although --state Done could have been sent, so the request is not
// half done. A preview makes neither check: 15 minutes without a text print as log 15 minutes (),
// and --work alone prints just the heading, both with status 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DailySync,
    ::testing::Values(
        RunCase{"comment_doubles_as_work_text",
                {"issue", "daily-sync", "PROJ-1", "--minutes", "30", "--comment", "Standup"},
                {k_work_ok, k_comment_ok},
                {k_work_post + R"({"duration":{"presentation":"30m"},"text":"Standup"})",
                 k_comment_post + R"({"text":"Standup"})"},
                0,
                "Daily sync completed for PROJ-1.\n- logged 30 minutes\n- added comment\n"},
        RunCase{"partial_then_the_error",
                {"issue", "daily-sync", "PROJ-1", "--minutes", "30", "--work", "Fix", "--state",
                 "Done"},
                {k_work_ok,
                 {"POST",
                  "/api/issues/PROJ-1?fields=idReadable,customFields(name,value(name))",
                  {Answer::text(403, "workflow says no")}}},
                {k_work_post + R"({"duration":{"presentation":"30m"},"text":"Fix"})",
                 k_state_post + R"({"customFields":[{"name":"State","$type":)"
                                R"("StateIssueCustomField","value":{"name":"Done"}}]})"},
                1,
                "Partial sync for PROJ-1:\n- logged 30 minutes\n",
                "Error: HTTP 403 from {base}/api/issues/"
                "PROJ-1?fields=idReadable,customFields(name,value(name)): workflow says no\n"},
        RunCase{"first_write_fails_prints_nothing",
                {"issue", "daily-sync", "PROJ-1", "--comment", "hi"},
                {{"POST", "/api/issues/PROJ-1/comments", {Answer::text(500, "down")}}},
                {k_comment_post + R"({"text":"hi"})"},
                1,
                "",
                "Error: HTTP 500 from {base}/api/issues/PROJ-1/comments?fields=id,text: down\n"},
        RunCase{"quiet_partial_prints_nothing",
                {"-q", "issue", "daily-sync", "PROJ-1", "--comment", "hi", "--state", "Done"},
                {k_comment_ok,
                 {"POST",
                  "/api/issues/PROJ-1?fields=idReadable,customFields(name,value(name))",
                  {Answer::text(403, "no")}}},
                {k_comment_post + R"({"text":"hi"})",
                 k_state_post + R"({"customFields":[{"name":"State","$type":)"
                                R"("StateIssueCustomField","value":{"name":"Done"}}]})"},
                1,
                "",
                "Error: HTTP 403 from {base}/api/issues/"
                "PROJ-1?fields=idReadable,customFields(name,value(name)): no\n"},
        RunCase{"work_alone_is_nothing_to_do",
                {"issue", "daily-sync", "PROJ-1", "--work", "Fix", "--minutes", "0"},
                {},
                {},
                1,
                "",
                "Error: nothing to do: provide --minutes, --comment, or --state\n"},
        RunCase{"minutes_need_a_text",
                {"issue", "daily-sync", "PROJ-1", "--minutes", "15", "--state", "Done"},
                {},
                {},
                1,
                "",
                "Error: work log requires --work or --comment when --minutes is set\n"},
        RunCase{"dry_run_lists_without_checking",
                {"--dry-run", "issue", "daily-sync", "PROJ-1", "--minutes", "15"},
                {},
                {},
                0,
                "DRY-RUN: would run daily sync for PROJ-1:\n- log 15 minutes ()\n"},
        RunCase{"dry_run_everything",
                {"--dry-run", "issue", "daily-sync", "PROJ-1", "--minutes", "15", "--work", "W",
                 "--comment", "C", "--state", "In Progress"},
                {},
                {},
                0,
                "DRY-RUN: would run daily sync for PROJ-1:\n- log 15 minutes (W)\n- add comment: "
                "C\n- set state to In Progress\n"},
        RunCase{"dry_run_nothing_asked",
                {"--dry-run", "issue", "daily-sync", "PROJ-1", "--work", "W"},
                {},
                {},
                0,
                "DRY-RUN: would run daily sync for PROJ-1:\n"}),
    case_name);

// ---- schedule

const std::string k_date_post =
    "POST /api/issues/PROJ-1?fields=idReadable,customFields(name,value) ";
// Serves both dates of a run: start and due date are separate POSTs to the same path, and the one
// answer is used for each.
const Route k_date_ok{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}};

// Builds the body that sets one date field. ms is pasted in without quotes and so becomes a JSON
// number, the milliseconds since 1970 at midnight UTC. 2025-03-01 is 1740787200000, and 2025-03-14
// comes 13 days of 86400000 ms later, at 1741910400000.
std::string date_body(const std::string& field, const std::string& ms) {
  return R"({"customFields":[{"name":")" + field + R"(","$type":"DateIssueCustomField","value":)" +
         ms + "}]}";
}

// The start date is written before the due date even when --due-date comes first on the command
// line. --start-field replaces the default name Start date, and Kickoff then appears in the
// request and in the result.
class Schedule : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// The due date depends on the start date going through. 2025-02-30 has the right shape but is no
// calendar day, so it is refused before a request goes out, and the valid due date is not sent
// either. If the server answers the start date with 403, the run ends there and the due date is
// left alone.
TEST_P(Schedule, Runs) {
  check(GetParam());
}

// A preview does not parse dates: 2025-02-30 is echoed, and a and b pass into the JSON fields
// list, start before due. Leaving out both dates is refused with plain error text even under
// --json. The error for a bad date names the field it was meant for.
INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    ::testing::Values(
        RunCase{"both_dates_start_first",
                {"issue", "schedule", "PROJ-1", "--due-date", "2025-03-14", "--start-date",
                 "2025-03-01"},
                {k_date_ok},
                {k_date_post + date_body("Start date", "1740787200000"),
                 k_date_post + date_body("Due date", "1741910400000")},
                0,
                "Scheduled PROJ-1 (Start date=2025-03-01, Due date=2025-03-14).\n"},
        RunCase{"due_only",
                {"issue", "schedule", "PROJ-1", "--due-date", "2025-03-14"},
                {k_date_ok},
                {k_date_post + date_body("Due date", "1741910400000")},
                0,
                "Scheduled PROJ-1 (Due date=2025-03-14).\n"},
        RunCase{
            "other_field_json",
            {"issue", "schedule", "PROJ-1", "--start-date", "2025-03-01", "--start-field",
             "Kickoff", "--json"},
            {k_date_ok},
            {k_date_post + date_body("Kickoff", "1740787200000")},
            0,
            "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"schedule\",\n  \"fields\": [\n    {\n "
            "     \"field\": \"Kickoff\",\n      \"date\": \"2025-03-01\"\n    }\n  ],\n  "
            "\"dry_run\": false,\n  \"ok\": true\n}\n"},
        RunCase{"malformed_date_sends_nothing",
                {"issue", "schedule", "PROJ-1", "--start-date", "2025-02-30", "--due-date",
                 "2025-03-14"},
                {},
                {},
                1,
                "",
                error_text("set Start date on PROJ-1", "expected YYYY-MM-DD, got `2025-02-30`")},
        RunCase{"failed_start_leaves_the_due_date",
                {"issue", "schedule", "PROJ-1", "--start-date", "2025-03-01", "--due-date",
                 "2025-03-14"},
                {{"POST", "/api/issues/PROJ-1", {Answer::text(403, "locked")}}},
                {k_date_post + date_body("Start date", "1740787200000")},
                1,
                "",
                error_text("set Start date on PROJ-1",
                           "HTTP 403 from {base}/api/issues/"
                           "PROJ-1?fields=idReadable,customFields(name,value): locked")},
        RunCase{"dry_run_checks_no_date",
                {"--dry-run", "issue", "schedule", "PROJ-1", "--start-date", "2025-02-30"},
                {},
                {},
                0,
                "DRY-RUN: would set Start date=2025-02-30 on PROJ-1.\n"},
        RunCase{
            "dry_run_json",
            {"--dry-run", "issue", "schedule", "PROJ-1", "--start-date", "a", "--due-date", "b",
             "--json"},
            {},
            {},
            0,
            "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"schedule\",\n  \"fields\": [\n    {\n "
            "     \"field\": \"Start date\",\n      \"date\": \"a\"\n    },\n    {\n      "
            "\"field\": \"Due date\",\n      \"date\": \"b\"\n    }\n  ],\n  \"dry_run\": "
            "true,\n  \"ok\": true\n}\n"},
        RunCase{"neither_date",
                {"issue", "schedule", "PROJ-1", "--json"},
                {},
                {},
                1,
                "",
                "Error: pass at least one of --start-date / --due-date\n"}),
    case_name);

class ScheduleNoToken : public IssueCmdTest {};

// Both commands judge their arguments before the instance: the errors name the missing date
// options and the missing ids or query, not the token.
TEST_F(ScheduleNoToken, DateRefusalComesFirst) {
  add_instance("acme", true, "\"\"");
  const Outcome o = tix({"issue", "schedule", "PROJ-1"});
  EXPECT_EQ(o.err, "Error: pass at least one of --start-date / --due-date\n");
  const Outcome timeline = tix({"issue", "timeline"});
  EXPECT_EQ(timeline.err, "Error: provide one or more issue ids or --query\n");
}

}  // namespace
}  // namespace tix_cmd_test
