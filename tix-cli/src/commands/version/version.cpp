#include <tix/commands/version/version.hpp>

#include <ostream>

#include <tix/commands/version/registry.hpp>

namespace tix::commands::version {

void show(std::ostream& out, bool quiet) {
  out << "tix " << running_banner() << "\n";
  if (!quiet) {
    out << "Check for a new version with `tix version check`\n";
  }
}

}  // namespace tix::commands::version
