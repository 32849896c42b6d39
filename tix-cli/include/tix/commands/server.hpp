#pragma once
// `tix server`: the YouTrack server's own information.

#include <tix/cli/cli.hpp>

namespace tix::commands::server {

// Throws common::Error on failure; output goes to standard output.
void run(cli::ServerCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

}  // namespace tix::commands::server
