/*
 * Declares the stdio leaf and runs it: credentials are resolved from the option and the context,
 * turned into a server Config, and moved into the stdio transport.
 */
#include <tix/commands/mcp.hpp>

#include <utility>

#include <tix/commands/mcp/credentials.hpp>
#include <tixhub/config/config.hpp>
#include <tixhub/server/stdio.hpp>

namespace tix::commands::mcp::stdio {

cli::Row row() {
  return cli::leaf<McpStdioArgs>(
             "stdio", "Run the single-identity stdio transport an MCP client launches", run)
      .arg(cli::option(&McpStdioArgs::base_url, "base-url", "BASE_URL",
                       "YouTrack base URL. Overrides the active instance and $YOUTRACK_BASE_URL"));
}

void run(const McpStdioArgs& args, Context& context) {
  // A missing URL or token throws here, before the transport starts. An absent --base-url goes on
  // as an empty optional.
  StdioCredentials credentials =
      resolve_stdio_credentials(args.base_url, context.config, context.instance);
  tixhub::config::Config validated(std::move(credentials.base_url), std::move(credentials.token));
  tixhub::serve_stdio(std::move(validated));
}

}  // namespace tix::commands::mcp::stdio
