/*
 * Builds the tag command group out of its list, add and remove subcommands.
 */
#include <tix/commands/issue.hpp>

namespace tix::commands::issue::tag {

cli::Row row() {
  return cli::group("tag", "List, attach, or detach tags on an issue",
                    {list::row(), add::row(), remove::row()});
}

}  // namespace tix::commands::issue::tag
