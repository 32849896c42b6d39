#pragma once
// `tix user`: user lookups.

#include <tix/cli/cli.hpp>

namespace tix::commands::user {

// Throws common::Error on failure; output goes to standard output.
void run(cli::UserCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

}  // namespace tix::commands::user
