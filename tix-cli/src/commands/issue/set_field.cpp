/*
 * Sets a named enum custom field of an issue to a new value. `run` joins the value words, refuses
 * a blank value or field name, sends the update unless this is a dry run, and reports the result
 * as JSON or as a status line. The joined value is used for the request and for both kinds of
 * report, so they agree.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issue_fields.hpp>

#include "shared.hpp"

namespace tix::commands::issue::set_field {

using Args = IssueSetFieldArgs;

cli::Row row() {
  return cli::leaf<Args>(
             "set-field",
             "Update an arbitrary enum custom field by name (mirrors set-state for non-State "
             "fields)",
             run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::field, "FIELD",
                           "Custom field name (case-sensitive, quote when it contains spaces, "
                           "e.g. \"AI Agent\")")
               .required_())
      .arg(cli::positional(&Args::value, "VALUE",
                           "New value; joined with spaces if multiple words (e.g. `Needs Review`)")
               .required_())
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // The value may arrive as several arguments: Needs and Review, typed without quotes, become the
  // single value "Needs Review".
  const std::string value = join_words(args.value);
  // Tested after joining, so a quoted empty argument is caught too, which the required-argument
  // rule alone may let through.
  if (is_blank(value)) {
    common::fail("value is required");
  }
  if (is_blank(args.field)) {
    common::fail("field name is required");
  }
  // Both checks stand before this point, so a dry run refuses the same blank input as a real run.
  // Whether the field or the value exists is not checked in a dry run.
  if (!context.dry_run) {
    common::with_context_lazy(
        [&] { return fmt::format("set {} on {}", args.field, args.issue_id); },
        [&] { youtrack_client::api::update_enum_field(client, args.issue_id, args.field, value); });
  }
  if (args.json) {
    output::Json fields = output::Json::object();
    // The field name is reported as typed, without trimming or a change of case, just as it was
    // passed to the update.
    fields["field"] = args.field;
    fields["value"] = value;
    output::print_json(
        output::mutation_result("issue", args.issue_id, "set-field", fields, context.dry_run, true),
        context.out);
    return;
  }
  say(context,
      context.dry_run
          ? fmt::format("DRY-RUN: would set {} on {} to {}.", args.field, args.issue_id, value)
          : fmt::format("{} updated for {} -> {}.", args.field, args.issue_id, value));
}

}  // namespace tix::commands::issue::set_field
