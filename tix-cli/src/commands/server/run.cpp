#include <tix/commands/server.hpp>

#include <common/error.hpp>

namespace tix::commands::server {

void run(cli::ServerCommands, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::server
