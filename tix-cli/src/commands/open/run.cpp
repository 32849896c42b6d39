#include <tix/commands/open.hpp>

#include <common/error.hpp>

namespace tix::commands::open {

void run(cli::OpenArgs, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::open
