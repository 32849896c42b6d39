/*
 * Deletes an agile board named by argument or by the configured default. run settles the name,
 * then takes one of two paths: a dry run looks the board up and prints the request, while a real
 * run asks for confirmation before it looks the board up and deletes it.
 */
#include <tix/commands/board.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/boards.hpp>

namespace tix::commands::board::delete_cmd {

cli::Row row() {
  return cli::leaf<BoardDeleteArgs>("delete", "Delete an agile board", run)
      .arg(cli::positional(&BoardDeleteArgs::board, "BOARD",
                           "Board name (defaults to the `board` config value)"))
      .arg(cli::flag(&BoardDeleteArgs::yes, "yes", "Skip the confirmation prompt"))
      .arg(cli::flag(&BoardDeleteArgs::json, "json",
                     "Emit JSON instead of a one-line confirmation"));
}

// The prompt names the board that was settled on, which matters when it came from the
// configuration and was not typed.
bool delete_confirmed(const BoardDeleteArgs& args, const std::string& board, Context& context) {
  return output::confirm_unless_json("board delete", args.json,
                                     fmt::format("Delete board {} and its sprints? [y/N] ", board),
                                     args.yes, context.in, context.out);
}

void run(const BoardDeleteArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // This resolve_board only picks a name from the argument or configuration, and throws when
  // neither has one; api::resolve_board below turns that name into a board record.
  const std::string name = resolve_board(active.config, args.board);
  const std::string phrase = fmt::format("delete board '{}'", name);
  if (context.dry_run) {
    // A dry run still needs this lookup, because the endpoint is built from the board's id and
    // only the name is known so far. No confirmation is asked on this path.
    const auto board = common::with_context(phrase, [&] { return api::get_board(client, name); });
    emit_dry_run_mutation(args.json,
                          {.action = "delete",
                           .subject = name,
                           .endpoint = api::delete_board_endpoint(board.id),
                           .payload = nullptr,
                           .resolved = std::nullopt,
                           .extra_writes = {}},
                          context.quiet, context.out);
    return;
  }
  if (!delete_confirmed(args, name, context)) {
    // Declining ends the command normally, before the board is looked up or deleted.
    return;
  }
  const auto board = common::with_context(phrase, [&] {
    auto found = api::resolve_board(client, name);
    api::delete_board(client, name, found.id);
    // The record is returned so that its name and id can still be reported once the board is gone.
    return found;
  });
  if (args.json) {
    output::print_json(
        output::mutation_result("board", board.name, "delete", {{"id", board.id}}, false, true),
        context.out);
    return;
  }
  if (!context.quiet) {
    context.out << fmt::format("Deleted board {} ({}).\n", board.name, board.id);
  }
}

}  // namespace tix::commands::board::delete_cmd
