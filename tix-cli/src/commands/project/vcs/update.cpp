/*
 * Implements `vcs update`, which changes the enabled state, path or branch specification of one
 * processor. The three settings are optional all the way from the parser to the API call, so an
 * option that was not given stays distinct from one given a value. `run` either shows the chosen
 * fields as a dry-run payload or sends the update and reports the returned processor.
 */
#include <tix/commands/project/vcs.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/commands/project.hpp>
#include <youtrack_client/api/vcs.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::vcs::update {

cli::Row row() {
  return cli::leaf<ProjectVcsUpdateArgs>("update",
                                         "Update a processor's enabled / path / branch spec", run)
      .arg(cli::positional(&ProjectVcsUpdateArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::positional(&ProjectVcsUpdateArgs::id, "ID",
                           "Server-side processor id (from `vcs list`)")
               .required_())
      .arg(cli::option(&ProjectVcsUpdateArgs::enabled, "enabled", "ENABLED",
                       "Toggle whether the processor is enabled",
                       std::vector<cli::Choice<bool>>{{"true", true, ""}, {"false", false, ""}}))
      .arg(cli::option(&ProjectVcsUpdateArgs::path, "path", "PATH", "New repository path"))
      .arg(cli::option(&ProjectVcsUpdateArgs::branch_spec, "branch-spec", "BRANCH_SPEC",
                       "New branch specification"))
      .arg(cli::flag(&ProjectVcsUpdateArgs::json, "json",
                     "Emit JSON instead of a one-line confirmation"));
}

void run(const ProjectVcsUpdateArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  if (context.dry_run) {
    Json payload = Json::object();
    // Tests whether a value was given, not what it is: `--enabled false` enters the branch and
    // writes `"enabled": false`. Testing the value itself would lose requests to disable.
    if (args.enabled) {
      payload["enabled"] = *args.enabled;
    }
    // Just the fields named on the command line enter the payload, so `--path a/b` alone yields
    // `{"path": "a/b"}`.
    if (args.path) {
      payload["path"] = *args.path;
    }
    if (args.branch_spec) {
      payload["branchSpecification"] = *args.branch_spec;
    }
    emit_dry_run_mutation_with(
        context, args.json, "vcs-update", args.short_name,
        fmt::format(
            "POST /api/admin/projects/<{}>/plugins/vcsIntegrationSettings (processors, id={})",
            args.short_name, args.id),
        std::move(payload));
    return;
  }
  const auto updated = common::with_context_lazy(
      [&] { return fmt::format("update VCS processor {} for {}", args.id, args.short_name); },
      [&] {
        // The optionals are passed on unopened, with `enabled` last, unlike the order in the
        // payload above.
        return api::update_project_vcs_processor(client, args.short_name, args.id, args.path,
                                                 args.branch_spec, args.enabled);
      });
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(updated) << '\n';
  } else if (!context.quiet) {
    context.out << fmt::format("Updated VCS processor {} for {}.\n", updated.id, args.short_name);
  }
}

}  // namespace tix::commands::project::vcs::update
