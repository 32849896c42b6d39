/*
 * Fetches articles, optionally narrowed by project, query and count, and prints them as JSON or as
 * a table. The filters go to the API call as given, and nothing is filtered or sorted here.
 */
#include <tix/commands/article.hpp>

#include <ostream>
#include <string>
#include <vector>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/articles.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/output.hpp>

namespace tix::commands::article::list {

cli::Row row() {
  return cli::leaf<ArticleListArgs>("list", "List Knowledge Base articles", run)
      .arg(cli::option(&ArticleListArgs::project, "project", "PROJECT",
                       "Restrict to one project (short name, e.g. \"ABC\")"))
      .arg(cli::option(&ArticleListArgs::query, "query", "QUERY",
                       "Free-text query, joined with --project when both are given")
               .short_('q'))
      .arg(cli::option(&ArticleListArgs::top, "top", "TOP", "Return at most this many articles"))
      .arg(cli::flag(&ArticleListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const ArticleListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  const auto articles = common::with_context("list articles", [&] {
    return youtrack_client::api::list_articles(client, args.project, args.query, args.top);
  });
  // Tested before the empty case, so a script that asks for JSON gets JSON even when nothing
  // matched, not the "No articles." sentence.
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(articles), out);
    return;
  }
  if (articles.empty()) {
    out << "No articles.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(articles.size());
  for (const auto& a : articles) {
    // Project and parent may be absent and are tested before use; a missing one becomes an empty
    // cell. The five cells must keep the order of the headers passed to print_table below.
    rows.push_back({display_id(a), a.summary, a.project ? a.project->short_name : "",
                    a.parent_article ? display_id(*a.parent_article) : "",
                    youtrack_client::output::format_millis(a.updated)});
  }
  output::print_table({"ID", "SUMMARY", "PROJECT", "PARENT", "UPDATED"}, rows, out,
                      context.terminal_width);
}

}  // namespace tix::commands::article::list
