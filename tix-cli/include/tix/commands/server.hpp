#pragma once
// `tix server`: the YouTrack server's own information.

#include <iosfwd>
#include <string>
#include <string_view>

#include <tix/cli/cli.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/project.hpp>

namespace tix::commands::server {

// Throws common::Error on failure; output goes to standard output.
void run(cli::ServerCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

// `server version`: the summary line of the instance at `url`, or {"version", "build"}.
void version(const cli::ServerVersionArgs& args, const youtrack_client::client::Client& client,
             std::string_view url, std::ostream& out);

// "YouTrack <version|unknown>[ (build <build>)][ at <url>]".
std::string summary_line(const youtrack_client::models::ServerConfig& info, std::string_view url);

}  // namespace tix::commands::server
