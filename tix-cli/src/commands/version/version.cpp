/*
 * Groups the show, check and update subcommands under `version`, with show as the default, and
 * prints the banner. The hint about checking for updates is left out in quiet mode.
 */
#include <tix/commands/version/version.hpp>

#include <ostream>

#include <tix/commands/version/check.hpp>
#include <tix/commands/version/registry.hpp>
#include <tix/commands/version/update.hpp>

namespace tix::commands::version {

cli::Row row() {
  return cli::group("version", "Show version, check for updates, or replace the running binary",
                    {show::row(), check::row(), update::row()}, "show");
}

void show_banner(std::ostream& out, bool quiet) {
  out << "tix " << running_banner() << "\n";
  if (!quiet) {
    out << "Check for a new version with `tix version check`\n";
  }
}

}  // namespace tix::commands::version
