/*
 * Assigns a list of issues to one sprint on one board. The run settles the board first, because
 * finding the sprint may need that board's sprint list, and then makes a single call for all the
 * ids. A dry run goes through the same board and sprint resolution and skips only that final call,
 * so its message names the real targets.
 */
#include <tix/commands/board.hpp>
#include <tix/commands/issue.hpp>

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/sprints.hpp>
#include <youtrack_client/sprint_resolution.hpp>

#include "../shared.hpp"

namespace tix::commands::issue::sprint::set {

using Args = IssueSprintSetArgs;

cli::Row row() {
  return cli::leaf<Args>("set", "Assign one or more issues to a sprint", run)
      .arg(cli::positional(&Args::issue_ids, "ISSUE_IDS", "").required_())
      .arg(cli::option(&Args::board, "board", "BOARD",
                       "Board name (defaults to the `board` config value)"))
      .arg(cli::option(&Args::sprint, "sprint", "SPRINT",
                       "Sprint name (defaults to `default_sprint` config, then the board's current "
                       "sprint)"))
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

// Passes the option and the configuration to the shared board lookup and moves the found name out
// of the result. When neither yields a board the command ends here, before any sprint is looked
// up.
std::string pick_board(const youtrack_config::Config& config,
                       const std::optional<std::string>& board) {
  if (auto chosen = commands::board::named_or_default_board(config, board)) {
    return std::move(*chosen);
  }
  common::fail("no board specified: pass --board <name> or set `config set board <name>`");
}

// Tries three sources in order and stops at the first hit: the --sprint value, the configured
// default_sprint, then the board's current sprint. A --sprint of only white space counts as not
// given, while an accepted value is returned untrimmed. Only the third source sends a request, so
// the board goes unused in the first two cases.
std::string resolve_sprint(const youtrack_client::client::Client& client, const std::string& board,
                           const std::optional<std::string>& sprint,
                           const youtrack_config::Config& config) {
  if (sprint && !is_blank(*sprint)) {
    return *sprint;
  }
  if (!config.default_sprint.empty()) {
    return config.default_sprint;
  }
  const auto sprints = common::with_context(
      "list sprints", [&] { return youtrack_client::api::list_sprints(client, board); });
  const auto* current = youtrack_client::sprint_resolution::determine_current_sprint_now(sprints);
  // A null result means no sprint could be chosen from the list. Otherwise the name is returned by
  // value, so it outlives the local list of sprints.
  if (current == nullptr) {
    common::fail(
        "could not determine current sprint for board '{}' (no sprints found); pass "
        "--sprint <name>",
        board);
  }
  return current->name;
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const std::string board = pick_board(active.config, args.board);
  const std::string sprint = resolve_sprint(client, board, args.sprint, active.config);
  const std::string ids = fmt::format("{}", fmt::join(args.issue_ids, ", "));
  if (!context.dry_run) {
    common::with_context("apply sprint to issues", [&] {
      youtrack_client::api::set_issues_sprint(client, args.issue_ids, board, sprint);
    });
  }
  if (args.json) {
    output::Json fields = output::Json::object();
    fields["board"] = board;
    fields["sprint"] = sprint;
    output::print_json(output::mutation_result("issues", output::Json(args.issue_ids), "sprint-set",
                                               fields, context.dry_run, true),
                       context.out);
    return;
  }
  say(context,
      context.dry_run
          ? fmt::format("DRY-RUN: would move {} to sprint {} on board {}.", ids, sprint, board)
          : fmt::format("Sprint updated for {} -> {} ({}).", ids, sprint, board));
}

}  // namespace tix::commands::issue::sprint::set
