/*
 * Groups the board subcommands and holds what they share: choosing which board a command means,
 * and emitting a dry run with the board subject filled in.
 */
#include <tix/commands/board.hpp>

#include <utility>

#include <common/error.hpp>
#include <common/text.hpp>

namespace tix::commands::board {

cli::Row row() {
  return cli::group("board", "Manage agile boards",
                    {list::row(), show::row(), create::row(), update::row(), delete_cmd::row()});
}

// An explicit name wins over the configured one. A name of only spaces counts as absent, so "  "
// falls through to config.board_name; an empty config value then gives nullopt.
std::optional<std::string> named_or_default_board(const youtrack_config::Config& config,
                                                  const std::optional<std::string>& name) {
  if (name && !common::text::trim(*name).empty()) {
    return *name;
  }
  if (!config.board_name.empty()) {
    return config.board_name;
  }
  return std::nullopt;
}

// For commands that cannot go on without a board: nullopt becomes an error.
std::string resolve_board(const youtrack_config::Config& config,
                          const std::optional<std::string>& name) {
  if (auto board = named_or_default_board(config, name)) {
    return std::move(*board);
  }
  throw common::Error(
      "no board specified: name the board (`--board <name>` where the command takes a flag) or "
      "set a default with `config set board <name>`");
}

void emit_dry_run_mutation(bool json, const output::DryRun& dry_run, bool quiet,
                           std::ostream& out) {
  output::emit_dry_run(output::Subject::Board, json, dry_run, quiet, out);
}

}  // namespace tix::commands::board
