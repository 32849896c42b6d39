/*
 * Fetches one agile board from the server and prints its settings, as JSON with --json and through
 * render_board_settings otherwise. The row ties the command line to BoardShowArgs and to run,
 * which loads the config, builds a client and settles the board name before the single request.
 */
#include <tix/commands/board.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/boards.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::board::show {

cli::Row row() {
  return cli::leaf<BoardShowArgs>("show", "Show the full settings of one agile board", run)
      .arg(cli::positional(&BoardShowArgs::board, "BOARD",
                           "Board name (defaults to the `board` config value)"))
      .arg(cli::flag(&BoardShowArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const BoardShowArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Resolved before the request, so the error context below quotes the name that was really looked
  // up and not the raw argument.
  const std::string name = resolve_board(active.config, args.board);
  const auto board = common::with_context_lazy(
      [&] { return fmt::format("read the settings of board '{}'", name); },
      [&] { return youtrack_client::api::get_board(client, name); });
  if (args.json) {
    output::print_json(common::with_context("serialize board as JSON",
                                            [&] { return youtrack_client::json::to_value(board); }),
                       context.out);
    return;
  }
  render_board_settings(board, context.quiet, context.out);
}

}  // namespace tix::commands::board::show
