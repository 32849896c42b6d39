/*
 * Fetches the work items of one issue and prints them as JSON, as a table, or as a single sentence
 * when there are none. The table path turns each item into a row of five strings and leaves the
 * layout to print_table.
 */
#include <tix/commands/work.hpp>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/work.hpp>
#include <youtrack_client/duration.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/output.hpp>

namespace tix::commands::work::list {

cli::Row row() {
  return cli::leaf<WorkListArgs>("list", "Show work-item history for a single issue", run)
      .arg(cli::positional(&WorkListArgs::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::flag(&WorkListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const WorkListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  const auto items = common::with_context("list work items", [&] {
    return youtrack_client::api::list_work_items_full(client, args.issue_id);
  });
  // Comes before the empty check, so a script asking for JSON gets a JSON value for an issue
  // without items, not the sentence below.
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(items), out);
    return;
  }
  if (items.empty()) {
    out << fmt::format("No work items on {}.\n", args.issue_id);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(items.size());
  for (const auto& item : items) {
    // The server's own wording wins. With an empty presentation and 90 minutes the text comes from
    // humanize_duration; with 0 minutes the cell stays blank.
    std::string duration = item.duration.presentation;
    if (duration.empty() && item.duration.minutes > 0) {
      duration =
          youtrack_client::duration::humanize_duration(std::chrono::minutes(item.duration.minutes));
    }
    // The order must match the header given to print_table.
    rows.push_back({item.id, youtrack_client::output::format_millis(item.date), duration,
                    youtrack_client::output::author_name(item.author), item.text});
  }
  output::print_table({"ID", "DATE", "DURATION", "AUTHOR", "TEXT"}, rows, out,
                      context.terminal_width);
}

}  // namespace tix::commands::work::list
