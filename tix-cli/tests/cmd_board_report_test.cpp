// The board settings report through `tix board show`: a minimal and a full board compared line
// by line, the same under -q, and the rendering of each kind of setting from a board record.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/board.hpp>
#include <youtrack_client/json/read.hpp>

#include "cmd_board_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAreArray;

// The report for a board that has only an id and a name. Missing settings do not all read alike: a
// lone value becomes "-", a missing list or group becomes a sentence such as "No projects.", and
// some sprint switches show their default. "Sprints enabled" is the opposite of the server's
// disableSprints, so with nothing reported it says yes. There is no "Backlog query" row, because
// that row appears only when the board has a backlog.
const std::vector<std::string> k_minimal_report = {
    "Board: Main (B1)",
    "+-----------------------+-------+",
    "| SETTING               | VALUE |",
    "+===============================+",
    "| Name                  | Main  |",
    "|-----------------------+-------|",
    "| Id                    | B1    |",
    "|-----------------------+-------|",
    "| Owner                 | -     |",
    "|-----------------------+-------|",
    "| Backlog               | -     |",
    "|-----------------------+-------|",
    "| Orphans at the top    | -     |",
    "|-----------------------+-------|",
    "| Hide orphans swimlane | -     |",
    "|-----------------------+-------|",
    "| Status                | -     |",
    "+-----------------------+-------+",
    "Projects:",
    "No projects.",
    "Columns:",
    "No column settings.",
    "Swimlanes:",
    "No swimlanes.",
    "Sprints:",
    "+-------------------------+-------+",
    "| SETTING                 | VALUE |",
    "+=================================+",
    "| Sprints enabled         | yes   |",
    "|-------------------------+-------|",
    "| Explicit sprint         | no    |",
    "|-------------------------+-------|",
    "| Explicit query          | -     |",
    "|-------------------------+-------|",
    "| Card on several sprints | no    |",
    "|-------------------------+-------|",
    "| Hide subtasks of cards  | no    |",
    "|-------------------------+-------|",
    "| Default sprint          | -     |",
    "|-------------------------+-------|",
    "| Sprint sync field       | -     |",
    "+-------------------------+-------+",
    "No sprints.",
    "Estimation:",
    "+---------------------------+-------+",
    "| SETTING                   | VALUE |",
    "+===================================+",
    "| Estimation field          | -     |",
    "|---------------------------+-------|",
    "| Original estimation field | -     |",
    "+---------------------------+-------+",
    "Colour coding:",
    "No colour coding.",
    "Card fields:",
    "The server reports no card settings for this board.",
    "Permissions:",
    "+---------------+-------+",
    "| SETTING       | VALUE |",
    "+=======================+",
    "| Visible for   | -     |",
    "|---------------+-------|",
    "| Updateable by | -     |",
    "+---------------+-------+",
};

// Mixes filled, empty and missing members so that one report shows how each is rendered. The
// values of the columns are the subtle part: two names are joined as "Open, Reopened"; one empty
// name, like an empty list, gives "-"; but two empty names give the separator alone, so the cell
// shows a comma. The placeholder thus depends on the joined text being empty, not on the names. A
// limit with only a maximum leaves "WIP MIN" as "-".
const std::string k_full_board = R"({
  "id": "B7", "name": "Team Board",
  "owner": {"id": "1-1", "login": "jdoe", "fullName": "Jane Doe"},
  "backlog": {"id": "q1", "name": "Open work", "query": "#Unresolved"},
  "orphansAtTheTop": true, "hideOrphansSwimlane": false,
  "status": {"valid": false, "hasJobs": true, "errors": ["no columns field"],
             "warnings": ["slow query"]},
  "columnSettings": {"field": {"id": "f1", "name": "State"}, "columns": [
    {"id": "c1", "presentation": "Open", "ordinal": 0, "isResolved": false,
     "fieldValues": [{"name": "Open"}, {"name": "Reopened"}]},
    {"id": "c2", "presentation": "Doing", "ordinal": 1, "isResolved": false,
     "wipLimit": {"max": 5}, "fieldValues": [{"name": ""}]},
    {"id": "c3", "presentation": "Done", "ordinal": 2, "isResolved": true,
     "wipLimit": {"min": 1, "max": 9}, "fieldValues": [{"name": ""}, {"name": ""}]},
    {"id": "c4", "presentation": "", "ordinal": 3, "isResolved": false, "fieldValues": []}]},
  "swimlaneSettings": {"$type": "IssueBasedSwimlaneSettings", "enabled": true,
    "field": {"id": "f2", "name": "Type"},
    "values": [{"name": "Bug", "presentation": "Bugs"}, {"name": "", "presentation": ""}],
    "defaultCardType": {"name": "Task"}},
  "sprintsSettings": {"disableSprints": false, "isExplicit": true, "explicitQuery": "",
    "cardOnSeveralSprints": true, "hideSubtasksOfCards": false,
    "defaultSprint": {"id": "s1", "name": "Sprint 1"},
    "sprintSyncField": {"id": "f3", "name": "Fix versions"}},
  "estimationField": {"id": "f4", "name": "Estimation"},
  "colorCoding": {"$type": "ProjectBasedColorCoding", "projectColors": [
    {"project": {"id": "0-1", "shortName": "APP"}, "color": {"background": "#fff",
     "foreground": ""}},
    {}]},
  "cardSettings": {"fields": [{"field": {"id": "f5", "name": "Priority"}, "presentation": "P"},
                              {"presentation": ""}]},
  "visibleFor": {"id": "g1", "name": "devs"},
  "updateableByProjectBased": true
})";

// The second project has an empty name, which the report shows as "-" in the NAME column, the same
// as a missing value.
const std::string k_full_projects =
    R"([{"id":"0-1","shortName":"APP","name":"Application"},{"id":"0-2","shortName":"LIB","name":""}])";

// The second sprint starts at 00:30 on 1 February in Tokyo, still 31 January in UTC.
const std::string k_full_sprints =
    R"([{"id":"s1","name":"Sprint 1","isCurrent":false,"start":1704067200000,)"
    R"("finish":1705190400000},{"id":"s2","name":"Sprint 2","isCurrent":true,)"
    R"("start":1706715000000}])";

// Rows of the first table are split over two literals that the compiler joins, so each pair is one
// element; a comma between the halves would turn it into two lines and shift the comparison. The
// Status text, 67 characters long, sets the width of that table, so changing it means padding
// every row again. An empty explicit query is shown as a blank cell, while a missing one is "-" in
// the minimal report. With no group given, the project flag makes "Updateable by" read "the
// projects on the board".
const std::vector<std::string> k_full_report = {
    "Board: Team Board (B7)",
    "+-----------------------+---------------------------------------------------------------------"
    "+",
    "| SETTING               | VALUE                                                               "
    "|",
    "+============================================================================================="
    "+",
    "| Name                  | Team Board                                                          "
    "|",
    "|-----------------------+---------------------------------------------------------------------"
    "|",
    "| Id                    | B7                                                                  "
    "|",
    "|-----------------------+---------------------------------------------------------------------"
    "|",
    "| Owner                 | Jane Doe (jdoe)                                                     "
    "|",
    "|-----------------------+---------------------------------------------------------------------"
    "|",
    "| Backlog               | Open work                                                           "
    "|",
    "|-----------------------+---------------------------------------------------------------------"
    "|",
    "| Backlog query         | #Unresolved                                                         "
    "|",
    "|-----------------------+---------------------------------------------------------------------"
    "|",
    "| Orphans at the top    | yes                                                                 "
    "|",
    "|-----------------------+---------------------------------------------------------------------"
    "|",
    "| Hide orphans swimlane | no                                                                  "
    "|",
    "|-----------------------+---------------------------------------------------------------------"
    "|",
    "| Status                | invalid; jobs running; error: no columns field; warning: slow query "
    "|",
    "+-----------------------+---------------------------------------------------------------------"
    "+",
    "Projects:",
    "+------------+-------------+-----+",
    "| SHORT NAME | NAME        | ID  |",
    "+================================+",
    "| APP        | Application | 0-1 |",
    "|------------+-------------+-----|",
    "| LIB        | -           | 0-2 |",
    "+------------+-------------+-----+",
    "Columns:",
    "Column field: State",
    "+--------+---------+----------+---------+---------+----------------+",
    "| COLUMN | ORDINAL | RESOLVED | WIP MIN | WIP MAX | VALUES         |",
    "+==================================================================+",
    "| Open   | 0       | no       | -       | -       | Open, Reopened |",
    "|--------+---------+----------+---------+---------+----------------|",
    "| Doing  | 1       | no       | -       | 5       | -              |",
    "|--------+---------+----------+---------+---------+----------------|",
    "| Done   | 2       | yes      | 1       | 9       | ,              |",
    "|--------+---------+----------+---------+---------+----------------|",
    "| -      | 3       | no       | -       | -       | -              |",
    "+--------+---------+----------+---------+---------+----------------+",
    "Swimlanes:",
    "+-------------------+-------------+",
    "| SETTING           | VALUE       |",
    "+=================================+",
    "| Type              | issue-based |",
    "|-------------------+-------------|",
    "| Enabled           | yes         |",
    "|-------------------+-------------|",
    "| Field             | Type        |",
    "|-------------------+-------------|",
    "| Default card type | Task        |",
    "+-------------------+-------------+",
    "+-------+--------------+",
    "| VALUE | PRESENTATION |",
    "+======================+",
    "| Bug   | Bugs         |",
    "|-------+--------------|",
    "| -     | -            |",
    "+-------+--------------+",
    "Sprints:",
    "+-------------------------+--------------+",
    "| SETTING                 | VALUE        |",
    "+========================================+",
    "| Sprints enabled         | yes          |",
    "|-------------------------+--------------|",
    "| Explicit sprint         | yes          |",
    "|-------------------------+--------------|",
    "| Explicit query          |              |",
    "|-------------------------+--------------|",
    "| Card on several sprints | yes          |",
    "|-------------------------+--------------|",
    "| Hide subtasks of cards  | no           |",
    "|-------------------------+--------------|",
    "| Default sprint          | Sprint 1     |",
    "|-------------------------+--------------|",
    "| Sprint sync field       | Fix versions |",
    "+-------------------------+--------------+",
    "+----------+------------+------------+---------+----------+",
    "| SPRINT   | START      | FINISH     | CURRENT | ARCHIVED |",
    "+=========================================================+",
    "| Sprint 1 | 2024-01-01 | 2024-01-14 | no      | no       |",
    "|----------+------------+------------+---------+----------|",
    "| Sprint 2 | 2024-01-31 | -          | yes     | no       |",
    "+----------+------------+------------+---------+----------+",
    "Estimation:",
    "+---------------------------+------------+",
    "| SETTING                   | VALUE      |",
    "+========================================+",
    "| Estimation field          | Estimation |",
    "|---------------------------+------------|",
    "| Original estimation field | -          |",
    "+---------------------------+------------+",
    "Colour coding:",
    "+---------+---------------+",
    "| SETTING | VALUE         |",
    "+=========================+",
    "| Type    | project-based |",
    "+---------+---------------+",
    "+---------+------------+------------+",
    "| PROJECT | BACKGROUND | FOREGROUND |",
    "+===================================+",
    "| APP     | #fff       | -          |",
    "|---------+------------+------------|",
    "| -       | -          | -          |",
    "+---------+------------+------------+",
    "Card fields:",
    "+----------+--------------+",
    "| FIELD    | PRESENTATION |",
    "+=========================+",
    "| Priority | P            |",
    "|----------+--------------|",
    "| -        | -            |",
    "+----------+--------------+",
    "Permissions:",
    "+---------------+---------------------------+",
    "| SETTING       | VALUE                     |",
    "+===========================================+",
    "| Visible for   | devs                      |",
    "|---------------+---------------------------|",
    "| Updateable by | the projects on the board |",
    "+---------------+---------------------------+",
};

// The report as -q prints it: no title line and no section headings.
std::vector<std::string> quiet(std::vector<std::string> report) {
  // The report is taken by value, so lines are erased from a copy and the constants stay complete
  // for the next comparison.
  std::erase_if(report, [](const std::string& line) {
    // Must list each section heading the report prints. A heading left out here would stay in the
    // expected quiet report and fail the comparison.
    static const std::vector<std::string> k_headings = {
        "Projects:",   "Columns:",       "Swimlanes:",   "Sprints:",
        "Estimation:", "Colour coding:", "Card fields:", "Permissions:"};
    // The title is matched by its beginning because the board's name and id follow it. Headings
    // must match the whole line, so lines such as "Column field: State" and "No projects." stay in
    // the quiet report, as they carry information.
    return line.starts_with("Board: ") ||
           std::find(k_headings.begin(), k_headings.end(), line) != k_headings.end();
  });
  return report;
}

class BoardReport : public BoardTest {};

// Runs the same command without and with -q against one fake server, then checks that both runs
// made the same requests.
TEST_F(BoardReport, MinimalBoardLineByLine) {
  // Two boards are listed and the command names none. The report has to be about B1, so simply
  // taking the first board of the list would fail.
  list_boards({{"B0", "Other"}, {"B1", "Main"}});
  board_reads("B1", R"({"id":"B1","name":"Main"})");
  // Both runs share the fixture, so the server's record of requests grows across them; the check
  // after the loop relies on that.
  for (const bool q : {false, true}) {
    std::vector<std::string> args = {"board", "show"};
    if (q) {
      args.push_back("-q");
    }
    const Outcome o = tix(args);
    // Ends the whole test, not just this round, since comparing the lines of a failed run would
    // only bury its error text.
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_THAT(lines_of(o.out), ElementsAreArray(q ? quiet(k_minimal_report) : k_minimal_report))
        << (q ? "quiet" : "plain");
    // Nothing may be written to the error stream in either mode, even though no board was named.
    EXPECT_EQ(o.err, "");
  }
  // One run reads the list of boards, then the chosen board, its projects and its sprints. The
  // order matters in part because the id in the later paths has to come from the list.
  const std::vector<std::string> one_show = {"GET /api/agiles", "GET /api/agiles/B1",
                                             "GET /api/agiles/B1/projects",
                                             "GET /api/agiles/B1/sprints"};
  std::vector<std::string> both = one_show;
  // Copies from one_show and not from both, because a vector must not be given a range of its own
  // elements to insert. The expected total is 8 requests: quiet output saves none, and nothing is
  // kept from the first run.
  both.insert(both.end(), one_show.begin(), one_show.end());
  EXPECT_THAT(targets(), ElementsAreArray(both));
}

// The board is chosen by its name here, and the full report must match in plain and in quiet form.
TEST_F(BoardReport, FullBoardLineByLineInUtc) {
  list_boards({{"B7", "Team Board"}});
  board_reads("B7", k_full_board, k_full_projects, k_full_sprints);
  // The time zone is set to show that dates ignore it. The second sprint's start, 1706715000000
  // milliseconds, is 15:30 in UTC but already past midnight in Tokyo, so a report in local time
  // would print the following day and fail.
  const Outcome o = tix({"board", "show", "Team Board"}, {{"TZ", "Asia/Tokyo"}});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(lines_of(o.out), ElementsAreArray(k_full_report));

  // This run sets no time zone and expects the same dates. The flag stands before the subcommand
  // here and after it in the minimal test, so both positions are covered.
  const Outcome q = tix({"--quiet", "board", "show", "Team Board"});
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_THAT(lines_of(q.out), ElementsAreArray(quiet(k_full_report)));
}

// One board setting at a time: the section of the report it gives.
struct SectionCase {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique there and use only letters, digits and underscores.
  const char* name;
  // Has to begin with a comma, since it is pasted straight after the name member.
  std::string board_members;       // JSON members after "id" and "name"
  // Compared with their padding, so a line also depends on the widest cell of its table: "jdoe" is
  // padded to the 5 characters of the VALUE header.
  std::vector<std::string> lines;  // consecutive lines of the report
};

// Keeps failure messages to the case name; otherwise gtest would print the struct as bytes.
void PrintTo(const SectionCase& c, std::ostream* os) {
  *os << c.name;
}

// Needs no server or private configuration, because the cases call the renderer directly instead
// of running a command.
class ReportSection : public ::testing::TestWithParam<SectionCase> {};

// Parses a small board, renders it to a string and looks for the expected lines somewhere in the
// result. Since the rest of the report is ignored, a change in one section disturbs only the cases
// about it.
TEST_P(ReportSection, ShowsTheSetting) {
  // Pastes the case's members into a minimal object: a status member, for example, gives an object
  // with id, name and status. Going through the JSON reader means that missing members reach the
  // renderer just as they would from a server's answer.
  const auto board = youtrack_client::json::from_text<youtrack_client::models::AgileBoard>(
      R"({"id":"B1","name":"Main")" + GetParam().board_members + "}");
  std::ostringstream out;
  // With false as the second argument the section headings are printed, and several cases count on
  // them as the first or last of their lines.
  tix::commands::board::render_board_settings(board, false, out);
  const auto report = lines_of(out.str());
  const auto& want = GetParam().lines;
  // Finds the lines as one unbroken run, so a row slipped between them makes the search fail. That
  // is why some cases end with the next heading: "No columns." followed by "Swimlanes:" proves
  // that no table comes in between. A case needs at least one line, as an empty list matches at
  // the start of a report and proves nothing.
  const auto at = std::search(report.begin(), report.end(), want.begin(), want.end());
  // Prints the whole report on a mismatch, because the search itself cannot tell which line
  // differed.
  EXPECT_NE(at, report.end()) << out.str();
}

// Mostly settings that are present but incomplete. A backlog with only an id still brings the
// "Backlog query" row, unlike a missing backlog. A swimlane or colour type the program does not
// know gives one sentence instead of a table, even when "enabled" is true. In the last case a
// group with an empty name still wins over the project flag: the row shows "-" and not the wording
// for projects. A flag that is false gives "-" as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportSection,
    ::testing::Values(
        SectionCase{"owner_without_full_name",
                    R"(,"owner":{"login":"jdoe","fullName":""})",
                    {"| Owner                 | jdoe  |"}},
        SectionCase{"backlog_without_name_or_query",
                    R"(,"backlog":{"id":"q1"})",
                    {"| Backlog               | -     |", "|-----------------------+-------|",
                     "| Backlog query         | -     |"}},
        SectionCase{"valid_status",
                    R"(,"status":{"valid":true,"hasJobs":false})",
                    {"| Status                | valid |"}},
        SectionCase{"column_settings_without_columns",
                    R"(,"columnSettings":{"columns":[]})",
                    {"Columns:", "Column field: -", "No columns.", "Swimlanes:"}},
        SectionCase{"attribute_swimlanes_without_values",
                    R"(,"swimlaneSettings":{"$type":"AttributeBasedSwimlaneSettings",)"
                    R"("enabled":false})",
                    {"| Type    | attribute-based |", "|---------+-----------------|",
                     "| Enabled | no              |", "|---------+-----------------|",
                     "| Field   | -               |", "+---------+-----------------+",
                     "No swimlane values.", "Sprints:"}},
        SectionCase{
            "issue_swimlanes_without_card_type",
            R"(,"swimlaneSettings":{"$type":"IssueBasedSwimlaneSettings","enabled":true,)"
            R"("field":{"name":"Type"}})",
            {"| Field   | Type        |", "+---------+-------------+", "No swimlane values."}},
        SectionCase{"unknown_swimlanes",
                    R"(,"swimlaneSettings":{"$type":"SomethingNew","enabled":true})",
                    {"Swimlanes:", "Swimlane settings of an unrecognised type.", "Sprints:"}},
        SectionCase{"sprints_disabled",
                    R"(,"sprintsSettings":{"disableSprints":true,"isExplicit":false})",
                    {"| Sprints enabled         | no    |"}},
        SectionCase{"field_colour_without_prototype",
                    R"(,"colorCoding":{"$type":"FieldBasedColorCoding"})",
                    {"| Type    | field-based |", "|---------+-------------|",
                     "| Field   | -           |"}},
        SectionCase{"project_colours_empty",
                    R"(,"colorCoding":{"$type":"ProjectBasedColorCoding","projectColors":[]})",
                    {"| Type    | project-based |", "+---------+---------------+",
                     "No project colours.", "Card fields:"}},
        SectionCase{"unknown_colour_coding",
                    R"(,"colorCoding":{"$type":"Rainbow"})",
                    {"Colour coding:", "Colour coding of an unrecognised type.", "Card fields:"}},
        SectionCase{"card_settings_without_fields",
                    R"(,"cardSettings":{"fields":[]})",
                    {"Card fields:", "No card fields.", "Permissions:"}},
        SectionCase{"group_without_name_beats_project_flag",
                    R"(,"visibleFor":{"id":"g1","name":""},"visibleForProjectBased":true,)"
                    R"("updateableByProjectBased":false)",
                    {"| Visible for   | -     |", "|---------------+-------|",
                     "| Updateable by | -     |"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tix_cmd_test
