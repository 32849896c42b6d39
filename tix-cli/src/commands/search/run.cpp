/*
 * Runs an issue search from parsed arguments and prints the hits as JSON or as tab-separated
 * lines. `run` loads the active config, builds the client and hands both to `search`, which takes
 * its output stream as a parameter and so is not tied to standard output.
 */
#include <tix/commands/search.hpp>

#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::search {

void search(const cli::SearchArgs& args, const youtrack_client::client::Client& client,
            std::ostream& out) {
  const std::string query = fmt::format("{}", fmt::join(args.query, " "));
  const auto issues = common::with_context("search", [&] {
    // With a limit, one page is requested; otherwise the unpaged fetch is used. Both branches must
    // return the same type, as the lambda's return type is deduced.
    if (args.top) {
      return youtrack_client::api::fetch_issues_page(client, query, args.top, std::nullopt);
    }
    return youtrack_client::api::fetch_issues(client, query);
  });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(issues), out);
    return;
  }
  if (issues.empty()) {
    out << fmt::format("No issues match `{}`.\n", query);
    return;
  }
  for (const auto& issue : issues) {
    out << issue.id_readable << '\t' << issue.summary << '\n';
  }
}

void run(cli::SearchArgs args, const cli::ConfigPath& config, const cli::InstanceName& instance) {
  const auto active = youtrack_config::Config::load_active(config, instance);
  const auto client = active.config.client();
  search(args, client, std::cout);
}

}  // namespace tix::commands::search
