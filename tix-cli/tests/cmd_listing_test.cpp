// tix list and tix search in-process against the fake YouTrack: the query sent, paging, the
// grouping order, the table with its count line, JSON rows and the empty results.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using tix_test::Answer;

// The id and summary are pasted in unescaped, so they must hold no quotes or backslashes. `fields`
// lands raw inside the customFields array: it has to be finished JSON objects already joined by
// commas, and the empty default gives `[]`. Doubled braces are fmt's way to write one literal
// brace.
std::string issue_json(const std::string& id, const std::string& summary,
                       const std::string& fields = "") {
  return fmt::format(R"({{"idReadable":"{}","summary":"{}","customFields":[{}]}})", id, summary,
                     fields);
}

// The comma test looks at the text built so far: only the first id finds just "[" there, of size
// 1, and so gets no comma. No ids at all give "[]".
std::string issues_json(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (const auto& id : ids) {
    out += (out.size() > 1 ? "," : "") + issue_json(id, "about " + id);
  }
  return out + "]";
}

// The query= parameter of a recorded search, still percent-encoded; $top and $skip after it.
std::string query_part(const tix_test::RecordedRequest& r) {
  // The leading `&` means the query is found only when it isn't the first parameter. 7 is the
  // length of "&query=", so the result starts at the value and runs to the end of the target.
  const auto at = r.target.find("&query=");
  return at == std::string::npos ? "" : r.target.substr(at + 7);
}

// Each test starts with one default instance whose extra YAML sets a board, which is where "Board
// Main" in the sprint filter comes from.
class Listing : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true, "tok-123", "board_name: Main\n");
  }
  // Collects the issue searches in the order they were sent. The per-issue sprint reads go to
  // longer paths and are expected to stay out of this list, or the exact matches below would fail.
  std::vector<std::string> searches() {
    std::vector<std::string> out;
    for (const auto& r : server().requests_to("GET", "/api/issues")) {
      out.push_back(query_part(r));
    }
    return out;
  }
};

// One command line and the single request it has to lead to. `sent` is compared whole, so the
// order of the paging parameters counts too.
struct QueryCase {
  const char* name;
  std::vector<std::string> args;
  std::string sent;  // query= and paging of the one search request
};

// googletest prints the parameter through this operator in failure messages; without it the struct
// would show up as raw bytes.
std::ostream& operator<<(std::ostream& os, const QueryCase& c) {
  return os << c.name;
}

class ListQuery : public Listing, public ::testing::WithParamInterface<QueryCase> {};

// The empty page ends the reading after one request, and ElementsAre with one element also fails
// if a second search goes out.
TEST_P(ListQuery, SendsTheQueryAndPaging) {
  server().on("GET", "/api/issues", Answer::json(200, "[]"));
  const Outcome o = tix(GetParam().args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(searches(), ElementsAre(GetParam().sent));
}

// Without --top and --skip the command pages by itself, starting at `$top=100&$skip=0`; once
// either is given, only that one is sent. Decoded, the board case reads `for: bob Type: Bug Board
// Main: {S 1}`: the assignee takes the place of `for:me`, --include-resolved drops `#Unresolved`,
// and the sprint name gets braces because it may hold spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListQuery,
    ::testing::Values(
        QueryCase{"no_filters", {"list"}, "%23Unresolved%20for%3Ame&$top=100&$skip=0"},
        QueryCase{
            "filters_with_board",
            {"list", "--sprint", "S 1", "--assignee", "bob", "--type", "Bug", "--include-resolved"},
            "for%3A%20bob%20Type%3A%20Bug%20Board%20Main%3A%20%7BS%201%7D&$top=100&$skip=0"},
        QueryCase{
            "query_trimmed", {"list", "-q", "  project: X  "}, "project%3A%20X&$top=100&$skip=0"},
        QueryCase{"blank_query_falls_back",
                  {"list", "-q", "   "},
                  "%23Unresolved%20for%3Ame&$top=100&$skip=0"},
        QueryCase{"top_only", {"list", "--top", "5"}, "%23Unresolved%20for%3Ame&$top=5"},
        QueryCase{"skip_only", {"list", "--skip", "3"}, "%23Unresolved%20for%3Ame&$skip=3"},
        QueryCase{"search_words_joined",
                  {"search", "state:", "open", "bug"},
                  "state%3A%20open%20bug&$top=100&$skip=0"},
        QueryCase{"search_top", {"search", "--top", "7", "x"}, "x&$top=7"}),
    [](const auto& info) { return std::string(info.param.name); });

// A full page of 100 rows makes the command ask again with $skip=100; the second page holds one
// row, which is short of 100, so there is no third request.
TEST_F(Listing, ReadsEveryPageAndCountsTheRows) {
  std::vector<std::string> first;
  for (int i = 1; i <= 100; ++i) {
    first.push_back(fmt::format("P-{}", i));
  }
  // Answers listed together are handed out one per request in this order, so the first search gets
  // P-1 to P-100 and the second P-101.
  server().on("GET", "/api/issues",
              {Answer::json(200, issues_json(first)), Answer::json(200, issues_json({"P-101"}))});
  // The sprints of every listed issue are read as well, so each of the 101 ids needs an answer of
  // its own.
  for (int i = 1; i <= 101; ++i) {
    server().on("GET", fmt::format("/api/issues/P-{}/sprints", i), Answer::json(200, "[]"));
  }
  const Outcome o = tix({"list"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(searches(), ElementsAre("%23Unresolved%20for%3Ame&$top=100&$skip=0",
                                      "%23Unresolved%20for%3Ame&$top=100&$skip=100"));
  // Row numbers run on across pages instead of starting again at 1.
  EXPECT_THAT(o.out, HasSubstr("| 101 | P-101 |"));
  EXPECT_THAT(o.out, ::testing::EndsWith("+\n101 issues\n"));
}

// Rows are ordered by project and then by issue number: AB-3, ABC-2, ABC-10, ABCD-1. Comparing the
// ids as plain text would put ABC-10 ahead of ABC-2.
TEST_F(Listing, TableShowsFieldsPlaceholdersAndProjectOrder) {
  // The last piece needs the delimiter `j` because `Assignee(s)"` contains `)"`, which would end
  // an ordinary raw string early. The values cover three shapes: an object with a name, one with a
  // presentation, and a list that is joined to "Ann, Bo".
  const std::string fields =
      R"({"name":"Type","value":{"name":"Bug"}},{"name":"State","value":{"name":"Open"}},)"
      R"({"name":"Estimation","value":{"presentation":"1d"}},)"
      R"j({"name":"Assignee(s)","value":[{"login":"a","fullName":"Ann"},{"login":"b","fullName":"Bo"}]})j";
  // The server's order differs from the expected table order, so the table can only match if the
  // command sorts.
  server().on(
      "GET", "/api/issues",
      Answer::json(200, "[" + issue_json("ABC-10", "ten", fields) + "," +
                            issue_json("ABCD-1", "d one") + "," + issue_json("ABC-2", "two") + "," +
                            issue_json("AB-3", "three") + "]"));
  server().on(
      "GET", "/api/issues/ABC-10/sprints",
      Answer::json(200, R"([{"id":"s1","name":"Sprint 1"},{"id":"s2","name":"Sprint 2"}])"));
  for (const char* id : {"ABCD-1", "ABC-2", "AB-3"}) {
    server().on("GET", fmt::format("/api/issues/{}/sprints", id), Answer::json(200, "[]"));
  }

  const Outcome o = tix({"list"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Column widths follow the widest cell: "Sprint 1, Sprint 2" has 18 characters, and a space on
  // each side makes 20 dashes.
  const std::string edge =
      "+---+--------+------+--------+------------+------------+--------------------+------------+--"
      "-----+\n";
  // Separator between rows; it differs from the outer border only in its two end characters.
  const std::string line =
      "|---+--------+------+--------+------------+------------+--------------------+------------+--"
      "-----|\n";
  EXPECT_EQ(o.out,
            edge +
                "| # | ID     | Type | Status | Estimation | Spent Time | Sprint             | "
                "Assignee   | Title |\n"
                "+================================================================================"
                "================+\n"
                "| 1 | AB-3   | N/A  | N/A    | N/A        | N/A        | N/A                | "
                "unassigned | three |\n" +
                line +
                "| 2 | ABC-2  | N/A  | N/A    | N/A        | N/A        | N/A                | "
                "unassigned | two   |\n" +
                line +
                "| 3 | ABC-10 | Bug  | Open   | 1d         | N/A        | Sprint 1, Sprint 2 | "
                "Ann, Bo    | ten   |\n" +
                line +
                "| 4 | ABCD-1 | N/A  | N/A    | N/A        | N/A        | N/A                | "
                "unassigned | d one |\n" +
                edge + "4 issues\n");

  // Without grouping the rows keep the order in which the server sent them. The same registered
  // answers serve this second run.
  const Outcome none = tix({"list", "--group-by", "none", "--json"});
  ASSERT_EQ(none.status, 0) << none.err;
  // Positions of first occurrence stand for the row order, which works because none of the four
  // ids is part of another.
  const auto first = none.out.find("ABC-10"), second = none.out.find("ABCD-1"),
             third = none.out.find("ABC-2"), fourth = none.out.find("AB-3");
  EXPECT_TRUE(first < second && second < third && third < fourth) << none.out;
}

TEST_F(Listing, EmptyAndSingleResults) {
  // One answer for each of the three runs below, so their order matters: empty table, empty JSON,
  // single row.
  server().on("GET", "/api/issues",
              {Answer::json(200, "[]"), Answer::json(200, "[]"),
               Answer::json(200, "[" + issue_json("X-1", "one") + "]")});
  server().on("GET", "/api/issues/X-1/sprints", Answer::json(200, "[]"));

  const Outcome empty = tix({"list"});
  // With no rows the widths come from the headings alone, and the `=` rule under the header gives
  // way to the bottom border.
  EXPECT_EQ(empty.out,
            "+---+----+------+--------+------------+------------+--------+----------+-------+\n"
            "| # | ID | Type | Status | Estimation | Spent Time | Sprint | Assignee | Title |\n"
            "+---+----+------+--------+------------+------------+--------+----------+-------+\n"
            "0 issues\n");
  EXPECT_EQ(tix({"list", "--json"}).out, "[]\n");
  EXPECT_THAT(tix({"list"}).out, ::testing::EndsWith("+\n1 issue\n"));
}

// A custom field called "summary" must not replace the issue's own summary. When a field name
// comes twice the later value wins but the key keeps its first place: State shows "Done" and still
// stands ahead of Assignee.
TEST_F(Listing, JsonRowsFlattenFieldsWithoutOverwritingTheSummary) {
  const std::string fields =
      R"({"name":"State","value":{"name":"Open"}},{"name":"summary","value":"bogus"},)"
      R"({"name":"Assignee","value":{"login":"a","fullName":"Ann"}},{"name":"State","value":{"name":"Done"}})";
  server().on("GET", "/api/issues",
              Answer::json(200, "[" + issue_json("X-1", "real", fields) + "]"));
  server().on("GET", "/api/issues/X-1/sprints", Answer::json(200, R"([{"id":"s1","name":"S1"}])"));

  const Outcome o = tix({"list", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The sprint answer held only an id and a name, so isCurrent, start, finish and archived show
  // what is printed for absent values.
  EXPECT_EQ(o.out,
            "[\n  {\n    \"idReadable\": \"X-1\",\n    \"summary\": \"real\",\n"
            "    \"State\": \"Done\",\n    \"Assignee\": \"Ann\",\n    \"sprints\": [\n      {\n"
            "        \"id\": \"s1\",\n        \"name\": \"S1\",\n        \"isCurrent\": false,\n"
            "        \"start\": null,\n        \"finish\": null,\n        \"archived\": false\n    "
            "  }\n    ]\n  }\n]\n");
  EXPECT_THAT(tix({"list", "--json", "--custom-fields"}).out,
              HasSubstr("    \"customFields\": [\n      {\n        \"name\": \"State\",\n"));
}

TEST_F(Listing, RefusalsPrintNothing) {
  // Replaces the file written in SetUp, because the board set there would let the sprint filter
  // through.
  write_file(instance_file("acme"), "url: " + server().base_url() + "\ntoken: t\n");  // no board
  const Outcome sprint = tix({"list", "--sprint", "S1"});
  EXPECT_EQ(sprint.status, 1);
  EXPECT_EQ(sprint.out, "");
  EXPECT_EQ(sprint.err,
            "Error: sprint filter requires a board: pass --board or set `config set board "
            "<name>`\n");

  server().on("GET", "/api/issues", Answer::json(400, "bad query"));
  // The outermost message tells which path failed: a single page with --top, the full listing
  // without it, or the search command.
  const Outcome failed = tix({"list", "--top", "1"});
  EXPECT_EQ(failed.out, "");
  EXPECT_THAT(failed.err, ::testing::StartsWith("Error: fetch issues page\n\nCaused by:\n"));
  EXPECT_THAT(tix({"list"}).err, ::testing::StartsWith("Error: fetch issues\n\nCaused by:\n"));
  EXPECT_THAT(tix({"search", "x"}).err, ::testing::StartsWith("Error: search\n\nCaused by:\n"));
}

TEST_F(Listing, SearchPrintsOneLinePerHitOrTheNoMatchLine) {
  // The first search finds nothing; the last answer repeats, so both later searches get the same
  // two hits.
  server().on("GET", "/api/issues",
              {Answer::json(200, "[]"), Answer::json(200, "[" + issue_json("B-2", "second") + "," +
                                                              issue_json("A-1", "first") + "]")});
  for (const char* id : {"A-1", "B-2"}) {
    server().on("GET", fmt::format("/api/issues/{}/sprints", id), Answer::json(200, "[]"));
  }
  const Outcome none = tix({"search", "foo", "bar"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "No issues match `foo bar`.\n");
  // Hits stay in the server's order, B-2 before A-1, where the grouped listing would sort them.
  EXPECT_EQ(tix({"search", "x"}).out, "B-2\tsecond\nA-1\tfirst\n");
  // The description was not in the answer and still appears as an empty string.
  EXPECT_THAT(tix({"search", "--json", "x"}).out,
              ::testing::StartsWith("[\n  {\n    \"idReadable\": \"B-2\",\n    \"summary\": "
                                    "\"second\",\n    \"description\": \"\",\n"));
}

}  // namespace
}  // namespace tix_cmd_test
