/*
 * Prints the version banner for the `show` subcommand and flushes it; the quiet setting is handed
 * on to show_banner.
 */
#include <tix/commands/version/version.hpp>

#include <ostream>

namespace tix::commands::version::show {

cli::Row row() {
  return cli::leaf<VersionShowArgs>(
      "show", "Print the version banner (default when no subcommand is given)", run);
}

void run(const VersionShowArgs& /*args*/, Context& context) {
  show_banner(context.out, context.quiet);
  context.out.flush();
}

}  // namespace tix::commands::version::show
