/*
 * Implements `team remove`, which takes one user or group off a project's team. `row` declares the
 * command through the shared `member_row`, and `run` resolves the active config and the member
 * first. It then either emits a description of the request for a dry run, or sends the removal and
 * reports the outcome.
 */
#include <tix/commands/project/team.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/commands/project.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::team::remove {

cli::Row row() {
  return member_row("remove", "Remove a user or a group from the project team", run);
}

void run(const ProjectTeamMemberArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto member = member_of(args.user, args.group);
  const auto who = member.describe();
  if (context.dry_run) {
    emit_dry_run_mutation_with(
        context, args.json, "team-remove", args.short_name,
        fmt::format("POST /api/admin/projects/<{}>/team ({}, remove {})", args.short_name,
                    member.kind == TeamMember::Kind::Group ? "groups" : "ownUsers", who),
        membership_payload(member));
    return;
  }
  // The client is built after the dry-run return, so a dry run ends without creating one here.
  const auto client = context.client(active.config);
  const auto team = common::with_context_lazy(
      [&] { return fmt::format("remove {} from the {} team", who, args.short_name); },
      [&] {
        return youtrack_client::api::remove_project_team_member(client, args.short_name, member);
      });
  // `--json` is tested before `quiet`, so quiet drops just the one-line confirmation.
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(team) << '\n';
  } else if (!context.quiet) {
    context.out << fmt::format("Removed {} from the {} team.\n", who, args.short_name);
  }
}

}  // namespace tix::commands::project::team::remove
