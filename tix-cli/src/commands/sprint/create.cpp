/*
 * Implements `sprint create`, which adds a sprint to a board. `run` resolves the board, parses
 * both optional dates and then makes the one call that changes the server. The returned sprint
 * goes to the shared `emit_sprint_result`, which gets the `--json` choice and the verb `Created`.
 */
#include <tix/commands/board.hpp>
#include <tix/commands/sprint.hpp>

#include <common/error.hpp>
#include <youtrack_client/api/sprints.hpp>

#include "commands/dates.hpp"

namespace tix::commands::sprint::create {

cli::Row row() {
  using A = SprintCreateArgs;
  return cli::leaf<A>("create", "Create a new sprint on a board", run)
      .long_about(
          "Create a new sprint on a board.\n\nThe global --dry-run does not apply: the sprint is "
          "created all the same.")
      .arg(cli::option(&A::board, "board", "BOARD",
                       "Board name (defaults to the `board` config value)"))
      .arg(cli::positional(&A::name, "NAME", "Name of the new sprint").required_())
      .arg(cli::option(&A::start, "start", "START", "Start date as `YYYY-MM-DD` UTC. Optional"))
      .arg(cli::option(&A::finish, "finish", "FINISH", "Finish date as `YYYY-MM-DD` UTC. Optional"))
      .arg(cli::flag(&A::json, "json", "Emit JSON instead of a status line"));
}

void run(const SprintCreateArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // The board option may be absent, so the config is passed along to supply the default.
  const std::string board = board::resolve_board(active.config, args.board);
  // Dates are parsed before the create call, so an error thrown here leaves no sprint behind. The
  // flag name is passed along with the value.
  const auto start = parse_date_flag("--start", args.start);
  const auto finish = parse_date_flag("--finish", args.finish);
  const auto sprint = common::with_context("create sprint", [&] {
    return youtrack_client::api::create_sprint(client, board, args.name, start, finish);
  });
  emit_sprint_result(sprint, board, args.json, "Created", context.out);
}

}  // namespace tix::commands::sprint::create
