/*
 * Creates one issue from command-line options. `row` ties each option to a field of the argument
 * struct and names `run` as the handler. `run` loads the active configuration, settles the
 * description text, packs everything into one request, and then either previews it or sends it.
 * The result is printed as JSON or as a one-line summary.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <tix/text_input.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/json/write.hpp>

#include "shared.hpp"

namespace tix::commands::issue::create {

using Args = IssueCreateArgs;

cli::Row row() {
  return cli::leaf<Args>("create", "Create a new issue", run)
      .arg(cli::option(&Args::project, "project", "PROJECT",
                       "Project short name (e.g. \"ABC\" for ABC-123 issues)")
               .required_())
      .arg(cli::option(&Args::summary, "summary", "SUMMARY", "Issue summary (title)").required_())
      .arg(cli::option(&Args::description, "description", "DESCRIPTION",
                       "Long description (Markdown supported by YouTrack)"))
      .arg(cli::option(&Args::description_file, "description-file", "DESCRIPTION_FILE",
                       "Read the description from a file (\"-\" for stdin); conflicts with "
                       "--description")
               .conflicts_with(&Args::description))
      .arg(cli::option(&Args::issue_type, "type", "ISSUE_TYPE",
                       "Type custom field value (e.g. Bug, Task, Feature)"))
      .arg(cli::option(&Args::assignee, "assignee", "ASSIGNEE", "Assignee login"))
      .arg(cli::flag(&Args::json, "json", "Emit JSON instead of a one-line summary"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Happens ahead of the dry-run check, so a preview also reads the description file, or uses up
  // stdin when the file is given as "-".
  const auto description =
      text_input::read_text_arg(args.description, args.description_file, context.in);
  // A missing description is sent as an empty string, while type and assignee are handed over just
  // as they were parsed.
  const youtrack_client::api::CreateIssueRequest request{
      .project = args.project,
      .summary = args.summary,
      .description = description.value_or(""),
      .issue_type = args.issue_type,
      .assignee = args.assignee,
  };
  if (context.dry_run) {
    say(context, fmt::format("DRY-RUN: would POST /api/issues for project '{}' with summary '{}'",
                             args.project, args.summary));
    return;
  }
  const auto issue = common::with_context(
      "create issue", [&] { return youtrack_client::api::create_issue(client, request); });
  // Reached only after a real creation: a dry run has already returned, so it prints its plain
  // line even when --json is given.
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(issue), context.out);
    return;
  }
  say(context, fmt::format("Created {}: {}", issue.id_readable, issue.summary));
}

}  // namespace tix::commands::issue::create
