/*
 * Implements `vcs delete`, which removes one processor from a project by its server-side id. `run`
 * loads the config, builds the client, then either describes the request for a dry run or performs
 * the deletion. The deletion yields no value to print, so both confirmations are put together from
 * the arguments.
 */
#include <tix/commands/project/vcs.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/commands/project.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/vcs.hpp>

namespace tix::commands::project::vcs::delete_cmd {

cli::Row row() {
  return cli::leaf<ProjectVcsDeleteArgs>("delete", "Delete a processor by id", run)
      .arg(cli::positional(&ProjectVcsDeleteArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::positional(&ProjectVcsDeleteArgs::id, "ID",
                           "Server-side processor id (from `vcs list`)")
               .required_())
      .arg(cli::flag(&ProjectVcsDeleteArgs::json, "json",
                     "Emit JSON instead of a one-line confirmation"));
}

void run(const ProjectVcsDeleteArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  if (context.dry_run) {
    emit_dry_run_mutation_with(
        context, args.json, "vcs-delete", args.short_name,
        fmt::format("POST /api/admin/projects/<{}>/plugins/vcsIntegrationSettings (processors, "
                    "remove id={})",
                    args.short_name, args.id),
        nullptr);
    return;
  }
  // The confirmation below is reached only if this call does not throw.
  common::with_context_lazy(
      [&] { return fmt::format("delete VCS processor {} for {}", args.id, args.short_name); },
      [&] { api::delete_project_vcs_processor(client, args.short_name, args.id); });
  // JSON output is chosen first, so `quiet` silences the text line but leaves the JSON result in
  // place.
  if (args.json) {
    output::print_json(output::mutation_result("project", args.short_name, "vcs-delete",
                                               Json{{"id", args.id}}, false, true),
                       context.out);
  } else if (!context.quiet) {
    context.out << fmt::format("Deleted VCS processor {} from {}.\n", args.id, args.short_name);
  }
}

}  // namespace tix::commands::project::vcs::delete_cmd
