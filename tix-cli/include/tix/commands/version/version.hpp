#pragma once
// `tix version`: the banner, the update check and the self-update. `tix version` alone runs
// `version show`.

#include <iosfwd>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::version {

// The group's table of subcommands.
cli::Row row();

namespace show {
struct VersionShowArgs {
  friend bool operator==(const VersionShowArgs&, const VersionShowArgs&) = default;
};
cli::Row row();
void run(const VersionShowArgs& args, Context& context);
}  // namespace show

// "tix <banner>", then (unless quiet) the hint to run `tix version check`.
void show_banner(std::ostream& out, bool quiet);

}  // namespace tix::commands::version
