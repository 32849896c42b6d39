/*
 * Builds the Context for a process run and hands it to the chosen command. Streams, parsed options
 * and the quiet and dry-run settings are gathered here once, so commands can read them from the
 * Context.
 */
#include <tix/commands/dispatch.hpp>

#include <unistd.h>

#include <iostream>

#include <tix/output.hpp>
#include <tix/runtime.hpp>

namespace tix::commands {

Context process_context(const cli::Cli& cli, runtime::Runtime* runtime) {
  Context context(std::cout, std::cerr, std::cin);
  context.config = cli.config;
  context.instance = cli.instance;
  context.quiet = runtime::quiet();
  context.dry_run = runtime::dry_run();
  context.terminal_width = output::terminal_width(STDOUT_FILENO);
  // Only the pointer is stored, so the runtime must outlive the context.
  context.runtime = runtime;
  return context;
}

void dispatch(cli::Cli cli, runtime::Runtime& runtime) {
  Context context = process_context(cli, &runtime);
  cli.command.run(context);
}

}  // namespace tix::commands
