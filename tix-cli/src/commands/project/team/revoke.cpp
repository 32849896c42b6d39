/*
 * Implements `team revoke`, which takes a project-scoped role away from one user or group. `row`
 * reuses the shared `role_row`, and `run` resolves the holder before it branches into a dry-run
 * description or the API call. Both forms of confirmation are built from the arguments, not from a
 * server reply.
 */
#include <tix/commands/project/team.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/commands/project.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/roles.hpp>

namespace tix::commands::project::team::revoke {

cli::Row row() {
  return role_row("revoke", "Revoke a project-scoped role from a user or a group", run);
}

void run(const ProjectTeamRoleArgs& args, Context& context) {
  const auto active = context.load_active();
  // Resolved ahead of the dry-run branch, so a missing or doubled holder fails there too.
  const auto member = member_of(args.user, args.group);
  const auto who = member.describe();
  if (context.dry_run) {
    // The role is identified in the request line itself, so the payload is null.
    emit_dry_run_mutation_with(context, args.json, "team-revoke", args.short_name,
                               fmt::format("DELETE /api/assignedRoles/<'{}' held by {} on {}>",
                                           args.role, who, args.short_name),
                               nullptr);
    return;
  }
  const auto client = context.client(active.config);
  common::with_context_lazy(
      [&] { return fmt::format("revoke '{}' on {} from {}", args.role, args.short_name, who); },
      [&] {
        youtrack_client::api::revoke_project_role(client, args.short_name, member, args.role);
      });
  if (args.json) {
    Json fields = Json::object();
    fields["role"] = args.role;
    fields["holder"] = who;
    output::print_json(
        output::mutation_result("project", args.short_name, "team-revoke", fields, false, true),
        context.out);
  } else if (!context.quiet) {
    context.out << fmt::format("Revoked '{}' on {} from {}.\n", args.role, args.short_name, who);
  }
}

}  // namespace tix::commands::project::team::revoke
