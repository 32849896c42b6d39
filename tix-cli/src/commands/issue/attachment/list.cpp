/*
 * Lists the attachments of an issue as JSON or as a table. One request fetches them, and for the
 * table each becomes a row of text, with its size and creation time formatted for reading.
 */
#include <tix/commands/issue.hpp>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/attachments.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/output.hpp>

namespace tix::commands::issue::attachment::list {

using Args = IssueAttachmentListArgs;

cli::Row row() {
  return cli::leaf<Args>("list", "List attachments on an issue", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::flag(&Args::json, "json", "Emit JSON instead of a table"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto attachments = common::with_context("list attachments", [&] {
    return youtrack_client::api::list_attachments(client, args.issue_id);
  });
  // Tested before the empty case, so a script using --json gets a serialized empty list and not
  // the sentence below.
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(attachments), context.out);
    return;
  }
  if (attachments.empty()) {
    context.out << "No attachments on " << args.issue_id << ".\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(attachments.size());
  for (const auto& a : attachments) {
    // The cell order must match the header passed to print_table. The id is what `attachment
    // remove` takes, while `attachment get` looks up the name.
    rows.push_back(
        {a.id, a.name, format_size(a.size), youtrack_client::output::format_millis(a.created)});
  }
  output::print_table({"ID", "NAME", "SIZE", "CREATED"}, rows, context.out, context.terminal_width);
}

}  // namespace tix::commands::issue::attachment::list
