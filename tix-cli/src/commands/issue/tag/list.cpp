/*
 * Lists the tags attached to one issue as JSON or as a two-column table of names and ids. The run
 * fetches the tags once, and the chosen format decides the rest. Nothing is changed, so dry-run
 * mode plays no part.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::issue::tag::list {

using Args = IssueTagListArgs;

cli::Row row() {
  return cli::leaf<Args>("list", "List the tags attached to the issue", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::flag(&Args::json, "json", "Emit JSON instead of a table"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto tags = common::with_context_lazy(
      [&] { return fmt::format("list tags on {}", args.issue_id); },
      [&] { return youtrack_client::api::list_issue_tags(client, args.issue_id); });
  // The JSON branch comes before the empty check, so an untagged issue gives serialized output
  // there, and the "No tags on" sentence appears only in the text form.
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(tags), context.out);
    return;
  }
  if (tags.empty()) {
    context.out << "No tags on " << args.issue_id << ".\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(tags.size());
  for (const auto& tag : tags) {
    rows.push_back({tag.name, tag.id});
  }
  // Each row must hold its cells in the order of this header: name first, then id.
  output::print_table({"TAG", "ID"}, rows, context.out, context.terminal_width);
}

}  // namespace tix::commands::issue::tag::list
