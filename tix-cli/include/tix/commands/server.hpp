#pragma once
// `tix server`: the YouTrack server's own information.

#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_client/models/project.hpp>

namespace tix::commands::server {

// The group's table of subcommands.
cli::Row row();

// "YouTrack <version|unknown>[ (build <build>)][ at <url>]".
std::string summary_line(const youtrack_client::models::ServerConfig& info, std::string_view url);

namespace version {
struct ServerVersionArgs {
  bool json = false;
  friend bool operator==(const ServerVersionArgs&, const ServerVersionArgs&) = default;
};
cli::Row row();
// The summary line of the active instance, or {"version", "build"}.
void run(const ServerVersionArgs& args, Context& context);
}  // namespace version

}  // namespace tix::commands::server
