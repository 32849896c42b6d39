/*
 * Reads the version and build from a YouTrack server and prints them as JSON or one line. `run`
 * loads the config, creates the client and dispatches on the command variant; `version` does the
 * request and leaves the text form to `summary_line`.
 */
#include <tix/commands/server.hpp>

#include <iostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::server {

// Missing parts are dropped, except the version, which falls back to `unknown`: version `2024.1`
// with build `77` and no URL gives `YouTrack 2024.1 (build 77)`.
std::string summary_line(const youtrack_client::models::ServerConfig& info, std::string_view url) {
  std::string line = fmt::format("YouTrack {}", info.version ? *info.version : "unknown");
  if (info.build && !info.build->empty()) {
    line += fmt::format(" (build {})", *info.build);
  }
  if (!url.empty()) {
    line += fmt::format(" at {}", url);
  }
  return line;
}

void version(const cli::ServerVersionArgs& args, const youtrack_client::client::Client& client,
             std::string_view url, std::ostream& out) {
  const auto info = common::with_context("read server config", [&] {
    return client.get_json<youtrack_client::models::ServerConfig>(
        "/api/config?fields=version,build");
  });
  if (args.json) {
    output::Json value = output::Json::object();
    // Both keys are written even when the server sent no value, with null in its place.
    value["version"] = info.version ? output::Json(*info.version) : output::Json(nullptr);
    value["build"] = info.build ? output::Json(*info.build) : output::Json(nullptr);
    output::print_json(value, out);
    return;
  }
  out << summary_line(info, url) << '\n';
}

void run(cli::ServerCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance) {
  const auto active = youtrack_config::Config::load_active(config, instance);
  const auto client = active.config.client();
  // The visitor must accept every alternative of `ServerCommands`, so a new one needs a handler
  // here to compile.
  std::visit(
      [&](const cli::ServerVersionArgs& args) {
        version(args, client, active.config.url, std::cout);
      },
      command);
}

}  // namespace tix::commands::server
