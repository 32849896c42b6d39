/*
 * Builds the mcp command group from the rows of its serve and stdio leaves.
 */
#include <tix/commands/mcp.hpp>

namespace tix::commands::mcp {

cli::Row row() {
  return cli::group("mcp", "Run the Tixhub server (web service or stdio transport)",
                    {serve::row(), stdio::row()});
}

}  // namespace tix::commands::mcp
