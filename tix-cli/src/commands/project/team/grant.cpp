/*
 * Grants a role in a project to a user or a group. The member is worked out from the two options
 * first, then a dry run prints the request, or a client sends it and the result is reported.
 */
#include <tix/commands/project/team.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/commands/project.hpp>
#include <youtrack_client/api/roles.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::team::grant {

cli::Row row() {
  return role_row("grant", "Grant a project-scoped role to a user or a group", run);
}

void run(const ProjectTeamRoleArgs& args, Context& context) {
  const auto active = context.load_active();
  // Runs ahead of both branches, so a dry run and a real grant describe the same member.
  const auto member = member_of(args.user, args.group);
  const auto who = member.describe();
  // Returns before a client is made, so the preview shows the role and project as typed, without
  // looking them up.
  if (context.dry_run) {
    emit_dry_run_mutation_with(context, args.json, "team-grant", args.short_name,
                               "POST /api/assignedRoles",
                               role_payload(member, args.role, args.short_name));
    return;
  }
  const auto client = context.client(active.config);
  const auto assignment = common::with_context_lazy(
      [&] { return fmt::format("grant '{}' on {} to {}", args.role, args.short_name, who); },
      [&] {
        return youtrack_client::api::grant_project_role(client, args.short_name, member, args.role);
      });
  // JSON ignores quiet; only the sentence is held back by it.
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(assignment) << '\n';
  } else if (!context.quiet) {
    context.out << fmt::format("Granted '{}' on {} to {}.\n", args.role, args.short_name, who);
  }
}

}  // namespace tix::commands::project::team::grant
