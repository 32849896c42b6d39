#include <tix/commands/tag.hpp>

#include <common/error.hpp>

namespace tix::commands::tag {

void run(cli::TagCommands, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::tag
