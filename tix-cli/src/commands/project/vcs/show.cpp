/*
 * Implements `vcs show`, which prints the settings of one processor, chosen by id, as aligned text
 * or JSON. `run` gets the project's full processor list and searches it, so the cost is the same
 * as for `vcs list`. The search and its not-found error both sit inside the labelled call, so that
 * error is raised under the same label as a failed request.
 */
#include <tix/commands/project/vcs.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/vcs.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::vcs::show {

cli::Row row() {
  return cli::leaf<ProjectVcsShowArgs>("show", "Show every setting of one processor by id", run)
      .arg(cli::positional(&ProjectVcsShowArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::positional(&ProjectVcsShowArgs::id, "ID",
                           "Server-side processor id (from `vcs list`)")
               .required_())
      .arg(
          cli::flag(&ProjectVcsShowArgs::json, "json", "Emit JSON instead of a key-value listing"));
}

void run(const ProjectVcsShowArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto processor = common::with_context_lazy(
      [&] { return fmt::format("show VCS processor {} for {}", args.id, args.short_name); },
      [&] {
        // Ids are compared as exact strings and the first match wins. Returning `p` copies it out
        // of the list, which does not outlive the loop.
        for (auto& p : api::list_project_vcs_processors(client, args.short_name)) {
          if (p.id == args.id) {
            return p;
          }
        }
        // Reached when no id matched, including for an empty list. The lambda returns nothing
        // after this, so `invalid` must not return.
        api::invalid("VCS processor '{}' not found on project '{}'", args.id, args.short_name);
      });
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(processor) << '\n';
    return;
  }
  // Unlike the table in `vcs list`, this prints the full type and an explicit `no` for a disabled
  // processor.
  context.out << fmt::format("id:                  {}\n", processor.id)
              << fmt::format("type:                {}\n", processor.type)
              << fmt::format("enabled:             {}\n", processor.enabled ? "yes" : "no")
              << fmt::format("server url:          {}\n", processor.server_url)
              << fmt::format("server id:           {}\n", processor.server_id)
              << fmt::format("path:                {}\n", processor.path)
              << fmt::format("branch specification: {}\n", processor.branch_specification)
              << fmt::format("committers:          {}\n", processor.committers);
}

}  // namespace tix::commands::project::vcs::show
