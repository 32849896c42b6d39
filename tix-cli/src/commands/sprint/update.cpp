/*
 * Defines the leaf command that changes an existing sprint: its command-line grammar and the
 * handler bound to it. The handler loads the active configuration, builds a client from it,
 * settles the board and both dates, sends the update and hands the returned sprint to the printer
 * shared by the sprint commands.
 */
#include <tix/commands/board.hpp>
#include <tix/commands/sprint.hpp>

#include <common/error.hpp>
#include <youtrack_client/api/sprints.hpp>

#include "commands/dates.hpp"

namespace tix::commands::sprint::update {

cli::Row row() {
  using A = SprintUpdateArgs;
  return cli::leaf<A>("update", "Update an existing sprint (rename and / or change dates)", run)
      .long_about(
          "Update an existing sprint (rename and / or change dates).\n\nThe global --dry-run does "
          "not apply: the sprint is changed all the same.")
      .arg(cli::positional(&A::sprint, "SPRINT", "Existing sprint name on the board").required_())
      .arg(cli::option(&A::board, "board", "BOARD",
                       "Board name (defaults to the `board` config value)"))
      .arg(cli::option(&A::name, "name", "NAME", "New name to rename the sprint to"))
      .arg(cli::option(&A::start, "start", "START", "New start date as `YYYY-MM-DD` UTC"))
      .arg(cli::option(&A::finish, "finish", "FINISH", "New finish date as `YYYY-MM-DD` UTC"))
      .arg(cli::flag(&A::json, "json", "Emit JSON instead of a status line"));
}

void run(const SprintUpdateArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const std::string board = board::resolve_board(active.config, args.board);
  // Board and dates are settled ahead of the update call, so an exception from any of these steps
  // leaves the sprint as it was.
  const auto start = parse_date_flag("--start", args.start);
  const auto finish = parse_date_flag("--finish", args.finish);
  const auto sprint = common::with_context("update sprint", [&] {
    return youtrack_client::api::update_sprint(client, board, args.sprint, args.name, start,
                                               finish);
  });
  // The name printed is the one in the sprint the call returned, not args.sprint, which is only
  // the name to look up.
  emit_sprint_result(sprint, board, args.json, "Updated", context.out);
}

}  // namespace tix::commands::sprint::update
