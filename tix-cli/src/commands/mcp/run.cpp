#include <tix/commands/mcp.hpp>

#include <common/error.hpp>

namespace tix::commands::mcp {

void run(cli::McpCommands, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::mcp
