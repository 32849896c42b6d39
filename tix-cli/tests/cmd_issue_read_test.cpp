// tix issue inspect, history and sprint show in-process against the fake YouTrack: the report
// of a whole dossier byte for byte, the JSON forms with their key order, the history's query
// string and paging, and the refusals made before any request.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <tix/commands/issue.hpp>

#include "cmd_issue_support.hpp"

namespace tix_cmd_test {
namespace {

// ---- inspect

const std::string k_issue_read =
    "/api/issues/PROJ-12?fields=idReadable,summary,description,tags(id,name),customFields(name,"
    "value(login,fullName,presentation,name,minutes))";
// The comments, work item, sprint and link lists are each asked for in pages of 100 from offset 0.
// The scripted lists are far shorter than a page, so one request per list is expected.
const std::string k_comments_read =
    "/api/issues/PROJ-12/comments?fields=id,created,updated,text,author(login,fullName)&$top=100&"
    "$skip=0";
const std::string k_work_read =
    "/api/issues/PROJ-12/timeTracking/workItems?fields=date,duration(minutes,presentation),author("
    "login,fullName),text&$top=100&$skip=0";
const std::string k_sprints_read =
    "/api/issues/PROJ-12/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0";
const std::string k_links_read =
    "/api/issues/PROJ-12/links?fields=direction,linkType(name,localizedName,sourceToTarget,"
    "targetToSource,directed),issues(idReadable,summary,resolved)&$top=100&$skip=0";

// Each field exercises one rendering rule. The CRLF and the final newline of the description must
// leave two plain indented lines, the two assignees are joined with a comma, the server's "1d 2h"
// is printed rather than a value worked out from 600 minutes, and the null spent time becomes N/A.
// The assignee piece uses the json delimiter because the text `(s)"` contains the sequence that
// would end a plain raw string.
const std::string k_dossier_issue =
    R"({"idReadable":"PROJ-12","summary":"Crash when saving",)"
    R"("description":"Steps:\r\n1. open the editor\n",)"
    R"("tags":[{"id":"t1","name":"backend"},{"id":"t2","name":"urgent"}],)"
    R"("customFields":[{"name":"Type","value":{"name":"Task"}},)"
    R"({"name":"State","value":{"name":"In Progress"}},)"
    R"json({"name":"Assignee(s)","value":[{"fullName":"Dev One"},{"fullName":"Dev Two"}]},)json"
    R"({"name":"Estimation","value":{"minutes":600,"presentation":"1d 2h"}},)"
    R"({"name":"Spent time","value":null}]})";

// Builds two comments more than the report shows: the expected output starts at comment 3, so the
// last five in server order are kept and comments 1 and 2 are dropped.
std::string seven_comments() {
  std::string out = "[";
  for (int i = 1; i <= 7; ++i) {
    // The base is 2026-03-01 09:15 UTC and each comment adds a minute, so comment 4 prints as
    // 09:19 and comment 7 as 09:22. Comment 3 has no created key at all, which the report shows as
    // a single dash.
    const std::string created =
        i == 3 ? "" : fmt::format(R"("created":{},)", 1772356500000 + i * 60000);
    // The doubled backslashes put the JSON escapes for newline and tab into the body, so real
    // control characters exist only after parsing. The report must fold them and the run of spaces
    // into single spaces to keep the comment on one line.
    const std::string text = i == 4 ? "many   spaces\\nand\\tbreaks" : fmt::format("comment {}", i);
    // Doubled braces are literal braces to fmt. The third placeholder takes the whole created
    // member with its own trailing comma, so leaving it empty for comment 3 still gives valid
    // JSON.
    out += fmt::format(
        R"({}{{"id":"c{}",{}"text":"{}","author":{{"login":"dev","fullName":"Dev One"}}}})",
        i == 1 ? "" : ",", i, created, text);
  }
  return out + "]";
}

// The first two items have no presentation, so their durations are worked out from the minutes
// with a day of six hours: 90 gives 1h 30m, and 600 is 10 hours, hence 1d 4h. The authors cover
// login only, full name only and neither, which prints as unknown. In the last item a zero date
// becomes unknown-date and a zero duration prints as nothing, leaving two spaces in a row.
const std::string k_work_items =
    R"([{"date":1772323200000,"duration":{"minutes":90},"author":{"login":"dev"},"text":"Investigation"},)"
    R"({"date":1772323200000,"duration":{"minutes":600},"author":{"fullName":"Dev One"},"text":"Fix"},)"
    R"({"date":1772323200000,"duration":{"minutes":45,"presentation":"45m"},"author":{},"text":"Review"},)"
    R"({"date":0,"duration":{"minutes":0},"author":{},"text":"Nothing"}])";

const std::string k_sprints =
    R"([{"id":"s6","name":"Sprint 6"},{"id":"s7","name":"Sprint 7","isCurrent":true}])";

// Covers the label choice of the text report: the type name when there is one, then targetToSource
// ("cloned by"), then the fixed word "linked". A link with several issues gives one line per
// issue, and a type with an empty issue list gives no line. Only an issue with a resolved time
// gets the [resolved] mark.
const std::string k_links =
    R"([{"direction":"INWARD","linkType":{"name":"Depend","sourceToTarget":"depends on",)"
    R"("targetToSource":"is required for","directed":true},)"
    R"("issues":[{"idReadable":"PROJ-10","summary":"Refactor storage layer","resolved":1700000000000},)"
    R"({"idReadable":"PROJ-11","summary":"Open one"}]},)"
    R"({"linkType":{"name":"Relates","localizedName":"Relates to"},"issues":[]},)"
    R"({"linkType":{"name":"","targetToSource":"cloned by"},"issues":[{"idReadable":"X-1","summary":"S"}]},)"
    R"({"linkType":{"name":""},"issues":[{"idReadable":"X-2","summary":"T"}]}])";

// The report is split around the comments section, the one part that differs between the full
// report and the one with a failed comments read. Priority is absent from the scripted issue and
// Spent time is null; both must print N/A.
const std::string k_report_head =
    "PROJ-12: Crash when saving\n"
    "\n"
    "Description:\n"
    "  Steps:\n"
    "  1. open the editor\n"
    "\n"
    "Fields:\n"
    "  Type:        Task\n"
    "  State:       In Progress\n"
    "  Priority:    N/A\n"
    "  Assignee:    Dev One, Dev Two\n"
    "  Estimation:  1d 2h\n"
    "  Spent time:  N/A\n"
    "  Tags:        backend, urgent\n"
    "\n"
    "Sprints:\n"
    "  - Sprint 6\n"
    "  - Sprint 7 [current]\n"
    "\n";

const std::string k_report_tail =
    "\n"
    "Recent work items:\n"
    "  - 2026-03-01 00:00 1h 30m dev: Investigation\n"
    "  - 2026-03-01 00:00 1d 4h Dev One: Fix\n"
    "  - 2026-03-01 00:00 45m unknown: Review\n"
    "  - unknown-date  unknown: Nothing\n"
    "\n"
    "Links:\n"
    "  - Depend: PROJ-10 Refactor storage layer [resolved]\n"
    "  - Depend: PROJ-11 Open one\n"
    "  - cloned by: X-1 S\n"
    "  - linked: X-2 T\n";

// Scripts the five reads behind one dossier. The comments answer is a parameter so that a test can
// make this one secondary read fail while the others succeed.
class Inspect : public IssueCmdTest {
 protected:
  // The routes are given without a query, so they match whatever fields and paging are asked for.
  // The exact query strings are checked separately, by comparing sent() with reads().
  void script(const Answer& comments) {
    server().on("GET", "/api/issues/PROJ-12", Answer::json(200, k_dossier_issue));
    server().on("GET", "/api/issues/PROJ-12/comments", comments);
    server().on("GET", "/api/issues/PROJ-12/timeTracking/workItems",
                Answer::json(200, k_work_items));
    server().on("GET", "/api/issues/PROJ-12/sprints", Answer::json(200, k_sprints));
    server().on("GET", "/api/issues/PROJ-12/links", Answer::json(200, k_links));
  }
  // The order matters, because it is compared with the request log as a whole. It is the order of
  // fetching, not of printing: sprints are read after comments and work items but printed before
  // them.
  std::vector<std::string> reads() {
    return {"GET " + k_issue_read, "GET " + k_comments_read, "GET " + k_work_read,
            "GET " + k_sprints_read, "GET " + k_links_read};
  }
};

// Neither global flag may change the outcome: with --dry-run the GET requests are still sent, and
// with -q the report is still printed.
TEST_F(Inspect, ReportOfTheWholeDossier) {
  script(Answer::json(200, seven_comments()));
  const Outcome o = tix({"--dry-run", "-q", "issue", "inspect", "PROJ-12"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, k_report_head +
                       "Recent comments:\n"
                       "  - - Dev One: comment 3\n"
                       "  - 2026-03-01 09:19 Dev One: many spaces and breaks\n"
                       "  - 2026-03-01 09:20 Dev One: comment 5\n"
                       "  - 2026-03-01 09:21 Dev One: comment 6\n"
                       "  - 2026-03-01 09:22 Dev One: comment 7\n" +
                       k_report_tail);
  EXPECT_EQ(sent(), reads());
}

// Only the issue itself is essential. When the comments read answers 403, the exit status stays 0,
// the section falls back to (none), the later sections are still filled, and the failure appears
// as a warning at the end of standard output, with standard error left empty.
TEST_F(Inspect, FailedSecondaryReadEndsTheReportWithItsWarning) {
  script(Answer::text(403, "no comments for you"));
  const Outcome o = tix({"issue", "inspect", "PROJ-12"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, k_report_head + "Recent comments:\n  (none)\n" + k_report_tail +
                       "\nWarnings:\n  - comments: HTTP 403 from " + server().base_url() +
                       k_comments_read + ": no comments for you\n");
  EXPECT_EQ(o.err, "");
}

// The null description and the empty lists print (none), and absent fields print N/A. The assignee
// is the exception: both "Assignee" and "Assignee(s)" are present, and the value of the first, A,
// must be the one shown.
TEST_F(Inspect, BareIssueShowsEveryPlaceholder) {
  server().on("GET", "/api/issues/PROJ-12",
              Answer::json(200, R"({"idReadable":"PROJ-12","summary":"Bare","description":null,)"
                                R"("customFields":[{"name":"Assignee","value":{"fullName":"A"}},)"
                                R"json({"name":"Assignee(s)","value":{"fullName":"B"}}]})json"));
  for (const char* part : {"comments", "timeTracking/workItems", "sprints", "links"}) {
    server().on("GET", std::string("/api/issues/PROJ-12/") + part, Answer::json(200, "[]"));
  }
  const Outcome o = tix({"issue", "inspect", "PROJ-12"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(
      o.out,
      "PROJ-12: Bare\n\nDescription:\n  (none)\n\nFields:\n  Type:        N/A\n  State:       "
      "N/A\n  Priority:    N/A\n  Assignee:    A\n  Estimation:  N/A\n  Spent time:  N/A\n  "
      "Tags:        N/A\n\nSprints:\n  (none)\n\nRecent comments:\n  (none)\n\nRecent work "
      "items:\n  (none)\n\nLinks:\n  (none)\n");
}

// The scripted link has no direction, yet the output must say OUTWARD and take its verb from
// sourceToTarget. The comparison is on the raw text, so it also fixes key order, indentation and
// defaults: an absent description becomes an empty string and absent custom fields an empty array,
// for the linked issue too.
TEST_F(Inspect, JsonCarriesDirectionAndVerb) {
  server().on("GET", "/api/issues/PROJ-12",
              Answer::json(200, R"({"idReadable":"PROJ-12","summary":"S"})"));
  for (const char* part : {"comments", "timeTracking/workItems", "sprints"}) {
    server().on("GET", std::string("/api/issues/PROJ-12/") + part, Answer::json(200, "[]"));
  }
  server().on("GET", "/api/issues/PROJ-12/links",
              Answer::json(200, R"([{"linkType":{"name":"Depend","sourceToTarget":"depends on",)"
                                R"("targetToSource":"is required for","directed":true},)"
                                R"("issues":[{"idReadable":"PROJ-2","summary":"T"}]}])"));
  const Outcome o = tix({"--quiet", "issue", "inspect", "PROJ-12", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, R"({
  "issue": {
    "idReadable": "PROJ-12",
    "summary": "S",
    "description": "",
    "customFields": []
  },
  "comments": [],
  "workItems": [],
  "sprints": [],
  "links": [
    {
      "direction": "OUTWARD",
      "linkType": {
        "name": "Depend",
        "sourceToTarget": "depends on",
        "targetToSource": "is required for",
        "directed": true
      },
      "verb": "depends on",
      "issues": [
        {
          "idReadable": "PROJ-2",
          "summary": "T",
          "description": "",
          "customFields": []
        }
      ]
    }
  ],
  "warnings": []
}
)");
}

// In contrast to a secondary read, a failure of the issue read ends the command with status 1,
// nothing on standard output and the cause on standard error.
TEST_F(Inspect, UnreadableIssueFails) {
  server().on("GET", "/api/issues/PROJ-12", Answer::text(404, "no such issue"));
  const Outcome o = tix({"issue", "inspect", "PROJ-12"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, error_text("inspect issue", "HTTP 404 from " + server().base_url() +
                                                   k_issue_read + ": no such issue"));
}

// Numbers from the server at the edges of 64 bits become placeholders, never wrapped dates or
// durations.
TEST(InspectRender, ExtremeServerNumbers) {
  youtrack_client::models::IssueInspect d;
  d.issue.id_readable = "P-1";
  d.issue.summary = "S";
  // Both ends of the range are tried because converting milliseconds to a calendar date can
  // overflow in either direction. Neither may drop the comment or change the order of the two.
  d.comments.push_back({.id = "c", .created = INT64_MAX, .text = "late"});
  d.comments.push_back({.id = "d", .created = INT64_MIN, .text = "early"});
  d.work_items.push_back({.date = INT64_MIN, .duration = {.minutes = INT64_MAX}, .text = "w"});
  std::ostringstream out;
  tix::commands::issue::inspect::render(d, out);
  const std::string report = out.str();
  EXPECT_NE(report.find("  - unknown-date unknown: late\n  - unknown-date unknown: early\n"),
            std::string::npos)
      << report;
  // The expected duration is INT64_MAX taken as seconds with six-hour days: 427007964669202 days
  // of 21600 seconds leave 12607 seconds, which is 3h 30m and 7 seconds. So the conversion from
  // minutes to seconds has to stop at the maximum instead of wrapping.
  EXPECT_NE(report.find("  - unknown-date 427007964669202d 3h 30m unknown: w\n"), std::string::npos)
      << report;
}

// ---- history

const std::string k_activity_path =
    "/api/issues/PROJ-1/activities?fields=id,timestamp,author(login,fullName),category(id),field("
    "name,customField(name)),added(name,id,localizedName,shortName,text),removed(name,id,"
    "localizedName,shortName,text)";
// The categories sent when no --category is given. Their order is part of the expected query, and
// the separating commas are percent-encoded. The pieces join into one string, so the "%" that ends
// one line and the "2C" that opens the next form a single %2C.
const std::string k_default_categories =
    "&categories=IssueCreatedCategory%2CCustomFieldCategory%2CSummaryCategory%"
    "2CDescriptionCategory%2CIssueProjectCategory%2CCommentsCategory%2CLinksCategory%"
    "2CTagsCategory%2CSprintCategory%2CAttachmentsCategory%2CWorkItemCategory";

// Makes one page of `count` activities numbered from `first`, so that consecutive pages can
// continue the numbering: activities(100, 100) holds a100 to a199. Timestamps start at 2025-01-01
// 00:00 UTC and go up by a minute per entry.
std::string activities(int count, int first = 0) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    out +=
        fmt::format(R"({}{{"id":"a{}","timestamp":{},"author":{{"login":"dev"}},)"
                    R"("category":{{"id":"CommentsCategory"}},"added":"c{}","removed":null}})",
                    i == 0 ? "" : ",", first + i, 1735689600000 + (first + i) * 60000, first + i);
  }
  return out + "]";
}

class History : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(History, Runs) {
  check(GetParam());
}

// Dates become UTC midnights in milliseconds: 2025-01-01 is 1735689600000, and 2025-02-01 is 31
// days later, 1738368000000. A limit of 2 still asks for a page of 100 and cuts afterwards. The
// refusals fix the order of checks, limit before --since and --since before --until, since each
// case with two bad values reports only the first. 2025-02-30 has the right shape but is no
// calendar date. Their empty request lists prove that nothing was sent. `{base}` is filled in by
// check().
INSTANTIATE_TEST_SUITE_P(
    Cases, History,
    ::testing::Values(
        RunCase{"default_categories",
                {"issue", "history", "PROJ-1", "--json"},
                {{"GET", "/api/issues/PROJ-1/activities", {Answer::json(200, "[]")}}},
                {"GET " + k_activity_path + k_default_categories + "&$top=100&$skip=0"},
                0,
                "[]\n"},
        RunCase{"categories_joined_and_window_in_utc_ms",
                {"issue", "history", "PROJ-1", "--category", "CommentsCategory", "--since",
                 "2025-01-01", "--category", "TagsCategory", "--until", "2025-02-01"},
                {{"GET", "/api/issues/PROJ-1/activities", {Answer::json(200, "[]")}}},
                {"GET " + k_activity_path +
                 "&categories=CommentsCategory%2CTagsCategory&start=1735689600000&end="
                 "1738368000000&$top=100&$skip=0"},
                0,
                "No activities for PROJ-1 in the requested window.\n"},
        RunCase{
            "limit_below_a_page_reads_one",
            {"issue", "history", "PROJ-1", "--category", "X", "--limit", "2"},
            {{"GET", "/api/issues/PROJ-1/activities", {Answer::json(200, activities(100))}}},
            {"GET " + k_activity_path + "&categories=X&$top=100&$skip=0"},
            0,
            "Activity history for PROJ-1 (2 entries):\n\n"
            "  2025-01-01 00:00 dev                       CommentsCategory       -              "
            "- -> c0\n"
            "  2025-01-01 00:01 dev                       CommentsCategory       -              "
            "- -> c1\n"},
        RunCase{"since_refused_before_any_request",
                {"issue", "history", "PROJ-1", "--since", "2025-02-30", "--until", "nope"},
                {},
                {},
                1,
                "",
                error_text("--since", "expected YYYY-MM-DD, got `2025-02-30`")},
        RunCase{"until_refused",
                {"issue", "history", "PROJ-1", "--until", "2025-1-01"},
                {},
                {},
                1,
                "",
                error_text("--until", "expected YYYY-MM-DD, got `2025-1-01`")},
        RunCase{"zero_limit_first",
                {"issue", "history", "PROJ-1", "--limit", "0", "--since", "bad"},
                {},
                {},
                1,
                "",
                "Error: --limit must be at least 1\n"},
        RunCase{"page_failure",
                {"issue", "history", "PROJ-1", "--category", "X"},
                {{"GET", "/api/issues/PROJ-1/activities", {Answer::text(400, "bad category")}}},
                {"GET " + k_activity_path + "&categories=X&$top=100&$skip=0"},
                1,
                "",
                error_text("list issue activities", "HTTP 400 from {base}" + k_activity_path +
                                                        "&categories=X&$top=100&$skip=0: bad "
                                                        "category")}),
    case_name);

class HistoryPaging : public IssueCmdTest {};

// Reading must stop as soon as the limit is reached or a page comes back with fewer than 100
// entries, whichever happens first.
TEST_F(HistoryPaging, LimitAcrossPageBoundaries) {
  struct Case {
    std::string limit;
    std::vector<std::string> pages;  // the answers, in order
    std::size_t requests;
    std::size_t printed;
  };
  // With limit 150 the second page is cut in half and the third is never requested. Limits 200 and
  // 100 end exactly on a page boundary and must not cost an extra request. Limit 250 reads on to
  // the short third page and prints 100 + 100 + 3 = 203 entries. A first page of 99 ends the
  // reading after one request.
  for (const auto& c : {
           Case{"150", {activities(100), activities(100, 100), activities(100, 200)}, 2, 150},
           Case{"200", {activities(100), activities(100, 100), activities(3, 200)}, 2, 200},
           Case{"250", {activities(100), activities(100, 100), activities(3, 200)}, 3, 203},
           Case{"100", {activities(100), activities(100, 100)}, 1, 100},
           Case{"150", {activities(99)}, 1, 99},
       }) {
    // All cases share one fixture and so one request log. Without clearing it, the counts of
    // earlier cases would add to this one.
    server().clear_requests();
    std::vector<Answer> answers;
    for (const auto& page : c.pages) {
      answers.push_back(Answer::json(200, page));
    }
    server().on("GET", "/api/issues/PROJ-1/activities", answers);
    const Outcome o =
        tix({"issue", "history", "PROJ-1", "--category", "X", "--limit", c.limit, "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto sent_now = sent();
    ASSERT_EQ(sent_now.size(), c.requests) << c.limit;
    for (std::size_t i = 0; i < sent_now.size(); ++i) {
      EXPECT_EQ(sent_now[i],
                fmt::format("GET {}&categories=X&$top=100&$skip={}", k_activity_path, i * 100));
    }
    const auto printed = nlohmann::ordered_json::parse(o.out);
    ASSERT_EQ(printed.size(), c.printed) << c.limit;
    // Ids count up from a0 across the pages, so the last one shows that the cut keeps the oldest
    // positions: for limit 150 it must be a149.
    EXPECT_EQ(printed.back()["id"], fmt::format("a{}", c.printed - 1));
  }
}

// Absent parts are written out, not left off: the login becomes an empty string, while field and
// removed become null. The added value passes through with its own shape.
TEST_F(HistoryPaging, JsonKeysInRecordOrder) {
  server().on("GET", "/api/issues/PROJ-1/activities",
              Answer::json(200, R"([{"id":"a1","timestamp":5,"author":{"fullName":"Ann"},)"
                                R"("category":{"id":"TagsCategory"},"added":[{"name":"x"}]}])"));
  const Outcome o = tix({"issue", "history", "PROJ-1", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, R"([
  {
    "id": "a1",
    "timestamp": 5,
    "author": {
      "login": "",
      "fullName": "Ann"
    },
    "category": {
      "id": "TagsCategory"
    },
    "field": null,
    "added": [
      {
        "name": "x"
      }
    ],
    "removed": null
  }
]
)");
}

// Calls the renderer directly on hand-built records, so values of many shapes can be tried without
// a request.
TEST(HistoryRender, ColumnsAndSummaries) {
  const auto a = nlohmann::ordered_json::parse(R"([
    {"id":"1","timestamp":1735689600000,"author":{"login":"dev","fullName":"Dev One"},
     "category":{"id":"TagsCategory"},"field":{"name":"tag"},
     "added":[{"name":"backend","id":"t1"},{"shortName":"PRJ","name":"Project"}],"removed":null},
    {"id":"2","timestamp":0,"author":{},"category":{"id":"AVeryLongCategoryIdThatOverflows"},
     "field":{"name":""},"added":{"text":"a comment\nwith a break and more words than sixty bytes allow here"},
     "removed":[]},
    {"id":"3","timestamp":1735689600000,"author":{"login":"émile"},"category":{"id":"X"},
     "added":{"presentation":"2h"},"removed":7}])");
  std::vector<youtrack_client::models::Activity> list;
  for (const auto& v : a) {
    youtrack_client::models::Activity item;
    item.id = v["id"];
    item.timestamp = v["timestamp"];
    item.author.login = v["author"].value("login", "");
    item.author.full_name = v["author"].value("fullName", "");
    item.category.id = v["category"]["id"];
    // The third record has no field key, and nlohmann's operator[] on a const object requires the
    // key to exist, hence the check. The keys read without a check must be present in every record
    // above.
    if (v.contains("field")) {
      item.field = youtrack_client::models::ActivityField{v["field"]["name"], std::nullopt};
    }
    item.added = v["added"];
    item.removed = v["removed"];
    list.push_back(item);
  }
  std::ostringstream out;
  tix::commands::issue::history::render("PROJ-1", list, out);
  // Changes read as removed, then added, with a dash for null or an empty array. A full name wins
  // over a login, and a short name over a name (PRJ). Long text is cut to 60 bytes in total, 57 of
  // text plus three dots, after its newline is folded to a space. The long category is not cut but
  // pushes the rest of its line to the right. The name émile is padded by characters, not bytes,
  // so its columns still line up.
  EXPECT_EQ(out.str(),
            "Activity history for PROJ-1 (3 entries):\n\n"
            "  2025-01-01 00:00 Dev One                   TagsCategory           tag            - "
            "-> backend, PRJ\n"
            "  unknown-date unknown                   AVeryLongCategoryIdThatOverflows -          "
            "    - -> a comment with a break and more words than sixty bytes al...\n"
            "  2025-01-01 00:00 émile                     X                      -              7 "
            "-> 2h\n");
}

// ---- sprint show

class SprintShow : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SprintShow, Runs) {
  check(GetParam());
}

// Holds the method as well as the target, ready to compare with sent(). The failing case below
// removes the first four characters, "GET ", to get the target for the error text.
const std::string k_issue_sprints =
    "GET "
    "/api/issues/PROJ-1/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0";

// The current sprint is marked twice, by a star in the indent and by [current], while an archived
// one gets no mark in the text form. In the JSON form, absent flags become false and an absent
// finish becomes null.
INSTANTIATE_TEST_SUITE_P(
    Cases, SprintShow,
    ::testing::Values(
        RunCase{"marks_the_current_one",
                {"issue", "sprint", "show", "PROJ-1"},
                {{"GET",
                  "/api/issues/PROJ-1/sprints",
                  {Answer::json(200, R"([{"id":"1","name":"Sprint 6","archived":true},)"
                                     R"({"id":"2","name":"Sprint 7","isCurrent":true}])")}}},
                {k_issue_sprints},
                0,
                "Sprints for issue 'PROJ-1':\n  Sprint 6\n* Sprint 7 [current]\n"},
        RunCase{"none",
                {"-q", "issue", "sprint", "show", "PROJ-1"},
                {{"GET", "/api/issues/PROJ-1/sprints", {Answer::json(200, "[]")}}},
                {k_issue_sprints},
                0,
                "Sprints for issue 'PROJ-1':\n  (none)\n"},
        RunCase{"json",
                {"issue", "sprint", "show", "PROJ-1", "--json"},
                {{"GET",
                  "/api/issues/PROJ-1/sprints",
                  {Answer::json(200, R"([{"id":"2","name":"Sprint 7","start":1}])")}}},
                {k_issue_sprints},
                0,
                "[\n  {\n    \"id\": \"2\",\n    \"name\": \"Sprint 7\",\n    \"isCurrent\": "
                "false,\n    \"start\": 1,\n    \"finish\": null,\n    \"archived\": false\n  "
                "}\n]\n"},
        RunCase{"read_fails",
                {"issue", "sprint", "show", "PROJ-1"},
                {{"GET", "/api/issues/PROJ-1/sprints", {Answer::text(404, "gone")}}},
                {k_issue_sprints},
                1,
                "",
                error_text("list issue sprints",
                           "HTTP 404 from {base}" + k_issue_sprints.substr(4) + ": gone")}),
    case_name);

}  // namespace
}  // namespace tix_cmd_test
