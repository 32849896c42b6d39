/*
 * Builds the sprint command group out of its show and set subcommands.
 */
#include <tix/commands/issue.hpp>

namespace tix::commands::issue::sprint {

cli::Row row() {
  return cli::group("sprint", "Show or update sprint membership for an issue",
                    {show::row(), set::row()});
}

}  // namespace tix::commands::issue::sprint
