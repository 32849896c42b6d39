#pragma once
// Running the built tix for the command tests: a private HOME / XDG_CONFIG_HOME per test, a
// fake YouTrack on 127.0.0.1, captured output, and a pseudo-terminal for the token prompt.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tix_test/fake_server.hpp>

namespace tix_cmd_e2e {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::string tty;  // what the terminal showed (prompt runs only)
};

using Env = std::map<std::string, std::optional<std::string>>;

inline std::string tix_bin() {
  const char* bin = std::getenv("TIX_BIN");
  return bin ? bin : "build/tix";
}

namespace detail {

inline void apply_env(const Env& env) {
  for (const auto& [k, v] : env) {
    if (v) {
      ::setenv(k.c_str(), v->c_str(), 1);
    } else {
      ::unsetenv(k.c_str());
    }
  }
}

[[noreturn]] inline void exec_tix(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {tix_bin()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) {
    raw.push_back(a.data());
  }
  raw.push_back(nullptr);
  ::execv(raw[0], raw.data());
  ::_exit(127);
}

// Reads every fd until all have ended; `on_data(i, text)` sees each chunk.
template <typename OnData>
void drain(std::vector<int> fds, OnData on_data) {
  std::vector<pollfd> polls;
  for (int fd : fds) {
    polls.push_back({fd, POLLIN, 0});
  }
  std::size_t open_fds = polls.size();
  char buf[4096];
  while (open_fds > 0) {
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        continue;
      }
      const ssize_t n = ::read(polls[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(polls[i].fd);
        polls[i].fd = -1;
        --open_fds;
      } else {
        on_data(i, std::string(buf, static_cast<std::size_t>(n)));
      }
    }
  }
}

inline int wait_status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace detail

// tix with `args`, standard input from `input`, no terminal.
inline Outcome run_tix(const std::vector<std::string>& args, const Env& env,
                       const std::string& input = {}) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    detail::apply_env(env);
    detail::exec_tix(args);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (!input.empty()) {
    (void)!::write(in_pipe[1], input.data(), input.size());
  }
  ::close(in_pipe[1]);
  Outcome o;
  detail::drain({out_pipe[0], err_pipe[0]},
                [&](std::size_t i, const std::string& s) { (i == 0 ? o.out : o.err) += s; });
  o.status = detail::wait_status(pid);
  return o;
}

// tix on a pseudo-terminal (its controlling terminal and standard input) with standard output
// and error on pipes. `typed` is sent once the prompt "API token: " has appeared.
inline Outcome run_tix_tty(const std::vector<std::string>& args, const Env& env,
                           const std::string& typed) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    throw std::runtime_error("forkpty failed");
  }
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    detail::apply_env(env);
    detail::exec_tix(args);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Outcome o;
  bool sent = false;
  detail::drain({master, out_pipe[0], err_pipe[0]}, [&](std::size_t i, const std::string& s) {
    if (i == 0) {
      o.tty += s;
      if (!sent && o.tty.find("API token: ") != std::string::npos) {
        sent = true;
        (void)!::write(master, typed.data(), typed.size());
      }
    } else {
      (i == 1 ? o.out : o.err) += s;
    }
  });
  o.status = detail::wait_status(pid);
  return o;
}

// A temporary HOME with XDG_CONFIG_HOME=<root>/xdg, so the store is <root>/xdg/tixline, and a
// fake YouTrack server.
class CmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tix-cmd-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }

  const fs::path& root() const { return m_root; }
  fs::path store_dir() const { return m_root / "xdg" / "tixline"; }
  fs::path instance_file(const std::string& name) const {
    return store_dir() / ("config-" + name + ".yml");
  }
  fs::path pointer_file() const { return store_dir() / "config.yml"; }
  tix_test::FakeServer& server() { return m_server; }

  Env env(const Env& extra = {}) const {
    Env e = {{"HOME", m_root.string()},
             {"XDG_CONFIG_HOME", (m_root / "xdg").string()},
             {"TIXLINE_CONFIG", std::nullopt},
             {"TIXLINE_INSTANCE", std::nullopt},
             {"YOUTRACK_BASE_URL", std::nullopt},
             {"YOUTRACK_TOKEN", std::nullopt},
             {"TIX_LOG", std::nullopt},
             {"LOG_FORMAT", std::nullopt},
             {"http_proxy", std::nullopt},
             {"https_proxy", std::nullopt},
             {"HTTP_PROXY", std::nullopt},
             {"HTTPS_PROXY", std::nullopt},
             {"ALL_PROXY", std::nullopt},
             {"all_proxy", std::nullopt},
             {"NO_PROXY", "*"}};
    for (const auto& [k, v] : extra) {
      e[k] = v;
    }
    return e;
  }

  Outcome tix(const std::vector<std::string>& args, const Env& extra = {},
              const std::string& input = {}) const {
    return run_tix(args, env(extra), input);
  }

  // An instance on the fake server, optionally the default.
  void add_instance(const std::string& name, bool make_default,
                    const std::string& token = "tok-123", const std::string& extra_yaml = {}) {
    write_file(instance_file(name),
               "url: " + m_server.base_url() + "\ntoken: " + token + "\n" + extra_yaml);
    if (make_default) {
      write_file(pointer_file(), "default: " + name + "\n");
    }
  }

  static void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  static std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
  static unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

 private:
  fs::path m_root;
  tix_test::FakeServer m_server;
};

}  // namespace tix_cmd_e2e
