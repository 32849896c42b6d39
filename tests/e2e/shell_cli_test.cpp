// Drives the built tix through its frame: help, version, refusals, exit statuses and the error
// printout. Every update attempt runs on a copy of the binary in a temporary directory.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tix_test/env.hpp>
#include <tix_test/process.hpp>

#include "tix_bin.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using tix_test::Outcome;

// Standard input is null, so a command that tries to read it meets end of file instead of waiting
// for someone to type. The tests then look only at the status, output and error text in the
// returned Outcome.
Outcome run(const std::vector<std::string>& argv, const tix_test::Env& env = {}) {
  return tix_test::run_process(argv, {.env = env, .input = tix_test::Input::null});
}

using tix_e2e::tix_bin;

// Takes the arguments by value, so putting the binary in front leaves the caller's list as it was.
// `tix({"-V"})` gives the TIX_BIN path followed by "-V"; when TIX_BIN is unset, tix_bin() throws
// and the test fails.
std::vector<std::string> tix(std::vector<std::string> args) {
  args.insert(args.begin(), tix_bin());
  return args;
}

// One row of the table below: the command line, its environment entries, and what the run must end
// with.
struct Case {
  std::string name;
  std::vector<std::string> args;
  // An empty string here is a variable that is set but empty, which is not the same as nullopt.
  // The empty_config_env rows depend on that difference.
  std::map<std::string, std::optional<std::string>> env;
  int status;
  std::string out;  // substring of standard output ("" : must be empty)
  std::string err;  // substring of standard error ("" : must be empty)
};

// GoogleTest prints a failing parameter through this operator, so a failure shows the row's name
// and not the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

class ShellFrame : public ::testing::TestWithParam<Case> {};

TEST_P(ShellFrame, EndsAsExpected) {
  const Case& c = GetParam();
  const Outcome o = run(tix(c.args), c.env);
  EXPECT_EQ(o.status, c.status) << o.err;
  // HasSubstr("") would match whatever was printed, so an empty expectation has to be an equality
  // check to mean that the stream stayed silent. The same goes for standard error below.
  if (c.out.empty()) {
    EXPECT_EQ(o.out, "");
  } else {
    EXPECT_THAT(o.out, HasSubstr(c.out));
  }
  if (c.err.empty()) {
    EXPECT_EQ(o.err, "");
  } else {
    EXPECT_THAT(o.err, HasSubstr(c.err));
  }
  EXPECT_THAT(o.out + o.err, Not(HasSubstr("\x1b[")));  // no colour off a terminal
}

// Each name becomes part of a test name, so it must be unique and hold only letters, digits and
// underscores. Refused command lines expect status 2 with a message on standard error and nothing
// on standard output; help and completions expect the reverse with status 0. The two
// TIXLINE_CONFIG rows belong together: an empty value stops a real command but not --help.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellFrame,
    ::testing::Values(
        Case{"no_arguments", {}, {}, 2, "", "Usage: tix [OPTIONS] <COMMAND>\n"},
        Case{
            "group_without_subcommand", {"auth"}, {}, 2, "", "Usage: tix auth [OPTIONS] <COMMAND>"},
        Case{
            "help_subcommand_absent", {"help"}, {}, 2, "", "error: unrecognized subcommand 'help'"},
        Case{"issue_help_refused", {"issue", "help"}, {}, 2, "", "error: unrecognized subcommand"},
        Case{"long_help", {"--help"}, {}, 0, "Command-line interface for YouTrack\n", ""},
        Case{"short_help_of_subcommand",
             {"auth", "login", "-h"},
             {},
             0,
             "Usage: tix auth login [OPTIONS] --base-url <BASE_URL>",
             ""},
        Case{"version_below_root_refused",
             {"list", "--version"},
             {},
             2,
             "",
             "error: unexpected argument '--version' found"},
        Case{"conflict_refused",
             {"list", "-q", "x", "--sprint", "S"},
             {},
             2,
             "",
             "cannot be used with"},
        Case{"empty_config_env_refused",
             {"tag", "list"},
             {{"TIXLINE_CONFIG", ""}},
             2,
             "",
             "a value is required for '--config <CONFIG>'"},
        Case{"empty_config_env_still_allows_help",
             {"--help"},
             {{"TIXLINE_CONFIG", ""}},
             0,
             "Usage:",
             ""},
        Case{"completions_bash", {"completions", "bash"}, {}, 0, "complete -F _tix", ""}),
    [](const auto& info) { return info.param.name; });

TEST(ShellFrameVersion, PrintsBanner) {
  const Outcome o = run(tix({"--version"}));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // regex_match must cover the whole output, so an extra line or a missing final newline fails.
  // "tix 1.2.3 (0123456789ab, built 2026-01-02T03:04:05Z)" plus a newline would pass.
  EXPECT_TRUE(std::regex_match(
      o.out,
      std::regex(R"(tix \d+\.\d+\.\d+ \([0-9a-f]{12}, built \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\)\n)")))
      << o.out;
  EXPECT_EQ(run(tix({"-V"})).out, o.out);
}

// Cuts the "Commands:" block out of the help text, then looks up each expected line in it and
// checks that the positions found keep rising.
TEST(ShellFrameHelp, ListsTopLevelCommandsInOrder) {
  const Outcome o = run(tix({"--help"}));
  ASSERT_EQ(o.status, 0);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"auth", "Authenticate against a YouTrack instance"},
      {"list", "List issues with optional filters"},
      {"board", "Manage agile boards"},
      {"sprint", "Manage sprints"},
      {"issue", "Inspect and modify issues"},
      {"config", "Manage CLI configuration"},
      {"work", "Manage work items"},
      {"user", "Look up YouTrack users"},
      {"project", "Inspect YouTrack projects"},
      {"tag", "Inspect the instance-wide issue tags"},
      {"server", "Inspect the YouTrack server itself"},
      {"article", "Manage YouTrack Knowledge Base articles (pull / edit / push as Markdown)"},
      {"open", "Print (or open in a browser) the YouTrack URL for an issue"},
      {"search", "Free-text issue search (shorthand for `list --query`)"},
      {"completions", "Print shell completions for the given shell"},
      {"version", "Show version, check for updates, or replace the running binary"},
      {"mcp", "Run the Tixhub server (web service or stdio transport)"},
  };
  const std::size_t start = o.out.find("Commands:\n");
  const std::size_t end = o.out.find("\n\n", start);
  // Must come before substr, which throws when given npos as its start. A missing blank line after
  // the block is harmless: the count is then huge and substr stops at the end of the text.
  ASSERT_NE(start, std::string::npos);
  const std::string section = o.out.substr(start, end - start);
  std::size_t last = 0;
  int listed = 0;
  for (const auto& [name, about] : expected) {
    // The descriptions hold characters that mean something in a regex, so each gets a backslash
    // first: "(pull / edit" turns into "\(pull \/ edit". The closing group ties the match to the
    // end of the line, so a longer description does not pass.
    const std::regex line("\n  " + name + " +" +
                          std::regex_replace(about, std::regex(R"([()/.`])"), R"(\$&)") + "(\n|$)");
    std::smatch m;
    if (std::regex_search(section, m, line)) {
      // The match begins at the newline before the entry, so adding 1 gives the start of its line.
      // The first entry follows "Commands:", whose newline is at offset 9, so it yields 10 and
      // passes against the initial 0.
      EXPECT_GT(static_cast<std::size_t>(m.position(0)) + 1, last) << name << " out of order";
      last = static_cast<std::size_t>(m.position(0)) + 1;
      ++listed;
    } else {
      // Only groups built elsewhere may be missing.
      EXPECT_THAT(name, ::testing::AnyOf("board", "sprint", "issue", "work", "project", "article"))
          << section;
    }
  }
  // Of the 17 expected commands, the six named above may be absent, which leaves 11 that must be
  // there.
  EXPECT_GE(listed, 11);
  EXPECT_THAT(section, Not(HasSubstr("  help")));
}

// A closed loopback port: bound, never listening, so connections are refused at once.
class ClosedPort {
 public:
  ClosedPort() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to pick a free port; getsockname then reads back which one it chose.
    addr.sin_port = 0;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
  }
  // The socket stays bound until here, so the object must outlive the run that connects to its
  // port.
  ~ClosedPort() { ::close(m_fd); }
  int port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};

// An update against a refusing port must fail with a headline and at least two numbered causes
// beneath it, all on standard error.
TEST(ShellFrameErrors, FailedCommandPrintsItsChain) {
  const tix_test::TempDir dir("tix-shell-e2e");
  const fs::path copy = dir.path() / "tix";
  fs::copy_file(tix_bin(), copy, fs::copy_options::overwrite_existing);
  ClosedPort closed;
  const std::string base =
      "http://127.0.0.1:" + std::to_string(closed.port()) + "/api/packages/acme/generic/tixline";
  // The command line is built by hand because tix() would put the built binary in front, and an
  // update replaces the program that runs it.
  const Outcome o = run({copy.string(), "version", "update", "--train", "release", "--url", base});

  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_THAT(o.err, StartsWith("Error: "));
  EXPECT_THAT(o.err, HasSubstr("\n\nCaused by:\n    0: "));
  EXPECT_THAT(o.err, HasSubstr("\n    1: "));
  EXPECT_EQ(o.err.back(), '\n');
  // The search starts at offset 1 to step over the "Error: " that opens the text.
  EXPECT_EQ(o.err.find("Error: ", 1), std::string::npos);  // one printout only
}

}  // namespace
