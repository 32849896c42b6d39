// `tix sprint` in-process against the fake YouTrack: the listing with the server's current
// flag, the choice of the current sprint, creation and changes with their bodies and UTC dates,
// the refusals before any request, and the rule that --dry-run and --quiet change nothing here.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_board_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The query expected on every create and update request checked here. The listing asks without
// archived and adds paging, so its target is spelled out in full where it is checked.
const std::string k_sprint_fields = "fields=id,name,isCurrent,start,finish,archived";

// Scripts the usual scene of one board, 'Main' (B1), plus its sprint listing. Tests that need
// other boards, or that only write, script the server themselves.
class SprintTest : public BoardTest {
 protected:
  // The text is served as is, so a case can leave out fields and show what the command puts in
  // their place. Call it before the command runs.
  void sprints(const std::string& json) {
    list_boards({{"B1", "Main"}});
    server().on("GET", "/api/agiles/B1/sprints", Answer::json(200, json));
  }
};

// Two sprints carry the flag and both get the asterisk: the listing repeats what the server says
// and does not settle on one sprint, as the current command does.
TEST_F(SprintTest, ListMarksWhatTheServerFlags) {
  sprints(R"([{"id":"s1","name":"Sprint 1","isCurrent":true},{"id":"s2","name":"Sprint 2"},)"
          R"({"id":"s3","name":"Hotfix","isCurrent":true,"start":1704067200000}])");
  const std::string want =
      "Sprints in board 'Main':\n* Sprint 1 [current]\n  Sprint 2\n* Hotfix [current]\n";
  EXPECT_EQ(tix({"sprint", "list"}).out, want);
  // A --board of blanks acts like no --board, and -q does not silence the listing.
  EXPECT_EQ(tix({"sprint", "list", "-q", "--board", "  "}).out, want);
  // Fields absent from the answer are still printed: isCurrent and archived become false, start
  // and finish become null.
  EXPECT_EQ(tix({"sprint", "list", "--json"}).out,
            "[\n  {\n    \"id\": \"s1\",\n    \"name\": \"Sprint 1\",\n    \"isCurrent\": true,\n"
            "    \"start\": null,\n    \"finish\": null,\n    \"archived\": false\n  },\n  {\n"
            "    \"id\": \"s2\",\n    \"name\": \"Sprint 2\",\n    \"isCurrent\": false,\n"
            "    \"start\": null,\n    \"finish\": null,\n    \"archived\": false\n  },\n  {\n"
            "    \"id\": \"s3\",\n    \"name\": \"Hotfix\",\n    \"isCurrent\": true,\n"
            "    \"start\": 1704067200000,\n    \"finish\": null,\n    \"archived\": false\n  }\n"
            "]\n");
  // Every listing run must ask for the first page of 100 only. With three sprints returned, a
  // request with another $skip would break the equality.
  for (const auto& r : server().requests_to("GET", "/api/agiles/B1/sprints")) {
    EXPECT_EQ(r.target,
              "/api/agiles/B1/sprints?fields=id,name,isCurrent,start,finish&$top=100&$skip=0");
  }
}

// An empty listing is a success in each form: the heading alone, an empty array, a sentence for
// the current sprint, and null for its JSON.
TEST_F(SprintTest, BoardWithoutSprints) {
  sprints("[]");
  EXPECT_EQ(tix({"sprint", "list"}).out, "Sprints in board 'Main':\n");
  EXPECT_EQ(tix({"sprint", "list", "--json"}).out, "[]\n");
  const Outcome current = tix({"sprint", "current"});
  EXPECT_EQ(current.status, 0);
  EXPECT_EQ(current.out, "No sprints found for board 'Main'.\n");
  EXPECT_EQ(tix({"sprint", "current", "--json"}).out, "null\n");
}

// One listing and the sprint to be picked from it. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores.
struct CurrentCase {
  const char* name;
  std::string sprints;
  std::string chosen;
};

// GoogleTest finds this through the type's namespace and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CurrentCase& c, std::ostream* os) {
  *os << c.name;
}

class SprintCurrent : public SprintTest, public ::testing::WithParamInterface<CurrentCase> {};

// The status is asserted first, so a failing run shows its error text rather than a mismatch
// against empty output.
TEST_P(SprintCurrent, NamesTheChosenSprint) {
  sprints(GetParam().sprints);
  const Outcome o = tix({"sprint", "current", "--board", "Main"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Current sprint for board 'Main': " + GetParam().chosen + "\n");
}

// 2100-01-01: "now" lies between 1000 ms after the epoch and this.
constexpr const char* k_far = "4102444800000";

// The cases walk down the order of choice. The first flagged sprint wins, then one whose dates
// enclose now, where a start of 0 counts as none. Next comes the highest trailing number, compared
// as a number: 10 beats 9. Equal numbers go to the later finish: A 3, B 3 and C 3 tie, B's 100
// beats A's none and C's 200 beats both, while D 2 has already lost on its number despite
// finishing at 900. Without numbers the server's first sprint is taken. In the format strings
// doubled braces stand for single ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, SprintCurrent,
    ::testing::Values(
        CurrentCase{"first_flagged",
                    R"([{"id":"a","name":"S 9"},{"id":"b","name":"S 1","isCurrent":true},)"
                    R"({"id":"c","name":"S 2","isCurrent":true}])",
                    "S 1"},
        CurrentCase{"dates_enclose_now",
                    fmt::format(R"([{{"id":"a","name":"S 9"}},{{"id":"b","name":"Now",)"
                                R"("start":1000,"finish":{}}}])",
                                k_far),
                    "Now"},
        CurrentCase{"zero_start_does_not_count",
                    fmt::format(R"([{{"id":"a","name":"S 9"}},{{"id":"b","name":"Zero",)"
                                R"("start":0,"finish":{}}}])",
                                k_far),
                    "S 9"},
        CurrentCase{"highest_trailing_number",
                    R"([{"id":"a","name":"Sprint 9"},{"id":"b","name":"Sprint 10"},)"
                    R"({"id":"c","name":"Sprint 2"},{"id":"d","name":"Backlog"}])",
                    "Sprint 10"},
        CurrentCase{"finish_beats_none_then_later_finish",
                    R"([{"id":"a","name":"A 3"},{"id":"b","name":"B 3","finish":100},)"
                    R"({"id":"c","name":"C 3","finish":200},{"id":"d","name":"D 2","finish":900}])",
                    "C 3"},
        CurrentCase{"no_numbers_keeps_server_order",
                    R"([{"id":"a","name":"Alpha"},{"id":"b","name":"Beta"}])", "Alpha"}),
    [](const auto& info) { return std::string(info.param.name); });

// The chosen sprint is printed as one object with the same keys as an element of the listing,
// again with null for the missing start.
TEST_F(SprintTest, CurrentAsJson) {
  sprints(R"([{"id":"s1","name":"Sprint 1","isCurrent":true,"finish":1705190400000}])");
  EXPECT_EQ(tix({"sprint", "current", "--json"}).out,
            "{\n  \"id\": \"s1\",\n  \"name\": \"Sprint 1\",\n  \"isCurrent\": true,\n  \"start\": "
            "null,\n  \"finish\": 1705190400000,\n  \"archived\": false\n}\n");
}

// ---- create and update

const std::string k_created =
    R"({"id":"s9","name":"S 1","isCurrent":false,"start":1709251200000,"finish":1710460800000,)"
    R"("archived":false})";

// Midnight UTC on 2024-03-01 is 1709251200000 ms; midnight in Los Angeles that day is eight hours
// later, 1709280000000, so a local-time conversion would change the body.
TEST_F(SprintTest, CreateSendsTheNameAsTypedAndUtcMidnights) {
  list_boards({{"B1", "Main"}, {"B2", "Ops"}});
  server().on("POST", "/api/agiles/B2/sprints", Answer::json(200, k_created));
  // Far west of UTC: local midnight would be another instant.
  const Outcome o = tix({"sprint", "create", " S 1 ", "--board", "Ops", "--start", "2024-03-01",
                         "--finish", "2024-03-15"},
                        {{"TZ", "America/Los_Angeles"}});
  ASSERT_EQ(o.status, 0) << o.err;
  // The message has 'S 1' without the typed spaces because the name comes from the server's
  // answer, while the request body keeps them.
  EXPECT_EQ(o.out, "Created sprint 'S 1' on board 'Ops'.\n");
  const auto posts = server().requests_to("POST", "/api/agiles/B2/sprints");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/api/agiles/B2/sprints?" + k_sprint_fields);
  EXPECT_EQ(posts[0].body, R"({"name":" S 1 ","start":1709251200000,"finish":1710460800000})");
}

// Both runs must reach the server: the count of two posts shows that --dry-run did not hold the
// first one back.
TEST_F(SprintTest, CreateWritesEvenUnderDryRunAndPrintsUnderQuiet) {
  list_boards({{"B1", "Main"}});
  server().on("POST", "/api/agiles/B1/sprints", Answer::json(200, k_created));
  EXPECT_EQ(tix({"--dry-run", "sprint", "create", "S 1"}).out,
            "Created sprint 'S 1' on board 'Main'.\n");
  // The dates come from the scripted answer, as the command gave none.
  EXPECT_EQ(tix({"-q", "sprint", "create", "S 1", "--json"}).out,
            "{\n  \"id\": \"s9\",\n  \"name\": \"S 1\",\n  \"isCurrent\": false,\n  \"start\": "
            "1709251200000,\n  \"finish\": 1710460800000,\n  \"archived\": false\n}\n");
  const auto posts = server().requests_to("POST", "/api/agiles/B1/sprints");
  ASSERT_EQ(posts.size(), 2u);
  // Options that were not given are left out of the body, not sent as null.
  EXPECT_EQ(posts[0].body, R"({"name":"S 1"})");
}

TEST_F(SprintTest, UpdateSendsOnlyWhatWasGiven) {
  list_boards({{"B1", "Main"}});
  // Both sprints have the same name and the posts go to s1, so the first in server order is taken.
  // Boards differ: a shared board name is refused.
  server().on(
      "GET", "/api/agiles/B1/sprints",
      Answer::json(200, R"([{"id":"s1","name":"Sprint 2"},{"id":"s2","name":"Sprint 2"}])"));
  // One answer for each of the three runs below, in order; each message must show the name from
  // its own answer.
  server().on("POST", "/api/agiles/B1/sprints/s1",
              {Answer::json(200, R"({"id":"s1","name":"Sprint 2"})"),
               Answer::json(200, R"({"id":"s1","name":"Sprint Two"})"),
               Answer::json(200, R"({"id":"s1","name":""})")});
  EXPECT_EQ(tix({"sprint", "update", "Sprint 2", "--finish", "2024-03-15", "--dry-run"}).out,
            "Updated sprint 'Sprint 2' on board 'Main'.\n");
  EXPECT_EQ(tix({"-q", "sprint", "update", "Sprint 2", "--name", "Sprint Two"}).out,
            "Updated sprint 'Sprint Two' on board 'Main'.\n");
  // An empty --name counts as given and is sent, whereas create refuses a blank name.
  EXPECT_EQ(tix({"sprint", "update", "Sprint 2", "--name", ""}).out,
            "Updated sprint '' on board 'Main'.\n");
  const auto posts = server().requests_to("POST", "/api/agiles/B1/sprints/s1");
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].target, "/api/agiles/B1/sprints/s1?" + k_sprint_fields);
  EXPECT_EQ(posts[0].body, R"({"finish":1710460800000})");
  EXPECT_EQ(posts[1].body, R"({"name":"Sprint Two"})");
  EXPECT_EQ(posts[2].body, R"({"name":""})");
}

// The arguments of a command that must fail, what the server has to offer for it, and the complete
// error text.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  bool lists_board;    // the board listing is scripted and read
  bool lists_sprints;  // the sprint listing too
  std::string err;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class SprintRefusal : public SprintTest, public ::testing::WithParamInterface<RefusalCase> {};

// Beyond the error itself, this checks that no request other than a GET was made. Cases refused on
// their arguments alone script no listing.
TEST_P(SprintRefusal, FailsWithoutWriting) {
  const auto& c = GetParam();
  if (c.lists_board) {
    // The two boards named 'Twin' serve the ambiguity case. 'Main' is the one used when --board is
    // left out.
    list_boards({{"B1", "Main"}, {"B3", "Twin"}, {"B4", "Twin"}});
  }
  if (c.lists_sprints) {
    server().on("GET", "/api/agiles/B1/sprints",
                Answer::json(200, R"([{"id":"s3","name":"Sprint-3"}])"));
  }
  const Outcome o = tix(c.args);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, c.err);
  for (const auto& r : server().requests()) {
    EXPECT_EQ(r.method, "GET");
  }
}

// The cases also fix the order of the checks: bad_start has two wrong dates and only --start is
// reported. Dates need two-digit months and days, so 2024-1-5 is refused. Board and sprint names
// match by exact case: 'main' does not find 'Main', nor 'sprint-3' 'Sprint-3'. Date errors name
// the option, the others name the action.
INSTANTIATE_TEST_SUITE_P(
    Cases, SprintRefusal,
    ::testing::Values(
        RefusalCase{"bad_start",
                    {"sprint", "create", "S", "--start", "2024-13-01", "--finish", "nope"},
                    false,
                    false,
                    "Error: --start\n\nCaused by:\n    expected YYYY-MM-DD, got `2024-13-01`\n"},
        RefusalCase{"bad_finish",
                    {"sprint", "update", "S", "--start", "2024-01-01", "--finish", "2024-1-5"},
                    false,
                    false,
                    "Error: --finish\n\nCaused by:\n    expected YYYY-MM-DD, got `2024-1-5`\n"},
        RefusalCase{"blank_name",
                    {"sprint", "create", "  "},
                    false,
                    false,
                    "Error: create sprint\n\nCaused by:\n    sprint name is required\n"},
        RefusalCase{"nothing_to_update",
                    {"sprint", "update", "S"},
                    false,
                    false,
                    "Error: update sprint\n\nCaused by:\n    nothing to update: pass at least one "
                    "of --name, --start, --finish\n"},
        RefusalCase{"unknown_board",
                    {"sprint", "create", "S", "--board", "main"},
                    true,
                    false,
                    "Error: create sprint\n\nCaused by:\n    board 'main' not found\n"},
        RefusalCase{"ambiguous_board",
                    {"sprint", "list", "--board", "Twin"},
                    true,
                    false,
                    "Error: list sprints\n\nCaused by:\n    board 'Twin' is ambiguous: 2 "
                    "candidates share that name (B3, B4); this command will not guess which one "
                    "you mean\n"},
        RefusalCase{"sprint_names_are_case_sensitive",
                    {"sprint", "update", "sprint-3", "--name", "x"},
                    true,
                    true,
                    "Error: update sprint\n\nCaused by:\n    sprint 'sprint-3' not found on board "
                    "'Main'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SprintTest, WriteFailuresAreNotReportedAsSuccess) {
  list_boards({{"B1", "Main"}});
  // The answers are used in order: the first run is refused with 400, the second gets a 200 that
  // lacks the name.
  server().on("POST", "/api/agiles/B1/sprints",
              {Answer::json(400, "bad dates"), Answer::json(200, R"({"id":"s9"})")});
  const Outcome refused = tix({"sprint", "create", "S", "--json"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  // The error carries the full request address, query included, and the body of the answer, so the
  // server's reason reaches the user.
  EXPECT_EQ(refused.err, fmt::format("Error: create sprint\n\nCaused by:\n    HTTP 400 from "
                                     "{}/api/agiles/B1/sprints?{}: bad dates\n",
                                     server().base_url(), k_sprint_fields));
  // An answer without the sprint's name cannot be read back: a failure, not "{}".
  const Outcome unreadable = tix({"sprint", "create", "S", "--json"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.out, "");
  // Only the start is compared; the rest of the message is left open.
  EXPECT_THAT(unreadable.err, ::testing::StartsWith("Error: create sprint\n\nCaused by:\n    "
                                                    "0: decode response from "));
}

}  // namespace
}  // namespace tix_cmd_test
