// The full grammar of `tix`: argument lists to a parsed command line, or to the status and
// text the process ends with.

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <common/error.hpp>
#include <tix/cli/cli.hpp>
#include <tix/commands/auth.hpp>
#include <tix/commands/completions.hpp>
#include <tix/commands/config.hpp>
#include <tix/commands/list.hpp>
#include <tix/commands/mcp.hpp>
#include <tix/commands/open.hpp>
#include <tix/commands/search.hpp>
#include <tix/commands/server.hpp>
#include <tix/commands/tag.hpp>
#include <tix/commands/user.hpp>
#include <tix/commands/version/check.hpp>
#include <tix/commands/version/update.hpp>
#include <tix/commands/version/version.hpp>

namespace {

using namespace tix::cli;
using ::testing::HasSubstr;

// Holds the environment that the parser sees in a test. ParseTest replaces the whole map for each
// case, so a variable set for one case is gone in the next.
std::map<std::string, std::string>& fake_env() {
  static std::map<std::string, std::string> env;
  return env;
}

// Keeps the contract of getenv: null for a variable that is not set, and a pointer to an empty
// text for one that is set but empty. The cases with an empty TIXLINE_INSTANCE or TIXLINE_CONFIG
// rest on that difference. The pointer leads into the map's own string, so it holds only until the
// map is assigned again.
const char* fake_getenv(const char* name) {
  auto it = fake_env().find(name);
  return it == fake_env().end() ? nullptr : it->second.c_str();
}

// Quotes a present text so that an empty value and an absent one look different: an empty
// TIXLINE_INSTANCE shows as instance='' while a missing one shows as instance=-.
std::string opt(const std::optional<std::string>& v) {
  return v ? "'" + *v + "'" : "-";
}
// Numbers need no quotes, because an absent one prints as - and cannot be mistaken for a digit:
// --skip +3 shows as skip=3, no --skip as skip=-.
std::string opt(const std::optional<std::uint32_t>& v) {
  return v ? std::to_string(*v) : "-";
}

namespace cmd = tix::commands;

// Prints the train by the name that train_name gives it, so a case can expect train=release, and -
// when no train was asked for.
std::string train(const std::optional<cmd::version::Train>& t) {
  return t ? std::string(cmd::version::train_name(*t)) : "-";
}

// The record of the chosen command, when it is of type A, described by f.
template <typename A, typename F>
std::optional<std::string> as(const Commands& c, F f) {
  // A null pointer means that the chosen command carries a record of another type. It becomes
  // nullopt, and the search in describe_command goes on with the next row.
  if (const A* a = c.args<A>()) {
    return f(*a);
  }
  return std::nullopt;
}

// Finds out which command was chosen by asking for each known record type in turn. A command whose
// record type has no row here falls through to the group line at the end, so a new command needs a
// row before its fields can be tested.
std::string describe_command(const Commands& c) {
  using namespace tix::commands;
  // All rows are evaluated while the array is built, but a lambda runs only for the record type
  // that is really there. The cases compare substrings of these texts, so renaming or reordering a
  // field in a format string breaks expectations in the table below.
  const std::optional<std::string> found[] = {
      as<auth::login::AuthLoginArgs>(c, [](const auto& a) { return "auth login " + a.base_url; }),
      as<auth::list::AuthListArgs>(
          c, [](const auto& a) { return fmt::format("auth list json={}", a.json); }),
      as<auth::use_cmd::AuthUseArgs>(c, [](const auto& a) { return "auth use " + a.name; }),
      as<auth::logout::AuthLogoutArgs>(c,
                                       [](const auto& a) {
                                         // The name is optional: a plain `auth logout` parses and
                                         // shows name=-, whereas `auth use` without a name is
                                         // refused before it gets here.
                                         return fmt::format("auth logout name={} force={}",
                                                            opt(a.name), a.force);
                                       }),
      as<auth::verify::AuthVerifyArgs>(
          c, [](const auto& a) { return fmt::format("auth verify json={}", a.json); }),
      as<list::ListArgs>(c,
                         [](const auto& a) {
                           // top and skip are optional numbers, so "not given" stays apart from
                           // any number the user typed. Grouping has a default instead: a bare
                           // `list` shows group=project, and every value other than Project prints
                           // as none.
                           return fmt::format(
                               "list sprint={} assignee={} type={} query={} top={} skip={} "
                               "all={} resolved={} group={} custom={} json={}",
                               opt(a.sprint), opt(a.assignee), opt(a.issue_type), opt(a.query),
                               opt(a.top), opt(a.skip), a.all, a.include_resolved,
                               a.group_by == list::ListGroupBy::Project ? "project" : "none",
                               a.custom_fields, a.json);
                         }),
      as<config::set::ConfigSetArgs>(
          c, [](const auto& a) { return "config set " + a.key + "=" + a.value; }),
      as<config::view::ConfigViewArgs>(c, [](const auto&) { return std::string("config view"); }),
      as<config::show::ConfigShowArgs>(c, [](const auto&) { return std::string("config show"); }),
      as<user::me::UserMeArgs>(
          c, [](const auto& a) { return fmt::format("user me json={}", a.json); }),
      as<user::list::UserListArgs>(c,
                                   [](const auto& a) {
                                     // top is printed without opt() because the record already
                                     // holds a number when the option is missing: `user list`
                                     // alone shows top=50, unlike `list`, which shows top=-.
                                     return fmt::format("user list query={} top={} json={}",
                                                        opt(a.query), a.top, a.json);
                                   }),
      as<user::show::UserShowArgs>(
          c, [](const auto& a) { return fmt::format("user show {} json={}", a.login, a.json); }),
      as<tag::list::TagListArgs>(
          c, [](const auto& a) { return fmt::format("tag list json={}", a.json); }),
      as<server::version::ServerVersionArgs>(
          c, [](const auto& a) { return fmt::format("server version json={}", a.json); }),
      as<open::OpenArgs>(
          c,
          [](const auto& a) { return fmt::format("open {} browser={}", a.issue_id, a.browser); }),
      as<search::SearchArgs>(c,
                             [](const auto& a) {
                               // The comma shows where one word ends and the next begins. Three
                               // arguments print as [login,page,timeout], while words joined by
                               // blanks into one argument would print as [login page timeout].
                               // After a double dash, -State: arrives here as a word and not as an
                               // option.
                               return fmt::format("search [{}] top={} json={}",
                                                  fmt::join(a.query, ","), opt(a.top), a.json);
                             }),
      as<completions::CompletionsArgs>(
          c,
          [](const auto& a) { return fmt::format("completions {}", static_cast<int>(a.shell)); }),
      as<version::show::VersionShowArgs>(c,
                                         [](const auto&) { return std::string("version show"); }),
      as<version::check::CheckArgs>(c,
                                    [](const auto& a) {
                                      // The train is limited to known names by the grammar, so
                                      // `nightly` ends the process with the list of possible
                                      // values and never reaches this text. The url is taken as
                                      // typed, even a bare u.
                                      return fmt::format("version check url={} train={}",
                                                         opt(a.url), train(a.train));
                                    }),
      as<version::update::UpdateArgs>(c,
                                      [](const auto& a) {
                                        // dry here is the field of the update record, while
                                        // describe() prints the global one before the bar. Showing
                                        // both lets the cases prove that the two agree, whether
                                        // --dry-run stands before `version` or after `update`.
                                        return fmt::format(
                                            "version update url={} train={} dry={} force={}",
                                            opt(a.url), train(a.train), a.dry_run, a.force);
                                      }),
      as<mcp::serve::McpServeArgs>(c,
                                   [](const auto& a) {
                                     // Values that were not given stay absent in the record
                                     // instead of being filled with a default during parsing, so a
                                     // bare `mcp serve` must print three dashes.
                                     return fmt::format("mcp serve bind={} public={} db={}",
                                                        opt(a.bind_addr), opt(a.public_base_url),
                                                        opt(a.database_url));
                                   }),
      as<mcp::stdio::McpStdioArgs>(
          c, [](const auto& a) { return fmt::format("mcp stdio base={}", opt(a.base_url)); }),
  };
  // A command carries one record, so the first filled row is the answer and the order of the rows
  // does not matter.
  for (const auto& f : found) {
    if (f) {
      return *f;
    }
  }
  // Reached when no row matched. The path then stands in for the fields: a path of auth and login
  // would print as "group auth login".
  return fmt::format("group {}", fmt::join(c.path, " "));
}

// A one-line picture of what a command line parsed to.
std::string describe(const Cli& cli) {
  // The globals come first and in a fixed order, with the bar after them, so one expected text can
  // span both halves, as in "q=true dry=false v=0 | list". That is how the cases tell the global
  // -q before `list` from the -q after it, which belongs to the query.
  std::string head = fmt::format("config={} instance={} q={} dry={} v={} | ",
                                 cli.config ? "'" + cli.config->string() + "'" : "-",
                                 opt(cli.instance), cli.quiet, cli.dry_run, cli.verbose);
  // Only the command part depends on the record type; the globals are read from the Cli itself and
  // so are shown for every command.
  return head + describe_command(cli.command);
}

// One command line with its environment and the outcome it must have. The status decides how the
// expected text is used, so a case states either a successful parse or an ending, not both.
struct Case {
  // Also becomes the last part of the test's name, so it must be unique within the table and made
  // of letters, digits and underscores only.
  std::string name;
  // The arguments without the program name: an empty list stands for a bare `tix`, which prints
  // the root help and ends with 2.
  std::vector<std::string> args;
  // The complete environment of the case. A variable that is not listed counts as not set, which
  // differs from one listed with an empty value.
  std::map<std::string, std::string> env;
  int status;          // -1: the line parses
  std::string expect;  // parsed: describe() contains it; otherwise: the text contains it
};

// GoogleTest prints a parameter through this operator, so a failing case is reported by its name
// and not as a dump of bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

class ParseTest : public ::testing::TestWithParam<Case> {};

// Runs one case and accepts either outcome, then holds it against the status. A line that parses
// although it should end fails on the comparison with -1 and shows what it parsed to. A line that
// ends although it should parse fails because its exit status is not -1, and shows the text of the
// ending.
TEST_P(ParseTest, ParsesOrEnds) {
  const Case& c = GetParam();
  // Must come before parse(), which looks variables up while it runs. Assigning the whole map also
  // drops what the case before it had set.
  fake_env() = c.env;
  const Command root = tix_command();
  ParseOptions options;
  // Sends the parser's lookups to the fake map, so a TIXLINE_INSTANCE set in the shell that runs
  // the tests does not change the result.
  options.getenv = fake_getenv;
  try {
    // Parsing and reading share the try block, so a ParseExit thrown by either step is judged in
    // the same way.
    const Cli cli = read_cli(parse(root, c.args, options));
    EXPECT_EQ(c.status, -1) << "parsed to: " << describe(cli);
    // A substring is enough, so each case names only the fields it is about and stays valid when
    // others are added elsewhere in the line.
    EXPECT_THAT(describe(cli), HasSubstr(c.expect));
  } catch (const ParseExit& e) {
    // An ending asked for with --help or --version has status 0. Help shown because a subcommand
    // is missing has status 2, like a refused argument, although its text is also a usage text.
    EXPECT_EQ(e.status(), c.status) << e.text();
    EXPECT_THAT(e.text(), HasSubstr(c.expect));
    // Whatever the reason for the ending, its text must close its own last line.
    EXPECT_EQ(e.text().back(), '\n');
  }
}

// Some rules are easy to miss in the rows. Counts are not added up across levels: -vv before
// `user` and -v after it give 1, the count of the deepest level that has one. An option beats its
// variable. An empty TIXLINE_INSTANCE is a valid empty name, while an empty TIXLINE_CONFIG is
// refused like --config= is, yet --help still wins over that refusal. --top takes 4294967295, the
// largest unsigned 32-bit number, and refuses the next one. A path may hold bytes that are not
// UTF-8; other text may not.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseTest,
    ::testing::Values(
        // Endings decided by the parser itself.
        Case{"no_arguments_prints_root_help", {}, {}, 2, "Usage: tix [OPTIONS] <COMMAND>"},
        Case{"group_without_subcommand_prints_its_help",
             {"auth"},
             {},
             2,
             "Usage: tix auth [OPTIONS] <COMMAND>"},
        Case{"help_is_no_subcommand", {"help"}, {}, 2, "unrecognized subcommand 'help'"},
        Case{"help_is_no_subcommand_below",
             {"auth", "help"},
             {},
             2,
             "unrecognized subcommand 'help'"},
        Case{"long_help", {"--help"}, {}, 0, "Commands:"},
        Case{"short_help_below",
             {"auth", "login", "-h"},
             {},
             0,
             "Usage: tix auth login [OPTIONS] --base-url <BASE_URL>"},
        Case{"version", {"--version"}, {}, 0, "tix "}, Case{"short_version", {"-V"}, {}, 0, "tix "},
        Case{"version_on_root_only",
             {"list", "--version"},
             {},
             2,
             "unexpected argument '--version' found"},
        Case{"short_version_on_root_only", {"auth", "-V"}, {}, 2, "unexpected argument '-V'"},
        Case{"unknown_option", {"list", "--bogus"}, {}, 2, "Usage: tix list [OPTIONS]"},
        Case{"help_ends_parsing_before_env_checks",
             {"--help"},
             {{"TIXLINE_CONFIG", ""}},
             0,
             "Usage:"},
        // Global options.
        Case{"quiet_before_command", {"-q", "list"}, {}, -1, "q=true dry=false v=0 | list"},
        Case{"list_short_q_is_query",
             {"list", "-q", "state: open"},
             {},
             -1,
             "q=false dry=false v=0 | list sprint=- assignee=- type=- query='state: open'"},
        Case{"global_after_subcommand", {"user", "me", "--quiet"}, {}, -1, "q=true"},
        Case{"deepest_count_wins", {"-vv", "user", "-v", "me"}, {}, -1, "v=1 |"},
        Case{"count_accumulates", {"-vv", "user", "me"}, {}, -1, "v=2 |"},
        Case{"instance_option_beats_env",
             {"--instance", "home", "user", "me"},
             {{"TIXLINE_INSTANCE", "work"}},
             -1,
             "instance='home'"},
        Case{"instance_from_env",
             {"user", "me"},
             {{"TIXLINE_INSTANCE", "work"}},
             -1,
             "instance='work'"},
        Case{"empty_instance_env_is_empty_name",
             {"user", "me"},
             {{"TIXLINE_INSTANCE", ""}},
             -1,
             "instance=''"},
        Case{"config_from_env",
             {"tag", "list"},
             {{"TIXLINE_CONFIG", "/tmp/c.yml"}},
             -1,
             "config='/tmp/c.yml'"},
        Case{"empty_config_env_refused",
             {"tag", "list"},
             {{"TIXLINE_CONFIG", ""}},
             2,
             "a value is required for '--config <CONFIG>'"},
        Case{"empty_config_option_refused",
             {"--config=", "tag", "list"},
             {},
             2,
             "a value is required for '--config <CONFIG>'"},
        Case{"path_need_not_be_utf8",
             {"--config", "/tmp/\xff.yml", "tag", "list"},
             {},
             -1,
             "config='/tmp/\xff.yml'"},
        Case{"text_must_be_utf8",
             {"user", "show", "j\xff"},
             {},
             2,
             "invalid UTF-8 was detected in one or more arguments"},
        Case{"global_dry_run_reaches_update",
             {"--dry-run", "version", "update"},
             {},
             -1,
             "dry=true v=0 | version update url=- train=- dry=true force=false"},
        Case{"update_dry_run_sets_global",
             {"version", "update", "--dry-run"},
             {},
             -1,
             "dry=true v=0 | version update url=- train=- dry=true"},
        Case{"repeated_flag_refused",
             {"list", "--json", "--json"},
             {},
             2,
             "cannot be used multiple times"},
        Case{"flag_with_value_refused", {"list", "--json=yes"}, {}, 2, "unexpected value 'yes'"},
        // list
        Case{"list_defaults",
             {"list"},
             {},
             -1,
             "list sprint=- assignee=- type=- query=- top=- skip=- all=false resolved=false "
             "group=project custom=false json=false"},
        Case{"list_query_conflicts_with_sprint",
             {"list", "-q", "x", "--sprint", "S"},
             {},
             2,
             "the argument '--sprint <SPRINT>' cannot be used with '--query <QUERY>'"},
        Case{"list_all_conflicts_with_top",
             {"list", "--all", "--top", "10"},
             {},
             2,
             "cannot be used with"},
        Case{"list_all_alone", {"list", "--all"}, {}, -1, "all=true"},
        Case{"list_group_by_is_case_sensitive",
             {"list", "--group-by", "Project"},
             {},
             2,
             "[possible values: project, none]"},
        Case{"list_group_by_none", {"list", "--group-by=none"}, {}, -1, "group=none"},
        Case{"list_short_cluster_value",
             {"list", "-sS1", "-aMe", "-t", "Bug"},
             {},
             -1,
             "sprint='S1' assignee='Me' type='Bug'"},
        Case{"list_top_not_a_number",
             {"list", "--top", "ten"},
             {},
             2,
             "invalid value 'ten' for '--top <TOP>': invalid digit found in string"},
        Case{"list_top_too_large",
             {"list", "--top", "4294967296"},
             {},
             2,
             "number too large to fit in target type"},
        Case{"list_top_and_skip",
             {"list", "--top", "4294967295", "--skip", "+3"},
             {},
             -1,
             "top=4294967295 skip=3"},
        Case{"list_missing_value",
             {"list", "--sprint"},
             {},
             2,
             "a value is required for '--sprint <SPRINT>' but none was supplied"},
        // user, search, completions, open
        Case{"user_list_top_defaults_to_50", {"user", "list"}, {}, -1, "user list query=- top=50"},
        Case{"user_show", {"user", "show", "jane", "--json"}, {}, -1, "user show jane json=true"},
        Case{"search_words_stay_a_list",
             {"search", "login", "page", "timeout"},
             {},
             -1,
             "search [login,page,timeout] top=-"},
        Case{"search_after_double_dash",
             {"search", "--", "-State:", "Done"},
             {},
             -1,
             "search [-State:,Done]"},
        Case{"search_needs_a_word",
             {"search"},
             {},
             2,
             "the following required arguments were not provided:\n  <QUERY>..."},
        Case{"completions_case_sensitive",
             {"completions", "PowerShell"},
             {},
             2,
             "[possible values: bash, elvish, fish, powershell, zsh]"},
        Case{"completions_powershell", {"completions", "powershell"}, {}, -1, "completions 3"},
        Case{"open_with_browser",
             {"open", "PROJ-1", "--browser"},
             {},
             -1,
             "open PROJ-1 browser=true"},
        Case{"open_extra_argument", {"open", "A-1", "B-2"}, {}, 2, "unexpected argument 'B-2'"},
        // auth, config, version, mcp
        Case{"auth_logout_without_name",
             {"auth", "logout"},
             {},
             -1,
             "auth logout name=- force=false"},
        Case{"auth_use_needs_name", {"auth", "use"}, {}, 2, "<NAME>"},
        Case{"auth_login_needs_base_url",
             {"auth", "login"},
             {},
             2,
             "the following required arguments were not provided:\n  --base-url <BASE_URL>"},
        Case{"auth_login",
             {"auth", "login", "--base-url", "https://yt.example"},
             {},
             -1,
             "auth login https://yt.example"},
        Case{"config_set_needs_value", {"config", "set", "url"}, {}, 2, "<VALUE>"},
        Case{"config_set",
             {"config", "set", "url", "https://x"},
             {},
             -1,
             "config set url=https://x"},
        Case{"version_alone_is_show", {"version"}, {}, -1, "version show"},
        Case{"version_train_must_be_known",
             {"version", "update", "--train", "nightly"},
             {},
             2,
             "[possible values: release, latest]"},
        Case{"version_check_train",
             {"version", "check", "--train", "release", "--url", "u"},
             {},
             -1,
             "version check url='u' train=release"},
        Case{"mcp_needs_subcommand", {"mcp"}, {}, 2, "Usage: tix mcp [OPTIONS] <COMMAND>"},
        Case{"mcp_stdio",
             {"mcp", "stdio", "--base-url", "http://127.0.0.1:1"},
             {},
             -1,
             "mcp stdio base='http://127.0.0.1:1'"},
        Case{"mcp_serve_leaves_fallbacks_absent",
             {"mcp", "serve"},
             {},
             -1,
             "mcp serve bind=- public=- db=-"}),
    [](const auto& info) { return info.param.name; });

// The count must stop at its upper limit and not wrap. With 300 flags, a counter that wrapped at
// 256 would give 44 here.
TEST(ParseVerbose, CountStopsAt255) {
  // All the flags stand before `user`, on the root level, so the rule that the deepest count wins
  // plays no part.
  std::vector<std::string> args(300, "-v");
  args.push_back("user");
  args.push_back("me");
  const Command root = tix_command();
  EXPECT_EQ(read_cli(parse(root, args)).verbose, 255);
}

// Fixes the order of the root's commands. The real names are compared with a reference list that
// is first cut down to the commands present, so a listed group may be absent, but none may be out
// of place.
TEST(Grammar, TopLevelCommandsInOrder) {
  const Command root = tix_command();
  // Throws when the table contradicts itself, which fails the test. This puts the real grammar
  // under the same check that the last test here feeds with broken tables.
  check_grammar(root);
  std::vector<std::string> names;
  for (const auto& c : root.subcommands) {
    names.push_back(c.name);
  }
  // Groups of other parts join at their places once built.
  const std::vector<std::string> order = {
      "auth", "list",   "board",   "sprint", "issue",  "config",      "work",    "user", "project",
      "tag",  "server", "article", "open",   "search", "completions", "version", "mcp"};
  // Takes names from the reference order only if the root has them. A command missing from the
  // reference, a swapped pair or a duplicate still shows up, because the two lists then differ.
  std::vector<std::string> expected;
  for (const auto& n : order) {
    if (std::find(names.begin(), names.end(), n) != names.end()) {
      expected.push_back(n);
    }
  }
  EXPECT_EQ(names, expected);
  // The filter above would let `auth` or `mcp` disappear unnoticed, so both ends are also checked
  // by name.
  EXPECT_EQ(names.front(), "auth");
  EXPECT_EQ(names.back(), "mcp");
}

// A group mounted as a row: its record is read and bound to its run, which sees the globals
// through the context.
struct FakePokeArgs {
  // Filled from the TARGET argument through the member pointer that the row below passes to
  // positional().
  std::string target;
};
// Carries the result out of run_fake, which returns nothing. The test reads it after the command
// has run.
std::string g_ran;

// Writes down what the run function could see: target x with instance home gives "x@home", no
// instance gives "x@-", and a config path would add "+config".
void run_fake(const FakePokeArgs& a, tix::commands::Context& context) {
  g_ran = a.target + "@" + context.instance.value_or("-") + (context.config ? "+config" : "");
}

// Follows a row through its whole life: its grammar is mounted on the root, its reader turns the
// matches into a command, and that command runs with a context.
TEST(Grammar, MountedGroupRunsWithGlobals) {
  // The row holds both halves, the grammar to mount and the reader for its matches, so the two
  // cannot drift apart.
  const Row fake = group("fake", "A fake group",
                         {leaf<FakePokeArgs>("poke", "Poke", run_fake)
                              .arg(positional(&FakePokeArgs::target, "TARGET", "").required_())});
  // Mounting on the real root, and not on an empty one, is what makes the global --instance known
  // to the fake group.
  Command root = tix_command();
  root.subcommand(fake.grammar);
  check_grammar(root);
  // --instance is placed after the leaf's own argument on purpose: a global given that deep must
  // still be found in the root's matches, where it is read further down.
  const Matches m = parse(root, {"fake", "poke", "x", "--instance", "home"});
  // The reader expects the matches below the root, so it is given the subcommand and not m itself.
  const Commands cmd = fake.read(m.subcommand());
  // The path names the group and the leaf but leaves out the program's name.
  EXPECT_EQ(cmd.path, (std::vector<std::string>{"fake", "poke"}));
  // ASSERT, because the next line follows the pointer.
  ASSERT_NE(cmd.args<FakePokeArgs>(), nullptr);
  EXPECT_EQ(cmd.args<FakePokeArgs>()->target, "x");
  // Declared before the context that is built on them, so they are destroyed after it.
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  tix::commands::Context context(out, err, in);
  // The globals are not part of the command's record and have to be copied into the context by
  // hand before run(). config stays unset, which is why "+config" is missing from the result.
  context.instance = m.value("instance");
  // Only the context is passed, because the record was already bound to run_fake when the row read
  // the matches.
  cmd.run(context);
  EXPECT_EQ(g_ran, "x@home");
  try {
    // Must throw. FAIL() records the failure and returns from the test, so the catch block below
    // does not swallow it.
    parse(root, {"fake"});
    FAIL() << "a group without its subcommand must end with its help";
  } catch (const ParseExit& e) {
    EXPECT_EQ(e.status(), 2);
    // The help of a mounted group lists its leaf with the description after two blanks.
    EXPECT_THAT(e.text(), HasSubstr("poke  Poke"));
  }
}

// Each kind of mistake gets its own root, so that one error cannot hide another.
TEST(Grammar, CheckRejectsInconsistentTables) {
  Command root("tix", "");
  // The two flags differ in their first name but share the second, "json", so a --json on the
  // command line could not be told apart.
  root.arg(Arg::flag("json", "json", "")).arg(Arg::flag("json2", "json", ""));
  // A broken table raises common::Error and not ParseExit, which is kept for command lines that
  // end the process.
  EXPECT_THROW(check_grammar(root), common::Error);
  Command other("tix", "");
  // Names a partner for the conflict that is not in the table.
  other.arg(Arg::flag("a", "a", "").conflicts_with({"nope"}));
  EXPECT_THROW(check_grammar(other), common::Error);
  Command help_sub("tix", "");
  // `help` is not a subcommand in this grammar, as the cases above show, so a table may not define
  // one.
  help_sub.subcommand(Command("help", ""));
  EXPECT_THROW(check_grammar(help_sub), common::Error);
}

}  // namespace
