/*
 * Fetches the agile boards with the active configuration and prints them as JSON or as a table of
 * names and ids. The two outputs share one request, and quiet is not consulted by either.
 */
#include <tix/commands/board.hpp>

#include <ostream>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/boards.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::board::list {

cli::Row row() {
  return cli::leaf<BoardListArgs>("list", "List agile boards", run)
      .arg(cli::flag(&BoardListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const BoardListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto boards = common::with_context(
      "fetch agile boards", [&] { return youtrack_client::api::list_boards(client); });
  if (args.json) {
    // Conversion has its own context, so a failure here is not reported as a failed fetch.
    output::print_json(
        common::with_context("serialize boards as JSON",
                             [&] { return youtrack_client::json::to_value(boards); }),
        context.out);
    return;
  }
  render_boards_table(boards, context.out);
}

}  // namespace tix::commands::board::list
