/*
 * Creates a project in two stages: a plan is worked out from the arguments, then either shown as a
 * dry run or sent to be created. The real call takes the same plan the preview prints, so the two
 * cannot drift apart in what they were given. Results go out as JSON, or as a sentence and a
 * one-row table.
 */
#include <tix/commands/project.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::create {

// Every value but Kanban gives "scrum", so a new template needs its own case here as well as a
// choice in row(). The words match those the --template option accepts.
std::string_view template_word(ProjectTemplate t) {
  return t == ProjectTemplate::Kanban ? "kanban" : "scrum";
}

cli::Row row() {
  return cli::leaf<ProjectCreateArgs>("create", "Create a project", run)
      .arg(cli::option(&ProjectCreateArgs::key, "key", "KEY",
                       "Short name (the issue id prefix, e.g. \"AUDIT\")")
               .required_())
      .arg(cli::option(&ProjectCreateArgs::name, "name", "NAME", "Full project name").required_())
      .arg(cli::option(&ProjectCreateArgs::description, "description", "DESCRIPTION",
                       "Project description"))
      .arg(cli::option(&ProjectCreateArgs::leader, "leader", "LEADER",
                       "Login of the project leader (default: the account the token belongs to)"))
      .arg(cli::option(
          &ProjectCreateArgs::template_name, "template", "TEMPLATE",
          "Project template to pre-populate the board and fields from",
          std::vector<cli::Choice<ProjectTemplate>>{{"kanban", ProjectTemplate::Kanban, ""},
                                                    {"scrum", ProjectTemplate::Scrum, ""}}))
      .arg(cli::flag(&ProjectCreateArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const ProjectCreateArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Shared by the plan and create steps, so a failure in either is described the same way. It
  // captures args by reference and is built only on call.
  const auto phrase = [&] { return fmt::format("create project {}", args.key); };
  // Stays empty without --template, so the plan can tell no choice from a chosen one.
  std::optional<std::string> template_name;
  if (args.template_name) {
    template_name = std::string(template_word(*args.template_name));
  }
  // Planning runs before the dry-run test, so a dry run also reports errors found while planning.
  const auto plan = common::with_context_lazy(phrase, [&] {
    return api::plan_create_project(client, args.key, args.name, args.description, args.leader,
                                    template_name);
  });
  if (context.dry_run) {
    Json resolved = Json::object();
    resolved["leader"] = plan.leader_login;
    resolved["leader_id"] = plan.leader_id;
    // A plan without a template shows an explicit null, which keeps the "template" key present in
    // each preview.
    resolved["template"] = plan.template_name ? Json(*plan.template_name) : Json(nullptr);
    emit_dry_run_mutation_with(context, args.json, "create", plan.short_name, plan.endpoint(),
                               plan.body(), std::move(resolved));
    return;
  }
  const auto created =
      common::with_context_lazy(phrase, [&] { return api::create_project(client, plan); });
  // JSON returns before the sentence and the table, leaving the output as a single document.
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(created) << '\n';
    return;
  }
  // Quiet drops only this sentence; the table below is still printed.
  if (!context.quiet) {
    context.out << fmt::format("Created project {} ({}).\n", created.short_name, created.id);
  }
  context.out << projects_table({created}) << '\n';
}

}  // namespace tix::commands::project::create
