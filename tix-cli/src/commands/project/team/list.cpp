/*
 * Shows who has access to a project by combining two reads, the team and the role assignments.
 * Members are derived from both, and with --all the remaining role holders are derived from the
 * assignments and the member rows. The result is printed as one JSON document or as one or two
 * tables.
 */
#include <tix/commands/project/team.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/roles.hpp>
#include <youtrack_client/api/team.hpp>

namespace tix::commands::project::team::list {

cli::Row row() {
  return cli::leaf<ProjectTeamListArgs>(
             "list", "List the project team (member users and groups) with their roles", run)
      .arg(cli::positional(&ProjectTeamListArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::flag(&ProjectTeamListArgs::all, "all",
                     "Also list non-member holders of project-scoped roles (Other People with "
                     "Access)"))
      .arg(cli::flag(&ProjectTeamListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const ProjectTeamListArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  namespace access = youtrack_client::project_access;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto team =
      common::with_context_lazy([&] { return fmt::format("read the team of {}", args.short_name); },
                                [&] { return api::get_project_team(client, args.short_name); });
  const auto assigned = common::with_context_lazy(
      [&] { return fmt::format("read the role assignments of {}", args.short_name); },
      [&] { return api::list_project_assigned_roles(client, args.short_name); });
  // Must come before the others are computed, because that step takes the finished member rows to
  // tell who is not on the team.
  const auto members = access::member_rows(team, assigned);
  std::vector<AccessRow> others;
  if (args.all) {
    others = access::other_rows(members, assigned);
  }
  if (args.json) {
    TeamListJson doc{args.short_name, team, members, std::nullopt, assigned};
    // Without --all the field stays nullopt; with it, an empty span says that the search was made
    // and found nobody.
    if (args.all) {
      // The span only points into others, so that vector must outlive to_json() and not be changed
      // before it.
      doc.others = std::span<const AccessRow>(others);
    }
    output::print_json(doc.to_json(), context.out);
    return;
  }
  // Quiet hides the two heading lines only; rows and the notes for empty lists are still printed.
  if (!context.quiet) {
    context.out << fmt::format("Team: {} (users: {}, direct: {}, groups: {})\n", team.name,
                               team.users.size(), team.own_users.size(), team.groups.size());
  }
  if (members.empty()) {
    context.out << "No team members.\n";
  } else {
    print_rows(members, context.out);
  }
  if (!args.all) {
    return;
  }
  if (!context.quiet) {
    context.out << "Other people with access (project-scoped roles, not team members):\n";
  }
  // Reached only with --all, so "None." is a real result and not a search that was skipped.
  if (others.empty()) {
    context.out << "None.\n";
  } else {
    print_rows(others, context.out);
  }
}

}  // namespace tix::commands::project::team::list
