/*
 * Looks up one project by short name and prints its metadata, either as JSON or as aligned
 * key-value lines.
 */
#include <tix/commands/project.hpp>

#include <ostream>

#include <fmt/format.h>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::show {

cli::Row row() {
  return cli::leaf<ProjectShowArgs>("show", "Show project metadata by short name", run)
      .arg(cli::positional(&ProjectShowArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::flag(&ProjectShowArgs::json, "json", "Emit JSON instead of a key-value listing"));
}

void run(const ProjectShowArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto project = youtrack_client::api::get_project(client, args.short_name);
  // Returns early so that the listing never follows the JSON document.
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(project) << '\n';
    return;
  }
  // Each label is padded to 13 characters, the width of "description: " with its space, so a
  // longer label means repadding all of them. Archived is spelled out as yes or no here, and a
  // project without a leader leaves that value empty.
  context.out << fmt::format("short name:  {}\n", project.short_name)
              << fmt::format("name:        {}\n", project.name)
              << fmt::format("id:          {}\n", project.id)
              << fmt::format("archived:    {}\n", project.archived ? "yes" : "no")
              << fmt::format("leader:      {}\n", leader_display(project.leader))
              << fmt::format("description: {}\n", project.description);
}

}  // namespace tix::commands::project::show
