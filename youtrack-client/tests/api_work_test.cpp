/*
 * Covers comments, work items, the check for issues without logged work, and the daily sync. The
 * check lists the issues assigned to the user, reads the work dates of each one and sorts them
 * into missing, unchecked or in order. The sync runs up to three writes in a fixed order, work
 * item, comment and state, and stops at the first failure while reporting what was already done.
 * Arguments that make no sense are refused before anything is sent.
 */
#include <youtrack_client/api/work.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

using WorkTest = ApiTest;

// An empty comment and a work description of one space are both sent as given, without trimming.
// The duration travels as presentation text, so 45 minutes becomes "45m".
TEST_F(WorkTest, CommentAndWorkItemBodies) {
  server.on("POST", "/api/issues/P%201/comments", Answer::json(200, "{}"));
  server.on("POST", "/api/issues/P%201/timeTracking/workItems", Answer::json(200, "{}"));
  add_comment(client, "P 1", "");
  add_work_item(client, "P 1", 45, " ");
  auto comment = only("POST", "/api/issues/P%201/comments");
  EXPECT_EQ(comment.target, "/api/issues/P%201/comments?fields=id,text");
  EXPECT_EQ(comment.body, R"({"text":""})");
  auto work = only("POST", "/api/issues/P%201/timeTracking/workItems");
  EXPECT_EQ(work.target,
            "/api/issues/P%201/timeTracking/workItems?fields=date,duration(minutes),author(login),"
            "text");
  EXPECT_EQ(work.body, R"({"duration":{"presentation":"45m"},"text":" "})");
}

struct WorkRefusal {
  std::uint32_t minutes;
  std::string description;
  std::string error;
};

class WorkRefusalTest : public ApiTest, public ::testing::WithParamInterface<WorkRefusal> {};

TEST_P(WorkRefusalTest, RefusedBeforeSending) {
  auto error = api_error_of(
      [&] { add_work_item(client, "P-1", GetParam().minutes, GetParam().description); });
  EXPECT_EQ(error.message(), GetParam().error);
  EXPECT_TRUE(server.requests().empty());
}

// The minutes are checked before the description, so zero minutes with an empty description
// reports the minutes.
INSTANTIATE_TEST_SUITE_P(Table, WorkRefusalTest,
                         ::testing::Values(WorkRefusal{0, "", "minutes must be positive"},
                                           WorkRefusal{0, "x", "minutes must be positive"},
                                           WorkRefusal{30, "", "description is required"}));

// In "8?9" the question mark must become %3F, or the server would read the 9 as a query string and
// see a different work item id.
TEST_F(WorkTest, ListAndDeleteEncodeEachId) {
  server.on(
      "GET",
      "/api/issues/P-1/timeTracking/workItems?fields=id,date,duration(minutes,presentation),"
      "author(login,fullName),text&$top=100&$skip=0",
      Answer::json(
          200,
          R"([{"id":"w1","date":5,"duration":{"minutes":30,"presentation":"30m"},"text":"t"}])"));
  server.on("DELETE", "/api/issues/P%2F1/timeTracking/workItems/8%3F9", Answer::json(200, ""));
  auto items = list_work_items_full(client, "P-1");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, "w1");
  delete_work_item(client, "P/1", "8?9");
  EXPECT_EQ(only("DELETE", "/api/issues/P%2F1/timeTracking/workItems/8%3F9").target,
            "/api/issues/P%2F1/timeTracking/workItems/8%3F9");
}

// Shares the assigned-issues listing and a helper that scripts the work dates of one issue, so a
// test states only what differs between its issues.
class CheckWorkTest : public ApiTest {
 protected:
  static constexpr std::string_view k_mine =
      "/api/issues?fields=idReadable,summary,updated&query=for:me&$top=100&$skip=0";
  // The default status suits a normal listing; passing another one makes the read of this issue
  // fail.
  void work_dates(std::string_view id, std::string answer, unsigned status = 200) {
    server.on("GET",
              fmt::format("/api/issues/{}/timeTracking/workItems?fields=date&$top=100&$skip=0", id),
              Answer::json(status, std::move(answer)));
  }
};

// Returns the issues without work in the window from 1000 up to but not including 2000. P-1 has
// work at exactly 1000 and is fine. P-2 has 2000 and 999, both just outside, so it is reported, as
// is P-4 with no work at all. P-3 could not be read, so it is neither reported as missing nor
// allowed to stop the check; it leaves one warning.
TEST_F(CheckWorkTest, WindowIsStartInclusiveEndExclusiveAndFailuresSkip) {
  server.on("GET", std::string(k_mine),
            Answer::json(200, R"([{"idReadable":"P-1","summary":"at start","updated":1},
                                  {"idReadable":"P-2","summary":"at end"},
                                  {"idReadable":"P-3","summary":"denied"},
                                  {"idReadable":"P-4","summary":"none"}])"));
  work_dates("P-1", R"([{"date":1000}])");
  work_dates("P-2", R"([{"date":2000},{"date":999}])");
  work_dates("P-3", "forbidden", 403);
  work_dates("P-4", "[]");
  EXPECT_THAT(check_work(client, 1000, 2000), ElementsAre("P-2: at end", "P-4: none"));
  auto warnings = events("could not fetch work items for issue; skipping");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0].dump(), ::testing::HasSubstr(R"("issue":"P-3")"));
}

// An issue whose work could not be read may well have work, so it is kept apart from the missing
// ones, together with the reason. Both kinds of failure count: P-1 is refused with 403, and P-3
// answers 200 with a body that cannot be decoded. Each still logs its own warning.
TEST_F(CheckWorkTest, ReportNamesTheSkippedIssuesApartFromTheMissingOnes) {
  server.on("GET", std::string(k_mine),
            Answer::json(200, R"([{"idReadable":"P-1","summary":"denied"},
                                  {"idReadable":"P-2","summary":"none"},
                                  {"idReadable":"P-3","summary":"broken"}])"));
  work_dates("P-1", "forbidden", 403);
  work_dates("P-2", "[]");
  work_dates("P-3", "not json");
  const WorkCheck report = check_work_report(client, 0, 10);
  EXPECT_THAT(report.missing, ElementsAre("P-2: none"));
  ASSERT_EQ(report.unchecked.size(), 2u);
  EXPECT_EQ(report.unchecked[0].issue, "P-1");
  EXPECT_THAT(report.unchecked[0].error, ::testing::StartsWith("HTTP 403 from "));
  EXPECT_EQ(report.unchecked[1].issue, "P-3");
  EXPECT_THAT(report.unchecked[1].error, ::testing::StartsWith("decode response from "));
  EXPECT_EQ(events("could not fetch work items for issue; skipping").size(), 2u);
}

// With nothing assigned there is no issue to look up, so the listing is the only request.
TEST_F(CheckWorkTest, NoAssignedIssuesIsOneRead) {
  server.on("GET", std::string(k_mine), Answer::json(200, "[]"));
  EXPECT_TRUE(check_work(client, 0, 1).empty());
  EXPECT_EQ(server.requests().size(), 1u);
}

// The request values are, in order, comment, state, work text and minutes. posted_paths lists the
// endpoints reached, without their query strings.
struct SyncCase {
  std::string name;
  DailySyncRequest request;
  unsigned comment_status;
  std::vector<std::string> completed;
  std::string error;  // empty: none
  std::vector<std::string> posted_paths;
};

class DailySyncTest : public ApiTest, public ::testing::WithParamInterface<SyncCase> {};

// A failure is returned inside the outcome instead of being thrown, so the steps completed before
// it are not lost to the caller.
TEST_P(DailySyncTest, StepsInOrderUntilOneFails) {
  server.allow("POST", "/api/issues/P-1/timeTracking/workItems", Answer::json(200, "{}"));
  server.allow("POST", "/api/issues/P-1/comments", Answer::json(GetParam().comment_status, "c"));
  server.allow("POST", "/api/issues/P-1", Answer::json(200, "{}"));
  auto outcome = daily_sync(client, "P-1", GetParam().request);
  EXPECT_EQ(outcome.completed, GetParam().completed);
  if (GetParam().error.empty()) {
    EXPECT_FALSE(outcome.error.has_value());
  } else {
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_THAT(outcome.error->message(), ::testing::HasSubstr(GetParam().error));
  }
  std::vector<std::string> paths;
  for (const auto& r : server.requests()) {
    // Cuts the target at the question mark; without one, find returns npos and the whole target is
    // kept.
    paths.push_back(r.target.substr(0, r.target.find('?')));
  }
  EXPECT_EQ(paths, GetParam().posted_paths);
}

// The first two cases are refused before any write: minutes need a text from the work or comment
// value, so a state alone does not help. In CommentFails the 60 minutes are logged, the comment
// gets a 500 and the state is never posted, which leaves "logged 60 minutes" as the only completed
// step. Repeating that whole request would log the time again.
INSTANTIATE_TEST_SUITE_P(
    Table, DailySyncTest,
    ::testing::Values(
        SyncCase{"Nothing",
                 {"", "", "", 0},
                 200,
                 {},
                 "nothing to do: provide --minutes, --comment, or --state",
                 {}},
        SyncCase{"MinutesWithoutText",
                 {"", "Done", "", 30},
                 200,
                 {},
                 "work log requires --work or --comment when --minutes is set",
                 {}},
        SyncCase{
            "OnlyState", {"", "Done", "", 0}, 200, {"set state to Done"}, "", {"/api/issues/P-1"}},
        SyncCase{"CommentFails",
                 {"hi", "Done", "", 60},
                 500,
                 {"logged 60 minutes"},
                 "HTTP 500",
                 {"/api/issues/P-1/timeTracking/workItems", "/api/issues/P-1/comments"}},
        SyncCase{"All",
                 {"hi", "Done", "work", 15},
                 200,
                 {"logged 15 minutes", "added comment", "set state to Done"},
                 "",
                 {"/api/issues/P-1/timeTracking/workItems", "/api/issues/P-1/comments",
                  "/api/issues/P-1"}}),
    [](const auto& info) { return info.param.name; });

// The comment stands in for the missing work text and is still posted as a comment, so the same
// words appear in both bodies.
TEST_F(WorkTest, SyncUsesCommentAsWorkTextWhenNoWorkGiven) {
  server.on("POST", "/api/issues/P-1/timeTracking/workItems", Answer::json(200, "{}"));
  server.on("POST", "/api/issues/P-1/comments", Answer::json(200, "{}"));
  auto outcome = daily_sync(client, "P-1", {"standup", "", "", 10});
  EXPECT_FALSE(outcome.error.has_value());
  EXPECT_EQ(body_of(only("POST", "/api/issues/P-1/timeTracking/workItems"))["text"], "standup");
  EXPECT_EQ(body_of(only("POST", "/api/issues/P-1/comments"))["text"], "standup");
}

}  // namespace
}  // namespace youtrack_client::api::testing
