/*
 * Implements `sprint current`, which reports which of a board's sprints counts as current. `run`
 * resolves the board, fetches its whole sprint list and leaves the choice to
 * `determine_current_sprint_now`, working locally on that list. The outcome may be no sprint, and
 * both output forms handle that.
 */
#include <tix/commands/board.hpp>
#include <tix/commands/sprint.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/sprints.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/sprint_resolution.hpp>

namespace tix::commands::sprint::current {

cli::Row row() {
  return cli::leaf<SprintCurrentArgs>("current", "Show the current sprint on a board", run)
      .arg(cli::option(&SprintCurrentArgs::board, "board", "BOARD",
                       "Board name (defaults to the `board` config value)"))
      .arg(cli::flag(&SprintCurrentArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const SprintCurrentArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const std::string board = board::resolve_board(active.config, args.board);
  const auto sprints = common::with_context(
      "list sprints", [&] { return youtrack_client::api::list_sprints(client, board); });
  // The result is a raw pointer that can be null and is not freed here. Keep `sprints` alive while
  // it is read, as the choice is made from that list.
  const auto* chosen = youtrack_client::sprint_resolution::determine_current_sprint_now(sprints);
  if (args.json) {
    output::print_json(common::with_context("serialize current sprint",
                                            [&] {
                                              // No current sprint is written as JSON null, so the
                                              // output is still a valid document. Both arms must
                                              // be `Json` values for the conditional to have one
                                              // type.
                                              return chosen != nullptr
                                                         ? youtrack_client::json::to_value(*chosen)
                                                         : output::Json(nullptr);
                                            }),
                       context.out);
    return;
  }
  if (chosen == nullptr) {
    context.out << fmt::format("No sprints found for board '{}'.\n", board);
    return;
  }
  context.out << fmt::format("Current sprint for board '{}': {}\n", board, chosen->name);
}

}  // namespace tix::commands::sprint::current
