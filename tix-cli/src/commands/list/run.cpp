/*
 * Rejects the list command with a common::Error on every call, whatever arguments it gets.
 */
#include <tix/commands/list.hpp>

#include <common/error.hpp>

namespace tix::commands::list {

void run(cli::ListArgs, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::list
