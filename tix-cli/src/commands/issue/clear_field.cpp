/*
 * Returns one custom field of an issue to its unset state and reports the outcome. A dry run
 * leaves out only the request: both modes share the setup and the name check before it, and the
 * choice between JSON and a status line after it.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issue_fields.hpp>

#include "shared.hpp"

namespace tix::commands::issue::clear_field {

using Args = IssueClearFieldArgs;

cli::Row row() {
  return cli::leaf<Args>("clear-field", "Return a single-value custom field to its unset state",
                         run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::field, "FIELD",
                           "Custom field name (case-sensitive, quote when it contains spaces, "
                           "e.g. \"AI Agent\"). YouTrack rejects clearing a field the project "
                           "marks required")
               .required_())
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // A required argument can still be blank, so it is refused here, in a dry run as well, before a
  // request is made.
  if (is_blank(args.field)) {
    common::fail("field name is required");
  }
  // An exception from the request leaves run, so the report below is reached only after the call
  // has returned or in a dry run.
  if (!context.dry_run) {
    common::with_context_lazy(
        [&] { return fmt::format("clear {} on {}", args.field, args.issue_id); },
        [&] { youtrack_client::api::clear_custom_field(client, args.issue_id, args.field); });
  }
  if (args.json) {
    output::Json fields = output::Json::object();
    fields["field"] = args.field;
    // Set to null explicitly, so the key is present in the fields and shows the unset state.
    fields["value"] = nullptr;
    output::print_json(output::mutation_result("issue", args.issue_id, "clear-field", fields,
                                               context.dry_run, true),
                       context.out);
    return;
  }
  say(context, context.dry_run
                   ? fmt::format("DRY-RUN: would clear {} on {}.", args.field, args.issue_id)
                   : fmt::format("{} cleared for {}.", args.field, args.issue_id));
}

}  // namespace tix::commands::issue::clear_field
