/*
 * Checks the text of issue search queries and of the command that puts an issue on a sprint. The
 * query is built from optional filters in a fixed order: resolution, assignee, type, then board
 * with sprint. The tables pin down which filters are left out when empty, and which combinations
 * must throw an error with an exact message.
 */
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <common/error.hpp>
#include <youtrack_client/query.hpp>

namespace {

using youtrack_client::query::build_apply_sprint_command;
using youtrack_client::query::build_query;

using Opt = std::optional<std::string_view>;

// The filters are views that do not own their text. The rows use string literals, which outlive
// the tests; a view of a temporary string would dangle by the time a test runs.
struct QueryCase {
  std::string name;
  Opt sprint;
  Opt assignee;
  Opt issue_type;
  Opt board;
  bool include_resolved;
  std::string expected;
};

class BuildQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(BuildQuery, JoinsParts) {
  const auto& c = GetParam();
  EXPECT_EQ(build_query(c.sprint, c.assignee, c.issue_type, c.board, c.include_resolved),
            c.expected);
}

// An absent or empty assignee means "me". The special words match with case, so "Me" and
// "Unassigned" are treated as ordinary names and copied with their spaces. A board without a
// sprint adds nothing. When both are given, the board is trimmed, but the sprint keeps its spaces
// inside the braces.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildQuery,
    testing::Values(
        QueryCase{"no_filters", {}, {}, {}, {}, false, "#Unresolved for:me"},
        QueryCase{"resolved_included", {}, {}, {}, {}, true, "for:me"},
        QueryCase{"assignee_empty", {}, "", {}, {}, false, "#Unresolved for:me"},
        QueryCase{"assignee_me", {}, "me", {}, {}, true, "for:me"},
        QueryCase{"assignee_capital_me", {}, "Me", {}, {}, true, "for: Me"},
        QueryCase{"unassigned", {}, "unassigned", {}, {}, true, "assignee: unassigned"},
        QueryCase{"unassigned_other_case", {}, "Unassigned", {}, {}, true, "for: Unassigned"},
        QueryCase{"assignee_untrimmed", {}, " jane doe ", {}, {}, true, "for:  jane doe "},
        QueryCase{"type", {}, {}, "Bug", {}, false, "#Unresolved for:me Type: Bug"},
        QueryCase{"type_empty", {}, {}, "", {}, false, "#Unresolved for:me"},
        QueryCase{"sprint_empty_needs_no_board", "", {}, {}, {}, false, "#Unresolved for:me"},
        QueryCase{"board_without_sprint", {}, {}, {}, "Team", false, "#Unresolved for:me"},
        QueryCase{"sprint_and_board", "Sprint 3", "alice", "Task", "Team", false,
                  "#Unresolved for: alice Type: Task Board Team: {Sprint 3}"},
        QueryCase{"board_trimmed_sprint_not",
                  " S 1 ",
                  {},
                  {},
                  "\t Team A \xE2\x80\x83",
                  true,
                  "for:me Board Team A: { S 1 }"}),
    [](const auto& info) { return info.param.name; });

class BuildQueryBoardRefusal : public testing::TestWithParam<Opt> {};

TEST_P(BuildQueryBoardRefusal, NeedsABoard) {
  try {
    build_query("Sprint 1", {}, {}, GetParam(), false);
    FAIL() << "no error";
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(),
              "sprint filter requires a board: pass --board or set `config set board <name>`");
  }
}

// A board that is blank after trimming counts as absent; the last row holds a no-break space and a
// newline.
INSTANTIATE_TEST_SUITE_P(Table, BuildQueryBoardRefusal,
                         testing::Values(Opt{}, Opt{""}, Opt{"   "}, Opt{"\xC2\xA0\n"}));

// Unlike in the query, the board name keeps its outer spaces here. Colons and parentheses need no
// special care within braces.
TEST(BuildApplySprintCommand, PutsNamesInBraces) {
  EXPECT_EQ(build_apply_sprint_command("Team", "Sprint 4"), "Board {Team} {Sprint 4}");
  EXPECT_EQ(build_apply_sprint_command(" My board ", "S:1 (x)"), "Board { My board } {S:1 (x)}");
}

struct BraceCase {
  std::string board;
  std::string sprint;
  std::string expected;
};

class BuildApplySprintRefusal : public testing::TestWithParam<BraceCase> {};

TEST_P(BuildApplySprintRefusal, RefusesBraces) {
  const auto& c = GetParam();
  try {
    build_apply_sprint_command(c.board, c.sprint);
    FAIL() << "no error";
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), c.expected);
  }
}

// A brace inside a name would end its group early: "S1} State {Fixed" would yield Board {Team}
// {S1} State {Fixed}, which reads as a further command. The board is checked first, so the last
// row, bad in both names, reports the board.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildApplySprintRefusal,
    testing::Values(BraceCase{"Team", "S1} State {Fixed",
                              "sprint name 'S1} State {Fixed' cannot contain '{' or '}'"},
                    BraceCase{"Team", "}", "sprint name '}' cannot contain '{' or '}'"},
                    BraceCase{"Team", "{x", "sprint name '{x' cannot contain '{' or '}'"},
                    BraceCase{"T} tag {x", "S1",
                              "board name 'T} tag {x' cannot contain '{' or '}'"},
                    BraceCase{"{", "}", "board name '{' cannot contain '{' or '}'"}));

}  // namespace
