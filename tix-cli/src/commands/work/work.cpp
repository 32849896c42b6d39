/*
 * Gathers the add, check, list and delete commands under `work`.
 */
#include <tix/commands/work.hpp>

namespace tix::commands::work {

cli::Row row() {
  return cli::group("work", "Manage work items",
                    {add::row(), check::row(), list::row(), delete_cmd::row()});
}

}  // namespace tix::commands::work
