#include <tix/commands/config.hpp>

#include <common/error.hpp>

namespace tix::commands::config {

void run(cli::ConfigCommands, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::config
