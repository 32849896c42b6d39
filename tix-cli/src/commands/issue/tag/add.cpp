/*
 * Attaches a tag to an issue in two stages. The first resolves the request into a plan holding the
 * tag's name, its id and whether it must be created; the second carries that plan out. A dry run
 * stops between the two and prints the plan, so problems found while planning surface there as
 * well.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/tags.hpp>

#include "../shared.hpp"

namespace tix::commands::issue::tag::add {

using Args = IssueTagAddArgs;

cli::Row row() {
  return cli::leaf<Args>("add", "Attach an existing tag (use --create to create a missing one)",
                         run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::tag, "TAG", "Tag name, resolved against the instance-wide tags")
               .required_())
      .arg(cli::flag(&Args::create, "create",
                     "Create the instance-wide tag when no tag of that name exists"))
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const Args& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // One phrase describes both the planning and the attaching step in error messages. It is passed
  // as a callable and captures args by reference, so it must not outlive this call.
  const auto phrase = [&] { return fmt::format("tag {} with '{}'", args.issue_id, args.tag); };
  const api::AddTagPlan plan = common::with_context_lazy(phrase, [&] {
    return api::plan_add_issue_tag(client, args.issue_id, args.tag, args.create);
  });
  if (context.dry_run) {
    output::Json resolved = output::Json::object();
    resolved["tag"] = plan.tag_name;
    resolved["tag_id"] = plan.tag_id;
    // The main endpoint and body of the preview describe the attach request. A tag that must be
    // created first needs a second request, which is reported as create_tag within the resolved
    // data.
    if (plan.create) {
      output::Json create = output::Json::object();
      create["endpoint"] = "POST /api/tags";
      create["name"] = plan.tag_name;
      resolved["create_tag"] = std::move(create);
    }
    output::emit_dry_run(output::Subject::Issue, args.json,
                         {.action = "tag-add",
                          .subject = args.issue_id,
                          .endpoint = plan.endpoint(),
                          .payload = plan.body(),
                          .resolved = std::move(resolved)},
                         context.quiet, context.out);
    return;
  }
  const auto attached = common::with_context_lazy(phrase, [&] {
    std::string tag_id = plan.tag_id;
    // Creation has to come before the attach, because the new tag's id is known only from the
    // create response. For an existing tag the id from the plan is used unchanged.
    if (plan.create) {
      tag_id = api::create_tag(client, plan.tag_name).id;
    }
    return api::add_issue_tag(client, plan.issue_id, tag_id);
  });
  if (args.json) {
    output::Json fields = output::Json::object();
    // Name and id come from the result of the attach call, not from the typed argument. The
    // created flag comes from the plan, since the attach result is the same kind of value in both
    // cases.
    fields["tag"] = attached.name;
    fields["tag_id"] = attached.id;
    fields["created"] = plan.create;
    output::print_json(
        output::mutation_result("issue", args.issue_id, "tag-add", fields, false, true),
        context.out);
    return;
  }
  say(context, plan.create ? fmt::format("Created tag `{}` ({}) and tagged {}.", attached.name,
                                         attached.id, args.issue_id)
                           : fmt::format("Tagged {} with `{}` ({}).", args.issue_id, attached.name,
                                         attached.id));
}

}  // namespace tix::commands::issue::tag::add
