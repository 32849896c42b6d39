// tix work in-process against the fake YouTrack: the grammar, add with its checks and dry run,
// the work-item table, the delete prompt and envelope, and check with its day window.

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <tix/commands/work.hpp>

#include "cmd_run.hpp"
#include "cmd_support.hpp"

namespace tix_cmd_test {
namespace {

using namespace tix::commands::work;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using tix_test::Answer;
using Json = nlohmann::ordered_json;

class Work : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true);
  }
  std::vector<tix_test::RecordedRequest> posts() {
    return server().requests_to("POST", "/api/issues/P-1/timeTracking/workItems");
  }
};

// ---- grammar

TEST(WorkParse, FillsEachRecord) {
  EXPECT_EQ(parsed_args<add::WorkAddArgs>({"work", "add", "P-1", "30", "fixed", "the", "bug"}),
            (add::WorkAddArgs{"P-1", 30, {"fixed", "the", "bug"}, false}));
  EXPECT_EQ(parsed_args<add::WorkAddArgs>({"work", "add", "P-1", "4294967295", "x", "--json"}),
            (add::WorkAddArgs{"P-1", 4294967295u, {"x"}, true}));
  EXPECT_EQ(parsed_args<check::WorkCheckArgs>({"work", "check", "--date", "2024-02-29"}),
            (check::WorkCheckArgs{"2024-02-29", false}));
  EXPECT_EQ(parsed_args<list::WorkListArgs>({"work", "list", "P-1", "--json"}),
            (list::WorkListArgs{"P-1", true}));
  EXPECT_EQ(parsed_args<delete_cmd::WorkDeleteArgs>({"work", "delete", "P-1", "8-1", "-y"}),
            (delete_cmd::WorkDeleteArgs{"P-1", "8-1", true, false}));
}

TEST(WorkParse, RefusalsEndWithStatusTwo) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"work"},
                                             {"work", "add", "P-1", "30"},
                                             {"work", "add", "P-1", "ten", "x"},
                                             {"work", "add", "P-1", "-5", "x"},
                                             {"work", "add", "P-1", "4294967296", "x"},
                                             {"work", "delete", "P-1"},
                                             {"work", "check", "--yes"}}) {
    EXPECT_EQ(run_in_process(args).status, 2) << fmt::format("{}", fmt::join(args, " "));
  }
}

// ---- add

struct AddCase {
  const char* name;
  std::vector<std::string> args;  // after "work add P-1 30" unless `whole`
  std::string out;
  std::string sent_text;  // the body's "text"; empty: nothing is sent
};

std::ostream& operator<<(std::ostream& os, const AddCase& c) {
  return os << c.name;
}

class WorkAdd : public Work, public ::testing::WithParamInterface<AddCase> {};

TEST_P(WorkAdd, LogsTheJoinedDescription) {
  const auto& c = GetParam();
  if (!c.sent_text.empty()) {
    server().on("POST", "/api/issues/P-1/timeTracking/workItems", Answer::json(200, "{}"));
  }
  const Outcome o = tix(c.args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, c.out);
  const auto sent = posts();
  if (c.sent_text.empty()) {
    EXPECT_THAT(server().requests(), IsEmpty());
  } else {
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent[0].body),
              (Json{{"duration", {{"presentation", "30m"}}}, {"text", c.sent_text}}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkAdd,
    ::testing::Values(
        AddCase{"three_words",
                {"work", "add", "P-1", "30", "fixed", "the", "bug"},
                "Work item added successfully.\n",
                "fixed the bug"},
        AddCase{"two_empty_words_give_a_blank",
                {"work", "add", "P-1", "30", "", ""},
                "Work item added successfully.\n",
                " "},
        AddCase{"quiet", {"--quiet", "work", "add", "P-1", "30", "x"}, "", "x"},
        AddCase{"json_also_when_quiet",
                {"--quiet", "work", "add", "P-1", "30", "a", "b", "--json"},
                "{\n  \"issue\": \"P-1\",\n  \"action\": \"work-add\",\n  \"minutes\": 30,\n"
                "  \"description\": \"a b\",\n  \"dry_run\": false,\n  \"ok\": true\n}\n",
                "a b"},
        AddCase{"dry_run",
                {"--dry-run", "work", "add", "P-1", "30", "a", "b"},
                "DRY-RUN: would log 30 minutes to P-1 (a b).\n",
                ""},
        AddCase{"dry_run_quiet", {"--dry-run", "--quiet", "work", "add", "P-1", "30", "a"}, "", ""},
        AddCase{"dry_run_json",
                {"--dry-run", "work", "add", "P-1", "30", "a", "--json"},
                "{\n  \"issue\": \"P-1\",\n  \"action\": \"work-add\",\n  \"minutes\": 30,\n"
                "  \"description\": \"a\",\n  \"dry_run\": true,\n  \"ok\": true\n}\n",
                ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Work, AddRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c :
       std::vector<Case>{{{"work", "add", "P-1", "30", ""}, "Error: description is required\n"},
                         {{"--dry-run", "work", "add", "P-1", "0", "x"},
                          "Error: minutes must be a positive integer\n"},
                         {{"work", "add", "", "30", "x"},
                          "Error: an empty id cannot be used in a request path\n"},
                         {{"--dry-run", "work", "add", "..", "30", "x"},
                          "Error: id '..' cannot be used in a request path\n"}}) {
    const Outcome o = tix(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
  server().on("POST", "/api/issues/P-1/timeTracking/workItems", Answer::json(404, "no issue"));
  const Outcome o = tix({"work", "add", "P-1", "5", "x"});
  EXPECT_EQ(o.status, 1);
  EXPECT_THAT(o.err, ::testing::StartsWith("Error: add work item\n\nCaused by:\n    HTTP 404"));

  // The instance comes first, whatever the arguments.
  fs::remove_all(store_dir());
  EXPECT_THAT(tix({"work", "add", "P-1", "0", ""}).err, HasSubstr("no instance configured"));
}

// ---- list

TEST_F(Work, ListShowsEachItem) {
  server().on("GET", "/api/issues/P%2F1/timeTracking/workItems", Answer::json(200, R"([
        {"id":"8-1","date":1700000000000,"duration":{"minutes":90,"presentation":"1h 30m"},
         "author":{"login":"ann","fullName":"Ann Lee"},"text":"review"},
        {"id":"8-2","date":0,"duration":{"minutes":90,"presentation":""},
         "author":{"login":"bob","fullName":""},"text":""},
        {"id":"8-3","date":1700000000000,"duration":{"minutes":0},"author":{},"text":"none"}])"));
  const Outcome o = tix({"--quiet", "work", "list", "P/1"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "+-----+------------------+----------+---------+--------+\n"
            "| ID  | DATE             | DURATION | AUTHOR  | TEXT   |\n"
            "+======================================================+\n"
            "| 8-1 | 2023-11-14 22:13 | 1h 30m   | Ann Lee | review |\n"
            "|-----+------------------+----------+---------+--------|\n"
            "| 8-2 | unknown-date     | 1h 30m   | bob     |        |\n"
            "|-----+------------------+----------+---------+--------|\n"
            "| 8-3 | 2023-11-14 22:13 |          | unknown | none   |\n"
            "+-----+------------------+----------+---------+--------+\n");
  EXPECT_EQ(server().requests()[0].target,
            "/api/issues/P%2F1/timeTracking/workItems?fields=id,date,duration(minutes,"
            "presentation),author(login,fullName),text&$top=100&$skip=0");
}

TEST_F(Work, ListWithoutItems) {
  server().on("GET", "/api/issues/P%201/timeTracking/workItems", Answer::json(200, "[]"));
  EXPECT_EQ(tix({"work", "list", "P 1"}).out, "No work items on P 1.\n");
  EXPECT_EQ(tix({"work", "list", "P 1", "--json"}).out, "[]\n");
}

// ---- delete

struct DeleteCase {
  const char* name;
  std::vector<std::string> args;  // "work delete P-1 8-1" follows
  std::string answer;
  std::string out;
  bool deletes;
};

std::ostream& operator<<(std::ostream& os, const DeleteCase& c) {
  return os << c.name;
}

class WorkDelete : public Work, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(WorkDelete, AsksUnlessToldAndReports) {
  const auto& c = GetParam();
  if (c.deletes) {
    server().on("DELETE", "/api/issues/P-1/timeTracking/workItems/8-1", Answer::json(200, ""));
  }
  std::vector<std::string> args = {"work", "delete", "P-1", "8-1"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome o = tix(args, {}, c.answer);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(server().requests().size(), c.deletes ? 1u : 0u);
}

const std::string k_question = "Delete work item 8-1 from P-1? [y/N] ";
std::string envelope(bool dry_run, bool aborted) {
  return fmt::format(
      "{{\n  \"issue\": \"P-1\",\n  \"action\": \"work-delete\",\n  \"work_id\": \"8-1\",\n"
      "  \"dry_run\": {},\n  \"ok\": {},\n  \"aborted\": {}\n}}\n",
      dry_run, !aborted, aborted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkDelete,
    ::testing::Values(
        DeleteCase{
            "yes_in_blanks", {}, " YES \n", k_question + "Deleted work item 8-1 from P-1.\n", true},
        DeleteCase{"n", {}, "n\n", k_question + "Aborted.\n", false},
        DeleteCase{"empty_line", {}, "\n", k_question + "Aborted.\n", false},
        DeleteCase{"end_of_input", {}, "", k_question + "Aborted.\n", false},
        DeleteCase{
            "json_still_asks", {"--json"}, "nope\n", k_question + envelope(false, true), false},
        DeleteCase{"json_confirmed", {"--json"}, "y\n", k_question + envelope(false, false), true},
        DeleteCase{"quiet_asks_but_says_nothing_more", {"--quiet"}, "n\n", k_question, false},
        DeleteCase{"yes_flag", {"-y"}, "", "Deleted work item 8-1 from P-1.\n", true},
        DeleteCase{"dry_run_never_asks",
                   {"--dry-run"},
                   "",
                   "DRY-RUN: would delete work item 8-1 from P-1.\n",
                   false},
        DeleteCase{
            "dry_run_json", {"--dry-run", "--json", "--quiet"}, "", envelope(true, false), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Work, DeleteFailureAndBadIds) {
  server().on("DELETE", "/api/issues/P-1/timeTracking/workItems/8%3F1", Answer::json(404, "gone"));
  const Outcome o = tix({"work", "delete", "P-1", "8?1", "--yes"});
  EXPECT_EQ(o.status, 1);
  EXPECT_THAT(o.err,
              ::testing::StartsWith("Error: delete work item 8?1\n\nCaused by:\n    HTTP 404"));
  const Outcome dots = tix({"work", "delete", "P-1", ".."}, {}, "y\n");
  EXPECT_EQ(dots.status, 1);
  EXPECT_EQ(dots.out, "");  // refused before the question
  EXPECT_EQ(dots.err, "Error: id '..' cannot be used in a request path\n");
}

// ---- check: the day window

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::sys_days;
using std::chrono::system_clock;
using namespace std::chrono_literals;

constexpr std::int64_t k_day = 86'400'000;
// 2024-03-10 in epoch milliseconds at 00:00 UTC.
constexpr std::int64_t k_march_10 = 19'792LL * k_day;

struct WindowCase {
  const char* name;
  std::optional<std::string> date;
  system_clock::time_point now;
  std::optional<seconds> offset;
  check::DayWindow want;
};

std::ostream& operator<<(std::ostream& os, const WindowCase& c) {
  return os << c.name;
}

class WorkWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WorkWindow, CoversOneDay) {
  const auto& c = GetParam();
  EXPECT_EQ(check::window_for_date_ms(c.date, c.now, c.offset), c.want);
}

const auto k_noon_utc = system_clock::time_point(sys_days(2024y / 3 / 10)) + hours(12);

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkWindow,
    ::testing::Values(
        WindowCase{"date_is_the_utc_day",
                   "2024-03-10",
                   k_noon_utc,
                   hours(5),
                   {k_march_10, k_march_10 + k_day, "2024-03-10"}},
        WindowCase{"leap_day",
                   "2024-02-29",
                   k_noon_utc,
                   std::nullopt,
                   {k_march_10 - 10 * k_day, k_march_10 - 9 * k_day, "2024-02-29"}},
        WindowCase{
            "before_the_epoch", "1969-12-31", k_noon_utc, std::nullopt, {-k_day, 0, "1969-12-31"}},
        WindowCase{"today_in_utc",
                   std::nullopt,
                   k_noon_utc,
                   std::nullopt,
                   {k_march_10, k_march_10 + k_day, "today"}},
        // 00:30 local at UTC+2 is 22:30 UTC the day before: today began at 22:00 UTC.
        WindowCase{"today_ahead_of_utc_after_midnight",
                   std::nullopt,
                   system_clock::time_point(sys_days(2024y / 3 / 9)) + hours(22) + minutes(30),
                   hours(2),
                   {k_march_10 - 2 * 3'600'000, k_march_10 - 2 * 3'600'000 + k_day, "today"}},
        // 23:00 local at UTC-5 is 04:00 UTC the next day.
        WindowCase{"today_behind_utc_late_evening",
                   std::nullopt,
                   system_clock::time_point(sys_days(2024y / 3 / 11)) + hours(4),
                   hours(-5),
                   {k_march_10 + 5 * 3'600'000, k_march_10 + 5 * 3'600'000 + k_day, "today"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkWindowRefusal, NamesTheTextAsSupplied) {
  for (const std::string date :
       {"2024-02-30", "2024-2-5", " 2024-02-05", "2024-02-05 ", "2024-13-01", "2023-02-29",
        "2024-00-10", "2024-01-00", "20240205", "yesterday", ""}) {
    const auto chain = chain_of([&] { check::window_for_date_ms(date); });
    ASSERT_EQ(chain.size(), 1u) << date;
    EXPECT_THAT(chain[0], ::testing::StartsWith(fmt::format("--date `{}` not YYYY-MM-DD: ", date)));
  }
}

// ---- check: the command

class WorkCheck : public Work {
 protected:
  void issues(const std::string& json) {
    server().on("GET",
                "/api/issues?fields=idReadable,summary,updated&query=for:me&$top=100&$skip=0",
                Answer::json(200, json));
  }
  void dates(const std::string& id, Answer answer) {
    server().on("GET", fmt::format("/api/issues/{}/timeTracking/workItems", id), std::move(answer));
  }
};

TEST_F(WorkCheck, ListsIssuesWithoutWorkInTheWindowInServerOrder) {
  issues(R"([{"idReadable":"P-9","summary":"later"},{"idReadable":"P-1","summary":"at start"},
            {"idReadable":"P-2","summary":"at end"}])");
  dates("P-9", Answer::json(200, "[]"));
  dates("P-1", Answer::json(200, fmt::format(R"([{{"date":{}}}])", k_march_10)));
  dates("P-2", Answer::json(200, fmt::format(R"([{{"date":{}}}])", k_march_10 + k_day)));
  const Outcome o = tix({"--quiet", "work", "check", "--date", "2024-03-10"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "- P-9: later\n- P-2: at end\n");
  EXPECT_EQ(o.err, "");
  EXPECT_THAT(
      server().requests()[1].target,
      ::testing::EndsWith("/api/issues/P-9/timeTracking/workItems?fields=date&$top=100&$skip=0"));
  const Outcome json = tix({"work", "check", "--date", "2024-03-10", "--json"});
  EXPECT_EQ(json.out, "[\n  \"P-9: later\",\n  \"P-2: at end\"\n]\n");
}

TEST_F(WorkCheck, AllLoggedNamesTheDay) {
  issues("[]");
  EXPECT_EQ(tix({"work", "check"}).out, "All issues have work logged for today.\n");
  EXPECT_EQ(tix({"work", "check", "--date", "2024-03-10"}).out,
            "All issues have work logged for 2024-03-10.\n");
  EXPECT_EQ(tix({"work", "check", "--json"}).out, "[]\n");
}

// An issue that could not be read is named on standard error and never counted as logged.
TEST_F(WorkCheck, UnreadableIssuesAreReported) {
  issues(R"([{"idReadable":"P-1","summary":"denied"},{"idReadable":"P-2","summary":"done"}])");
  dates("P-1", Answer::json(403, "forbidden"));
  dates("P-2", Answer::json(200, fmt::format(R"([{{"date":{}}}])", k_march_10 + 5)));
  const Outcome o = tix({"work", "check", "--date", "2024-03-10"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "All checked issues have work logged for 2024-03-10; 1 could not be checked.\n");
  EXPECT_THAT(o.err,
              ::testing::StartsWith("warning: could not read the work items of P-1: HTTP 403"));
  const Outcome json = tix({"work", "check", "--date", "2024-03-10", "--json"});
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_THAT(json.err, HasSubstr("P-1"));
}

TEST_F(WorkCheck, FailuresOfTheIssueListAndTheDate) {
  server().on("GET", "/api/issues", Answer::json(401, "who"));
  const Outcome o = tix({"work", "check"});
  EXPECT_EQ(o.status, 1);
  EXPECT_THAT(o.err, ::testing::StartsWith("Error: check work items\n\nCaused by:\n    HTTP 401"));
  const Outcome bad = tix({"work", "check", "--date", "2024-02-30"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "Error: --date `2024-02-30` not YYYY-MM-DD: day 30 does not exist in 2024-02\n");
}

}  // namespace
}  // namespace tix_cmd_test
