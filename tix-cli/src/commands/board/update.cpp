/*
 * Changes the settings of an agile board in two stages: a plan is computed first, and a real run
 * then sends it. The --wip strings are parsed, the options are copied into an API request, and
 * plan_update_board turns that request into a board body and a list of column writes. A dry run
 * shows the plan through preview_of and stops; otherwise the same plan goes to update_board, and
 * the board that comes back is printed.
 */
#include <tix/commands/board.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/boards.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::board::update {

namespace api = youtrack_client::api;

namespace {

// Parses the values in order and stops at the first bad one, folding the parser's message into a
// new error that names the --wip option. Duplicates are kept, so two limits for the same column
// both reach the request. No values give an empty vector.
std::vector<api::WipLimitArg> parse_wip(const std::vector<std::string>& values) {
  std::vector<api::WipLimitArg> out;
  out.reserve(values.size());
  for (const auto& value : values) {
    try {
      out.push_back(api::WipLimitArg::parse(value));
    } catch (const common::Error& e) {
      common::fail("invalid --wip value: {}", e.message());
    }
  }
  return out;
}

// Takes the board name and the limits by value so that they can be moved into the request; args
// itself is left untouched. Most options are copied as they stand, while projects and sprints need
// a conversion first.
api::UpdateBoardRequest request_of(const BoardUpdateArgs& args, std::string board,
                                   std::vector<api::WipLimitArg> wip) {
  api::UpdateBoardRequest r;
  r.board = std::move(board);
  r.name = args.name;
  r.owner = args.owner;
  // An empty list means that --project was not given. The request field then keeps its default
  // instead of being set to an empty list, which matters because this option replaces the board's
  // whole project set.
  if (!args.projects.empty()) {
    r.projects = args.projects;
  }
  r.column_field = args.column_field;
  r.wip = std::move(wip);
  r.swimlane_field = args.swimlane_field;
  r.no_swimlanes = args.no_swimlanes;
  // Three outcomes: without --sprints the field keeps its default, `enabled` stores true and
  // `disabled` stores false.
  if (args.sprints) {
    r.sprints = *args.sprints == BoardSprints::Enabled;
  }
  r.explicit_sprints = args.explicit_sprints;
  r.estimation_field = args.estimation_field;
  r.color_coding_field = args.color_coding_field;
  r.color_coding_project = args.color_coding_project;
  r.backlog = args.backlog;
  r.visible_for = args.visible_for;
  r.updateable_by = args.updateable_by;
  return r;
}

// The board write leads; with only --wip values the first column write takes its place.
output::DryRun preview_of(const api::UpdateBoardPlan& plan) {
  output::DryRun d{.action = "update", .subject = plan.board_name};
  d.resolved = plan.resolved;
  auto writes = plan.column_writes.begin();
  // The second test also covers a plan with nothing to write: the board endpoint is shown with its
  // empty body, and the end iterator is not dereferenced. With an empty body and two column
  // writes, the first becomes the main entry and one is left for extra_writes; with a non-empty
  // body both are left.
  if (!plan.body.empty() || writes == plan.column_writes.end()) {
    d.endpoint = plan.endpoint();
    d.payload = plan.body;
  } else {
    d.endpoint = plan.column_endpoint(*writes);
    d.payload = writes->body;
    // Steps past the write that is already the main entry, so the loop below does not list it a
    // second time.
    ++writes;
  }
  for (; writes != plan.column_writes.end(); ++writes) {
    d.extra_writes.push_back({plan.column_endpoint(*writes), writes->body});
  }
  return d;
}

}  // namespace

// The two conflicts_with calls keep a swimlane field apart from --no-swimlanes, and a colour field
// apart from --color-coding-project, so request_of can copy these options without choosing between
// them.
cli::Row row() {
  using A = BoardUpdateArgs;
  return cli::leaf<A>("update", "Change the settings of an agile board", run)
      .arg(cli::positional(&A::board, "BOARD", "Board name (defaults to the `board` config value)"))
      .arg(cli::option(&A::name, "name", "NAME", "Rename the board"))
      .arg(cli::option(&A::owner, "owner", "OWNER", "Login of the new board owner"))
      .arg(cli::option(&A::projects, "project", "PROJECTS",
                       "Short name of a project the board draws from. Repeatable, and replaces "
                       "the board's project set rather than adding to it"))
      .arg(cli::option(&A::column_field, "column-field", "COLUMN_FIELD",
                       "Name of the custom field whose values become the board's columns"))
      .arg(cli::option(&A::wip, "wip", "WIP",
                       "Work-in-progress limit as `<COLUMN>=<MIN>:<MAX>`. Either bound may be "
                       "empty (`Doing=:5`); omitting both (`Doing=:`) clears the limit. "
                       "Repeatable"))
      .arg(cli::option(&A::swimlane_field, "swimlane-field", "SWIMLANE_FIELD",
                       "Name of the custom field the swimlanes group by")
               .conflicts_with(&A::no_swimlanes))
      .arg(cli::flag(&A::no_swimlanes, "no-swimlanes", "Turn swimlanes off"))
      .arg(cli::option(
          &A::sprints, "sprints", "SPRINTS", "Whether the board runs sprints",
          std::vector<cli::Choice<BoardSprints>>{{"enabled", BoardSprints::Enabled, ""},
                                                 {"disabled", BoardSprints::Disabled, ""}}))
      .arg(cli::option(&A::explicit_sprints, "explicit-sprints", "EXPLICIT_SPRINTS",
                       "Whether the board's sprint is populated from an explicit query",
                       std::vector<cli::Choice<bool>>{{"true", true, ""}, {"false", false, ""}}))
      .arg(cli::option(&A::estimation_field, "estimation-field", "ESTIMATION_FIELD",
                       "Name of the custom field cards are estimated in"))
      .arg(cli::option(&A::color_coding_field, "color-coding-field", "COLOR_CODING_FIELD",
                       "Name of the custom field whose per-value colours the cards take")
               .conflicts_with(&A::color_coding_project))
      .arg(cli::flag(&A::color_coding_project, "color-coding-project",
                     "Colour cards by their project instead of by a field"))
      .arg(cli::option(&A::backlog, "backlog", "BACKLOG",
                       "Name of the saved search the backlog reads from"))
      .arg(cli::option(&A::visible_for, "visible-for", "VISIBLE_FOR",
                       "Name of the group the board is visible to"))
      .arg(cli::option(&A::updateable_by, "updateable-by", "UPDATEABLE_BY",
                       "Name of the group allowed to change the board"))
      .arg(cli::flag(&A::json, "json", "Emit JSON instead of a table"));
}

void run(const BoardUpdateArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const std::string name = resolve_board(active.config, args.board);
  auto wip = parse_wip(args.wip);
  const std::string phrase = fmt::format("update board '{}'", name);
  // Planning happens in both modes, so an error found here also stops a dry run. The limits are
  // moved into the request, so wip must not be used after this call.
  const auto plan = common::with_context(phrase, [&] {
    return api::plan_update_board(client, request_of(args, name, std::move(wip)));
  });
  if (context.dry_run) {
    emit_dry_run_mutation(args.json, preview_of(plan), context.quiet, context.out);
    return;
  }
  // Sends the plan computed above and does not plan again. Both stages share one phrase, so a
  // failure in either reads as a failed update of the same board.
  const auto board = common::with_context(phrase, [&] { return api::update_board(client, plan); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(board), context.out);
    return;
  }
  // Quiet drops this status line here; the settings still go to render_board_settings, which
  // receives the flag as well.
  if (!context.quiet) {
    context.out << fmt::format("Updated board {} ({}).\n", board.name, board.id);
  }
  render_board_settings(board, context.quiet, context.out);
}

}  // namespace tix::commands::board::update
