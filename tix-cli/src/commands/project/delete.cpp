/*
 * Deletes a project by short name after a confirmation. A dry run looks the project up and shows
 * the request instead, leaving before the question is asked. Otherwise the deletion follows
 * consent, and its outcome is reported as JSON or as one line.
 */
#include <tix/commands/project.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/projects.hpp>

namespace tix::commands::project::delete_cmd {

cli::Row row() {
  return cli::leaf<ProjectDeleteArgs>("delete", "Delete a project and everything in it", run)
      .arg(cli::positional(&ProjectDeleteArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::flag(&ProjectDeleteArgs::yes, "yes", "Skip the confirmation prompt"))
      .arg(cli::flag(&ProjectDeleteArgs::json, "json",
                     "Emit JSON instead of a one-line confirmation"));
}

// Passes both --json and --yes to the shared confirmation helper along with the question, so run()
// needs only the yes or no. Input and output come from the context rather than the standard
// streams.
bool delete_confirmed(const ProjectDeleteArgs& args, Context& context) {
  return output::confirm_unless_json(
      "project delete", args.json,
      fmt::format("Delete project {} and every issue in it? [y/N] ", args.short_name), args.yes,
      context.in, context.out);
}

void run(const ProjectDeleteArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto phrase = [&] { return fmt::format("delete project {}", args.short_name); };
  if (context.dry_run) {
    // The endpoint is built from the project's id, not its short name, so even a dry run has to
    // fetch the project and fails if that lookup does.
    const auto project = common::with_context_lazy(
        phrase, [&] { return api::get_project(client, args.short_name); });
    // A delete has no body, so the payload is a JSON null.
    emit_dry_run_mutation_with(context, args.json, "delete", args.short_name,
                               api::delete_project_endpoint(project.id), nullptr);
    return;
  }
  // Declining is not an error: the command returns normally and no delete call has been made.
  if (!delete_confirmed(args, context)) {
    return;
  }
  const auto deleted = common::with_context_lazy(
      phrase, [&] { return api::delete_project(client, args.short_name); });
  // Checked before quiet, so --json still prints its result when quiet is set.
  if (args.json) {
    output::print_json(output::mutation_result("project", deleted.short_name, "delete",
                                               Json{{"id", deleted.id}}, false, true),
                       context.out);
    return;
  }
  if (!context.quiet) {
    context.out << fmt::format("Deleted project {} ({}).\n", deleted.short_name, deleted.id);
  }
}

}  // namespace tix::commands::project::delete_cmd
