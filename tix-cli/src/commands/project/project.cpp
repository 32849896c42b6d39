/*
 * Assembles the project command group and holds the helpers its subcommands share. These turn a
 * leader into text, projects into a table, and a planned change into dry-run output, so the
 * subcommands print such things alike.
 */
#include <tix/commands/project.hpp>

#include <fmt/format.h>
#include <tix/commands/project/fields.hpp>
#include <tix/commands/project/team.hpp>
#include <tix/commands/project/vcs.hpp>
#include <tix/output.hpp>

namespace tix::commands::project {

cli::Row row() {
  return cli::group("project", "Inspect YouTrack projects",
                    {list::row(), show::row(), create::row(), delete_cmd::row(), states::row(),
                     fields::row(), vcs::row(), team::row()});
}

// Uses whichever parts exist: "Project Lead" with login "lead" gives "Project Lead (lead)", one
// part alone stands without parentheses, and no leader or two empty parts give an empty string.
std::string leader_display(const std::optional<youtrack_client::models::User>& leader) {
  if (!leader) {
    return {};
  }
  if (leader->full_name.empty()) {
    return leader->login;
  }
  if (leader->login.empty()) {
    return leader->full_name;
  }
  return fmt::format("{} ({})", leader->full_name, leader->login);
}

std::string projects_table(const std::vector<youtrack_client::models::Project>& projects) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(projects.size());
  for (const auto& p : projects) {
    // Cells follow the header order below; only archived projects are marked, so the column stays
    // blank for the rest.
    rows.push_back({p.short_name, p.name, leader_display(p.leader), p.archived ? "yes" : "",
                    p.description, p.id});
  }
  return output::render_table({"SHORT NAME", "NAME", "LEADER", "ARCHIVED", "DESCRIPTION", "ID"},
                              rows);
}

// Fills in the project subject for the shared dry-run printer. The endpoint, payload and resolved
// details are taken by value and moved on; resolved may be absent when there is nothing beyond the
// request to show.
void emit_dry_run_mutation_with(const Context& context, bool json, std::string_view action,
                                std::string_view project, std::string endpoint, Json payload,
                                std::optional<Json> resolved) {
  output::DryRun dry_run;
  dry_run.action = std::string(action);
  dry_run.subject = std::string(project);
  dry_run.endpoint = std::move(endpoint);
  dry_run.payload = std::move(payload);
  dry_run.resolved = std::move(resolved);
  output::emit_dry_run(output::Subject::Project, json, dry_run, context.quiet, context.out);
}

}  // namespace tix::commands::project
