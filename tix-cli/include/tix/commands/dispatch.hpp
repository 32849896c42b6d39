#pragma once
// The one road from start-up into the commands: runs the chosen command with the context of
// the process. Prints nothing itself; a command's failure is thrown on unchanged.

#include <tix/cli/cli.hpp>
#include <tix/commands/context.hpp>

namespace tix::runtime {
class Runtime;
}  // namespace tix::runtime

namespace tix::commands {

// --config and --instance from `cli`, quiet and dry run from tix::runtime::QUIET and DRY_RUN
// (start-up has set them), the standard streams, the width of standard output when it is a
// terminal, and `runtime`.
Context process_context(const cli::Cli& cli, runtime::Runtime* runtime);

void dispatch(cli::Cli cli, runtime::Runtime& runtime);

}  // namespace tix::commands
