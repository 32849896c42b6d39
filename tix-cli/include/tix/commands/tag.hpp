#pragma once
// `tix tag`: the instance's issue tags.

#include <tix/cli/cli.hpp>

namespace tix::commands::tag {

// Throws common::Error on failure; output goes to standard output.
void run(cli::TagCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

}  // namespace tix::commands::tag
