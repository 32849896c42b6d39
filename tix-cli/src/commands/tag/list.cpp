/*
 * Lists the tags of the instance as a leaf command. The handler loads the active configuration,
 * fetches the tags through a client and writes them to the context's stream as JSON, as a table or
 * as a short notice.
 */
#include <tix/commands/tag.hpp>

#include <ostream>
#include <string>
#include <vector>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/tags.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::tag::list {

cli::Row row() {
  return cli::leaf<TagListArgs>("list", "List every tag defined on the instance", run)
      .arg(cli::flag(&TagListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const TagListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  const auto tags =
      common::with_context("list tags", [&] { return youtrack_client::api::list_tags(client); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(tags), out);
    return;
  }
  // Tested after the JSON branch, so with --json an empty list is still printed as JSON.
  if (tags.empty()) {
    out << "No tags.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(tags.size());
  for (const auto& tag : tags) {
    rows.push_back({tag.name, tag.id});
  }
  output::print_table({"TAG", "ID"}, rows, out);
}

}  // namespace tix::commands::tag::list
