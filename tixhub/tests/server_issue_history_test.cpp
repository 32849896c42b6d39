// get_issue_activities and get_issue_timeline against the fake YouTrack.

#include <fmt/format.h>

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// Has no issue in front and no number behind, so a case can put an encoded id before it and the
// offset after it. Id "P 1/x" must go out as P%201%2Fx, because a bare slash would split it into
// two path segments.
const std::string k_activities =
    "/activities?fields=id,timestamp,author(login,fullName),category(id),field(name,customField("
    "name)),added(name,id,localizedName,shortName,text),removed(name,id,localizedName,shortName,"
    "text)&$top=100&$skip=";

// Request for one page of P-1. Offsets rise by the page size of 100 until the limit is reached or
// a page comes back short: limit 250 reads 0, 100 and 200 and cuts the 300 entries to 250, while a
// second page of 20 ends the reading at 120. Limit 0 still costs one request.
std::string activities_page(int skip) {
  return "/api/issues/P-1" + k_activities + std::to_string(skip);
}

// Activities a<from> .. a<to - 1>, as YouTrack sends them or (written) as the tool answers.
std::string activities(int from, int to, bool written) {
  std::string out = "[";
  // The upper bound is left out: from 100 to 120 gives the 20 entries a100 to a119, and equal
  // bounds give an empty array.
  for (int i = from; i < to; ++i) {
    // Doubled braces are fmt's way to write one brace, and {0} serves for both id and timestamp: i
    // = 5 gives {"id":"a5","timestamp":5}. The written form shows what the tool fills in for parts
    // that were not sent: empty texts for author and category, null for field, added and removed.
    out += written ? fmt::format(
                         R"({{"id":"a{0}","timestamp":{0},"author":{{"login":"","fullName":""}},)"
                         R"("category":{{"id":""}},"field":null,"added":null,"removed":null}})",
                         i)
                   : fmt::format(R"({{"id":"a{0}","timestamp":{0}}})", i);
    out += i + 1 < to ? "," : "";
  }
  return out + "]";
}

// Begins with the question mark, so it follows the issue's path directly. The value sub-fields
// serve both the estimation, read from minutes, and the assignee, shown by fullName.
const std::string k_timeline_fields =
    "?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name,minutes)),"
    "links(direction,linkType(name,sourceToTarget,targetToSource),issues(idReadable))";
// Ends at the equals sign; cases add the encoded query and the paging. The text #nothing must go
// out as %23nothing, since a bare # would start the URL fragment and the query would arrive empty.
// The search yields ids only, and an issue it finds is then read on its own with
// k_timeline_fields.
const std::string k_search = "/api/issues?fields=idReadable&query=";

// Text, not a number, so that it can be joined into k_charted as it stands.
constexpr const char* k_mar1 = "1709251200000";  // 2024-03-01T00:00Z

// The first literal is wrapped in std::string because two character pointers cannot be added.
// Deadline holds its time one level deeper, inside an object, and 1710028800000 is nine days after
// k_mar1, so 2024-03-10. The Subtask links tell the family by direction: INWARD gives the parent
// P-0, OUTWARD the children P-2 and P-3.
const std::string k_charted =
    std::string(R"({"idReadable":"P-1","summary":"S","customFields":[
    {"name":"Start date","value":)") +
    k_mar1 + R"(},{"name":"Estimation","value":{"minutes":600,"presentation":"1d 2h"}},
    {"name":"Assignee","value":{"login":"ann","fullName":"Ann"}},{"name":"Deadline","value":{"value":1710028800000}}],
  "links":[{"direction":"OUTWARD","linkType":{"name":"Depend","sourceToTarget":"Depends On","targetToSource":"is required for"},"issues":[{"idReadable":"X-1"}]},
           {"direction":"INWARD","linkType":{"name":"Subtask","sourceToTarget":"parent for","targetToSource":"subtask of"},"issues":[{"idReadable":"P-0"}]},
           {"direction":"OUTWARD","linkType":{"name":"Subtask","sourceToTarget":"parent for","targetToSource":"subtask of"},"issues":[{"idReadable":"P-2"},{"idReadable":"P-3"}]}]})";

// The entry expected for k_charted; just the end and its flag differ between cases. Without a
// stored end it is counted from the start: 600 minutes at minutes_per_day 600 are one day, so
// 2024-03-02, and with the default day the estimation runs into a second one, so 2024-03-03. When
// due_date_field names Deadline, its date wins and the flag is true.
std::string charted(const std::string& end, bool stored) {
  return R"({"id":"P-1","summary":"S","start_date":"2024-03-01","estimation_minutes":600,"end_date":")" +
         end + R"(","end_date_stored":)" + (stored ? "true" : "false") +
         R"(,"assignee":"Ann","dependencies":["X-1"],"parent":"P-0","children":["P-2","P-3"]})";
}

class HistoryToolTest : public ToolCaseTest {};

// Empty lists of routes and requests mean the tool must refuse before sending anything, as for
// limit -1 or minutes_per_day 1.5.
TEST_P(HistoryToolTest, Answers) {
  run(GetParam());
}

// A timeline takes either a query or a list of ids. Null counts as not given, but an empty list
// counts as given and so clashes with a query. Ids are checked before the first read: the bad
// second id in P-1 and "." keeps P-1 from being read too. An id given twice is read and shown
// twice, and one failed read drops the entries already read. A stored date of 9223372036854775807
// milliseconds lies past year 9999 and leaves the entry without an end instead of failing the
// call.
INSTANTIATE_TEST_SUITE_P(
    Tools, HistoryToolTest,
    ::testing::Values(
        Case{
            "ActivitiesKeepWhatYouTrackSent",
            "get_issue_activities",
            R"({"issue_id":"P 1/x"})",
            {get(
                "/api/issues/P%201%2Fx" + k_activities + "0",
                R"([{"id":"a1","timestamp":5,"author":{"login":"ann","fullName":"Ann"},"category":{"id":"CustomFieldCategory"},
                       "field":{"name":"State","customField":{"name":"State"}},"added":[{"name":"Fixed","$type":"StateBundleElement"}],"removed":null},
                      {"id":"a2","timestamp":6,"category":{"id":"CommentsCategory"},"added":"text"}])")},
            {sent_get("/api/issues/P%201%2Fx" + k_activities + "0")},
            ok(R"([{"id":"a1","timestamp":5,"author":{"login":"ann","fullName":"Ann"},"category":{"id":"CustomFieldCategory"},
                     "field":{"name":"State","customField":{"name":"State"}},"added":[{"name":"Fixed","$type":"StateBundleElement"}],"removed":null},
                    {"id":"a2","timestamp":6,"author":{"login":"","fullName":""},"category":{"id":"CommentsCategory"},"field":null,"added":"text","removed":null}])")},
        Case{"ActivitiesStopAtTheDefaultLimitOfOneHundred",
             "get_issue_activities",
             R"({"issue_id":"P-1","limit":null})",
             {get(activities_page(0), activities(0, 100, false))},
             {sent_get(activities_page(0))},
             ok(activities(0, 100, true))},
        Case{"ActivitiesReadPagesUpToTheLimitAndCut",
             "get_issue_activities",
             R"({"issue_id":"P-1","limit":250})",
             {get(activities_page(0), activities(0, 100, false)),
              get(activities_page(100), activities(100, 200, false)),
              get(activities_page(200), activities(200, 300, false))},
             {sent_get(activities_page(0)), sent_get(activities_page(100)),
              sent_get(activities_page(200))},
             ok(activities(0, 250, true))},
        Case{"ActivitiesEndWithAShortPage",
             "get_issue_activities",
             R"({"issue_id":"P-1","limit":250})",
             {get(activities_page(0), activities(0, 100, false)),
              get(activities_page(100), activities(100, 120, false))},
             {sent_get(activities_page(0)), sent_get(activities_page(100))},
             ok(activities(0, 120, true))},
        Case{"ActivitiesWithLimitZeroStillReadOnePage",
             "get_issue_activities",
             R"({"issue_id":"P-1","limit":0})",
             {get(activities_page(0), activities(0, 3, false))},
             {sent_get(activities_page(0))},
             ok("[]")},
        Case{"ActivitiesFailedReadIsInternal",
             "get_issue_activities",
             R"({"issue_id":"P-1"})",
             {fail("GET", activities_page(0), 404, "no issue")},
             {sent_get(activities_page(0))},
             rpc(-32603, "HTTP 404 from {base}" + activities_page(0) + ": no issue")},
        Case{"ActivitiesRefuseANegativeLimit",
             "get_issue_activities",
             R"({"issue_id":"P-1","limit":-1})",
             {},
             {},
             bad_arguments(
                 "failed to deserialize parameters: invalid value: integer `-1`, expected u32")},
        Case{"TimelineOfIdsReadsEachInOrderRepeatsKept",
             "get_issue_timeline",
             R"({"issue_ids":["P-1","P-1"],"query":null})",
             {get("/api/issues/P-1" + k_timeline_fields, k_charted)},
             {sent_get("/api/issues/P-1" + k_timeline_fields),
              sent_get("/api/issues/P-1" + k_timeline_fields)},
             ok(R"({"entries":[)" + charted("2024-03-03", false) + "," +
                charted("2024-03-03", false) + "]}")},
        Case{"TimelineTakesTheOverrides",
             "get_issue_timeline",
             R"({"issue_ids":["P-1"],"minutes_per_day":600,"dependency_link":"DEPENDS ON"})",
             {get("/api/issues/P-1" + k_timeline_fields, k_charted)},
             {sent_get("/api/issues/P-1" + k_timeline_fields)},
             ok(R"({"entries":[)" + charted("2024-03-02", false) + "]}")},
        Case{"TimelineOfAQueryPrefersTheStoredEnd",
             "get_issue_timeline",
             R"({"query":"project: P","due_date_field":"Deadline"})",
             {get(k_search + "project%3A%20P&$top=100&$skip=0", R"([{"idReadable":"P-1"}])"),
              get("/api/issues/P-1" + k_timeline_fields, k_charted)},
             {sent_get(k_search + "project%3A%20P&$top=100&$skip=0"),
              sent_get("/api/issues/P-1" + k_timeline_fields)},
             ok(R"({"entries":[)" + charted("2024-03-10", true) + "]}")},
        Case{"TimelineOfAQueryFindingNothingIsEmpty",
             "get_issue_timeline",
             R"({"query":"#nothing"})",
             {get(k_search + "%23nothing&$top=100&$skip=0", "[]")},
             {sent_get(k_search + "%23nothing&$top=100&$skip=0")},
             ok(R"({"entries":[]})")},
        Case{
            "TimelineEndPastYear9999IsNoEndAtAll",
            "get_issue_timeline",
            R"({"issue_ids":["P-1"]})",
            {get(
                "/api/issues/P-1" + k_timeline_fields,
                R"({"idReadable":"P-1","summary":"S","customFields":[{"name":"Due date","value":9223372036854775807}]})")},
            {sent_get("/api/issues/P-1" + k_timeline_fields)},
            ok(R"({"entries":[{"id":"P-1","summary":"S","dependencies":[],"children":[]}]})")},
        Case{"TimelineFailsWholeOnAFailedRead",
             "get_issue_timeline",
             R"({"issue_ids":["P-1","P-2"]})",
             {get("/api/issues/P-1" + k_timeline_fields, k_charted),
              fail("GET", "/api/issues/P-2" + k_timeline_fields, 404, "no issue")},
             {sent_get("/api/issues/P-1" + k_timeline_fields),
              sent_get("/api/issues/P-2" + k_timeline_fields)},
             rpc(-32603, "HTTP 404 from {base}/api/issues/P-2" + k_timeline_fields + ": no issue")},
        Case{"TimelineRefusesBothSelectors",
             "get_issue_timeline",
             R"({"query":"x","issue_ids":[]})",
             {},
             {},
             rpc(-32602, "provide either query or issue_ids, not both")},
        Case{"TimelineRefusesAnEmptyList",
             "get_issue_timeline",
             R"({"issue_ids":[]})",
             {},
             {},
             rpc(-32602, "provide a non-empty query or issue_ids")},
        Case{"TimelineRefusesABlankQuery",
             "get_issue_timeline",
             R"({"query":" \t "})",
             {},
             {},
             rpc(-32602, "provide a non-empty query or issue_ids")},
        Case{"TimelineRefusesNoSelector",
             "get_issue_timeline",
             R"({"query":null,"minutes_per_day":-30})",
             {},
             {},
             rpc(-32602, "provide a non-empty query or issue_ids")},
        Case{"TimelineRefusesADotIdBeforeAnyRead",
             "get_issue_timeline",
             R"({"issue_ids":["P-1","."]})",
             {},
             {},
             rpc(-32602, "invalid issue_ids: id '.' cannot be used in a request path")},
        Case{"TimelineMinutesPerDayMustBeAnInteger",
             "get_issue_timeline",
             R"({"issue_ids":["P-1"],"minutes_per_day":1.5})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: invalid type: floating point "
                           "`1.5`, expected i64")},
        Case{"TimelineIdsMustBeTexts",
             "get_issue_timeline",
             R"({"issue_ids":["P-1",2]})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: invalid type: integer `2`, "
                           "expected a string")}),
    case_name);

}  // namespace
