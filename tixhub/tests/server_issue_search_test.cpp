// search_issues and get_issue against the fake YouTrack.

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// The target ends at `&query=` so a case can append the encoded query and then `&$top=` and
// `&$skip=`. With `{}` nothing is appended, so a missing query is sent as an empty one, not left
// out. In the encoding case `: ` turns into `%3A%20`, `#` into `%23` and `é` into its two UTF-8
// bytes `%C3%A9`. The field list is part of the target, so a change in what the tool asks for must
// be made here too.
const std::string k_search =
    "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,"
    "name)),assignee(fullName,login)&query=";
// Asks for more than the search does: the description, the tags and the `minutes` of a field
// value, which the dossier case needs to hand back Estimation as 90 minutes with its text "1h
// 30m". The id P-1 is fixed in the string, so the case for P-9 spells its target out.
const std::string k_issue =
    "/api/issues/P-1?fields=idReadable,summary,description,tags(id,name),customFields(name,"
    "value(login,fullName,presentation,name,minutes))";
// The first page of up to 100 entries. The replies in these cases hold fewer than that, and their
// sent lists name this target once, so a page that is not full ends the reading.
const std::string k_comments =
    "/api/issues/P-1/comments?fields=id,created,updated,text,author(login,fullName)&$top=100&$"
    "skip=0";
const std::string k_work =
    "/api/issues/P-1/timeTracking/workItems?fields=date,duration(minutes,presentation),author("
    "login,fullName),text&$top=100&$skip=0";
// Asks for dates and flags that the search leaves out of its own sprint request, so the two
// targets are not interchangeable. The dossier reply omits `archived`, and the answer fills it in
// as false.
const std::string k_sprints =
    "/api/issues/P-1/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0";
// Both phrases of the link type are requested because the answer's `verb` is chosen from them: the
// INWARD directed link gets `targetToSource`, "is required for". The second link has no direction
// and is undirected, so it is answered as OUTWARD, without a `verb`, and keeps its empty issue
// list.
const std::string k_links =
    "/api/issues/P-1/links?fields=direction,linkType(name,localizedName,sourceToTarget,"
    "targetToSource,directed),issues(idReadable,summary,resolved)&$top=100&$skip=0";

// The search makes one of these reads for each issue it finds, so two hits mean three requests. An
// empty list (P-2) and a refused read (the 403 case) both leave the `sprints` key out of that
// issue. With just id and name requested, the other sprint keys come back as false or null. The id
// is pasted in unencoded, which is enough for ids such as P-1.
std::string search_sprints(const std::string& id) {
  return "/api/issues/" + id + "/sprints?fields=id,name&$top=100&$skip=0";
}

// Adds nothing to the fixture; it gives these cases a suite name of their own.
class SearchToolTest : public ToolCaseTest {};

// One body serves the whole table: a case carries the tool, its arguments, the fake's routes, the
// requests expected to arrive and the expected reply. New behaviour is covered by adding a case,
// not a test body.
TEST_P(SearchToolTest, Answers) {
  run(GetParam());
}

// Failures fall into three kinds here. Arguments that do not decode are refused with no request
// sent. A failed main read ends the call with -32603, as for P-9, where none of the other four
// reads follow. A failed part of the dossier becomes a warning: the 403 on comments leaves an
// empty list, and the link whose `linkType` is 7 is skipped as entry 0, while the remaining reads
// still happen.
INSTANTIATE_TEST_SUITE_P(
    Tools, SearchToolTest,
    ::testing::Values(
        Case{
            "SearchWithoutArgumentsSendsTheEmptyQueryAndReadsSprints",
            "search_issues",
            "{}",
            {get(k_search,
                 R"([{"idReadable":"P-1","summary":"One","customFields":[{"name":"State","value":{"name":"Open"}},{"name":"Due"}],"assignee":{"login":"ann"}},
                      {"idReadable":"P-2","summary":null,"customFields":[]}])"),
             get(search_sprints("P-1"), R"([{"id":"s1","name":"Sprint 1"}])"),
             get(search_sprints("P-2"), "[]")},
            {sent_get(k_search), sent_get(search_sprints("P-1")), sent_get(search_sprints("P-2"))},
            ok(R"([{"idReadable":"P-1","summary":"One","description":"","customFields":[{"name":"State","value":{"name":"Open"}},{"name":"Due","value":null}],
                    "sprints":[{"id":"s1","name":"Sprint 1","isCurrent":false,"start":null,"finish":null,"archived":false}]},
                   {"idReadable":"P-2","summary":"","description":"","customFields":[]}])")},
        Case{"QueryIsEncodedAndZeroLimitsAreSent",
             "search_issues",
             R"({"query":"project: P #Unresolved é","top":0,"skip":0,"limit":5})",
             {get(k_search + "project%3A%20P%20%23Unresolved%20%C3%A9&$top=0&$skip=0", "[]")},
             {sent_get(k_search + "project%3A%20P%20%23Unresolved%20%C3%A9&$top=0&$skip=0")},
             ok("[]")},
        Case{"FailedSprintReadOnlyDropsThatIssuesSprints",
             "search_issues",
             R"({"top":1})",
             {get(k_search + "&$top=1", R"([{"idReadable":"P-1","summary":"One"}])"),
              fail("GET", search_sprints("P-1"), 403, "no")},
             {sent_get(k_search + "&$top=1"), sent_get(search_sprints("P-1"))},
             ok(R"([{"idReadable":"P-1","summary":"One","description":"","customFields":[]}])")},
        Case{"RefusedSearchIsInternalWithTheClientText",
             "search_issues",
             R"({"query":"x"})",
             {fail("GET", k_search + "x", 400, "bad query")},
             {sent_get(k_search + "x")},
             rpc(-32603, "HTTP 400 from {base}" + k_search + "x: bad query")},
        Case{"NegativeTopIsRefusedByTheReader",
             "search_issues",
             R"({"top":-1})",
             {},
             {},
             bad_arguments(
                 "failed to deserialize parameters: invalid value: integer `-1`, expected u32")},
        Case{
            "DossierHoldsEveryPartInOrder",
            "get_issue",
            R"({"issue_id":"P-1"})",
            {get(k_issue,
                 R"({"idReadable":"P-1","summary":"S","description":"D","tags":[{"id":"t1","name":"backend"}],
                      "customFields":[{"name":"Estimation","value":{"minutes":90,"presentation":"1h 30m"}}]})"),
             get(k_comments,
                 R"([{"id":"c1","created":1,"text":"hi","author":{"login":"ann","fullName":"Ann"}}])"),
             get(k_work,
                 R"([{"date":5,"duration":{"minutes":30,"presentation":"30m"},"author":{"login":"ann","fullName":"Ann"},"text":"w"}])"),
             get(k_sprints,
                 R"([{"id":"s1","name":"Sprint 1","isCurrent":true,"start":10,"finish":20}])"),
             get(k_links,
                 R"([{"direction":"INWARD","linkType":{"name":"Depend","sourceToTarget":"depends on","targetToSource":"is required for","directed":true},
                       "issues":[{"idReadable":"P-2","summary":"Two","resolved":7}]},
                      {"linkType":{"name":"Relates","directed":false},"issues":[]}])")},
            {sent_get(k_issue), sent_get(k_comments), sent_get(k_work), sent_get(k_sprints),
             sent_get(k_links)},
            ok(R"({"issue":{"idReadable":"P-1","summary":"S","description":"D","customFields":[{"name":"Estimation","value":{"minutes":90,"presentation":"1h 30m"}}],
                            "tags":[{"id":"t1","name":"backend"}]},
                    "comments":[{"id":"c1","created":1,"updated":null,"text":"hi","author":{"login":"ann","fullName":"Ann"}}],
                    "workItems":[{"date":5,"duration":{"minutes":30,"presentation":"30m"},"author":{"login":"ann","fullName":"Ann"},"text":"w"}],
                    "sprints":[{"id":"s1","name":"Sprint 1","isCurrent":true,"start":10,"finish":20,"archived":false}],
                    "links":[{"direction":"INWARD","linkType":{"name":"Depend","sourceToTarget":"depends on","targetToSource":"is required for","directed":true},
                              "verb":"is required for","issues":[{"idReadable":"P-2","summary":"Two","description":"","resolved":7,"customFields":[]}]},
                             {"direction":"OUTWARD","linkType":{"name":"Relates","directed":false},"issues":[]}],
                    "warnings":[]})")},
        Case{"FailedPartsBecomeWarnings",
             "get_issue",
             R"({"issue_id":"P-1"})",
             {get(k_issue, R"({"idReadable":"P-1"})"), fail("GET", k_comments, 403, "hidden"),
              get(k_work, "[]"), get(k_sprints, "[]"),
              get(k_links, R"([{"direction":"OUTWARD","linkType":7}])")},
             {sent_get(k_issue), sent_get(k_comments), sent_get(k_work), sent_get(k_sprints),
              sent_get(k_links)},
             ok(R"({"issue":{"idReadable":"P-1","summary":"","description":"","customFields":[]},
                    "comments":[],"workItems":[],"sprints":[],"links":[],
                    "warnings":["comments: HTTP 403 from {base})" +
                k_comments + R"(: hidden",
                                "links: skipped entry 0: invalid type: integer `7`, expected struct IssueLinkType"]})")},
        Case{"UnknownIssueIsInternal",
             "get_issue",
             R"({"issue_id":"P-9"})",
             {fail("GET",
                   "/api/issues/P-9?fields=idReadable,summary,description,tags(id,name),"
                   "customFields(name,value(login,fullName,presentation,name,minutes))",
                   404, "Not found")},
             {sent_get("/api/issues/P-9?fields=idReadable,summary,description,tags(id,name),"
                       "customFields(name,value(login,fullName,presentation,name,minutes))")},
             rpc(-32603,
                 "HTTP 404 from {base}/api/issues/P-9?fields=idReadable,summary,description,"
                 "tags(id,name),customFields(name,value(login,fullName,presentation,name,"
                 "minutes)): Not found")},
        Case{"DossierNeedsAnIssueId",
             "get_issue",
             R"({"issueId":"P-1"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `issue_id`")}),
    case_name);

}  // namespace
