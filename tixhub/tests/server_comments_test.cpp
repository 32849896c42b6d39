// list_comments and add_comment against the fake YouTrack.

#include <fmt/format.h>

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// Serves as route, as expected request and as part of the expected error text, so a change to the
// requested fields is made in this one place.
const std::string k_issue =
    "/api/issues/P-1?fields=idReadable,summary,description,tags(id,name),customFields(name,"
    "value(login,fullName,presentation,name,minutes))";
// Stops at `$skip=` so that each case can append the offset: "0" for the first page, "100" for the
// second. The other lists below have their zero offset built in.
const std::string k_comments =
    "/api/issues/P-1/comments?fields=id,created,updated,text,author(login,fullName)&$top=100&$"
    "skip=";
const std::string k_work =
    "/api/issues/P-1/timeTracking/workItems?fields=date,duration(minutes,presentation),author("
    "login,fullName),text&$top=100&$skip=0";
const std::string k_sprints =
    "/api/issues/P-1/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0";
const std::string k_links =
    "/api/issues/P-1/links?fields=direction,linkType(name,localizedName,sourceToTarget,"
    "targetToSource,directed),issues(idReadable,summary,resolved)&$top=100&$skip=0";
const std::string k_add = "/api/issues/P-1/comments?fields=id,text";

// Comments c<from> .. c<to - 1>, as YouTrack sends them or (written) as the tool answers.
std::string comments(int from, int to, bool written) {
  // The range is half open: comments(100, 101, false) gives the one comment c100, and comments(0,
  // 101, true) gives c0 to c100.
  std::string out = "[";
  for (int i = from; i < to; ++i) {
    // The format is picked at run time, which fmt accepts only through fmt::runtime. Doubled
    // braces print one brace, and {0} puts the same number into id, created and text. The incoming
    // form leaves out updated and author; the answer form shows them as null and as empty strings,
    // which is what the tool must fill in.
    out += fmt::format(
        fmt::runtime(
            written
                ? R"({{"id":"c{0}","created":{0},"updated":null,"text":"t{0}","author":{{"login":"","fullName":""}}}})"
                : R"({{"id":"c{0}","created":{0},"text":"t{0}"}})"),
        i);
    // A comma follows each comment but the last, so the text stays valid JSON. An empty range
    // skips the loop and gives "[]".
    out += i + 1 < to ? "," : "";
  }
  return out + "]";
}

// The dossier reads that list_comments makes after the issue and its comments.
std::vector<Route> other_parts(unsigned work_status = 200) {
  // Only the work item read can be made to fail; sprints and links answer with empty lists
  // whatever the status.
  return {work_status == 200 ? get(k_work, "[]") : fail("GET", k_work, work_status, "no"),
          get(k_sprints, "[]"), get(k_links, "[]")};
}

// Takes both lists by value and appends to its own copy, so a case can join its issue and comment
// routes with other_parts() in one expression.
std::vector<Route> with(std::vector<Route> first, std::vector<Route> rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// The requests of a call whose comments fit on one page. It is built from the strings above when
// the program starts, so it must stay below them in the file.
const std::vector<Sent> k_dossier_reads = {sent_get(k_issue), sent_get(k_comments + "0"),
                                           sent_get(k_work), sent_get(k_sprints),
                                           sent_get(k_links)};

class CommentToolTest : public ToolCaseTest {};

// A case holds the tool, its arguments, the prepared routes, the requests expected and the answer
// expected.
TEST_P(CommentToolTest, Answers) {
  run(GetParam());
}

// A full page of 100 comments leads to a second read at offset 100, and the page of one ends the
// paging. A 403 on work items still gives "[]", while a 403 on the comments fails the call, though
// the remaining reads are still expected. An unknown issue ends the call after one request. For
// add_comment, blank and empty texts go to YouTrack as they are, null is rejected before a request
// is sent, and a dry run sends nothing and shows only has_text=true.
INSTANTIATE_TEST_SUITE_P(
    Tools, CommentToolTest,
    ::testing::Values(
        Case{"ListReadsEveryPage",
             "list_comments",
             R"({"issue_id":"P-1"})",
             with({get(k_issue, R"({"idReadable":"P-1"})"),
                   get(k_comments + "0", comments(0, 100, false)),
                   get(k_comments + "100", comments(100, 101, false))},
                  other_parts()),
             {sent_get(k_issue), sent_get(k_comments + "0"), sent_get(k_comments + "100"),
              sent_get(k_work), sent_get(k_sprints), sent_get(k_links)},
             ok(comments(0, 101, true))},
        Case{"ListOfAnIssueWithoutCommentsIsEmpty", "list_comments", R"({"issue_id":"P-1"})",
             with({get(k_issue, R"({"idReadable":"P-1"})"), get(k_comments + "0", "[]")},
                  other_parts(403)),
             k_dossier_reads, ok("[]")},
        Case{"FailedCommentReadFailsTheCall", "list_comments", R"({"issue_id":"P-1"})",
             with({get(k_issue, R"({"idReadable":"P-1"})"),
                   fail("GET", k_comments + "0", 403, "hidden")},
                  other_parts()),
             k_dossier_reads, rpc(-32603, "HTTP 403 from {base}" + k_comments + "0: hidden")},
        Case{"ListOfAnUnknownIssueIsInternal",
             "list_comments",
             R"({"issue_id":"P-1"})",
             {fail("GET", k_issue, 404, "Not found")},
             {sent_get(k_issue)},
             rpc(-32603, "HTTP 404 from {base}" + k_issue + ": Not found")},
        Case{"AddSendsBlanksUnchanged",
             "add_comment",
             R"({"issue_id":"P-1","text":"  "})",
             {post(k_add, R"({"id":"c9","text":"  "})")},
             {sent_post(k_add, R"({"text":"  "})")},
             ok(R"({"ok":true,"issue_id":"P-1"})")},
        Case{"AddOfAnEmptyTextIsYouTracksCall",
             "add_comment",
             R"({"issue_id":"P-1","text":""})",
             {fail("POST", k_add, 400, "text is required")},
             {sent_post(k_add, R"({"text":""})")},
             rpc(-32603, "HTTP 400 from {base}" + k_add + ": text is required")},
        Case{
            "AddDryRunShowsOnlyThatThereIsText",
            "add_comment",
            R"({"issue_id":"P-1","text":"secret words","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"add_comment","args":"issue_id=P-1 has_text=true"})")},
        Case{"AddNeedsText",
             "add_comment",
             R"({"issue_id":"P-1","text":null})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: invalid type: null, expected a "
                           "string")}),
    case_name);

}  // namespace
