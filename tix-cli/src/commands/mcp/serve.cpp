/*
 * Declares the serve leaf with its three options and starts the HTTP service from them, running it
 * on the io object of the context's runtime.
 */
#include <tix/commands/mcp.hpp>

#include <tix/runtime.hpp>
#include <tixhub/server/http.hpp>

namespace tix::commands::mcp::serve {

cli::Row row() {
  return cli::leaf<McpServeArgs>(
             "serve", "Start the multi-user HTTP web service (OAuth 2.1 + per-user `/mcp`)", run)
      .arg(cli::option(&McpServeArgs::bind_addr, "bind-addr", "BIND_ADDR",
                       "host:port to bind. Falls back to $TIXHUB_BIND_ADDR, then 0.0.0.0:8080"))
      .arg(cli::option(&McpServeArgs::public_base_url, "public-base-url", "PUBLIC_BASE_URL",
                       "Public HTTPS base URL every issued OAuth URL anchors on. Falls back to "
                       "$TIXHUB_PUBLIC_BASE_URL (required if neither is set)"))
      .arg(cli::option(&McpServeArgs::database_url, "database-url", "DATABASE_URL",
                       "SQLite URL for persistent state. Falls back to $TIXHUB_DATABASE_URL, then "
                       "sqlite://tixhub.db"));
}

void run(const McpServeArgs& args, Context& context) {
  // The braces fill by position, so bind address, public URL and database URL must keep this
  // order. No environment variable is read and no default filled in here; the values the help
  // texts call fallbacks are not applied before the call.
  tixhub::serve_http({args.bind_addr, args.public_base_url, args.database_url},
                     context.started_runtime().io());
}

}  // namespace tix::commands::mcp::serve
