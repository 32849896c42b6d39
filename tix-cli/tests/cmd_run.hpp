#pragma once
// Running commands in-process for the command tests: the full grammar parses the arguments
// exactly as start-up does, and the chosen command runs with string streams, a private HOME /
// XDG_CONFIG_HOME and a fake YouTrack on 127.0.0.1. The outcome reads like the process's: status
// 0, or 1 with the error printout on standard error, or the parser's own ending (0 or 2).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tix/cli/cli.hpp>
#include <tix/commands/context.hpp>
#include <tix_test/env.hpp>
#include <tix_test/fake_server.hpp>
#include <tix_test/files.hpp>
#include <tix_test/process.hpp>

namespace tix_cmd_test {

namespace fs = std::filesystem;

using tix_test::Env;
using tix_test::Outcome;

// The parse result of `args`; a parser ending or a reading failure is thrown.
inline tix::cli::Cli parse_command_line(const std::vector<std::string>& args) {
  const tix::cli::Command root = tix::cli::tix_command();
  return tix::cli::read_cli(tix::cli::parse(root, args));
}

// The record of the command `args` choose; fails the test when it is of another type.
template <typename Args>
Args parsed_args(const std::vector<std::string>& args) {
  const tix::cli::Cli cli = parse_command_line(args);
  const Args* record = cli.command.args<Args>();
  if (record == nullptr) {
    ADD_FAILURE() << "the arguments chose another command";
    return Args{};
  }
  return *record;
}

inline Outcome run_in_process(const std::vector<std::string>& args, const std::string& input = {},
                              std::optional<std::size_t> terminal_width = std::nullopt) {
  Outcome o;
  const tix::cli::Command root = tix::cli::tix_command();
  tix::cli::Cli cli;
  try {
    cli = tix::cli::read_cli(tix::cli::parse(root, args));
  } catch (const tix::cli::ParseExit& e) {
    o.status = e.status();
    (e.to_stdout() ? o.out : o.err) = e.text();
    return o;
  }
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in(input);
  tix::commands::Context context(out, err, in);
  context.config = cli.config;
  context.instance = cli.instance;
  context.quiet = cli.quiet;
  context.dry_run = cli.dry_run;
  context.terminal_width = terminal_width;
  try {
    cli.command.run(context);
    o.status = 0;
  } catch (const std::exception& e) {
    o.status = 1;
    err << common::render_error(e);
  }
  o.out = out.str();
  o.err = err.str();
  return o;
}

// A temporary HOME with XDG_CONFIG_HOME=<root>/xdg, so the store is <root>/xdg/tixline, and a
// fake YouTrack server. tix() sets the environment for the one run and puts it back after.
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
    tix_test::EnvGuard guard;
    guard.set(env(extra));
    return run_in_process(args, input, m_terminal_width);
  }

  // Runs from now on as if standard output were a terminal this wide (none: not a terminal).
  void set_terminal_width(std::optional<std::size_t> width) { m_terminal_width = width; }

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
  tix_test::TempHome m_home{"tix-cmd-run"};
  tix_test::FakeServer m_server;
  std::optional<std::size_t> m_terminal_width;
};

}  // namespace tix_cmd_test
