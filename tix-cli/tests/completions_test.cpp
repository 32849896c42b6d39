// Completion scripts load in their shells and complete from the grammar.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <common/error.hpp>
#include <tix/cli/cli.hpp>
#include <tix/cli/completions.hpp>
#include <tix_test/env.hpp>
#include <tix_test/process.hpp>

namespace {

using namespace tix::cli;
using ::testing::HasSubstr;
using tix_test::run_process;

bool have(const std::string& program) {
  return run_process({"sh", "-c", "command -v " + program}).status == 0;
}

// Writes the script for `shell` to a file of its own and returns the path.
std::string script_file(Shell shell, const std::string& ext) {
  static const tix_test::TempDir dir("tix-completions");
  const auto path = dir.path() / ("tix." + ext);
  std::ofstream(path) << generate_completions(shell, tix_command(), "tix");
  return path.string();
}

struct BashCase {
  std::string name;
  std::string words;  // COMP_WORDS, the last one is being completed
  std::string expected;
};

class BashTest : public ::testing::TestWithParam<BashCase> {};

TEST_P(BashTest, Completes) {
  if (!have("bash")) {
    GTEST_SKIP() << "bash is not installed";
  }
  const std::string file = script_file(Shell::Bash, "bash");
  const std::string program =
      "source '" + file +
      "' || exit 3\n"
      "complete -p tix >/dev/null || exit 4\n"
      "COMP_WORDS=(" +
      GetParam().words +
      ")\n"
      "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
      "_tix tix \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "echo \"${COMPREPLY[*]}\"\n";
  const auto o = run_process({"bash", "--norc", "--noprofile", "-c", program});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, GetParam().expected + "\n") << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Words, BashTest,
    ::testing::Values(BashCase{"top_level_command", "tix au", "auth"},
                      BashCase{"subcommands_of_a_group", "tix auth lo", "login logout"},
                      BashCase{"option_values", "tix list --group-by ''", "project none"},
                      BashCase{"positional_values", "tix completions p", "powershell"},
                      BashCase{"own_options", "tix version update --f", "--force"},
                      BashCase{"value_is_not_a_command", "tix list --sprint auth --js", "--json"},
                      BashCase{"hidden_option_left_out", "tix list --al", ""},
                      BashCase{"globals_below", "tix user me --dry", "--dry-run"}),
    [](const auto& info) { return info.param.name; });

TEST(FishCompletions, LoadsAndCompletes) {
  if (!have("fish")) {
    GTEST_SKIP() << "fish is not installed";
  }
  const std::string file = script_file(Shell::Fish, "fish");
  const auto o =
      run_process({"fish", "--no-config", "-c",
                   "source '" + file +
                       "'; and complete -C 'tix au'; and "
                       "complete -C 'tix auth lo'; and complete -C 'tix list --group-by '"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_THAT(o.out, HasSubstr("auth\tAuthenticate against a YouTrack instance\n"));
  EXPECT_THAT(o.out, HasSubstr("login\tLog in to a YouTrack instance"));
  EXPECT_THAT(o.out, HasSubstr("logout\tRemove a configured instance"));
  EXPECT_THAT(o.out, HasSubstr("project\t"));
  EXPECT_THAT(o.out, HasSubstr("none\t"));
}

TEST(ZshCompletions, Loads) {
  if (!have("zsh")) {
    GTEST_SKIP() << "zsh is not installed";
  }
  const std::string file = script_file(Shell::Zsh, "zsh");
  const auto o =
      run_process({"zsh", "-f", "-c",
                   "autoload -Uz compinit && compinit -u -D && source '" + file +
                       "' && print -r -- ${+functions[_tix]} ${+functions[_tix__auth__login]} "
                       "${_comps[tix]}"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "1 1 _tix\n");
}

TEST(Completions, EveryShellNamesEveryCommand) {
  const Command root = tix_command();
  // `list` alone, so that its hidden --all is not confused with another command's visible one.
  Command list_only = root;
  list_only.subcommands = {*root.find_subcommand("list")};
  for (Shell shell : {Shell::Bash, Shell::Elvish, Shell::Fish, Shell::PowerShell, Shell::Zsh}) {
    const std::string script = generate_completions(shell, root, "tix");
    for (const auto& c : root.subcommands) {
      EXPECT_THAT(script, HasSubstr(c.name)) << static_cast<int>(shell);
    }
    const std::string list_script = generate_completions(shell, list_only, "tix");
    EXPECT_THAT(list_script, HasSubstr("--group-by"));
    EXPECT_THAT(list_script, ::testing::Not(HasSubstr("--all")));
  }
}

TEST(Completions, QuotesHelpTexts) {
  Command root("tix", "");
  root.subcommand(Command("odd", "it's [really] `odd`: $HOME"));
  EXPECT_THAT(generate_completions(Shell::Zsh, root, "tix"),
              HasSubstr("'odd:it'\\''s \\[really\\] \\`odd\\`\\: \\$HOME'"));
  EXPECT_THAT(generate_completions(Shell::Fish, root, "tix"),
              HasSubstr("-d 'it\\'s [really] `odd`: $HOME'"));
  EXPECT_THAT(generate_completions(Shell::PowerShell, root, "tix"),
              HasSubstr("'it''s [really] `odd`: $HOME'"));
  Command bad("tix", "");
  bad.subcommand(Command("a;b", ""));
  EXPECT_THROW(generate_completions(Shell::Bash, bad, "tix"), common::Error);
}

}  // namespace
