/*
 * Deletes one issue after asking the user to confirm. `run` goes through three gates in order: the
 * dry-run preview, the confirmation, and then the API call, with the success line printed only
 * once that call has returned.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issues.hpp>

#include "shared.hpp"

namespace tix::commands::issue::delete_cmd {

using Args = IssueDeleteArgs;

cli::Row row() {
  return cli::leaf<Args>("delete", "Delete an issue", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::flag(&Args::yes, "yes", "Skip the confirmation prompt").short_('y'));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Comes before the prompt, so a preview asks no question and reads no input.
  if (context.dry_run) {
    say(context, fmt::format("DRY-RUN: would DELETE /api/issues/{}", args.issue_id));
    return;
  }
  // --yes is passed through to `confirm`. When it returns false the command ends normally, without
  // an error and without the request being sent.
  if (!output::confirm(fmt::format("Delete issue {}? [y/N] ", args.issue_id), args.yes, false,
                       context.in, context.out)) {
    return;
  }
  common::with_context_lazy([&] { return fmt::format("delete {}", args.issue_id); },
                            [&] { youtrack_client::api::delete_issue(client, args.issue_id); });
  say(context, fmt::format("Deleted issue {}.", args.issue_id));
}

}  // namespace tix::commands::issue::delete_cmd
