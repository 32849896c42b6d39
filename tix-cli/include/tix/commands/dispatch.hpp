#pragma once
// The one road from start-up into the commands: routes the parsed command line to the command
// that runs it and hands over --config and --instance (except to version and completions).
// Prints nothing itself; a command's failure is thrown on unchanged.

#include <tix/cli/cli.hpp>

namespace tix::commands {

void dispatch(cli::Cli cli);

}  // namespace tix::commands
