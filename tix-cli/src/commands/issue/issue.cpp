/*
 * Gathers the rows of the issue subcommands into one `issue` group, so a new subcommand has to be
 * added to this list to be reachable there; `link` contributes two rows.
 */
#include <tix/commands/issue.hpp>

namespace tix::commands::issue {

cli::Row row() {
  return cli::group(
      "issue", "Inspect and modify issues",
      {
          create::row(),         update::row(),      delete_cmd::row(),  comment::row(),
          inspect::row(),        history::row(),     sprint::row(),      tag::row(),
          link::link_row(),      link::unlink_row(), attachment::row(),  apply::row(),
          get_field::row(),      set_field::row(),   clear_field::row(), set_state::row(),
          set_estimation::row(), daily_sync::row(),  timeline::row(),    schedule::row(),
      });
}

}  // namespace tix::commands::issue
