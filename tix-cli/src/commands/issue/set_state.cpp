/*
 * Sets the State field of one issue. The row binds the command line to run, which loads the active
 * configuration, builds a client, joins the state words and sends the update unless this is a dry
 * run. Real and dry runs then share the reporting code, which prints either a JSON envelope or one
 * status line.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issue_fields.hpp>

#include "shared.hpp"

namespace tix::commands::issue::set_state {

using Args = IssueSetStateArgs;

cli::Row row() {
  return cli::leaf<Args>("set-state", "Update the State custom field", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::state, "STATE", "").required_())
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // The state arrives as a list of words, so In and Progress typed without quotes become "In
  // Progress". The blank check comes before the dry-run test, so a dry run rejects an empty state
  // as well.
  const std::string state = join_words(args.state);
  if (is_blank(state)) {
    common::fail("state value is required");
  }
  if (!context.dry_run) {
    common::with_context("update state",
                         [&] { youtrack_client::api::update_state(client, args.issue_id, state); });
  }
  if (args.json) {
    output::Json fields = output::Json::object();
    fields["state"] = state;
    output::print_json(
        output::mutation_result("issue", args.issue_id, "set-state", fields, context.dry_run, true),
        context.out);
    return;
  }
  say(context, context.dry_run
                   ? fmt::format("DRY-RUN: would set state of {} to {}.", args.issue_id, state)
                   : fmt::format("State updated for {} -> {}.", args.issue_id, state));
}

}  // namespace tix::commands::issue::set_state
