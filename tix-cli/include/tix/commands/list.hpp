#pragma once
// `tix list`: the issue listing.

#include <tix/cli/cli.hpp>

namespace tix::commands::list {

// Throws common::Error on failure; output goes to standard output.
void run(cli::ListArgs args, const cli::ConfigPath& config, const cli::InstanceName& instance);

}  // namespace tix::commands::list
