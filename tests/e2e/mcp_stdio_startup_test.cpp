// `tix mcp stdio` start-up and shutdown as a process: refused configurations, input that ends
// before the handshake, a session that ends with its input, and SIGTERM while serving.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Bounds every wait, so a hung server fails the test instead of the run.
constexpr int k_guard_ms = 30000;

std::string tix_bin() {
  const char* bin = std::getenv("TIX_BIN");
  return bin != nullptr ? bin : "build/tix";
}

// A child process with its three standard streams on pipes.
class Child {
 public:
  // With `terminal_input` the child's standard input is a pseudo-terminal.
  Child(const std::vector<std::string>& argv,
        const std::map<std::string, std::optional<std::string>>& env, bool terminal_input = false) {
    int in[2], out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    if (terminal_input) {
      // in[1] is the terminal's master side, in[0] the child's end.
      if (::openpty(&in[1], &in[0], nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
      }
      ::fcntl(in[1], F_SETFD, FD_CLOEXEC);
      ::fcntl(in[0], F_SETFD, FD_CLOEXEC);
    } else if (::pipe2(in, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    m_pid = ::fork();
    if (m_pid < 0) {
      throw std::runtime_error("fork failed");
    }
    if (m_pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      for (const auto& [k, v] : env) {
        if (v) {
          ::setenv(k.c_str(), v->c_str(), 1);
        } else {
          ::unsetenv(k.c_str());
        }
      }
      std::vector<char*> raw;
      for (const auto& a : argv) {
        raw.push_back(const_cast<char*>(a.c_str()));
      }
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
  }
  ~Child() {
    close_input();
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_out);
    ::close(m_err);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void write_line(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_input() {
    if (m_in >= 0) {
      ::close(m_in);
      m_in = -1;
    }
  }
  // One line of standard output, without its line break; nullopt at end of output.
  std::optional<std::string> read_line() {
    for (;;) {
      if (const auto nl = m_out_buffer.find('\n'); nl != std::string::npos) {
        std::string line = m_out_buffer.substr(0, nl);
        m_out_buffer.erase(0, nl + 1);
        return line;
      }
      pollfd fd{m_out, POLLIN, 0};
      if (::poll(&fd, 1, k_guard_ms) <= 0) {
        return std::nullopt;
      }
      char buf[4096];
      const ssize_t n = ::read(m_out, buf, sizeof buf);
      if (n <= 0) {
        return std::nullopt;
      }
      m_out_buffer.append(buf, static_cast<std::size_t>(n));
    }
  }
  void signal(int sig) { ::kill(m_pid, sig); }

  struct Ended {
    int status = -1;  // exit status; -1 when ended by a signal
    int signal = 0;
    std::string err;
  };
  Ended wait() {
    Ended ended;
    ended.err = drain(m_err);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (WIFEXITED(status)) {
      ended.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      ended.signal = WTERMSIG(status);
    }
    return ended;
  }

 private:
  static std::string drain(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, k_guard_ms) <= 0) {
        break;
      }
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) {
        break;
      }
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
  }

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  int m_err = -1;
  std::string m_out_buffer;
};

constexpr const char* k_initialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
    R"("capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})";

class McpStdioStartupTest : public ::testing::Test {
 protected:
  McpStdioStartupTest()
      : m_home(fs::temp_directory_path() / ("tix-mcp-home-" + std::to_string(::getpid()))) {
    fs::create_directories(m_home);
  }
  ~McpStdioStartupTest() override { fs::remove_all(m_home); }

  // An empty configuration store; only the given variables name credentials.
  std::map<std::string, std::optional<std::string>> env(std::optional<std::string> base_url,
                                                        std::optional<std::string> token) const {
    return {{"HOME", m_home.string()},
            {"XDG_CONFIG_HOME", (m_home / "config").string()},
            {"TIXLINE_CONFIG", std::nullopt},
            {"TIXLINE_INSTANCE", std::nullopt},
            {"TIX_LOG", std::nullopt},
            {"LOG_FORMAT", std::nullopt},
            {"NO_COLOR", "1"},
            {"YOUTRACK_BASE_URL", std::move(base_url)},
            {"YOUTRACK_TOKEN", std::move(token)}};
  }

  fs::path m_home;
};

TEST_F(McpStdioStartupTest, InputEndingBeforeInitializeExplainsAndFails) {
  Child child({tix_bin(), "mcp", "stdio"}, env("http://127.0.0.1:9", "tok"));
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
  Child child(argv, env(c.base_url_env, c.token_env));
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
        RefusedCase{"ServeIsNotBuilt",
                    {"serve"},
                    std::nullopt,
                    std::nullopt,
                    "Error: `tix mcp serve` is not implemented yet\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(McpStdioStartupTest, SessionEndsWithItsInputAndSucceeds) {
  Child child({tix_bin(), "mcp", "stdio"}, env("http://127.0.0.1:9/", "tok"));
  child.write_line(k_initialize);
  const auto answer = child.read_line();
  ASSERT_TRUE(answer);
  EXPECT_THAT(*answer, HasSubstr(R"("serverInfo":{"name":"tixhub","version":"0.2.2"})"));
  child.write_line(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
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
  Child child({tix_bin(), "mcp", "stdio"}, env("http://127.0.0.1:9", "tok"));
  child.write_line(k_initialize);
  ASSERT_TRUE(child.read_line());
  child.signal(SIGTERM);
  const auto ended = child.wait();
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 0);
  EXPECT_THAT(ended.err, EndsWith(" INFO received shutdown signal, exiting\n"));
}

TEST_F(McpStdioStartupTest, TerminalInputWarnsBeforeStarting) {
  Child child({tix_bin(), "mcp", "stdio"}, env("http://127.0.0.1:9", "tok"), true);
  // The server still serves what is typed on the terminal.
  child.write_line(k_initialize);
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

TEST_F(McpStdioStartupTest, SigtermBeforeTheHandshakeKeepsItsDefaultEffect) {
  Child child({tix_bin(), "mcp", "stdio"}, env("http://127.0.0.1:9", "tok"));
  // Input stays open and no request comes, so the server is still waiting for the handshake.
  child.write_line("");
  child.signal(SIGTERM);
  const auto ended = child.wait();
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_THAT(ended.err, Not(HasSubstr("received shutdown signal")));
}

}  // namespace
