#pragma once
// `tix auth`: instance login and management.

#include <tix/cli/cli.hpp>

namespace tix::commands::auth {

// Throws common::Error on failure; output goes to standard output.
void run(cli::AuthCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

}  // namespace tix::commands::auth
