/*
 * Runs real child programs and compares their output, exit status and ending signal with exact
 * expectations. A table of shell scripts covers one-shot runs through run_process, while the
 * Process tests talk to a live child by writing, reading lines and then waiting. The last two
 * tests check that EnvGuard and TempHome undo their effects when their scope ends.
 */
#include <tix_test/env.hpp>
#include <tix_test/process.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tix_test::Input;
using tix_test::Outcome;
using tix_test::run_process;

struct RunCase {
  const char* name;
  std::string script;  // run by sh -c
  tix_test::SpawnOptions options;
  std::string input;
  // Expected to be -1 when a signal ended the program; signal is 0 after a normal exit.
  int status;
  int signal;
  std::string out;
  std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RunCase.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class RunProcess : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProcess, CapturesWhatTheProgramDid) {
  // Both variables must exist before the child starts: environment_changes expects new/kept/unset,
  // where "kept" shows inheritance and "unset" shows that a nullopt entry removes a variable.
  const RunCase& c = GetParam();
  ::setenv("TIX_TEST_INHERITED", "kept", 1);
  ::setenv("TIX_TEST_REMOVED", "there", 1);
  const Outcome o = run_process({"sh", "-c", c.script}, c.options, c.input);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.signal, c.signal);
  EXPECT_FALSE(o.timed_out);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.err, c.err);
}

// Row names become test name suffixes, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunProcess,
    ::testing::Values(
        RunCase{
            "streams_and_status", "printf out; printf err >&2; exit 3", {}, "", 3, 0, "out", "err"},
        RunCase{"input_on_a_pipe", "cat; cat >&2", {}, "typed\n", 0, 0, "typed\n", ""},
        RunCase{"null_input", "cat; echo end", {.input = Input::null}, "", 0, 0, "end\n", ""},
        RunCase{"environment_changes",
                "echo \"$TIX_TEST_SET/$TIX_TEST_INHERITED/${TIX_TEST_REMOVED-unset}\"",
                {.env = {{"TIX_TEST_SET", "new"}, {"TIX_TEST_REMOVED", std::nullopt}}},
                "",
                0,
                0,
                "new/kept/unset\n",
                ""},
        RunCase{"ended_by_a_signal", "kill -TERM $$", {}, "", -1, SIGTERM, "", ""},
        RunCase{"own_session_has_no_terminal",
                "(: </dev/tty) 2>/dev/null || echo none",
                {.new_session = true},
                "",
                0,
                0,
                "none\n",
                ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunProcess, ProgramThatCannotRunExitsWith127) {
  EXPECT_EQ(run_process({"/nonexistent/program"}).status, 127);
}

TEST(Process, LinesThenTheRestOfTheOutput) {
  tix_test::Process child({"sh", "-c", "read a; echo \"got $a\"; echo more; echo last"});
  ASSERT_TRUE(child.write("x\n"));
  EXPECT_EQ(child.read_line(), "got x");
  EXPECT_EQ(child.read_line(), "more");
  // wait() returns only what read_line() has not taken: of three lines, two are consumed and
  // "last" remains.
  const Outcome o = child.wait();
  EXPECT_EQ(o.out, "last\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(child.read_line(), std::nullopt);
}

TEST(Process, WriteToAChildThatHasEndedFails) {
  tix_test::Process child({"true"});
  child.wait();
  // Waiting first matters, since a live child's pipe could buffer some or all of these 65536
  // bytes.
  EXPECT_FALSE(child.write(std::string(1 << 16, 'x')));
}

TEST(Process, ChildThatNeverEndsIsKilledAtTheBound) {
  tix_test::Process child({"cat"});  // input stays open
  const Outcome o = child.wait(std::chrono::milliseconds(200));
  EXPECT_TRUE(o.timed_out);
  EXPECT_EQ(o.signal, SIGKILL);
}

TEST(Process, TerminalPromptIsAnswered) {
  tix_test::Process child(
      {"sh", "-c", "printf 'Name: ' >/dev/tty; read name </dev/tty; echo \"hi $name\""},
      {.input = Input::controlling_terminal});
  // The callback may run again while the prompt is still in the text; this flag keeps the answer
  // to one.
  bool sent = false;
  const Outcome o =
      child.wait(tix_test::k_process_guard, [&](tix_test::Process& p, const std::string& shown) {
        if (!sent && shown.find("Name: ") != std::string::npos) {
          sent = true;
          p.write("ann\n");
        }
      });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "hi ann\n");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(o.tty.rfind("Name: ", 0), 0u) << o.tty;
}

TEST(EnvGuard, RestoresEachVariable) {
  ::setenv("TIX_TEST_A", "old", 1);
  ::unsetenv("TIX_TEST_B");
  {
    tix_test::EnvGuard guard;
    guard.set("TIX_TEST_A", std::nullopt);
    // The second change to TIX_TEST_A must not replace the saved "old" with the unset state in
    // between.
    guard.set({{"TIX_TEST_B", "new"}, {"TIX_TEST_A", "again"}});
    EXPECT_STREQ(std::getenv("TIX_TEST_A"), "again");
    EXPECT_STREQ(std::getenv("TIX_TEST_B"), "new");
  }
  EXPECT_STREQ(std::getenv("TIX_TEST_A"), "old");
  EXPECT_EQ(std::getenv("TIX_TEST_B"), nullptr);
}

TEST(TempHome, NamesItsStoreAndGoesAway) {
  std::filesystem::path root;
  {
    const tix_test::TempHome home("tix-test-home");
    root = home.root();
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(home.store_dir(), root / "xdg" / "tixline");
    EXPECT_EQ(home.variables(), (tix_test::Env{{"HOME", root.string()},
                                               {"XDG_CONFIG_HOME", (root / "xdg").string()}}));
    // Fills the home with nested directories, so its removal has to be recursive.
    std::filesystem::create_directories(home.store_dir());
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
