// Help texts: what the sections list, short against long help, colour only on request.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tix/cli/cli.hpp>

namespace {

using namespace tix::cli;
using ::testing::HasSubstr;
using ::testing::Not;

// One help page to render and the substrings it must and must not contain. `path` starts with the
// root command, so {"tix", "version", "check"} is the page of `tix version check`.
struct HelpCase {
  std::string name;
  std::vector<std::string> path;
  bool long_help;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

class HelpTest : public ::testing::TestWithParam<HelpCase> {};

// Matching substrings rather than the whole page lets unrelated options change without breaking a
// case; the spaces and newlines inside them still pin the layout.
TEST_P(HelpTest, Shows) {
  const std::string text = render_help(tix_command(), GetParam().path, GetParam().long_help);
  for (const auto& s : GetParam().present) {
    EXPECT_THAT(text, HasSubstr(s));
  }
  for (const auto& s : GetParam().absent) {
    EXPECT_THAT(text, Not(HasSubstr(s)));
  }
  // No Style is passed above, so this also fixes the default: a caller that does not ask for
  // colour gets no escape sequence.
  EXPECT_THAT(text, Not(HasSubstr("\x1b[")));
  EXPECT_EQ(text.back(), '\n');
}

// The pairs of present and absent strings carry the rules. On `list`, `-q` belongs to `--query`,
// so `--quiet` appears with blanks where its short form would stand, and `--all` appears in
// neither length. Short help puts possible values inline in brackets, while long help gives each
// its own line with a description. `version update` shows its own dry-run text and not the general
// one, and `version check` in short form leaves out the text about release trains. `[COMMAND]` in
// brackets marks the subcommand of `version` as optional, against `<COMMAND>` at the root.
INSTANTIATE_TEST_SUITE_P(
    Texts, HelpTest,
    ::testing::Values(
        HelpCase{"root",
                 {"tix"},
                 false,
                 {"Command-line interface for YouTrack\n\nUsage: tix [OPTIONS] <COMMAND>\n",
                  "  auth         Authenticate against a YouTrack instance\n",
                  "  mcp          Run the Tixhub server (web service or stdio transport)\n",
                  "  -V, --version", "  -q, --quiet", "  -v, --verbose...", "`TIX_LOG`"},
                 {"  help ", "see more"}},
        HelpCase{"list_short_hides_all_and_shadowed_q",
                 {"tix", "list"},
                 false,
                 {"  -q, --query <QUERY>", "      --quiet ", "[default: project]",
                  "[possible values: project, none]", "Print help (see more with '--help')"},
                 {"--all", "-q, --quiet", "--version"}},
        HelpCase{"list_long_lists_values_with_help",
                 {"tix", "list"},
                 true,
                 {"Possible values:\n          - project: Group rows by project",
                  "          - none:    Preserve the server's response order; no grouping"},
                 {"--all", "[possible values:"}},
        HelpCase{"update_long_about_and_one_dry_run",
                 {"tix", "version", "update"},
                 true,
                 {"Replace the running binary with the latest build on its train.\n\n"
                  "A `tix` binary tracks one of two release trains, baked in at build time:\n\n"
                  "  release  Tagged `v<semver>` releases. Pick this to run a service on "
                  "published releases.\n"
                  "  latest   A moving build republished on every `main` push. Its version "
                  "number only\n"
                  "           changes at release bumps, so builds are told apart by their "
                  "checksum, not\n"
                  "           their semver.\n\n",
                  "Print what would happen without downloading or replacing"},
                 {"Show what a mutation would do"}},
        HelpCase{"check_short_uses_about",
                 {"tix", "version", "check"},
                 false,
                 {"Query the Generic Package registry for whether a newer build is available\n\n"},
                 {"release trains"}},
        HelpCase{"version_subcommand_optional",
                 {"tix", "version"},
                 false,
                 {"Usage: tix version [OPTIONS] [COMMAND]", "  show    Print the version banner"},
                 {}},
        HelpCase{"search_positional",
                 {"tix", "search"},
                 false,
                 {"Usage: tix search [OPTIONS] <QUERY>...", "Arguments:\n  <QUERY>...  Free-text"},
                 {}}),
    [](const auto& info) { return info.param.name; });

// The codes are 1 for bold, 36 for cyan, 32 for green, 31 for red and 0 for reset. A heading opens
// with two sequences but closes with one, since a reset clears both attributes. The colon belongs
// to the coloured part, while the message after `error:` stays plain.
TEST(Help, ColourOnlyWhenAsked) {
  const std::string text = render_help(tix_command(), {"tix"}, false, Style{true});
  EXPECT_THAT(text, HasSubstr("\x1b[1m\x1b[36mUsage:\x1b[0m"));
  EXPECT_THAT(text, HasSubstr("\x1b[32mauth\x1b[0m"));
  const std::string error =
      render_parse_error(tix_command(), {"tix"}, "unexpected argument", true, Style{true});
  EXPECT_THAT(error, HasSubstr("\x1b[1m\x1b[31merror:\x1b[0m unexpected argument"));
}

}  // namespace
