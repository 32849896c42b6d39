#pragma once
// `tix open`: the web address of an issue, optionally opened in the browser.

#include <tix/cli/cli.hpp>

namespace tix::commands::open {

// Throws common::Error on failure; output goes to standard output.
void run(cli::OpenArgs args, const cli::ConfigPath& config, const cli::InstanceName& instance);

}  // namespace tix::commands::open
