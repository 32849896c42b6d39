#pragma once
// What every command runs with: the global options, the output switches, the three standard
// streams with the width of the terminal, the way to make a REST client from a loaded
// configuration, and the process's runtime. Start-up fills one from the parsed command line and
// the process-wide switches; tests fill one with string streams. Commands read the switches and
// streams from here only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include <youtrack_client/client.hpp>
#include <youtrack_config/config.hpp>

namespace tix::runtime {
class Runtime;
}  // namespace tix::runtime

namespace tix::commands {

using ConfigPath = std::optional<std::filesystem::path>;
using InstanceName = std::optional<std::string>;

// The REST client of a loaded configuration. Fails with "url and token must be set; run 'tix
// auth login --base-url <url>'" unless both are set.
youtrack_client::client::Client client_for(const youtrack_config::Config& config);

using ClientMaker = std::function<youtrack_client::client::Client(const youtrack_config::Config&)>;

class Context {
 public:
  Context(std::ostream& out, std::ostream& err, std::istream& in) : out(out), err(err), in(in) {}

  ConfigPath config;      // --config, else TIXLINE_CONFIG
  InstanceName instance;  // --instance, else TIXLINE_INSTANCE
  bool quiet = false;     // --quiet
  bool dry_run = false;   // --dry-run
  // Columns of standard output when it is a terminal, for the tables that fit themselves to it;
  // none for pipes and files (and in tests), so their output never depends on a window.
  std::optional<std::size_t> terminal_width;
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  ClientMaker make_client = client_for;
  runtime::Runtime* runtime = nullptr;  // the process's runtime; none in most tests

  // Config::load_active with --config and --instance.
  youtrack_config::ActiveConfig load_active() const;
  // make_client on a loaded configuration.
  youtrack_client::client::Client client(const youtrack_config::Config& config) const;
  // The runtime with its threads started; fails when there is none.
  runtime::Runtime& started_runtime() const;
};

}  // namespace tix::commands
