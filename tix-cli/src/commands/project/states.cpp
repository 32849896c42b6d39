/*
 * Lists the State values a project allows, with a mark on the resolved ones. The values are
 * fetched once and then printed as JSON, as a sentence if there are none, or as a table.
 */
#include <tix/commands/project.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::states {

cli::Row row() {
  return cli::leaf<ProjectStatesArgs>("states", "List the valid State values for a project", run)
      .arg(cli::positional(&ProjectStatesArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::flag(&ProjectStatesArgs::json, "json", "Emit JSON instead of a list"));
}

void run(const ProjectStatesArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // The first callable only describes the action and the second performs it, so the text is not
  // formatted up front.
  const auto values = common::with_context_lazy(
      [&] { return fmt::format("list states for {}", args.short_name); },
      [&] { return youtrack_client::api::list_project_states(client, args.short_name); });
  // Comes before the empty test, which keeps the output JSON even without values.
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(values) << '\n';
    return;
  }
  if (values.empty()) {
    context.out << fmt::format("No State values defined for {}.\n", args.short_name);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(values.size());
  for (const auto& v : values) {
    // Unresolved states get a blank cell, so the "yes" entries stand out. The three cells match
    // the headers below.
    rows.push_back({v.name, v.is_resolved ? "yes" : "", v.description});
  }
  output::print_table({"STATE", "RESOLVED", "DESCRIPTION"}, rows, context.out);
}

}  // namespace tix::commands::project::states
