#pragma once
// `tix config`: the configuration commands (set, view, show) of the active instance.

#include <iosfwd>
#include <string>
#include <string_view>

#include <tix/cli/cli.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::config {

// Loads the active configuration, then runs the subcommand. Throws common::Error on failure;
// output goes to standard output.
void run(cli::ConfigCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

// "first4...last4" (by characters) for more than 8 characters, "********" for 1 to 8, "" for
// none, so a short token shows neither its characters nor its length.
std::string mask_token(std::string_view token);

namespace set {
// Sets one key (url, token, sprint, board) exactly as typed and writes the whole record back
// to `source`; prints "Set <key> in <label>" whatever the quiet and dry-run switches say.
void run(const cli::ConfigSetArgs& args, youtrack_config::Config& config,
         const youtrack_config::ConfigSource& source, std::ostream& out);
}  // namespace set

namespace view {
// The stored YAML, token in full.
void run(const youtrack_config::Config& config, std::ostream& out);
}  // namespace view

namespace show {
// The four settings, token masked.
void run(const youtrack_config::Config& config, std::ostream& out);
}  // namespace show

}  // namespace tix::commands::config
