// `tix board` and `tix sprint` argument lists to records: what each argument fills in, the
// repeatable options in command-line order, the closed choices, and the parser's refusals.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/board.hpp>
#include <tix/commands/sprint.hpp>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

using namespace tix::commands;
using ::testing::HasSubstr;

namespace b = tix::commands::board;
namespace s = tix::commands::sprint;

// Builds an expected record by starting from a default one and setting just the fields a case is
// about, so the rest are checked to have kept their defaults. The parameter is a plain function
// pointer: a lambda passed here must capture nothing, and the caller must spell out Args because
// it cannot be deduced from a lambda.
template <typename Args>
Args with(void (*f)(Args&)) {
  Args a;
  f(a);
  return a;
}

// ---- board

TEST(BoardParse, ListShowAndDelete) {
  // With no arguments the parsed record must equal a default-constructed one, so parser defaults
  // and record defaults cannot drift apart.
  EXPECT_EQ(parsed_args<b::list::BoardListArgs>({"board", "list"}), b::list::BoardListArgs{});
  EXPECT_EQ(parsed_args<b::list::BoardListArgs>({"board", "list", "--json"}),
            b::list::BoardListArgs{true});
  // A board left out arrives as nullopt, not as an error or an empty string; the parser accepts
  // the command without it.
  EXPECT_EQ(parsed_args<b::show::BoardShowArgs>({"board", "show"}),
            (b::show::BoardShowArgs{std::nullopt, false}));
  EXPECT_EQ(parsed_args<b::show::BoardShowArgs>({"board", "show", "Team Board", "--json"}),
            (b::show::BoardShowArgs{"Team Board", true}));
  EXPECT_EQ(parsed_args<b::delete_cmd::BoardDeleteArgs>({"board", "delete", "--yes"}),
            (b::delete_cmd::BoardDeleteArgs{std::nullopt, true, false}));
  // Globals may follow the positional.
  const auto cli = parse_command_line({"board", "delete", "X", "--yes", "--dry-run"});
  // The global lands on the command line object, not in the delete record, whose expected value
  // below does not mention it.
  EXPECT_TRUE(cli.dry_run);
  EXPECT_EQ(*cli.command.args<b::delete_cmd::BoardDeleteArgs>(),
            (b::delete_cmd::BoardDeleteArgs{"X", true, false}));
}

TEST(BoardParse, CreateKeepsProjectsInOrderAndUnsplit) {
  using b::create::BoardCreateArgs;
  using b::create::BoardTemplate;
  // B is given before A and stays first, so the list is not sorted. "A,C" remains one element: two
  // --project options give two entries, not three.
  EXPECT_EQ(
      parsed_args<BoardCreateArgs>({"board", "create", "X", "--project", "B", "--project", "A,C",
                                    "--owner", "jdoe", "--template", "scrum", "--json"}),
      (BoardCreateArgs{"X", {"B", "A,C"}, "jdoe", BoardTemplate::Scrum, true}));
  // The --project=A spelling must fill the same list as the two-word form, and an owner that was
  // not given stays nullopt.
  EXPECT_EQ(
      parsed_args<BoardCreateArgs>({"board", "create", "X", "--project=A", "--template", "kanban"}),
      (BoardCreateArgs{"X", {"A"}, std::nullopt, BoardTemplate::Kanban, false}));
}

// An argument list with the whole record it should give, so a value stored in the wrong field
// shows up as well as a missing one.
struct UpdateParseCase {
  const char* name;
  std::vector<std::string> args;
  b::update::BoardUpdateArgs want;
};

// gtest finds this by argument-dependent lookup and prints the case name instead of raw bytes, so
// it has to stay in the same namespace as the struct.
void PrintTo(const UpdateParseCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardUpdateParse : public ::testing::TestWithParam<UpdateParseCase> {};

// Compares complete records. An option that also changed an unrelated field would fail its case.
TEST_P(BoardUpdateParse, FillsTheRecord) {
  EXPECT_EQ(parsed_args<b::update::BoardUpdateArgs>(GetParam().args), GetParam().want);
}

using b::update::BoardSprints;
using b::update::BoardUpdateArgs;

// The first case, with no options, expects an untouched default record, which is the baseline the
// other cases build on through with().
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardUpdateParse,
    ::testing::Values(
        UpdateParseCase{"nothing", {"board", "update"}, {}},
        UpdateParseCase{"texts",
                        {"board",      "update",
                         "Main",       "--name",
                         "New",        "--owner",
                         "ann",        "--column-field",
                         "State",      "--swimlane-field",
                         "Type",       "--estimation-field",
                         "Estimation", "--color-coding-field",
                         "Priority",   "--backlog",
                         "Open",       "--visible-for",
                         "devs",       "--updateable-by",
                         "leads"},
                        with<BoardUpdateArgs>([](BoardUpdateArgs& a) {
                          // The ten values are all different, so two options wired to each other's
                          // field cannot cancel out.
                          a.board = "Main";
                          a.name = "New";
                          a.owner = "ann";
                          a.column_field = "State";
                          a.swimlane_field = "Type";
                          a.estimation_field = "Estimation";
                          a.color_coding_field = "Priority";
                          a.backlog = "Open";
                          a.visible_for = "devs";
                          a.updateable_by = "leads";
                        })},
        UpdateParseCase{"repeated_in_order",
                        {"board", "update", "--wip", "Doing=:5", "--project", "B", "--wip",
                         "Doing=1:", "--project", "A"},
                        with<BoardUpdateArgs>([](BoardUpdateArgs& a) {
                          // The two options are interleaved on the command line, and each list
                          // keeps its own order. The two limits for Doing are neither merged nor
                          // checked against each other at this stage; both texts arrive as typed.
                          a.projects = {"B", "A"};
                          a.wip = {"Doing=:5", "Doing=1:"};
                        })},
        UpdateParseCase{"choices_and_flags",
                        {"board", "update", "--sprints", "disabled", "--explicit-sprints", "false",
                         "--no-swimlanes", "--color-coding-project", "--json"},
                        with<BoardUpdateArgs>([](BoardUpdateArgs& a) {
                          // --sprints and --explicit-sprints take a word, which lets the user ask
                          // for the off state outright, whereas the flags after them can only be
                          // turned on.
                          a.sprints = BoardSprints::Disabled;
                          a.explicit_sprints = false;
                          a.no_swimlanes = true;
                          a.color_coding_project = true;
                          a.json = true;
                        })},
        UpdateParseCase{"sprints_enabled_explicit_true",
                        {"board", "update", "--sprints=enabled", "--explicit-sprints=true"},
                        with<BoardUpdateArgs>([](BoardUpdateArgs& a) {
                          // The same two options with the value joined by "=" and the opposite
                          // choice, so both words of each are covered.
                          a.sprints = BoardSprints::Enabled;
                          a.explicit_sprints = true;
                        })}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- sprint

TEST(SprintParse, FillsEachSubcommandsRecord) {
  EXPECT_EQ(parsed_args<s::list::SprintListArgs>({"sprint", "list"}), s::list::SprintListArgs{});
  EXPECT_EQ(parsed_args<s::current::SprintCurrentArgs>(
                {"sprint", "current", "--board", "Main", "--json"}),
            (s::current::SprintCurrentArgs{"Main", true}));
  // The blanks around the name survive and the dates are handed over as typed: the parser neither
  // trims nor converts. The board was not named and stays nullopt.
  EXPECT_EQ(
      parsed_args<s::create::SprintCreateArgs>(
          {"sprint", "create", " S 1 ", "--start", "2024-01-01", "--finish", "2024-01-14"}),
      (s::create::SprintCreateArgs{std::nullopt, " S 1 ", "2024-01-01", "2024-01-14", false}));
  // An empty --name is kept as an empty string, distinct from the nullopt of the start and finish
  // that were not given. Folding the two together would lose the fact that the user passed the
  // option.
  EXPECT_EQ(parsed_args<s::update::SprintUpdateArgs>(
                {"sprint", "update", "S 1", "--board", "B", "--name", "", "--json"}),
            (s::update::SprintUpdateArgs{"S 1", "B", "", std::nullopt, std::nullopt, true}));
}

// ---- refusals: the parser's status and message, nothing run

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  // A fragment, not the whole message: just enough to show that the refusal has the intended
  // cause.
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardSprintRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The parser reports a refusal by throwing ParseExit, which carries the status and the text.
// Returning normally is therefore the failure here, and an exception of another type escapes the
// catch and is reported by gtest.
TEST_P(BoardSprintRefusal, EndsWithStatusTwo) {
  try {
    parse_command_line(GetParam().args);
    // FAIL records the failure and returns from the test body, which works because that body
    // returns void.
    FAIL() << "parsed";
  } catch (const tix::cli::ParseExit& e) {
    EXPECT_EQ(e.status(), 2);
    EXPECT_THAT(e.text(), HasSubstr(GetParam().message));
  }
}

// A bare `board` or `sprint` prints its usage but still counts as an error with status 2, unlike
// --help, which ends with 0 in the test below. The two conflict cases give the excluded options in
// different orders, one with the field option first and one with the flag first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardSprintRefusal,
    ::testing::Values(
        RefusalCase{"board_alone_shows_help", {"board"}, "Usage: tix board"},
        RefusalCase{"board_help_is_no_verb", {"board", "help"}, "unrecognized subcommand 'help'"},
        RefusalCase{"create_needs_project", {"board", "create", "X"}, "--project <PROJECTS>"},
        RefusalCase{"create_needs_name", {"board", "create", "--project", "A"}, "<NAME>"},
        RefusalCase{"template_is_case_sensitive",
                    {"board", "create", "X", "--project", "A", "--template", "Scrum"},
                    "[possible values: kanban, scrum]"},
        RefusalCase{"update_swimlane_field_and_none",
                    {"board", "update", "--swimlane-field", "Type", "--no-swimlanes"},
                    "cannot be used with"},
        RefusalCase{"update_colour_field_and_project",
                    {"board", "update", "--color-coding-project", "--color-coding-field", "P"},
                    "cannot be used with"},
        RefusalCase{"update_sprints_word",
                    {"board", "update", "--sprints", "on"},
                    "[possible values: enabled, disabled]"},
        RefusalCase{"update_explicit_sprints_word",
                    {"board", "update", "--explicit-sprints", "yes"},
                    "[possible values: true, false]"},
        RefusalCase{"update_name_once",
                    {"board", "update", "--name", "a", "--name", "b"},
                    "cannot be used multiple times"},
        RefusalCase{"delete_two_boards", {"board", "delete", "A", "B"}, "unexpected argument"},
        RefusalCase{"sprint_alone_shows_help", {"sprint"}, "Usage: tix sprint"},
        RefusalCase{"sprint_create_needs_name", {"sprint", "create"}, "<NAME>"},
        RefusalCase{"sprint_update_needs_sprint", {"sprint", "update", "--name", "x"}, "<SPRINT>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help also arrives as a ParseExit, told apart from a refusal by its status 0.
TEST(BoardSprintHelp, NamesTheSubcommandsAndTheDryRunRule) {
  // Both return statements must deduce the same type, so the fallback is spelled std::string(); a
  // bare "" would not compile.
  const auto help_of = [](const std::vector<std::string>& args) {
    try {
      parse_command_line(args);
    } catch (const tix::cli::ParseExit& e) {
      // A non-fatal check on purpose: the ASSERT macros return without a value, which this lambda
      // cannot do.
      EXPECT_EQ(e.status(), 0);
      return e.text();
    }
    // Reached only when the parser returned instead of throwing. The empty text then makes the
    // caller's substring checks fail too, next to this message.
    ADD_FAILURE() << "no help";
    return std::string();
  };
  const std::string update = help_of({"board", "update", "--help"});
  EXPECT_THAT(update, HasSubstr("Change the settings of an agile board"));
  EXPECT_THAT(update, HasSubstr("--wip <WIP>"));
  // The substring is matched character by character, so the sentence must stay on one line of the
  // help text; wrapping it would break this check and the next.
  EXPECT_THAT(help_of({"sprint", "create", "--help"}),
              HasSubstr("The global --dry-run does not apply"));
  EXPECT_THAT(help_of({"sprint", "update", "--help"}),
              HasSubstr("The global --dry-run does not apply"));
}

}  // namespace
}  // namespace tix_cmd_test
