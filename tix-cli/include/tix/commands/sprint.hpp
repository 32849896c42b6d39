#pragma once
// `tix sprint`: the sprints of one agile board (named with --board, else the configured board):
// the listing, the current sprint, creation and changes. These commands print the same under
// --quiet, and create and update write even under --dry-run.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_client/models/issue.hpp>

namespace tix::commands::sprint {

// The group's table of subcommands.
cli::Row row();

// "Sprints in board '<board>':", then "* <name> [current]" for each sprint the server flags
// current and "  <name>" for the others, in server order.
void render_sprint_list(std::string_view board,
                        std::span<const youtrack_client::models::Sprint> sprints,
                        std::ostream& out);

// "<verb> sprint '<name>' on board '<board>'.", or with `json` the sprint record.
void emit_sprint_result(const youtrack_client::models::Sprint& sprint, std::string_view board,
                        bool json, std::string_view verb, std::ostream& out);

namespace list {
struct SprintListArgs {
  std::optional<std::string> board;
  bool json = false;
  friend bool operator==(const SprintListArgs&, const SprintListArgs&) = default;
};
cli::Row row();
void run(const SprintListArgs& args, Context& context);
}  // namespace list

namespace current {
struct SprintCurrentArgs {
  std::optional<std::string> board;
  bool json = false;
  friend bool operator==(const SprintCurrentArgs&, const SprintCurrentArgs&) = default;
};
cli::Row row();
void run(const SprintCurrentArgs& args, Context& context);
}  // namespace current

namespace create {
struct SprintCreateArgs {
  std::optional<std::string> board;
  std::string name;
  std::optional<std::string> start;
  std::optional<std::string> finish;
  bool json = false;
  friend bool operator==(const SprintCreateArgs&, const SprintCreateArgs&) = default;
};
cli::Row row();
void run(const SprintCreateArgs& args, Context& context);
}  // namespace create

namespace update {
struct SprintUpdateArgs {
  std::string sprint;
  std::optional<std::string> board;
  std::optional<std::string> name;
  std::optional<std::string> start;
  std::optional<std::string> finish;
  bool json = false;
  friend bool operator==(const SprintUpdateArgs&, const SprintUpdateArgs&) = default;
};
cli::Row row();
void run(const SprintUpdateArgs& args, Context& context);
}  // namespace update

}  // namespace tix::commands::sprint
