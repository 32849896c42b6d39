/*
 * Logs a work item on an issue and reports the result as JSON or as a status line. Input is
 * validated before the dry-run branch, so a dry run rejects the same arguments as a real one and
 * differs only in skipping the request.
 */
#include <tix/commands/work.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/work.hpp>

namespace tix::commands::work::add {

cli::Row row() {
  return cli::leaf<WorkAddArgs>("add", "Log a work item", run)
      .arg(cli::positional(&WorkAddArgs::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&WorkAddArgs::minutes, "MINUTES", "").required_())
      .arg(cli::positional(&WorkAddArgs::description, "DESCRIPTION", "").required_())
      .arg(cli::flag(&WorkAddArgs::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const WorkAddArgs& args, Context& context) {
  // Comes first, so even a dry run needs a loadable configuration.
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  // The description arrives as separate words: `fixed the build` without quotes becomes one text
  // joined by single spaces. A lone empty argument joins to "" and is refused below.
  const std::string description = fmt::format("{}", fmt::join(args.description, " "));
  if (description.empty()) {
    throw common::Error("description is required");
  }
  if (args.minutes == 0) {
    throw common::Error("minutes must be a positive integer");
  }
  static_cast<void>(youtrack_client::api::path_id(args.issue_id));  // also under --dry-run
  if (!context.dry_run) {
    common::with_context("add work item", [&] {
      youtrack_client::api::add_work_item(client, args.issue_id, args.minutes, description);
    });
  }
  // JSON is printed even in quiet mode; quiet silences only the status lines.
  if (args.json) {
    output::print_json(
        output::mutation_result("issue", args.issue_id, "work-add",
                                {{"minutes", args.minutes}, {"description", description}},
                                context.dry_run, true),
        out);
  } else if (!context.quiet) {
    if (context.dry_run) {
      out << fmt::format("DRY-RUN: would log {} minutes to {} ({}).\n", args.minutes, args.issue_id,
                         description);
    } else {
      out << "Work item added successfully.\n";
    }
  }
}

}  // namespace tix::commands::work::add
