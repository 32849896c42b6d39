/*
 * Fetches the projects through a client for the active instance and prints them as JSON, as a
 * table, or as a short sentence when there are none.
 */
#include <tix/commands/project.hpp>

#include <ostream>

#include <common/error.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::list {

cli::Row row() {
  return cli::leaf<ProjectListArgs>("list", "List all projects (short name + id)", run)
      .arg(cli::flag(&ProjectListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const ProjectListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // The context is a fixed text with nothing to format, so the plain helper is enough here.
  const auto projects = common::with_context(
      "list projects", [&] { return youtrack_client::api::list_projects(client); });
  // JSON is tested first, so scripts get a document for an empty list too and never the sentence.
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(projects) << '\n';
  } else if (projects.empty()) {
    context.out << "No projects.\n";
  } else {
    context.out << projects_table(projects) << '\n';
  }
}

}  // namespace tix::commands::project::list
