/*
 * Detaches one tag from an issue. The run first resolves the typed name or id to a tag, then
 * either previews the removal or performs it by id. The resolved tag feeds the request and all the
 * output, so the user sees both its name and its id whichever of the two was typed.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/tags.hpp>

#include "../shared.hpp"

namespace tix::commands::issue::tag::remove {

using Args = IssueTagRemoveArgs;

cli::Row row() {
  return cli::leaf<Args>("remove", "Detach a tag from the issue", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::tag, "TAG",
                           "Tag name or tag id, resolved against the tags attached to the issue")
               .required_())
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const Args& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto phrase = [&] {
    return fmt::format("remove tag '{}' from {}", args.tag, args.issue_id);
  };
  // Resolution happens before the dry-run test, so the preview shows the same tag id that a real
  // run would use, and a failed lookup ends both kinds of run.
  const auto tag = common::with_context_lazy(
      phrase, [&] { return api::resolve_issue_tag(client, args.issue_id, args.tag); });
  if (context.dry_run) {
    output::Json resolved = output::Json::object();
    resolved["tag"] = tag.name;
    resolved["tag_id"] = tag.id;
    // The payload is null because the tag is identified by the endpoint, which is built from the
    // issue id and the resolved tag id.
    output::emit_dry_run(output::Subject::Issue, args.json,
                         {.action = "tag-remove",
                          .subject = args.issue_id,
                          .endpoint = api::remove_tag_endpoint(args.issue_id, tag.id),
                          .payload = nullptr,
                          .resolved = std::move(resolved)},
                         context.quiet, context.out);
    return;
  }
  // Uses the same phrase as the lookup, so an error in either step names the tag as the user typed
  // it.
  common::with_context_lazy(phrase, [&] { api::remove_issue_tag(client, args.issue_id, tag.id); });
  if (args.json) {
    output::Json fields = output::Json::object();
    fields["tag"] = tag.name;
    fields["tag_id"] = tag.id;
    output::print_json(
        output::mutation_result("issue", args.issue_id, "tag-remove", fields, false, true),
        context.out);
    return;
  }
  say(context, fmt::format("Removed `{}` ({}) from {}.", tag.name, tag.id, args.issue_id));
}

}  // namespace tix::commands::issue::tag::remove
