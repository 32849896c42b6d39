/*
 * Applies up to three kinds of update to an issue in one call: logged time, a comment and a state
 * change. `run` turns the optional arguments into a plain request, previews it or sends it, and
 * then reports from the returned outcome, which can hold completed steps and an error at the same
 * time.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_client/api/work.hpp>

#include "shared.hpp"

namespace tix::commands::issue::daily_sync {

using Args = IssueDailySyncArgs;

cli::Row row() {
  return cli::leaf<Args>("daily-sync", "Combined work / comment / state update in one call", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::option(&Args::minutes, "minutes", "MINUTES", ""))
      .arg(cli::option(&Args::comment, "comment", "COMMENT", ""))
      .arg(cli::option(&Args::state, "state", "STATE", ""))
      .arg(cli::option(&Args::work, "work", "WORK", ""));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // An option left out and one given as empty or zero become the same request value, so `--minutes
  // 0` acts like no --minutes.
  const youtrack_client::api::DailySyncRequest request{
      .comment = args.comment.value_or(""),
      .state = args.state.value_or(""),
      .work = args.work.value_or(""),
      .minutes = args.minutes.value_or(0),
  };
  if (context.dry_run) {
    // The refusals belong to the real run; the preview lists what was asked for.
    say(context, fmt::format("DRY-RUN: would run daily sync for {}:", args.issue_id));
    // The work text has priority as the label. With 30 minutes, comment "done" and no work text,
    // the preview prints "log 30 minutes (done)" and then "add comment: done".
    if (request.minutes > 0) {
      say(context, fmt::format("- log {} minutes ({})", request.minutes,
                               request.work.empty() ? request.comment : request.work));
    }
    if (!request.comment.empty()) {
      say(context, fmt::format("- add comment: {}", request.comment));
    }
    if (!request.state.empty()) {
      say(context, fmt::format("- set state to {}", request.state));
    }
    return;
  }
  const auto outcome = youtrack_client::api::daily_sync(client, args.issue_id, request);
  // An error with no completed steps prints no heading, and the loop below then prints nothing
  // either.
  if (!outcome.error) {
    say(context, fmt::format("Daily sync completed for {}.", args.issue_id));
  } else if (!outcome.completed.empty()) {
    say(context, fmt::format("Partial sync for {}:", args.issue_id));
  }
  for (const auto& step : outcome.completed) {
    say(context, fmt::format("- {}", step));
  }
  // Thrown last, so the steps that did go through are already on screen when the command fails.
  if (outcome.error) {
    throw *outcome.error;
  }
}

}  // namespace tix::commands::issue::daily_sync
