/*
 * Implements `sprint list`, which fetches a board's sprints and prints them as JSON or through the
 * shared `render_sprint_list`. The board is resolved first, because the request needs its name.
 */
#include <tix/commands/board.hpp>
#include <tix/commands/sprint.hpp>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/sprints.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::sprint::list {

cli::Row row() {
  return cli::leaf<SprintListArgs>("list", "List sprints on a board", run)
      .arg(cli::option(&SprintListArgs::board, "board", "BOARD",
                       "Board name (defaults to the `board` config value)"))
      .arg(cli::flag(&SprintListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const SprintListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const std::string board = board::resolve_board(active.config, args.board);
  const auto sprints = common::with_context(
      "list sprints", [&] { return youtrack_client::api::list_sprints(client, board); });
  if (args.json) {
    // Serialization has its own label, separate from `list sprints`, so the two steps can be told
    // apart when one fails.
    output::print_json(
        common::with_context("serialize sprints as JSON",
                             [&] { return youtrack_client::json::to_value(sprints); }),
        context.out);
    return;
  }
  // An empty list is passed on as it is; this function has no special case for it.
  render_sprint_list(board, sprints, context.out);
}

}  // namespace tix::commands::sprint::list
