#pragma once
// `tix config`: the configuration commands (set, view, show) of the active instance.

#include <tix/cli/cli.hpp>

namespace tix::commands::config {

// Throws common::Error on failure; output goes to standard output.
void run(cli::ConfigCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

}  // namespace tix::commands::config
