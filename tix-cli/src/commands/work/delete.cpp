/*
 * Deletes one work item from an issue, or only says what would be deleted, and reports how it
 * ended. run loads the configuration, builds the client, checks both ids, and then handles dry
 * run, confirmation and deletion in that order. Each ending that does not throw goes through
 * emit_outcome, so the JSON fields and the status lines stay in step.
 */
#include <tix/commands/work.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/work.hpp>

namespace tix::commands::work::delete_cmd {

cli::Row row() {
  return cli::leaf<WorkDeleteArgs>("delete", "Delete a work item by id", run)
      .arg(cli::positional(&WorkDeleteArgs::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&WorkDeleteArgs::work_id, "WORK_ID", "").required_())
      .arg(cli::flag(&WorkDeleteArgs::yes, "yes", "Skip the confirmation prompt").short_('y'))
      .arg(cli::flag(&WorkDeleteArgs::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

// The two flags tell three endings apart: a dry run passes true and false, a declined prompt false
// and true, a finished deletion false twice. JSON is checked before quiet, so --json still prints
// its envelope in quiet mode. There, ok is just the opposite of aborted, so a dry run reports ok
// as true.
void emit_outcome(const WorkDeleteArgs& args, bool dry_run, bool aborted, Context& context) {
  std::ostream& out = context.out;
  if (args.json) {
    output::Json result = output::Json::object();
    result["issue"] = args.issue_id;
    result["action"] = "work-delete";
    result["work_id"] = args.work_id;
    result["dry_run"] = dry_run;
    result["ok"] = !aborted;
    result["aborted"] = aborted;
    output::print_json(result, out);
    return;
  }
  if (context.quiet) {
    return;
  }
  if (aborted) {
    out << "Aborted.\n";
  } else if (dry_run) {
    out << fmt::format("DRY-RUN: would delete work item {} from {}.\n", args.work_id,
                       args.issue_id);
  } else {
    out << fmt::format("Deleted work item {} from {}.\n", args.work_id, args.issue_id);
  }
}

void run(const WorkDeleteArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Refused before the question: these ids would reach another resource.
  static_cast<void>(youtrack_client::api::path_id(args.issue_id));
  // Only the check matters here, so the result is dropped.
  static_cast<void>(youtrack_client::api::path_id(args.work_id));
  // Tested before the prompt, so a dry run never asks, yet bad ids have already been refused.
  if (context.dry_run) {
    emit_outcome(args, true, false, context);
    return;
  }
  // With --yes the condition stops at its first half and nothing is read from the input.
  if (!args.yes &&
      !output::ask(fmt::format("Delete work item {} from {}? [y/N] ", args.work_id, args.issue_id),
                   context.in, context.out)) {
    emit_outcome(args, false, true, context);
    return;
  }
  common::with_context_lazy(
      [&] { return fmt::format("delete work item {}", args.work_id); },
      [&] { youtrack_client::api::delete_work_item(client, args.issue_id, args.work_id); });
  // Reached only when the deletion did not throw, so success is never reported for a failed call.
  emit_outcome(args, false, false, context);
}

}  // namespace tix::commands::work::delete_cmd
