// create_issue, update_issue, delete_issue and apply_command against the fake YouTrack.

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// Creating an issue starts with this read, because the body names the project by its internal id
// and the caller gives a short name. Given p (0-7), P (0-1) and P (0-2), the name "P" passes over
// the lower-case entry and takes the first exact match, 0-1. " P" is not trimmed, so it matches
// nothing and the call stops before the POST.
const std::string k_projects =
    "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,"
    "email,banned)&$top=100&$skip=0";
// The description is not among the requested fields, so the answer shows it as empty even when
// "Body" was sent: the answer is built from the reply, not from the arguments.
const std::string k_create =
    "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,"
    "name))";
// The body posted here holds just the fields the caller gave. An id alone posts `{}`, while a
// summary of "" is sent as "", so an absent field and an empty one must stay distinct on this
// path.
const std::string k_update =
    "/api/issues/P-1?fields=idReadable,summary,customFields(name,value(login,fullName,"
    "presentation,name))";
// Used by the dry run of a command in place of `/api/commands`, with the same body shape. The
// preview cuts markup from the descriptions: "Set <b>State</b> to Fixed >" becomes "Set State to
// Fixed ", losing the lone `>` as well, and an unclosed `<span class` drops the rest of the text.
// One command with an error is enough to set `has_errors`.
const std::string k_assist =
    "/api/commands/assist?fields=commands(description,error,delete),comment";

// Adds nothing to the fixture; it keeps these cases apart from other suites that use the same one.
class WriteToolTest : public ToolCaseTest {};

// For the dry-run cases the expected requests carry as much weight as the reply: an empty list, or
// the assist request alone, states that nothing was written.
TEST_P(WriteToolTest, Answers) {
  run(GetParam());
}

// Create trims the type and the assignee (" Bug " is sent as "Bug") but sends the summary as
// given, and it leaves out a blank type or an empty description. A blank summary is refused before
// the project is looked up. The dry run comes ahead of that check and reports which arguments were
// present, so an empty description still gives `has_description=true`. A null `dry_run` counts as
// a real run. Delete encodes the id in the path, "P 1/x" as `P%201%2Fx`, but echoes it unencoded.
INSTANTIATE_TEST_SUITE_P(
    Tools, WriteToolTest,
    ::testing::Values(
        Case{
            "CreateResolvesTheProjectAndSendsTrimmedTypeAndAssignee",
            "create_issue",
            R"({"project_short_name":"P","summary":" Title ","description":"Body","issue_type":" Bug ","assignee":"ann "})",
            {get(k_projects,
                 R"([{"id":"0-7","shortName":"p"},{"id":"0-1","shortName":"P"},{"id":"0-2","shortName":"P"}])"),
             post(
                 k_create,
                 R"({"idReadable":"P-5","summary":" Title ","customFields":[{"name":"Type","value":{"name":"Bug"}}]})")},
            {sent_get(k_projects),
             sent_post(
                 k_create,
                 R"({"project":{"id":"0-1"},"summary":" Title ","description":"Body","customFields":[
                  {"name":"Type","$type":"SingleEnumIssueCustomField","value":{"name":"Bug"}},
                  {"name":"Assignee","$type":"SingleUserIssueCustomField","value":{"login":"ann"}}]})")},
            ok(R"({"idReadable":"P-5","summary":" Title ","description":"","customFields":[{"name":"Type","value":{"name":"Bug"}}]})")},
        Case{
            "CreateWithEmptyDescriptionAndBlankTypeSendsNeither",
            "create_issue",
            R"({"project_short_name":"P","summary":"T","description":"","issue_type":"  ","assignee":null})",
            {get(k_projects, R"([{"id":"0-1","shortName":"P"}])"),
             post(k_create, R"({"idReadable":"P-6","summary":"T"})")},
            {sent_get(k_projects),
             sent_post(k_create, R"({"project":{"id":"0-1"},"summary":"T"})")},
            ok(R"({"idReadable":"P-6","summary":"T","description":"","customFields":[]})")},
        Case{"CreateRefusesABlankSummaryFirst",
             "create_issue",
             R"({"project_short_name":" ","summary":"  "})",
             {},
             {},
             rpc(-32603, "summary is required")},
        Case{"CreateMatchesTheShortNameExactly",
             "create_issue",
             R"({"project_short_name":" P","summary":"T"})",
             {get(k_projects, R"([{"id":"0-1","shortName":"P"}])")},
             {sent_get(k_projects)},
             rpc(-32603, "project ' P' not found")},
        Case{
            "CreateDryRunChecksNothingAndSendsNothing",
            "create_issue",
            R"({"project_short_name":"P","summary":"","issue_type":"Bug","description":"","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"create_issue","args":"project=P issue_type=Bug has_description=true"})")},
        Case{"CreateNeedsASummary",
             "create_issue",
             R"({"project_short_name":"P"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `summary`")},
        Case{
            "UpdateWithOnlyTheIdPostsTheEmptyObject",
            "update_issue",
            R"({"issue_id":"P-1"})",
            {post(k_update, R"({"idReadable":"P-1","summary":"Old","description":"ignored"})")},
            {sent_post(k_update, "{}")},
            ok(R"({"idReadable":"P-1","summary":"Old","description":"ignored","customFields":[]})")},
        Case{"UpdateSendsAnEmptySummaryAsGiven",
             "update_issue",
             R"({"issue_id":"P-1","summary":"","description":"New"})",
             {post(k_update, R"({"idReadable":"P-1","summary":""})")},
             {sent_post(k_update, R"({"summary":"","description":"New"})")},
             ok(R"({"idReadable":"P-1","summary":"","description":"","customFields":[]})")},
        Case{
            "UpdateDryRunSummarisesWithoutTexts",
            "update_issue",
            R"({"issue_id":"P-1","summary":"","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"update_issue","args":"issue_id=P-1 has_summary=true has_description=false"})")},
        Case{"UpdateRefusedIsInternal",
             "update_issue",
             R"({"issue_id":"P-1","summary":"x"})",
             {fail("POST", k_update, 403, "denied")},
             {sent_post(k_update, R"({"summary":"x"})")},
             rpc(-32603, "HTTP 403 from {base}" + k_update + ": denied")},
        Case{"DeleteEncodesTheIdAndEchoesItAsGiven",
             "delete_issue",
             R"({"issue_id":"P 1/x"})",
             {del("/api/issues/P%201%2Fx")},
             {sent_delete("/api/issues/P%201%2Fx")},
             ok(R"({"ok":true,"deleted_issue_id":"P 1/x"})")},
        Case{"DeleteOfADraftId",
             "delete_issue",
             R"({"issue_id":"3-22"})",
             {del("/api/issues/3-22", 204)},
             {sent_delete("/api/issues/3-22")},
             ok(R"({"ok":true,"deleted_issue_id":"3-22"})")},
        Case{"DeleteOfAnUnknownIssueIsInternal",
             "delete_issue",
             R"({"issue_id":"P-9"})",
             {del("/api/issues/P-9", 404, "Not found")},
             {sent_delete("/api/issues/P-9")},
             rpc(-32603, "HTTP 404 from {base}/api/issues/P-9: Not found")},
        Case{"DeleteDryRunSendsNothing",
             "delete_issue",
             R"({"issue_id":"P-1","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"delete_issue","args":"issue_id=P-1"})")},
        Case{"CommandIsAppliedWhenDryRunIsNull",
             "apply_command",
             R"({"issue_id":"2-17","command":"State Fixed","dry_run":null})",
             {post("/api/commands", "{}")},
             {sent_post("/api/commands",
                        R"({"query":"State Fixed","issues":[{"idReadable":"2-17"}]})")},
             ok(R"({"ok":true,"issue_id":"2-17","command":"State Fixed"})")},
        Case{
            "CommandDryRunAsksCommandAssistOnly",
            "apply_command",
            R"({"issue_id":"P-1","command":"State Fixed tag x","dry_run":true})",
            {post(
                k_assist,
                R"({"commands":[{"description":"Set <b>State</b> to Fixed >","error":false,"delete":false},
                                   {"description":"tag <i>x","error":true,"delete":true},
                                   {"description":"unclosed <span class","error":false,"delete":false}],"comment":"c"})")},
            {sent_post(k_assist,
                       R"({"query":"State Fixed tag x","issues":[{"idReadable":"P-1"}]})")},
            ok(R"({"dry_run":true,"applied":false,"tool":"apply_command","args":"issue_id=P-1 command=State Fixed tag x",
                    "preview":{"endpoint":"/api/commands/assist","has_errors":true,"commands":[
                      {"description":"Set State to Fixed ","error":false,"delete":false},
                      {"description":"tag x","error":true,"delete":true},
                      {"description":"unclosed ","error":false,"delete":false}]}})")},
        Case{
            "CommandDryRunWithoutParsedCommands",
            "apply_command",
            R"({"issue_id":"P-1","command":"","dry_run":true})",
            {post(k_assist, R"({"commands":[]})")},
            {sent_post(k_assist, R"({"query":"","issues":[{"idReadable":"P-1"}]})")},
            ok(R"({"dry_run":true,"applied":false,"tool":"apply_command","args":"issue_id=P-1 command=",
                    "preview":{"endpoint":"/api/commands/assist","has_errors":false,"commands":[]}})")},
        Case{"RefusedCommandIsInternal",
             "apply_command",
             R"({"issue_id":"P-1","command":"Frobnicate","dry_run":false})",
             {fail("POST", "/api/commands", 400, "Unknown command")},
             {sent_post("/api/commands",
                        R"({"query":"Frobnicate","issues":[{"idReadable":"P-1"}]})")},
             rpc(-32603, "HTTP 400 from {base}/api/commands: Unknown command")},
        Case{"CommandMustBeText",
             "apply_command",
             R"({"issue_id":"P-1","command":42})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: invalid type: integer `42`, "
                           "expected a string")}),
    case_name);

// The preview is the body's, so the driver logs the call as run, never as previewed.
TEST(ApplyCommandLogTest, DryRunIsLoggedAsACallThatRan) {
  // Set up before the server, so that it is in place both while the server is built and while the
  // call runs.
  server_test::LogCapture log;
  tix_test::FakeServer youtrack;
  // The assist target is the one route given, since a dry run of this tool has no other request to
  // make.
  youtrack.on("POST", k_assist, tix_test::Answer::json(200, R"({"commands":[]})"));
  // Pointing the configuration at the fake's own URL keeps the call in-process; the token is just
  // a placeholder text.
  tixhub::server::TixhubServer server{
      tixhub::config::Config(youtrack.base_url(), common::SecretString("tok"))};
  // Declared after the server it is built on, so it is destroyed first.
  server_test::Exchange exchange{server};
  // The reply is dropped here because the table above already covers it; this test looks at the
  // log alone.
  exchange.call("apply_command", R"({"issue_id":"P-1","command":"State Fixed","dry_run":true})");
  // `ElementsAre` demands exactly these messages in this order, so an additional line logged
  // during the call would fail the test too.
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("resolved single stdio client",
                                                     "tool call started", "tool call succeeded"));
  // The logged arguments match the `args` text of a dry-run reply and do not mention `dry_run`, so
  // this field does not tell a preview from a real run.
  EXPECT_EQ(log.event("tool call started")["fields"]["args"], "issue_id=P-1 command=State Fixed");
}

}  // namespace
