/*
 * Implements `vcs list`, which prints a project's processors as a table or as JSON. `run` fetches
 * the whole list, filters it locally if asked, and then picks the output form. It changes nothing
 * on the server, so it has no dry-run branch.
 */
#include <tix/commands/project/vcs.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/vcs.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::vcs::list {

cli::Row row() {
  return cli::leaf<ProjectVcsListArgs>("list",
                                       "List VCS processors (id, server, path, enabled, type)", run)
      .arg(cli::positional(&ProjectVcsListArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::flag(&ProjectVcsListArgs::enabled_only, "enabled-only",
                     "Hide disabled processors (default: show all)"))
      .arg(cli::flag(&ProjectVcsListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const ProjectVcsListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Not const, because the filter below erases from it in place.
  auto processors = common::with_context_lazy(
      [&] { return fmt::format("list VCS processors for {}", args.short_name); },
      [&] { return youtrack_client::api::list_project_vcs_processors(client, args.short_name); });
  // Filtering comes before the output choice, so `--enabled-only` affects JSON and table alike.
  if (args.enabled_only) {
    std::erase_if(processors, [](const auto& p) { return !p.enabled; });
  }
  // Tested before the empty check, so JSON readers get a serialized empty list and not the prose
  // message.
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(processors) << '\n';
    return;
  }
  if (processors.empty()) {
    context.out << fmt::format("No VCS integration configured for {}.\n", args.short_name);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(processors.size());
  for (const auto& p : processors) {
    // Disabled processors get a blank ENABLED cell, and the type is shortened for the table only;
    // JSON keeps the full type.
    rows.push_back({p.id, p.server_url, p.path, p.enabled ? "yes" : "",
                    std::string(short_processor_type(p.type))});
  }
  output::print_table({"ID", "SERVER URL", "PATH", "ENABLED", "TYPE"}, rows, context.out);
}

}  // namespace tix::commands::project::vcs::list
