/*
 * Dispatches a parsed mcp command held in a variant. Stdio arguments lead to credential lookup, a
 * server Config and then the stdio transport, while any other alternative ends in an error.
 */
#include <tix/commands/mcp.hpp>

#include <utility>
#include <variant>

#include <common/error.hpp>
#include <tix/commands/mcp/credentials.hpp>
#include <tixhub/config/config.hpp>
#include <tixhub/server/stdio.hpp>

namespace tix::commands::mcp {

namespace {

void stdio(std::optional<std::string> base_url, const cli::ConfigPath& config,
           const cli::InstanceName& instance) {
  StdioCredentials credentials = resolve_stdio_credentials(std::move(base_url), config, instance);
  // Both parts are moved out, so credentials must not be read after this line.
  tixhub::config::Config validated(std::move(credentials.base_url), std::move(credentials.token));
  tixhub::serve_stdio(std::move(validated));
}

}  // namespace

void run(cli::McpCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance) {
  // get_if yields null when the variant holds another alternative, which then falls through to the
  // throw.
  if (auto* args = std::get_if<cli::McpStdioArgs>(&command)) {
    stdio(std::move(args->base_url), config, instance);
    return;
  }
  throw common::Error("`tix mcp serve` is not implemented yet");
}

}  // namespace tix::commands::mcp
