#pragma once
// Running the built tix for the command tests: a private HOME / XDG_CONFIG_HOME per test, a
// fake YouTrack on 127.0.0.1, captured output, and a pseudo-terminal for the token prompt.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tix_test/env.hpp>
#include <tix_test/fake_server.hpp>
#include <tix_test/files.hpp>
#include <tix_test/process.hpp>

#include "tix_bin.hpp"

namespace tix_cmd_e2e {

namespace fs = std::filesystem;

using tix_test::Env;
using tix_test::Outcome;

using tix_e2e::tix_bin;

inline std::vector<std::string> tix_argv(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {tix_bin()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// tix with `args`, standard input from `input`, no terminal.
inline Outcome run_tix(const std::vector<std::string>& args, const Env& env,
                       const std::string& input = {}) {
  return tix_test::run_process(tix_argv(args), {.env = env, .new_session = true}, input);
}

// tix on a pseudo-terminal (its controlling terminal and standard input) with standard output
// and error on pipes. `typed` is sent once the prompt "API token: " has appeared.
inline Outcome run_tix_tty(const std::vector<std::string>& args, const Env& env,
                           const std::string& typed) {
  tix_test::Process child(tix_argv(args),
                          {.env = env, .input = tix_test::Input::controlling_terminal});
  bool sent = false;
  return child.wait(tix_test::k_process_guard, [&](tix_test::Process& p, const std::string& shown) {
    if (!sent && shown.find("API token: ") != std::string::npos) {
      sent = true;
      p.write(typed);
    }
  });
}

// A temporary HOME with XDG_CONFIG_HOME=<root>/xdg, so the store is <root>/xdg/tixline, and a
// fake YouTrack server.
class CmdTest : public ::testing::Test {
 protected:
  const fs::path& root() const { return m_home.root(); }
  fs::path store_dir() const { return m_home.store_dir(); }
  fs::path instance_file(const std::string& name) const {
    return store_dir() / ("config-" + name + ".yml");
  }
  fs::path pointer_file() const { return store_dir() / "config.yml"; }
  tix_test::FakeServer& server() { return m_server; }

  Env env(const Env& extra = {}) const {
    Env e = m_home.variables();
    e.insert({{"TIXLINE_CONFIG", std::nullopt},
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
              {"NO_PROXY", "*"}});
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
    tix_test::write_file(path, text);
  }
  static std::string read_text(const fs::path& path) { return tix_test::read_text(path); }
  static unsigned mode_of(const fs::path& path) { return tix_test::mode_of(path); }

 private:
  tix_test::TempHome m_home{"tix-cmd-e2e"};
  tix_test::FakeServer m_server;
};

}  // namespace tix_cmd_e2e
