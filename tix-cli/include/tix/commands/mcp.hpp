#pragma once
// `tix mcp`: the MCP server, over HTTP or standard input and output.

#include <optional>
#include <string>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::mcp {

// The group's table of subcommands.
cli::Row row();

namespace serve {
struct McpServeArgs {
  std::optional<std::string> bind_addr;
  std::optional<std::string> public_base_url;
  std::optional<std::string> database_url;
  friend bool operator==(const McpServeArgs&, const McpServeArgs&) = default;
};
cli::Row row();
void run(const McpServeArgs& args, Context& context);
}  // namespace serve

namespace stdio {
struct McpStdioArgs {
  std::optional<std::string> base_url;
  friend bool operator==(const McpStdioArgs&, const McpStdioArgs&) = default;
};
cli::Row row();
// Serves MCP on the process's standard input and output until the input ends or a signal.
void run(const McpStdioArgs& args, Context& context);
}  // namespace stdio

}  // namespace tix::commands::mcp
