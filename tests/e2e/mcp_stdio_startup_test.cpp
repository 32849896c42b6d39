// `tix mcp stdio` start-up and shutdown as a process: refused configurations, input that ends
// before the handshake, a session that ends with its input, and SIGTERM while serving.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tix_test/env.hpp>
#include <tix_test/process.hpp>

#include "tix_bin.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

using tix_test::Input;
using tix_test::Process;

using tix_e2e::tix_bin;

void write_line(Process& child, const std::string& line) {
  ASSERT_TRUE(child.write(line + "\n"));
}

constexpr const char* k_initialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
    R"("capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})";

class McpStdioStartupTest : public ::testing::Test {
 protected:
  // An empty configuration store; only the given variables name credentials.
  tix_test::Env env(std::optional<std::string> base_url, std::optional<std::string> token) const {
    tix_test::Env e = m_home.variables();
    e.insert({{"TIXLINE_CONFIG", std::nullopt},
              {"TIXLINE_INSTANCE", std::nullopt},
              {"TIX_LOG", std::nullopt},
              {"LOG_FORMAT", std::nullopt},
              {"NO_COLOR", "1"},
              {"YOUTRACK_BASE_URL", std::move(base_url)},
              {"YOUTRACK_TOKEN", std::move(token)}});
    return e;
  }

  tix_test::TempHome m_home{"tix-mcp-home"};
};

TEST_F(McpStdioStartupTest, InputEndingBeforeInitializeExplainsAndFails) {
  Process child({tix_bin(), "mcp", "stdio"}, {.env = env("http://127.0.0.1:9", "tok")});
  child.close_input();
  EXPECT_EQ(child.read_line(), std::nullopt);  // nothing on standard output
  const auto ended = child.wait();
  EXPECT_EQ(ended.status, 1);
  EXPECT_THAT(ended.err, HasSubstr(" INFO starting tixhub on stdio instance=http://127.0.0.1:9\n"));
  EXPECT_THAT(ended.err, HasSubstr(" ERROR no MCP client is attached to stdin: the stdio transport "
                                   "reached EOF before receiving the JSON-RPC `initialize` "
                                   "request, so the handshake never began."));
  EXPECT_THAT(ended.err, HasSubstr("valid credentials are necessary but not sufficient and are "
                                   "not the cause here.\n"));
  EXPECT_THAT(ended.err, EndsWith("\nError: connection closed: initialize request\n"));
  EXPECT_THAT(ended.err, Not(HasSubstr("stdin is a terminal")));
}

struct RefusedCase {
  std::string name;
  std::vector<std::string> args;
  std::optional<std::string> base_url_env;
  std::optional<std::string> token_env;
  std::string err_start;  // what standard error starts with
};

class McpStdioRefusedTest : public McpStdioStartupTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(McpStdioRefusedTest, FailsBeforeServing) {
  const RefusedCase& c = GetParam();
  std::vector<std::string> argv = {tix_bin(), "mcp"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  Process child(argv, {.env = env(c.base_url_env, c.token_env)});
  const auto ended = child.wait();
  EXPECT_EQ(ended.status, 1);
  EXPECT_THAT(ended.err, ::testing::StartsWith(c.err_start));
  EXPECT_THAT(ended.err, Not(HasSubstr("starting tixhub")));
}

INSTANTIATE_TEST_SUITE_P(
    Mcp, McpStdioRefusedTest,
    ::testing::Values(
        RefusedCase{"NotAUrl",
                    {"stdio", "--base-url", "not a url"},
                    std::nullopt,
                    "tok",
                    "Error: YouTrack base URL is not a valid URL: not a url\n\nCaused by:\n    "},
        RefusedCase{"NotHttp",
                    {"stdio"},
                    "ftp://yt.example.com",
                    "tok",
                    "Error: YouTrack base URL must use http or https, not `ftp`: "
                    "ftp://yt.example.com\n"},
        RefusedCase{"NoCredentials",
                    {"stdio"},
                    std::nullopt,
                    std::nullopt,
                    "Error: no instance configured."},
        RefusedCase{"TokenOnlyWithoutInstance",
                    {"stdio"},
                    std::nullopt,
                    "tok",
                    "Error: no instance configured."},
        RefusedCase{"ServeWithoutPublicUrl",
                    {"serve"},
                    std::nullopt,
                    std::nullopt,
                    "Error: public base URL is required (pass --public-base-url or set "
                    "TIXHUB_PUBLIC_BASE_URL)\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(McpStdioStartupTest, SessionEndsWithItsInputAndSucceeds) {
  Process child({tix_bin(), "mcp", "stdio"}, {.env = env("http://127.0.0.1:9/", "tok")});
  write_line(child, k_initialize);
  const auto answer = child.read_line();
  ASSERT_TRUE(answer);
  EXPECT_THAT(*answer, HasSubstr(R"("serverInfo":{"name":"tixhub","version":"0.2.2"})"));
  write_line(child, R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
  const auto listing = child.read_line();
  ASSERT_TRUE(listing);
  EXPECT_THAT(*listing, HasSubstr(R"("name":"get_server_version")"));
  child.close_input();
  EXPECT_EQ(child.read_line(), std::nullopt);
  const auto ended = child.wait();
  EXPECT_EQ(ended.status, 0);
  EXPECT_THAT(ended.err, HasSubstr("starting tixhub on stdio instance=http://127.0.0.1:9/\n"));
  EXPECT_THAT(ended.err, Not(HasSubstr("Error:")));
}

TEST_F(McpStdioStartupTest, SigtermWhileServingLogsAndSucceeds) {
  Process child({tix_bin(), "mcp", "stdio"}, {.env = env("http://127.0.0.1:9", "tok")});
  write_line(child, k_initialize);
  ASSERT_TRUE(child.read_line());
  child.signal(SIGTERM);
  const auto ended = child.wait();
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 0);
  EXPECT_THAT(ended.err, EndsWith(" INFO received shutdown signal, exiting\n"));
}

TEST_F(McpStdioStartupTest, TerminalInputWarnsBeforeStarting) {
  Process child({tix_bin(), "mcp", "stdio"},
                {.env = env("http://127.0.0.1:9", "tok"), .input = Input::terminal});
  // The server still serves what is typed on the terminal.
  write_line(child, k_initialize);
  const auto answer = child.read_line();
  ASSERT_TRUE(answer);
  EXPECT_THAT(*answer, HasSubstr(R"("serverInfo":{"name":"tixhub")"));
  child.close_input();  // hanging up the terminal ends the input
  const auto ended = child.wait();
  const auto warning = ended.err.find(
      " WARN stdin is a terminal; `tix mcp stdio` expects to be launched by an MCP client that "
      "owns stdin/stdout, not run interactively. For a long-lived service use `tix mcp serve` "
      "(see docs/deployment.md).\n");
  const auto start = ended.err.find("starting tixhub on stdio");
  ASSERT_NE(warning, std::string::npos) << ended.err;
  ASSERT_NE(start, std::string::npos) << ended.err;
  EXPECT_LT(warning, start);
}

TEST_F(McpStdioStartupTest, StartLineHidesThePasswordOfTheBaseUrl) {
  Process child({tix_bin(), "mcp", "stdio"},
                {.env = env("http://alice:s3cret@127.0.0.1:9/yt", "tok")});
  child.close_input();
  const auto ended = child.wait();
  EXPECT_EQ(ended.status, 1);
  EXPECT_THAT(ended.err,
              HasSubstr("starting tixhub on stdio instance=http://***@127.0.0.1:9/yt\n"));
  EXPECT_THAT(ended.err, Not(HasSubstr("s3cret")));
}

// Standard error is a pipe nobody reads any more: the first log line must not kill the server
// (SIGPIPE), before the handshake or after it.
TEST_F(McpStdioStartupTest, ClosedStandardErrorIsNoReasonToDie) {
  struct Case {
    const char* name;
    std::string input;
    int status;
  };
  const Case cases[] = {
      {"no_client", "", 1},
      {"session",
       std::string(k_initialize) + "\n" +
           R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"nope"}})" + "\n",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int err_pipe[2];
    int in_pipe[2];
    ASSERT_EQ(::pipe(err_pipe), 0);
    ASSERT_EQ(::pipe(in_pipe), 0);
    ::close(err_pipe[0]);  // every write to standard error fails with EPIPE
    ASSERT_EQ(::write(in_pipe[1], c.input.data(), c.input.size()),
              static_cast<ssize_t>(c.input.size()));
    ::close(in_pipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> environment = {
        "HOME=" + m_home.root().string(), "XDG_CONFIG_HOME=" + m_home.config_home().string(),
        "YOUTRACK_BASE_URL=http://127.0.0.1:9", "YOUTRACK_TOKEN=tok", "NO_COLOR=1"};
    std::vector<char*> envp;
    for (auto& entry : environment) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = tix_bin();
    std::vector<std::string> words = {program, "mcp", "stdio"};
    std::vector<char*> argv;
    for (auto& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in_pipe[0]);
    ::close(err_pipe[1]);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), c.status);
  }
}

TEST_F(McpStdioStartupTest, SigtermBeforeTheHandshakeKeepsItsDefaultEffect) {
  Process child({tix_bin(), "mcp", "stdio"}, {.env = env("http://127.0.0.1:9", "tok")});
  // Input stays open and no request comes, so the server is still waiting for the handshake.
  write_line(child, "");
  child.signal(SIGTERM);
  const auto ended = child.wait();
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_THAT(ended.err, Not(HasSubstr("received shutdown signal")));
}

}  // namespace
