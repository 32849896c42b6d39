#include <tix/commands/user.hpp>

#include <common/error.hpp>

namespace tix::commands::user {

void run(cli::UserCommands, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::user
