#include <tix/commands/auth.hpp>

#include <common/error.hpp>

namespace tix::commands::auth {

void run(cli::AuthCommands, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::auth
