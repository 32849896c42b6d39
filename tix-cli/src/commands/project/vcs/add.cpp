/*
 * Implements `vcs add`, which attaches a Gitea/Forgejo processor to a project by naming an
 * existing VCS server's URL. `row` binds the options to `ProjectVcsAddArgs`, and `run` turns them
 * into either a dry-run payload or a create call. The object returned by that call, not the
 * arguments, supplies the id and path that are reported.
 */
#include <tix/commands/project/vcs.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/commands/project.hpp>
#include <youtrack_client/api/vcs.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::vcs::add {

cli::Row row() {
  return cli::leaf<ProjectVcsAddArgs>(
             "add", "Add a Gitea/Forgejo processor referencing an existing VCS server", run)
      .arg(cli::positional(&ProjectVcsAddArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::option(&ProjectVcsAddArgs::server, "server", "SERVER",
                       "URL of an existing globally-configured VCS server")
               .required_())
      .arg(
          cli::option(&ProjectVcsAddArgs::path, "path", "PATH", "Repository path (e.g. owner/repo)")
              .required_())
      .arg(cli::option(&ProjectVcsAddArgs::branch_spec, "branch-spec", "BRANCH_SPEC",
                       "Branch specification (e.g. \"+:refs/heads/*\")"))
      .arg(cli::flag(&ProjectVcsAddArgs::disabled, "disabled",
                     "Create the processor disabled (default: enabled)"))
      .arg(cli::flag(&ProjectVcsAddArgs::json, "json",
                     "Emit JSON instead of a one-line confirmation"));
}

void run(const ProjectVcsAddArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // The flag is negative but the API field is positive, so it is inverted once here and both the
  // dry run and the real call use the result. Without `--disabled` the processor is created
  // enabled.
  const bool enabled = !args.disabled;
  if (context.dry_run) {
    // This payload is built by hand for display, while the real call passes separate arguments. A
    // new setting therefore has to be added in both places to keep the preview in step.
    Json payload = Json::object();
    payload["$type"] = std::string(api::k_gitea_processor_type);
    payload["server"] = Json{{"url", args.server}};
    payload["path"] = args.path;
    payload["enabled"] = enabled;
    // Without `--branch-spec` the key is omitted rather than sent as an empty string.
    if (args.branch_spec) {
      payload["branchSpecification"] = *args.branch_spec;
    }
    emit_dry_run_mutation_with(
        context, args.json, "vcs-add", args.short_name,
        fmt::format(
            "POST /api/admin/projects/<{}>/plugins/vcsIntegrationSettings (processors, add)",
            args.short_name),
        std::move(payload));
    return;
  }
  // The error label is a lambda, so its text need not be formatted before it is wanted; capturing
  // by reference is fine because both lambdas are used within this call.
  const auto created = common::with_context_lazy(
      [&] { return fmt::format("add VCS processor to {}", args.short_name); },
      [&] {
        return api::create_project_vcs_processor(client, args.short_name, args.server, args.path,
                                                 args.branch_spec, enabled);
      });
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(created) << '\n';
  } else if (!context.quiet) {
    context.out << fmt::format("Added VCS processor {} ({}) to {}.\n", created.id, created.path,
                               args.short_name);
  }
}

}  // namespace tix::commands::project::vcs::add
