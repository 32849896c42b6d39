#pragma once
// `tix config`: the configuration commands (set, view, show) of the active instance. Each loads
// the active configuration first; failures are thrown as common::Error.

#include <iosfwd>
#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::config {

// The group's table of subcommands.
cli::Row row();

// "first4...last4" (by characters) for more than 8 characters, "********" for 1 to 8, "" for
// none, so a short token shows neither its characters nor its length.
std::string mask_token(std::string_view token);

namespace set {
struct ConfigSetArgs {
  std::string key;
  std::string value;
  friend bool operator==(const ConfigSetArgs&, const ConfigSetArgs&) = default;
};
cli::Row row();
// Sets one key (url, token, sprint, board) exactly as typed and writes the whole record back
// to its source; prints "Set <key> in <label>" whatever the quiet and dry-run switches say.
void run(const ConfigSetArgs& args, Context& context);
}  // namespace set

namespace view {
struct ConfigViewArgs {
  friend bool operator==(const ConfigViewArgs&, const ConfigViewArgs&) = default;
};
cli::Row row();
// The stored YAML, token in full.
void run(const ConfigViewArgs& args, Context& context);
}  // namespace view

namespace show {
struct ConfigShowArgs {
  friend bool operator==(const ConfigShowArgs&, const ConfigShowArgs&) = default;
};
cli::Row row();
// The four settings, token masked.
void run(const ConfigShowArgs& args, Context& context);
}  // namespace show

}  // namespace tix::commands::config
