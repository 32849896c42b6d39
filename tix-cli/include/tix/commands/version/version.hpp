#pragma once
// `tix version`: the banner, the update check and the self-update.

#include <iosfwd>

namespace tix::commands::version {

// "tix <banner>", then (unless quiet) the hint to run `tix version check`.
void show(std::ostream& out, bool quiet);

}  // namespace tix::commands::version
