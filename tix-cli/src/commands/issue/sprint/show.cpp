/*
 * Prints the sprints one issue belongs to. The run fetches them once and hands them either to the
 * JSON writer or to render, which writes a plain marker list. It changes nothing on the server, so
 * it has no dry-run branch.
 */
#include <tix/commands/issue.hpp>

#include <ostream>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::issue::sprint::show {

using Args = IssueSprintShowArgs;

cli::Row row() {
  return cli::leaf<Args>("show", "Show sprints an issue belongs to", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::flag(&Args::json, "json", "Emit JSON instead of a marker-list"));
}

void render(std::string_view issue_id, const std::vector<youtrack_client::models::Sprint>& sprints,
            std::ostream& out) {
  out << "Sprints for issue '" << issue_id << "':\n";
  // An issue without sprints still gets the heading, followed by "(none)". The JSON path never
  // comes here and writes the serialized list as it is.
  if (sprints.empty()) {
    out << "  (none)\n";
    return;
  }
  for (const auto& sprint : sprints) {
    // Both prefixes are two characters wide, so the names line up whether or not a sprint is
    // marked as current.
    if (sprint.is_current) {
      out << "* " << sprint.name << " [current]\n";
    } else {
      out << "  " << sprint.name << '\n';
    }
  }
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto sprints = common::with_context("list issue sprints", [&] {
    return youtrack_client::api::list_issue_sprints(client, args.issue_id);
  });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(sprints), context.out);
    return;
  }
  render(args.issue_id, sprints, context.out);
}

}  // namespace tix::commands::issue::sprint::show
