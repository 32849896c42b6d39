#pragma once
// `tix search`: free-text issue search.

#include <tix/cli/cli.hpp>

namespace tix::commands::search {

// Throws common::Error on failure; output goes to standard output.
void run(cli::SearchArgs args, const cli::ConfigPath& config, const cli::InstanceName& instance);

}  // namespace tix::commands::search
