/*
 * Sets an issue's estimation to a number of minutes. `run` refuses zero, sends the update unless
 * this is a dry run, and then reports the same issue and number as a JSON envelope or a status
 * line. The report is reached only if the update did not throw.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issue_fields.hpp>

#include "shared.hpp"

namespace tix::commands::issue::set_estimation {

using Args = IssueSetEstimationArgs;

cli::Row row() {
  return cli::leaf<Args>("set-estimation", "Update the Estimation custom field (minutes)", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::minutes, "MINUTES", "").required_())
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  // Checked before the client, so a bad number is reported even without a token.
  if (args.minutes == 0) {
    common::fail("minutes must be a positive integer");
  }
  const auto client = context.client(active.config);
  // Only the update is skipped in a dry run. The code below runs in both cases and picks its
  // wording from the same flag.
  if (!context.dry_run) {
    common::with_context("update estimation", [&] {
      youtrack_client::api::update_estimation(client, args.issue_id, args.minutes);
    });
  }
  // The envelope is also printed for a dry run, with the flag passed along to `mutation_result`.
  if (args.json) {
    output::Json fields = output::Json::object();
    // Stored as the parsed number, not as formatted text, so 90 appears in the JSON as 90.
    fields["minutes"] = args.minutes;
    output::print_json(output::mutation_result("issue", args.issue_id, "set-estimation", fields,
                                               context.dry_run, true),
                       context.out);
    return;
  }
  say(context, context.dry_run ? fmt::format("DRY-RUN: would set estimation of {} to {} minutes.",
                                             args.issue_id, args.minutes)
                               : fmt::format("Estimation updated for {} -> {} minutes.",
                                             args.issue_id, args.minutes));
}

}  // namespace tix::commands::issue::set_estimation
