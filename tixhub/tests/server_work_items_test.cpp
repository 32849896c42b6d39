// list_work_items, add_work_item and delete_work_item against the fake YouTrack.

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// Describes the work item tools as a table of calls, each with the routes the fake YouTrack
// offers, the requests it must receive and the answer the caller must get. ToolCaseTest::run plays
// one row at a time, so adding a behaviour means adding a row. A row with no routes and no sent
// requests states that the call must end before YouTrack is contacted, as refused arguments and
// dry runs do. This constant is only the tail of a target: the list rows put the encoded issue
// path in front of it, so `P 1/x` becomes `/api/issues/P%201%2Fx` plus this text.
const std::string k_list =
    "/timeTracking/workItems?fields=id,date,duration(minutes,presentation),author(login,"
    "fullName),text&$top=100&$skip=0";
// Unlike the list target, this one is complete and fixed to issue P-1, so it fits only rows that
// add to that issue. The add row scripts `{}` as YouTrack's answer and still expects the issue id
// and 90 minutes back, so the tool must take them from its arguments and not from the response.
const std::string k_add =
    "/api/issues/P-1/timeTracking/workItems?fields=date,duration(minutes),author(login),text";

class WorkItemToolTest : public ToolCaseTest {};

TEST_P(WorkItemToolTest, Answers) {
  // A failed ASSERT inside run returns from run only, which skips its comparison of the requests;
  // the answer's failure is then the one to look at first.
  run(GetParam());
}

// The refusals come in two shapes. Minutes of -5 or 1.5 do not fit a u32, so reading the arguments
// fails and the caller gets an error result; minutes of 0 can be read and are turned down later as
// JSON-RPC error -32603. A dry run comes before that later check, so the same 0 is echoed in its
// summary instead of being refused. A description of one space is accepted and sent on untrimmed.
INSTANTIATE_TEST_SUITE_P(
    Tools, WorkItemToolTest,
    ::testing::Values(
        Case{
            "ListWritesEveryKeyOfEveryItem",
            "list_work_items",
            R"({"issue_id":"P 1/x"})",
            {get(
                "/api/issues/P%201%2Fx" + k_list,
                R"([{"id":"w1","date":1700000000000,"duration":{"minutes":90,"presentation":"1h 30m"},"author":{"login":"ann","fullName":"Ann"},"text":"Review"},
                      {"id":"w2"}])")},
            {sent_get("/api/issues/P%201%2Fx" + k_list)},
            ok(R"([{"id":"w1","date":1700000000000,"duration":{"minutes":90,"presentation":"1h 30m"},"author":{"login":"ann","fullName":"Ann"},"text":"Review"},
                    {"id":"w2","date":0,"duration":{"minutes":0,"presentation":""},"author":{"login":"","fullName":""},"text":""}])")},
        Case{"ListWithoutItemsIsEmpty",
             "list_work_items",
             R"({"issue_id":"P-1"})",
             {get("/api/issues/P-1" + k_list, "[]")},
             {sent_get("/api/issues/P-1" + k_list)},
             ok("[]")},
        Case{"ListDryRunIsRefused",
             "list_work_items",
             R"({"issue_id":"P-1","dry_run":true})",
             {},
             {},
             rpc(-32602,
                 "`list_work_items` is a read-only tool and never writes to YouTrack, so "
                 "`dry_run` does not apply to it; call it without `dry_run` to get the same "
                 "result. Pass `dry_run: true` to a mutating tool (e.g. `apply_command`, "
                 "`update_issue`, `delete_issue`) to preview a write.")},
        Case{"AddPostsMinutesAsPresentation",
             "add_work_item",
             R"({"issue_id":"P-1","minutes":90,"description":" "})",
             {post(k_add, "{}")},
             {sent_post(k_add, R"({"duration":{"presentation":"90m"},"text":" "})")},
             ok(R"({"ok":true,"issue_id":"P-1","minutes":90})")},
        Case{"AddRefusesZeroMinutesFirst",
             "add_work_item",
             R"({"issue_id":"P-1","minutes":0,"description":""})",
             {},
             {},
             rpc(-32603, "minutes must be positive")},
        Case{"AddRefusesAnEmptyDescription",
             "add_work_item",
             R"({"issue_id":"P-1","minutes":5,"description":""})",
             {},
             {},
             rpc(-32603, "description is required")},
        Case{"AddOfNegativeMinutesIsRefusedByTheReader",
             "add_work_item",
             R"({"issue_id":"P-1","minutes":-5,"description":"x"})",
             {},
             {},
             bad_arguments(
                 "failed to deserialize parameters: invalid value: integer `-5`, expected u32")},
        Case{"AddOfFractionalMinutesIsRefusedByTheReader",
             "add_work_item",
             R"({"issue_id":"P-1","minutes":1.5,"description":"x"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: invalid type: floating point "
                           "`1.5`, expected u32")},
        Case{
            "AddDryRunChecksNothing",
            "add_work_item",
            R"({"issue_id":"P-1","minutes":0,"description":"","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"add_work_item","args":"issue_id=P-1 minutes=0 has_description=false"})")},
        Case{"DeleteEncodesBothIds",
             "delete_work_item",
             R"({"issue_id":"P/1","work_item_id":"w 1"})",
             {del("/api/issues/P%2F1/timeTracking/workItems/w%201")},
             {sent_delete("/api/issues/P%2F1/timeTracking/workItems/w%201")},
             ok(R"({"ok":true,"deleted_work_item_id":"w 1"})")},
        Case{"DeleteRefusedIsInternal",
             "delete_work_item",
             R"({"issue_id":"P-1","work_item_id":"w9"})",
             {del("/api/issues/P-1/timeTracking/workItems/w9", 404, "no such item")},
             {sent_delete("/api/issues/P-1/timeTracking/workItems/w9")},
             rpc(-32603,
                 "HTTP 404 from {base}/api/issues/P-1/timeTracking/workItems/w9: no such item")},
        Case{
            "DeleteDryRunSendsNothing",
            "delete_work_item",
            R"({"issue_id":"P-1","work_item_id":"w9","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"delete_work_item","args":"issue_id=P-1 work_item_id=w9"})")}),
    case_name);

}  // namespace
