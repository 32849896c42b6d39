#pragma once
// `tix version`: the banner, the update check and the self-update. The entry point
// tix::commands::version::run is declared in <tix/cli/version_args.hpp>.

#include <iosfwd>

#include <tix/cli/version_args.hpp>

namespace tix::commands::version {

// "tix <banner>", then (unless quiet) the hint to run `tix version check`.
void show(std::ostream& out, bool quiet);

// run() with its output stream and the quiet switch given.
void run(const cli::VersionCommands& command, std::ostream& out, bool quiet);

}  // namespace tix::commands::version
