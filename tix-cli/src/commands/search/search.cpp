/*
 * Implements the `search` command: `row` declares the arguments and `run` performs the query and
 * prints the issues. Config, client and output stream all come from the `Context`, so output goes
 * wherever the caller directs it.
 */
#include <tix/commands/search.hpp>

#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::search {

cli::Row row() {
  return cli::leaf<SearchArgs>("search", "Free-text issue search (shorthand for `list --query`)",
                               run)
      .arg(cli::positional(&SearchArgs::query, "QUERY",
                           "Free-text search; joined with spaces if multiple words")
               .required_())
      .arg(cli::option(&SearchArgs::top, "top", "TOP", "Maximum number of issues to return"))
      .arg(cli::flag(&SearchArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const SearchArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  // Words given separately form one query, so `login` and `bug` become `login bug`.
  const std::string query = fmt::format("{}", fmt::join(args.query, " "));
  const auto issues = common::with_context("search", [&] {
    // `--top` selects the single-page call with that limit and no further position argument.
    if (args.top) {
      return youtrack_client::api::fetch_issues_page(client, query, args.top, std::nullopt);
    }
    return youtrack_client::api::fetch_issues(client, query);
  });
  // JSON comes before the empty check, so a search without hits still prints JSON.
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(issues), out);
    return;
  }
  if (issues.empty()) {
    out << fmt::format("No issues match `{}`.\n", query);
    return;
  }
  for (const auto& issue : issues) {
    // Each issue is one line, readable id and summary split by a tab.
    out << issue.id_readable << '\t' << issue.summary << '\n';
  }
}

}  // namespace tix::commands::search
