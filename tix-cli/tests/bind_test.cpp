// Rows bound to records: every form of argument a command can declare, nested groups, aliases
// and a bare group, read back into the record through the full root (global options included).

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tix/cli/bind.hpp>
#include <tix/cli/cli.hpp>
#include <tix/cli/completions.hpp>
#include <tix/commands/context.hpp>

namespace tix::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

enum class Color { Red, Green };

// Covers the argument forms with one member each. Tests compare the whole record, so a value that
// lands in the wrong member fails a case even if that case is about another argument.
struct PaintArgs {
  std::vector<std::string> targets;
  std::optional<std::string> query;
  std::optional<std::string> sprint;
  // The grammar gives --mode no default, so this value stands when neither the command line nor
  // PAINT_MODE supplies one.
  std::string mode = "keep";
  // Differs on purpose from the grammar's default of 2, which overwrites it on each parse; a
  // result of 1 would mean the default was not applied.
  std::uint32_t coats = 1;
  std::optional<std::uint32_t> limit;
  Color color = Color::Red;
  std::optional<Color> trim;
  std::uint8_t loud = 0;
  bool dry_run = false;
  bool secret = false;
  std::optional<std::filesystem::path> file;
  friend bool operator==(const PaintArgs&, const PaintArgs&) = default;
};

// Shared by the show leaves under art more, tool and shelf, so the path, not the record type,
// tells which of them was chosen.
struct ShowArgs {
  std::string id;
  friend bool operator==(const ShowArgs&, const ShowArgs&) = default;
};

void run_paint(const PaintArgs&, commands::Context& context) {
  context.out << "painted";
}
// With no ID the output ends after the space, which is how the bare group test recognises this
// handler.
void run_show(const ShowArgs& a, commands::Context& context) {
  context.out << "show " << a.id;
}

// Arguments refer to each other by member pointer. The query names sprint before sprint is bound,
// so such a reference can only be resolved once the whole leaf is complete, when it turns into a
// Row.
Row paint_row() {
  return leaf<PaintArgs>("paint", "Paint things", run_paint)
      .alias("gild")
      .arg(positional(&PaintArgs::targets, "TARGET", "What to paint").required_())
      .arg(option(&PaintArgs::query, "query", "QUERY", "A query")
               .short_('q')
               .conflicts_with(&PaintArgs::sprint))
      .arg(option(&PaintArgs::sprint, "sprint", "SPRINT", "A sprint"))
      .arg(option(&PaintArgs::mode, "mode", "MODE", "How").env_("PAINT_MODE"))
      .arg(option(&PaintArgs::coats, "coats", "COATS", "How many").default_("2"))
      .arg(option(&PaintArgs::limit, "limit", "LIMIT", "At most"))
      .arg(option(
          &PaintArgs::color, "color", "COLOR", "Which",
          std::vector<Choice<Color>>{{"red", Color::Red, "Warm"}, {"green", Color::Green, "Calm"}}))
      .arg(option(&PaintArgs::trim, "trim", "TRIM", "Trim colour",
                  std::vector<Choice<Color>>{{"red", Color::Red, ""}, {"green", Color::Green, ""}}))
      .arg(count(&PaintArgs::loud, "loud", "Louder"))
      .arg(flag(&PaintArgs::dry_run, "dry-run", "Only pretend"))
      .arg(flag(&PaintArgs::secret, "secret", "Not in help").hidden_())
      .arg(option(&PaintArgs::file, "file", "FILE", "A file"));
}

// art paint ... | art more show ID | tool (bare: tool alone runs tool show)
Row art_row() {
  // Puts one leaf directly in the group and one a level deeper, so that reading has to descend by
  // different depths.
  return group("art", "Art things",
               {paint_row(), group("more", "Nested",
                                   {leaf<ShowArgs>("show", "Show", run_show)
                                        .arg(positional(&ShowArgs::id, "ID", "").required_())})});
}
Row tool_row() {
  // The last argument names the subcommand that a bare "tool" runs. This show declares no
  // positional, so its id stays empty.
  return group("tool", "Tools", {leaf<ShowArgs>("show", "Show", run_show)}, "show");
}

// shelf [NAME] [--json] | shelf show ID: own arguments or a subcommand, never both.
struct ShelfArgs {
  std::optional<std::string> name;
  bool json = false;
  friend bool operator==(const ShelfArgs&, const ShelfArgs&) = default;
};
void run_shelf(const ShelfArgs&, commands::Context& context) {
  context.out << "shelf";
}
Row shelf_row() {
  // The first argument is the group's own leaf, run when no subcommand is chosen; the list after
  // it holds the subcommands.
  return group_with_args(leaf<ShelfArgs>("shelf", "Shelves", run_shelf)
                             .arg(positional(&ShelfArgs::name, "NAME", "A shelf"))
                             .arg(flag(&ShelfArgs::json, "json", "As JSON")),
                         {leaf<ShowArgs>("show", "Show", run_show)
                              .arg(positional(&ShowArgs::id, "ID", "").required_())});
}

// lend --user U | --group G: one of the two, never both.
struct LendArgs {
  std::optional<std::string> user;
  std::optional<std::string> group;
  friend bool operator==(const LendArgs&, const LendArgs&) = default;
};
Row lend_row() {
  // Both rules sit on --user alone. That is enough for the pair: without --group the user is
  // required, and with --group it is refused, in whichever order the two are given.
  return leaf<LendArgs>("lend", "Lend", [](const LendArgs&, commands::Context&) {})
      .arg(option(&LendArgs::user, "user", "USER", "")
               .required_unless(&LendArgs::group)
               .conflicts_with(&LendArgs::group))
      .arg(option(&LendArgs::group, "group", "GROUP", ""));
}

// Builds on the real root so that the global options take part in each parse. The grammar check
// throws on a malformed tree, so a mistake in a row above surfaces in every test that builds this
// root.
Command test_root() {
  Command root = tix_command();
  root.subcommand(art_row().grammar);
  // A row added here needs its own branch in read() too, because names not listed there are read
  // as tool.
  root.subcommand(tool_row().grammar);
  root.subcommand(shelf_row().grammar);
  root.subcommand(lend_row().grammar);
  check_grammar(root);
  return root;
}

// One map shared by the whole test binary. Tests that go through read() set or clear it first, or
// they would see the variables of an earlier case.
std::map<std::string, std::string>& fake_env() {
  static std::map<std::string, std::string> env;
  return env;
}
// Returns null for an unset variable, as std::getenv does. The pointer refers to the map's own
// string and holds only until that entry is changed or erased.
const char* fake_getenv(const char* name) {
  auto it = fake_env().find(name);
  return it == fake_env().end() ? nullptr : it->second.c_str();
}

Commands read(const std::vector<std::string>& args, Cli* cli = nullptr) {
  const Command root = test_root();
  ParseOptions options;
  options.getenv = fake_getenv;
  const Matches m = parse(root, args, options);
  if (cli != nullptr) {
    cli->quiet = m.flag("quiet");
    cli->dry_run = m.flag("dry_run");
  }
  // The rows are built anew on each call, so the one picked here only has to match the grammar
  // that test_root() registered under the same name. It is handed the matches one level below the
  // root.
  const std::string& name = m.subcommand_name();
  const Row row = name == "art"     ? art_row()
                  : name == "shelf" ? shelf_row()
                  : name == "lend"  ? lend_row()
                                    : tool_row();
  return row.read(m.subcommand());
}

PaintArgs paint(const std::vector<std::string>& args) {
  const Commands c = read(args);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns a record.
  EXPECT_EQ(c.path, (std::vector<std::string>{"art", "paint"}));
  // If another leaf was chosen, the fallback record has coats at 1 while the expected ones start
  // from 2, so the caller's comparison fails too instead of dereferencing null.
  return c.args<PaintArgs>() ? *c.args<PaintArgs>() : PaintArgs{};
}

// One row of the table. The name becomes part of the test name, so it must be unique and made of
// letters, digits and underscores.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It receives the
  // expected record with the defaults filled in and changes only what the case is about.
  void (*want)(PaintArgs&);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would show the parameter in a generic form instead of by name.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The table below registers under the prefix Forms, which keeps these cases apart from the plain
// tests that also use the suite name BoundArgs.
class BoundArgs : public ::testing::TestWithParam<Case> {};

// The environment is replaced before parsing, because paint() reads it through fake_getenv(). The
// expected record starts from the member initialisers, takes the grammar's default and then the
// case's own changes.
TEST_P(BoundArgs, LandInTheirMembers) {
  fake_env() = GetParam().env;
  PaintArgs want;
  want.coats = 2;  // the grammar's default
  GetParam().want(want);
  EXPECT_EQ(paint(GetParam().args), want);
}

INSTANTIATE_TEST_SUITE_P(Forms, BoundArgs,
                         ::testing::Values(Case{"repeated_positional",
                                                {"art", "paint", "a", "b", "c"},
                                                {},
                                                [](PaintArgs& a) {
                                                  a.targets = {"a", "b", "c"};
                                                }},
                                           Case{"dash_is_a_value",
                                                {"art", "paint", "-", "--mode", "-"},
                                                {},
                                                [](PaintArgs& a) {
                                                  // A lone dash is taken as a value, both as a
                                                  // positional and after an option, and not as the
                                                  // start of an option.
                                                  a.targets = {"-"};
                                                  a.mode = "-";
                                                }},
                                           Case{"own_short_letter_shadows_global",
                                                {"art", "paint", "x", "-q", "found"},
                                                {},
                                                [](PaintArgs& a) {
                                                  a.targets = {"x"};
                                                  // Here -q belongs to --query of paint, so it takes
                                                  // the next word as its value.
                                                  a.query = "found";
                                                }},
                                           Case{"env_fall_back_then_command_line_wins",
                                                {"art", "paint", "x"},
                                                {{"PAINT_MODE", "env"}},
                                                [](PaintArgs& a) {
                                                  a.targets = {"x"};
                                                  // No --mode is given, so the variable supplies the
                                                  // value in place of "keep".
                                                  a.mode = "env";
                                                }},
                                           Case{"numbers_choices_count_path",
                                                {"art", "paint", "x", "--coats", "3", "--limit=7",
                                                 "--color", "green", "--trim", "red", "--loud",
                                                 "--loud", "--file", "f.txt", "--secret"},
                                                {},
                                                [](PaintArgs& a) {
                                                  a.targets = {"x"};
                                                  a.coats = 3;
                                                  // Written as --limit=7 on the command line, while
                                                  // the other options take their value as a separate
                                                  // word; both spellings must bind.
                                                  a.limit = 7;
                                                  a.color = Color::Green;
                                                  a.trim = Color::Red;
                                                  // Each occurrence of the flag adds one.
                                                  a.loud = 2;
                                                  a.file = std::filesystem::path("f.txt");
                                                  // Hiding an argument removes it from the help only;
                                                  // it still parses.
                                                  a.secret = true;
                                                }},
                                           Case{"alias_parses_as_the_name",
                                                {"art", "gild", "x"},
                                                {},
                                                [](PaintArgs& a) { a.targets = {"x"}; }},
                                           Case{"shares_the_global_dry_run",
                                                {"--dry-run", "art", "paint", "x"},
                                                {},
                                                [](PaintArgs& a) {
                                                  a.targets = {"x"};
                                                  // The flag stands before the subcommand, where only
                                                  // the root can accept it, yet its value must reach
                                                  // the member of the same name in the leaf's record.
                                                  a.dry_run = true;
                                                }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The conflict is declared on --query only, and must hold no matter which of the two options comes
// first.
TEST(BoundArgs, ConflictsDeclaredByMemberRefuseEitherOrder) {
  fake_env().clear();
  for (const auto& args :
       {std::vector<std::string>{"art", "paint", "x", "-q", "a", "--sprint", "s"},
        std::vector<std::string>{"art", "paint", "x", "--sprint", "s", "-q", "a"}}) {
    try {
      read(args);
      // Reached only if read() returns; it records the failure and leaves the test.
      FAIL() << "conflict accepted";
    } catch (const ParseExit& e) {
      EXPECT_EQ(e.status(), 2);
      EXPECT_THAT(e.text(), HasSubstr("cannot be used with"));
    }
  }
}

TEST(BoundArgs, ConflictWithAnUnboundMemberIsAGrammarError) {
  struct Lone {
    bool a = false;
    bool b = false;
  };
  // No argument is bound to b, so the reference has nothing to resolve to. The explicit conversion
  // to Row is what completes the leaf, and it must stay inside the macro for the error to be seen.
  EXPECT_THROW((void)Row(leaf<Lone>("lone", "", [](const Lone&, commands::Context&) {})
                             .arg(flag(&Lone::a, "a", "").conflicts_with(&Lone::b))),
               common::Error);
}

TEST(Rows, NestedGroupsAndBareGroupsReadTheirLeaf) {
  fake_env().clear();
  const Commands nested = read({"art", "more", "show", "7"});
  EXPECT_EQ(nested.path, (std::vector<std::string>{"art", "more", "show"}));
  // args<T>() gives null unless the chosen leaf's record is a T. This has to be an ASSERT, as the
  // next line dereferences the pointer.
  ASSERT_NE(nested.args<ShowArgs>(), nullptr);
  EXPECT_EQ(*nested.args<ShowArgs>(), ShowArgs{"7"});
  EXPECT_EQ(nested.args<PaintArgs>(), nullptr);

  const Commands bare = read({"tool"});
  // The path names the leaf that runs, so it includes "show" although only "tool" was typed.
  EXPECT_EQ(bare.path, (std::vector<std::string>{"tool", "show"}));
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  commands::Context context(out, err, in);
  bare.run(context);
  // Running the command shows that the bare group is wired to the handler of show and not just to
  // its path. The id is empty, hence nothing after the space.
  EXPECT_EQ(out.str(), "show ");
}

TEST(Rows, HelpListsAliasesAndDefaultsAndHidesHiddenArgs) {
  const Command root = test_root();
  const std::string group_help = render_help(root, {"tix", "art"}, false);
  EXPECT_THAT(group_help, HasSubstr("paint  Paint things [aliases: gild]"));
  const std::string leaf_help = render_help(root, {"tix", "art", "paint"}, true);
  EXPECT_THAT(leaf_help, HasSubstr("[default: 2]"));
  // Matched only up to the equals sign, so the value that follows does not matter.
  EXPECT_THAT(leaf_help, HasSubstr("[env: PAINT_MODE="));
  // The description of the choice "green", so the choices must be explained one by one in this
  // help.
  EXPECT_THAT(leaf_help, HasSubstr("Calm"));
  EXPECT_THAT(leaf_help, Not(HasSubstr("--secret")));
}

TEST(Rows, CompletionsOfferAliasesAndLeadThemToTheirCommand) {
  const Command root = test_root();
  // The shell is added to the message as a number, since the same expectation runs for each of
  // them.
  for (Shell shell : {Shell::Bash, Shell::Elvish, Shell::Fish, Shell::PowerShell, Shell::Zsh}) {
    EXPECT_THAT(generate_completions(shell, root, "tix"), HasSubstr("gild"))
        << static_cast<int>(shell);
  }
  // The alias has to lead to the same state as the real name, or completion would stop after
  // "gild". The line break and indentation are part of the match, so a change in the layout of the
  // generated script breaks this test.
  EXPECT_THAT(generate_completions(Shell::Bash, root, "tix"),
              HasSubstr("gild)\n                        cmd=\"tix__art__paint\""));
}

// What a command line chose, or how the parser ended it.
std::string outcome(const std::vector<std::string>& args) {
  // Folds success and refusal into one string, so a single table can expect either. At most one
  // record type matches the chosen leaf, and an unset optional prints as "-": shelf A --json gives
  // "shelf name=A json=true".
  try {
    const Commands c = read(args);
    std::string out = fmt::format("{}", fmt::join(c.path, " "));
    if (const auto* a = c.args<ShelfArgs>()) {
      out += fmt::format(" name={} json={}", a->name.value_or("-"), a->json);
    } else if (const auto* a = c.args<ShowArgs>()) {
      out += " id=" + a->id;
    } else if (const auto* a = c.args<LendArgs>()) {
      out += fmt::format(" user={} group={}", a->user.value_or("-"), a->group.value_or("-"));
    }
    return out;
  } catch (const ParseExit& e) {
    // Refusals keep the parser's own text, so the wording of its errors is part of what the table
    // checks.
    return fmt::format("status {}: {}", e.status(), e.text());
  }
}

struct FormCase {
  const char* name;
  std::vector<std::string> args;
  std::string want;  // the start of outcome()
};

void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgsOrSubcommand : public ::testing::TestWithParam<FormCase> {};

// Compares only the start, because the parser may add more text after the message that a case
// quotes.
TEST_P(ArgsOrSubcommand, ReadsOneFormOnly) {
  fake_env().clear();
  EXPECT_THAT(outcome(GetParam().args), ::testing::StartsWith(GetParam().want));
}

// For shelf, the word "show" names the subcommand only while no argument of shelf itself has been
// seen. After --json it becomes the NAME, and after a NAME it is one word too many. A global
// option such as --quiet does not count. The lend cases cover each option alone, neither and both;
// with neither, the error names --user, the one that carries the rule.
INSTANTIATE_TEST_SUITE_P(
    Forms, ArgsOrSubcommand,
    ::testing::Values(
        FormCase{"alone_runs_its_own_leaf", {"shelf"}, "shelf name=- json=false"},
        FormCase{"own_positional", {"shelf", "A", "--json"}, "shelf name=A json=true"},
        FormCase{"first_word_names_the_subcommand", {"shelf", "show", "7"}, "shelf show id=7"},
        FormCase{"own_flag_first_makes_the_word_a_value",
                 {"shelf", "--json", "show"},
                 "shelf name=show json=true"},
        FormCase{"no_subcommand_after_an_own_positional",
                 {"shelf", "A", "show"},
                 "status 2: error: unexpected argument 'show' found"},
        FormCase{"a_global_option_keeps_the_subcommand",
                 {"shelf", "--quiet", "show", "7"},
                 "shelf show id=7"},
        FormCase{"required_unless_other_is_given", {"lend", "--group", "g"}, "lend user=- group=g"},
        FormCase{"required_unless_given_itself", {"lend", "--user", "u"}, "lend user=u group=-"},
        FormCase{"required_unless_neither",
                 {"lend"},
                 "status 2: error: the following required arguments were not provided:\n  --user "
                 "<USER>"},
        FormCase{"required_unless_both_conflict",
                 {"lend", "--group", "g", "--user", "u"},
                 "status 2: error: the argument '--user <USER>' cannot be used with '--group "
                 "<GROUP>'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rows, ArgsOrSubcommandShowsBothUsageLines) {
  const Command root = test_root();
  // The second usage line is aligned under the first, and its spaces are part of the match.
  EXPECT_THAT(render_help(root, {"tix", "shelf"}, false),
              HasSubstr("Usage: tix shelf [OPTIONS] [NAME]\n       tix shelf <COMMAND>\n"));
}

TEST(Rows, RequiredUnlessNamesAKnownArgument) {
  Command root("tix", "");
  // The raw grammar refers to other arguments by name, so an unknown one is accepted here and must
  // be found by check_grammar(). Only that call is expected to throw.
  root.arg(Arg::option("a", "a", "A", "").required_unless_({"nope"}));
  EXPECT_THROW(check_grammar(root), common::Error);
}

TEST(Rows, AliasesAreCheckedLikeNames) {
  Command root("tix", "");
  // The alias of one command equals the name of its sibling, which would leave the word "two"
  // ambiguous.
  root.subcommand(Command("one", "").alias("two")).subcommand(Command("two", ""));
  EXPECT_THROW(check_grammar(root), common::Error);
  Command help_alias("tix", "");
  // No subcommand called help is declared here, yet the alias must be refused, so the word is
  // reserved.
  help_alias.subcommand(Command("one", "").alias("help"));
  EXPECT_THROW(check_grammar(help_alias), common::Error);
}

// 64-bit numbers and an option given once per value.
struct WideArgs {
  std::uint64_t limit = 100;
  std::int64_t per_day = 480;
  std::vector<std::string> tags;
  friend bool operator==(const WideArgs&, const WideArgs&) = default;
};

// Uses a small root of its own without the global options, and passes no parse options, so the
// fake environment plays no part.
WideArgs wide(const std::vector<std::string>& args) {
  Command root("w", "");
  const Row row = leaf<WideArgs>("wide", "", [](const WideArgs&, commands::Context&) {})
                      .arg(option(&WideArgs::limit, "limit", "LIMIT", "").default_("100"))
                      .arg(option(&WideArgs::per_day, "per-day", "PER_DAY", "").default_("480"))
                      .arg(option(&WideArgs::tags, "tag", "TAGS", ""));
  root.subcommand(row.grammar);
  check_grammar(root);
  const Commands c = row.read(parse(root, args).subcommand());
  return c.args<WideArgs>() ? *c.args<WideArgs>() : WideArgs{};
}

TEST(BoundArgs, WideNumbersAndRepeatedOptions) {
  EXPECT_EQ(wide({"wide"}), (WideArgs{100, 480, {}}));
  // Both limits of the 64-bit types must pass unchanged. The tags keep their order and the
  // repeated "a".
  EXPECT_EQ(wide({"wide", "--limit", "18446744073709551615", "--per-day=-9223372036854775808",
                  "--tag", "a", "--tag=b", "--tag", "a"}),
            (WideArgs{18446744073709551615u, INT64_MIN, {"a", "b", "a"}}));
  // A leading plus sign is accepted for the signed type.
  EXPECT_EQ(wide({"wide", "--per-day", "+7", "--limit", "0"}), (WideArgs{0, 7, {}}));
  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  // The first, fourth and fifth entries lie one step beyond a limit. A minus sign on the unsigned
  // type counts as an invalid digit, not as a number too small. In the last entry -5 stands as a
  // separate word and is not taken as the value, so a negative number has to be attached with an
  // equals sign.
  for (const auto& r : {
           Refusal{{"wide", "--limit", "18446744073709551616"},
                   "invalid value '18446744073709551616' for '--limit <LIMIT>': number too large "
                   "to fit in target type"},
           Refusal{{"wide", "--limit=-1"}, "invalid digit found in string"},
           Refusal{{"wide", "--limit", "ten"}, "invalid digit found in string"},
           Refusal{{"wide", "--per-day=-9223372036854775809"},
                   "number too small to fit in target type"},
           Refusal{{"wide", "--per-day", "9223372036854775808"},
                   "number too large to fit in target type"},
           Refusal{{"wide", "--per-day=-"}, "invalid digit found in string"},
           Refusal{{"wide", "--per-day", "-5"}, "a value is required for '--per-day <PER_DAY>'"},
       }) {
    try {
      wide(r.args);
      // Records the failure without leaving the loop, so the remaining refusals are still checked.
      ADD_FAILURE() << r.args.back() << " accepted";
    } catch (const ParseExit& e) {
      EXPECT_EQ(e.status(), 2);
      EXPECT_THAT(e.text(), HasSubstr(r.message));
    }
  }
}

}  // namespace
}  // namespace tix::cli
