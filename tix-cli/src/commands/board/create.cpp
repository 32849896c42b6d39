/*
 * Creates an agile board in two stages, planning and sending. run first builds a plan from the
 * arguments, and a dry run prints that plan and stops. Otherwise the same plan is sent, and the
 * resulting board is shown as JSON or as a settings report.
 */
#include <tix/commands/board.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/boards.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::board::create {

namespace {

// Yields the same words that the --template choices accept. Everything other than Kanban maps to
// "scrum", so a further template needs its own case here.
std::string template_word(BoardTemplate t) {
  return t == BoardTemplate::Kanban ? "kanban" : "scrum";
}

}  // namespace

cli::Row row() {
  return cli::leaf<BoardCreateArgs>("create", "Create an agile board", run)
      .arg(cli::positional(&BoardCreateArgs::name, "NAME", "Name of the new board").required_())
      .arg(cli::option(&BoardCreateArgs::projects, "project", "PROJECTS",
                       "Short name of a project the board draws from. Repeatable, and required: "
                       "a board with no project has nothing to show")
               .required_())
      .arg(cli::option(&BoardCreateArgs::owner, "owner", "OWNER",
                       "Login of the board owner (default: the account the token belongs to)"))
      .arg(
          cli::option(&BoardCreateArgs::template_name, "template", "TEMPLATE",
                      "Board template to pre-populate the columns and sprints from",
                      std::vector<cli::Choice<BoardTemplate>>{{"kanban", BoardTemplate::Kanban, ""},
                                                              {"scrum", BoardTemplate::Scrum, ""}}))
      .arg(cli::flag(&BoardCreateArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const BoardCreateArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Shared by the planning and creation steps, so an error from either carries the same
  // description.
  const std::string phrase = fmt::format("create board '{}'", args.name);
  // Stays empty when --template is not given, which lets the planner tell "no template" from a
  // chosen one.
  std::optional<std::string> template_name;
  if (args.template_name) {
    template_name = template_word(*args.template_name);
  }
  // Planning runs in both modes, so a problem found while planning stops a dry run as well.
  const auto plan = common::with_context(phrase, [&] {
    return api::plan_create_board(client, args.name, args.projects, args.owner, template_name);
  });
  if (context.dry_run) {
    // Endpoint, payload and resolved values all come from the plan that create_board would
    // receive, which keeps the preview in step with the real request.
    emit_dry_run_mutation(args.json,
                          {.action = "create",
                           .subject = plan.name,
                           .endpoint = plan.endpoint(),
                           .payload = plan.body(),
                           .resolved = plan.resolved(),
                           .extra_writes = {}},
                          context.quiet, context.out);
    return;
  }
  // create_board reads the new board back in full.
  const auto board = common::with_context(phrase, [&] { return api::create_board(client, plan); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(board), context.out);
    return;
  }
  if (!context.quiet) {
    context.out << fmt::format("Created board {} ({}).\n", board.name, board.id);
  }
  // Called under quiet as well: the flag is passed on, and the report then drops its headings but
  // keeps its tables.
  render_board_settings(board, context.quiet, context.out);
}

}  // namespace tix::commands::board::create
