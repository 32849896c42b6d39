#include <tix/commands/version/version.hpp>

#include <iostream>
#include <ostream>

#include <tix/commands/version/check.hpp>
#include <tix/commands/version/registry.hpp>
#include <tix/commands/version/update.hpp>
#include <tix/runtime.hpp>

#include "overloaded.hpp"

namespace tix::commands::version {

void show(std::ostream& out, bool quiet) {
  out << "tix " << running_banner() << "\n";
  if (!quiet) {
    out << "Check for a new version with `tix version check`\n";
  }
}

void run(const cli::VersionCommands& command, std::ostream& out, bool quiet) {
  std::visit(Overloaded{
                 [&](const cli::VersionShowArgs&) { show(out, quiet); },
                 [&](const cli::CheckArgs& args) { check::run(args, out); },
                 [&](const cli::UpdateArgs& args) { update::run(args, out); },
             },
             command);
  out.flush();
}

void run(const cli::VersionCommands& command) {
  run(command, std::cout, runtime::quiet());
}

}  // namespace tix::commands::version
