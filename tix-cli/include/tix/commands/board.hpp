#pragma once
// `tix board`: agile boards: the listing, the settings report, creation, partial updates and
// deletion. Every write is planned (all names resolved to ids) before the first one is sent;
// under --dry-run the plan is printed instead.

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <tix/output.hpp>
#include <youtrack_client/models/agile.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::board {

// The group's table of subcommands.
cli::Row row();

// The board a command means: `name` as typed (untrimmed) when it holds anything but white
// space, else the instance's configured board, else the "no board specified" error. No I/O.
std::string resolve_board(const youtrack_config::Config& config,
                          const std::optional<std::string>& name);
// The same choice without the error, for commands that word it their own way: none when
// neither names a board.
std::optional<std::string> named_or_default_board(const youtrack_config::Config& config,
                                                  const std::optional<std::string>& name);

// The board dry-run envelope: the "DRY-RUN: would send ..." lines (none when quiet), or with
// `json` the envelope object (also when quiet).
void emit_dry_run_mutation(bool json, const output::DryRun& dry_run, bool quiet, std::ostream& out);

// ---- the settings report

// Every setting of the board: the summary, then its projects, columns, swimlanes, sprints,
// estimation fields, colour coding, card fields and permissions. Quiet leaves out the title
// line and the section headings only.
void render_board_settings(const youtrack_client::models::AgileBoard& board, bool quiet,
                           std::ostream& out);
// A "SETTING" / "VALUE" table, then a newline.
void print_kv(const std::vector<std::pair<std::string, std::string>>& rows, std::ostream& out);
// The group's name ("-" when empty); without a group "the projects on the board" when the
// permission is project based; else "-".
std::string render_permissions(const std::optional<youtrack_client::models::UserGroup>& group,
                               std::optional<bool> project_based);
// The "BOARD NAME" / "ID" table of `board list`, then a newline.
void render_boards_table(const std::vector<youtrack_client::models::AgileBoard>& boards,
                         std::ostream& out);

// ---- subcommands

namespace list {
struct BoardListArgs {
  bool json = false;
  friend bool operator==(const BoardListArgs&, const BoardListArgs&) = default;
};
cli::Row row();
void run(const BoardListArgs& args, Context& context);
}  // namespace list

namespace show {
struct BoardShowArgs {
  std::optional<std::string> board;
  bool json = false;
  friend bool operator==(const BoardShowArgs&, const BoardShowArgs&) = default;
};
cli::Row row();
void run(const BoardShowArgs& args, Context& context);
}  // namespace show

namespace create {
enum class BoardTemplate { Kanban, Scrum };

struct BoardCreateArgs {
  std::string name;
  std::vector<std::string> projects;
  std::optional<std::string> owner;
  std::optional<BoardTemplate> template_name;
  bool json = false;
  friend bool operator==(const BoardCreateArgs&, const BoardCreateArgs&) = default;
};
cli::Row row();
void run(const BoardCreateArgs& args, Context& context);
}  // namespace create

namespace update {
enum class BoardSprints { Enabled, Disabled };

struct BoardUpdateArgs {
  std::optional<std::string> board;
  std::optional<std::string> name;
  std::optional<std::string> owner;
  std::vector<std::string> projects;
  std::optional<std::string> column_field;
  std::vector<std::string> wip;  // parsed when the command runs
  std::optional<std::string> swimlane_field;
  bool no_swimlanes = false;
  std::optional<BoardSprints> sprints;
  std::optional<bool> explicit_sprints;
  std::optional<std::string> estimation_field;
  std::optional<std::string> color_coding_field;
  bool color_coding_project = false;
  std::optional<std::string> backlog;
  std::optional<std::string> visible_for;
  std::optional<std::string> updateable_by;
  bool json = false;
  friend bool operator==(const BoardUpdateArgs&, const BoardUpdateArgs&) = default;
};
cli::Row row();
void run(const BoardUpdateArgs& args, Context& context);
}  // namespace update

namespace delete_cmd {
struct BoardDeleteArgs {
  std::optional<std::string> board;
  bool yes = false;
  bool json = false;
  friend bool operator==(const BoardDeleteArgs&, const BoardDeleteArgs&) = default;
};
cli::Row row();
void run(const BoardDeleteArgs& args, Context& context);

// Whether the deletion of `board` may go ahead: --yes skips the question; --json without it
// is refused; otherwise asks on the context's streams ("Aborted." on anything but y/yes).
bool delete_confirmed(const BoardDeleteArgs& args, const std::string& board, Context& context);
}  // namespace delete_cmd

}  // namespace tix::commands::board
