#pragma once
// `tix mcp`: the MCP server, over HTTP or standard input and output.

#include <tix/cli/cli.hpp>

namespace tix::commands::mcp {

// Throws common::Error on failure; output goes to standard output.
void run(cli::McpCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

}  // namespace tix::commands::mcp
