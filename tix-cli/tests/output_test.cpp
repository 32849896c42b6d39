// Output conventions: tables, dry-run envelopes, mutation results, prompts, compact_text.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <tix/presentation.hpp>
#include <tix/runtime.hpp>

namespace {

using namespace tix::output;
using ::testing::HasSubstr;

// Restores the process-wide switches after a test sets them.
class Switches : public ::testing::Test {
 protected:
  // TearDown also runs after a failed ASSERT, so a switch cannot leak into the next test of the
  // same process. It sets both to false rather than to whatever they were before.
  void TearDown() override {
    tix::runtime::QUIET = false;
    tix::runtime::DRY_RUN = false;
  }
};

struct TableCase {
  std::string name;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::string expected;
};

class TableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableTest, Renders) {
  EXPECT_EQ(render_table(GetParam().header, GetParam().rows), GetParam().expected);
}

// A column is as wide as its widest cell plus a space on each side, so "backend" with 7 letters
// gets 9 dashes. The rule under the header is one run of `=` without joints and is missing when
// there are no rows. Rules between rows start and end with `|`, the outer ones with `+`. Width
// counts terminal columns: 日本 is two characters but fills the four columns of NAME. A line break
// inside a cell adds a line to the row without a rule between the lines. No table ends with a
// newline.
INSTANTIATE_TEST_SUITE_P(Tables, TableTest,
                         ::testing::Values(TableCase{"header_only_is_the_header_box",
                                                     {"TAG", "ID"},
                                                     {},
                                                     "+-----+----+\n"
                                                     "| TAG | ID |\n"
                                                     "+-----+----+"},
                                           TableCase{"one_row",
                                                     {"TAG", "ID"},
                                                     {{"backend", "6-1"}},
                                                     "+---------+-----+\n"
                                                     "| TAG     | ID  |\n"
                                                     "+===============+\n"
                                                     "| backend | 6-1 |\n"
                                                     "+---------+-----+"},
                                           TableCase{"rows_are_separated",
                                                     {"A", "B"},
                                                     {{"x", "1"}, {"yy", ""}},
                                                     "+----+---+\n"
                                                     "| A  | B |\n"
                                                     "+========+\n"
                                                     "| x  | 1 |\n"
                                                     "|----+---|\n"
                                                     "| yy |   |\n"
                                                     "+----+---+"},
                                           TableCase{"wide_characters_take_two_columns",
                                                     {"NAME"},
                                                     {{"日本"}, {"é"}},
                                                     "+------+\n"
                                                     "| NAME |\n"
                                                     "+======+\n"
                                                     "| 日本 |\n"
                                                     "|------|\n"
                                                     "| é    |\n"
                                                     "+------+"},
                                           TableCase{"line_breaks_make_taller_rows",
                                                     {"K", "V"},
                                                     {{"a", "one\ntwo"}},
                                                     "+---+-----+\n"
                                                     "| K | V   |\n"
                                                     "+=========+\n"
                                                     "| a | one |\n"
                                                     "|   | two |\n"
                                                     "+---+-----+"}),
                         [](const auto& info) { return info.param.name; });

// The same rows at several terminal widths: none (pipes, files) and any width the table fits
// in leave it as it is; a narrower one wraps the widest columns, at spaces where it can.
struct FitCase {
  std::string name;
  std::optional<std::size_t> width;
  std::string expected;
};

// "Überprüfung" is 11 columns wide but 13 bytes long in UTF-8, so padding or cutting by bytes
// would show up at once. The longest summary has 18 columns.
const std::vector<std::string> k_fit_header = {"ID", "SUMMARY", "OWNER"};
const std::vector<std::vector<std::string>> k_fit_rows = {{"A-1", "Fix the login page", "ann"},
                                                          {"A-22", "Überprüfung", "bob"}};
// The full table is 37 columns wide: 4 + 18 + 5 for the contents, 6 for the padding and 4 for the
// borders. The widths in the cases below are chosen around that number.
const std::string k_natural =
    "+------+--------------------+-------+\n"
    "| ID   | SUMMARY            | OWNER |\n"
    "+===================================+\n"
    "| A-1  | Fix the login page | ann   |\n"
    "|------+--------------------+-------|\n"
    "| A-22 | Überprüfung        | bob   |\n"
    "+------+--------------------+-------+";

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, FitsTheWidth) {
  const std::string table = render_table(k_fit_header, k_fit_rows, GetParam().width);
  EXPECT_EQ(table, GetParam().expected);
}

// Padding and borders take 10 columns, and the rest is for the contents. At 36 that leaves 26, so
// SUMMARY may have 26 - 4 - 5 = 17; its text wraps after "login" and the column shrinks to those
// 13, which makes the table 32 wide, not 36. At 24 SUMMARY gets 14 - 9 = 5 and words longer than
// that are cut. At 19 the remaining 9 columns are shared as 3 each, so the ID and OWNER columns
// have to wrap too.
INSTANTIATE_TEST_SUITE_P(Widths, FitTest,
                         ::testing::Values(FitCase{"no_width", std::nullopt, k_natural},
                                           FitCase{"wide_terminal", 200, k_natural},
                                           FitCase{"exactly_as_wide", 37, k_natural},
                                           FitCase{"one_column_short_wraps_at_a_space", 36,
                                                   "+------+---------------+-------+\n"
                                                   "| ID   | SUMMARY       | OWNER |\n"
                                                   "+==============================+\n"
                                                   "| A-1  | Fix the login | ann   |\n"
                                                   "|      | page          |       |\n"
                                                   "|------+---------------+-------|\n"
                                                   "| A-22 | Überprüfung   | bob   |\n"
                                                   "+------+---------------+-------+"},
                                           FitCase{"narrow_cuts_long_words_between_characters", 24,
                                                   "+------+-------+-------+\n"
                                                   "| ID   | SUMMA | OWNER |\n"
                                                   "|      | RY    |       |\n"
                                                   "+======================+\n"
                                                   "| A-1  | Fix   | ann   |\n"
                                                   "|      | the   |       |\n"
                                                   "|      | login |       |\n"
                                                   "|      | page  |       |\n"
                                                   "|------+-------+-------|\n"
                                                   "| A-22 | Überp | bob   |\n"
                                                   "|      | rüfun |       |\n"
                                                   "|      | g     |       |\n"
                                                   "+------+-------+-------+"},
                                           FitCase{"narrower_than_the_headers", 19,
                                                   "+-----+-----+-----+\n"
                                                   "| ID  | SUM | OWN |\n"
                                                   "|     | MAR | ER  |\n"
                                                   "|     | Y   |     |\n"
                                                   "+=================+\n"
                                                   "| A-1 | Fix | ann |\n"
                                                   "|     | the |     |\n"
                                                   "|     | log |     |\n"
                                                   "|     | in  |     |\n"
                                                   "|     | pag |     |\n"
                                                   "|     | e   |     |\n"
                                                   "|-----+-----+-----|\n"
                                                   "| A-2 | Übe | bob |\n"
                                                   "| 2   | rpr |     |\n"
                                                   "|     | üfu |     |\n"
                                                   "|     | ng  |     |\n"
                                                   "+-----+-----+-----+"}),
                         [](const auto& info) { return info.param.name; });

// Wrapping never splits a character: wide ones count two columns and keep them even where the
// column is narrower, and a combining mark stays with its letter.
TEST(Table, FittingKeepsCharactersWhole) {
  // Of the 8 columns, 4 go to padding and borders. The other 4 hold two wide characters, and the
  // third moves to the next line.
  EXPECT_EQ(render_table({"NAME"}, {{"日本語"}}, 8),
            "+------+\n"
            "| NAME |\n"
            "+======+\n"
            "| 日本 |\n"
            "| 語   |\n"
            "+------+");
  // Padding and borders alone need more than 3 columns, so the limit cannot be met. Text is then
  // wrapped one character to a line, and the column is 2 wide because 日 needs both; the table ends
  // up 6 wide.
  EXPECT_EQ(render_table({"NAME"}, {{"日本語"}}, 3),
            "+----+\n"
            "| N  |\n"
            "| A  |\n"
            "| M  |\n"
            "| E  |\n"
            "+====+\n"
            "| 日 |\n"
            "| 本 |\n"
            "| 語 |\n"
            "+----+");
  // Two columns remain for text. Each accented letter is three bytes but one column, so two fit
  // and the plain "e" wraps. The literals are split because a hex escape takes in all hex digits
  // that follow: "\x81e" would be read as one number.
  EXPECT_EQ(render_table({"K"},
                         {{"e\xCC\x81"
                           "e\xCC\x81"
                           "e"}},
                         6),
            "+----+\n"
            "| K  |\n"
            "+====+\n"
            "| e\xCC\x81"
            "e\xCC\x81 |\n"
            "| e  |\n"
            "+----+");
}

TEST(Table, PrintFitsToo) {
  std::ostringstream out;
  // At 24 columns this table wraps, so a width that was dropped on the way to the renderer would
  // give a different text.
  print_table(k_fit_header, k_fit_rows, out, 24);
  EXPECT_EQ(out.str(), render_table(k_fit_header, k_fit_rows, 24) + "\n");
}

// Only a terminal has a width; a pipe has none.
TEST(TerminalWidth, OfATerminalOnly) {
  // A pseudo-terminal gives the test a real terminal even where the run has none. grantpt and
  // unlockpt have to come before the other end is opened, and O_NOCTTY keeps it from becoming the
  // controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  winsize size{};
  size.ws_row = 24;
  // 57 is not a usual terminal width, so a fixed fallback such as 80 could not pass for the real
  // answer.
  size.ws_col = 57;
  ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(terminal_width(terminal), std::optional<std::size_t>(57));
  size.ws_col = 0;  // a terminal that does not know its size
  ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
  // Zero columns must come back as "no width", which leaves a table unwrapped; taken as a number
  // it would squeeze the table as far as possible.
  EXPECT_EQ(terminal_width(terminal), std::nullopt);
  ::close(terminal);
  ::close(master);

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(terminal_width(pipe_ends[1]), std::nullopt);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

TEST(Table, PrintEndsWithNewline) {
  std::ostringstream out;
  print_table({"A"}, {{"b"}}, out);
  EXPECT_EQ(out.str().back(), '\n');
  // The rendered table has no final newline and printing adds one, so a blank line would mean that
  // both had added it.
  EXPECT_EQ(out.str().find("\n\n"), std::string::npos);
}

// One dry run in both of its forms: `json` is the indented envelope, `text` the lines meant for
// people.
struct EnvelopeCase {
  std::string name;
  Subject subject;
  DryRun dry_run;
  std::string json;
  std::string text;
};

class EnvelopeTest : public Switches, public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(EnvelopeTest, JsonAndText) {
  const auto& c = GetParam();
  EXPECT_EQ(pretty_json(dry_run_envelope(c.subject, c.dry_run)), c.json);
  EXPECT_EQ(dry_run_text(c.subject, c.dry_run), c.text);
}

const Json k_body = Json::parse(R"({"name":"Überblick","wip":[1,2]})");

// The subject decides what a null `resolved` does: a project shows it in both forms, a board hides
// it. An absent one, as in the issue case, is left out. A null payload stays in the JSON but gets
// no line in the text, whereas an empty object is printed as {}. `extra_writes` appears only when
// there are any, and in the text each extra write has its own DRY-RUN line and payload. Keys keep
// a fixed order with the subject first, and the comparison is by text, so a changed order fails.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, EnvelopeTest,
    ::testing::Values(
        EnvelopeCase{
            "project_null_resolved_is_shown",
            Subject::Project,
            {"create", "DEMO", "POST /api/admin/projects", k_body, Json(nullptr), {}},
            "{\n  \"project\": \"DEMO\",\n  \"action\": \"create\",\n  \"dry_run\": true,\n"
            "  \"endpoint\": \"POST /api/admin/projects\",\n  \"payload\": {\n"
            "    \"name\": \"Überblick\",\n    \"wip\": [\n      1,\n      2\n    ]\n  },\n"
            "  \"resolved\": null\n}",
            "DRY-RUN: would send POST /api/admin/projects\n"
            "payload: {\"name\":\"Überblick\",\"wip\":[1,2]}\nresolved: null\n"},
        EnvelopeCase{
            "issue_without_payload_or_resolved",
            Subject::Issue,
            {"remove_tag",
             "DEMO-1",
             "DELETE /api/issues/DEMO-1/tags/6-1",
             Json(nullptr),
             std::nullopt,
             {}},
            "{\n  \"issue\": \"DEMO-1\",\n  \"action\": \"remove_tag\",\n"
            "  \"dry_run\": true,\n  \"endpoint\": \"DELETE /api/issues/DEMO-1/tags/6-1\",\n"
            "  \"payload\": null\n}",
            "DRY-RUN: would send DELETE /api/issues/DEMO-1/tags/6-1\n"},
        EnvelopeCase{
            "board_null_resolved_and_no_extra_writes_hidden",
            Subject::Board,
            {"update", "Kanban", "POST /api/agiles/1", Json::object(), Json(nullptr), {}},
            "{\n  \"board\": \"Kanban\",\n  \"action\": \"update\",\n  \"dry_run\": true,\n"
            "  \"endpoint\": \"POST /api/agiles/1\",\n  \"payload\": {}\n}",
            "DRY-RUN: would send POST /api/agiles/1\npayload: {}\n"},
        EnvelopeCase{
            "board_extra_writes_follow",
            Subject::Board,
            {"update",
             "Kanban",
             "POST /api/agiles/1",
             Json::object(),
             Json::parse(R"({"id":"1"})"),
             {{"POST /api/agiles/1/columnSettings/columns/2", Json::parse(R"({"max":3})")}}},
            "{\n  \"board\": \"Kanban\",\n  \"action\": \"update\",\n  \"dry_run\": true,\n"
            "  \"endpoint\": \"POST /api/agiles/1\",\n  \"payload\": {},\n"
            "  \"resolved\": {\n    \"id\": \"1\"\n  },\n  \"extra_writes\": [\n    {\n"
            "      \"endpoint\": \"POST /api/agiles/1/columnSettings/columns/2\",\n"
            "      \"payload\": {\n        \"max\": 3\n      }\n    }\n  ]\n}",
            "DRY-RUN: would send POST /api/agiles/1\npayload: {}\nresolved: {\"id\":\"1\"}\n"
            "DRY-RUN: would send POST /api/agiles/1/columnSettings/columns/2\n"
            "payload: {\"max\":3}\n"}),
    [](const auto& info) { return info.param.name; });

// The same dry run is emitted twice with quiet on, and only the `json` argument differs. The text
// form writes nothing, while the JSON form writes the complete envelope and one newline.
TEST(OutputSwitches, QuietSilencesTextButNotJson) {
  const bool quiet = true;
  const DryRun d{"update", "Kanban", "POST /api/agiles/1", Json::object(), std::nullopt, {}};
  std::ostringstream text;
  emit_dry_run(Subject::Board, false, d, quiet, text);
  EXPECT_EQ(text.str(), "");
  std::ostringstream json;
  emit_dry_run(Subject::Board, true, d, quiet, json);
  EXPECT_EQ(json.str(), pretty_json(dry_run_envelope(Subject::Board, d)) + "\n");
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
  // The byte 0xFF never occurs in valid UTF-8. It is replaced by U+FFFD, which is EF BF BD in
  // UTF-8, so bad bytes in the data do not stop the output.
  EXPECT_EQ(compact_json(Json("a\xff")), "\"a\xEF\xBF\xBD\"");
  std::ostringstream out;
  print_json(Json::array(), out);
  EXPECT_EQ(out.str(), "[]\n");
}

// The fields of the given object go between `action` and `dry_run`, which is why `id` stands in
// the middle. An array has no keys to merge and is refused with an error.
TEST(MutationResult, SubjectFirstDryRunAndOkLast) {
  const Json r =
      mutation_result("board", "1-2", "delete", Json::parse(R"({"id":"1-2"})"), false, true);
  EXPECT_EQ(compact_json(r),
            R"({"board":"1-2","action":"delete","id":"1-2","dry_run":false,"ok":true})");
  EXPECT_THROW(mutation_result("issue", "X", "a", Json::array(), false, true), common::Error);
}

struct PromptCase {
  std::string name;
  std::string input;
  bool accepted;
};

class PromptTest : public ::testing::TestWithParam<PromptCase> {};

// The prompt is written as given, with no newline added. An accepted answer writes nothing more; a
// declined one adds "Aborted." on a line of its own.
TEST_P(PromptTest, AcceptsOnlyYes) {
  std::istringstream in(GetParam().input);
  std::ostringstream out;
  EXPECT_EQ(confirm("Delete board B and its sprints? [y/N] ", false, false, in, out),
            GetParam().accepted);
  EXPECT_EQ(out.str(), std::string("Delete board B and its sprints? [y/N] ") +
                           (GetParam().accepted ? "" : "Aborted.\n"));
}

// The answer is trimmed, lowered and compared as a whole word, so "yesterday" does not count as
// "y". Trimming covers Unicode white space, here U+00A0 before and U+3000 after the word, but case
// folding is limited to ASCII, and the fullwidth y (U+FF59) is declined. End of input counts as
// no, while a last line without a newline is still read.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptTest,
    ::testing::Values(PromptCase{"y", "y\n", true},
                      PromptCase{"yes_mixed_case_padded", "  YeS \t\n", true},
                      PromptCase{"y_without_newline", "Y", true},
                      PromptCase{"unicode_white_space_around", "\xC2\xA0Yes\xE3\x80\x80\n", true},
                      PromptCase{"non_ascii_letters_are_not_folded", "\xEF\xBD\x99\n",
                                 false},  // fullwidth y
                      PromptCase{"n", "n\n", false}, PromptCase{"no", "no\n", false},
                      PromptCase{"word_starting_with_y", "yesterday\n", false},
                      PromptCase{"empty_line", "\n", false}, PromptCase{"end_of_input", "", false}),
    [](const auto& info) { return info.param.name; });

TEST(OutputSwitches, YesAndDryRunSkipThePrompt) {
  // The waiting "n" would make `confirm` return false if it were read, so a true result shows that
  // the input was not consulted. The two flags are `yes` and then `dry_run`, and either one is
  // enough.
  std::istringstream in("n\n");
  std::ostringstream out;
  EXPECT_TRUE(confirm("Delete? [y/N] ", true, false, in, out));
  EXPECT_TRUE(confirm("Delete? [y/N] ", false, true, in, out));
  EXPECT_EQ(out.str(), "");
}

TEST(OutputSwitches, QuietStillPrintsPromptAndAborted) {
  // confirm() takes no quiet switch: the prompt and "Aborted." are printed whatever it says.
  std::istringstream in("nope\n");
  std::ostringstream out;
  EXPECT_FALSE(confirm("Delete? [y/N] ", false, false, in, out));
  EXPECT_EQ(out.str(), "Delete? [y/N] Aborted.\n");
}

TEST(OutputSwitches, ReadErrorCarriesContext) {
  std::istringstream in("y\n");
  // badbit stands for a real read error, unlike plain end of input, which counts as a refusal.
  // Reporting it as an error keeps a broken stdin from looking like a "no".
  in.setstate(std::ios::badbit);
  std::ostringstream out;
  try {
    confirm("Delete? [y/N] ", false, false, in, out);
    FAIL() << "a failed read must fail the command";
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "read confirmation from stdin");
  }
}

TEST(OutputSwitches, JsonWithoutYesIsRefusedUnlessDryRun) {
  try {
    // The flags after the command name are `json`, `yes` and `dry_run`. Only JSON without either
    // of the others is refused; the three calls further down each change one flag and must pass.
    refuse_json_without_yes("board delete", true, false, false);
    FAIL() << "expected a refusal";
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "`board delete --json` requires --yes: there is nobody to prompt");
  }
  EXPECT_NO_THROW(refuse_json_without_yes("board delete", true, true, false));
  EXPECT_NO_THROW(refuse_json_without_yes("board delete", false, false, false));
  EXPECT_NO_THROW(refuse_json_without_yes("project delete", true, false, true));
}

// A --json command never prompts: without --yes it fails before writing or reading a byte.
TEST(OutputSwitches, ConfirmUnlessJsonRefusesBeforePrompting) {
  struct Case {
    bool json;
    bool yes;
    std::string answer;
    bool refused;
    // Read only when `refused` is false, since a refused call throws and returns nothing.
    bool confirmed;
    std::string written;
  };
  // The first case offers a "y" that must not be used: `json` without `yes` is refused whatever
  // the input holds. The next two offer no input, so they can only succeed by skipping the prompt.
  // The last two go through the normal prompt.
  const std::vector<Case> cases = {
      {true, false, "y\n", true, false, ""},
      {true, true, "", false, true, ""},
      {false, true, "", false, true, ""},
      {false, false, "yes\n", false, true, "Delete? [y/N] "},
      {false, false, "n\n", false, false, "Delete? [y/N] Aborted.\n"},
  };
  for (const auto& c : cases) {
    // Names the flags in failure messages, since the cases of this loop share one test.
    SCOPED_TRACE(testing::Message() << "json=" << c.json << " yes=" << c.yes);
    std::istringstream in(c.answer);
    std::ostringstream out;
    if (c.refused) {
      try {
        confirm_unless_json("project delete", c.json, "Delete? [y/N] ", c.yes, in, out);
        // Reached only when nothing was thrown. ADD_FAILURE goes on, so the remaining checks and
        // cases still run.
        ADD_FAILURE() << "expected a refusal";
      } catch (const common::Error& e) {
        EXPECT_EQ(e.message(), "`project delete --json` requires --yes: there is nobody to prompt");
      }
      // Position 0 shows that not one byte of the answer was consumed; a stream in a failed state
      // would give -1.
      EXPECT_EQ(in.tellg(), 0);
    } else {
      EXPECT_EQ(confirm_unless_json("project delete", c.json, "Delete? [y/N] ", c.yes, in, out),
                c.confirmed);
    }
    EXPECT_EQ(out.str(), c.written);
  }
}

struct CompactCase {
  std::string name;
  std::string text;
  // Counted in bytes when text is cut: the "ééééé" case has 5 characters but 10 bytes and does not
  // fit into 8.
  std::size_t budget;
  std::string expected;
};

class CompactTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactTest, Compacts) {
  EXPECT_EQ(tix::presentation::compact_text(GetParam().text, GetParam().budget),
            GetParam().expected);
}

// Runs of white space become one space and the ends are trimmed before the length is checked.
// Cutting reserves 3 bytes for the dots: with a budget of 8, "abcdefghij" keeps 5 letters. For
// "ééééé" those 5 bytes hold two letters of 2 bytes each; a third would need 6, so the result has
// 7 bytes and stays below the budget. With a budget of 3 there is no room for text beside the
// dots, so they are dropped and the first letters are kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, CompactTest,
    ::testing::Values(CompactCase{"white_space_runs_collapse", "  a\n\tb  ", 10, "a b"},
                      CompactCase{"unicode_white_space", "a\u00a0\u2003b\u3000", 10, "a b"},
                      CompactCase{"cut_with_ellipsis", "abcdefghij", 8, "abcde..."},
                      CompactCase{"exact_fit_is_kept", "abcdefgh", 8, "abcdefgh"},
                      CompactCase{"tiny_budget_takes_characters", "abcdef", 3, "abc"},
                      CompactCase{"budget_zero", "abc", 0, ""},
                      CompactCase{"never_splits_a_character", "ééééé", 8, "éé..."},
                      CompactCase{"empty", " \n ", 5, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
