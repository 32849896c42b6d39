/*
 * Lists users as a leaf command, filtered by an optional query and capped by a maximum count. Both
 * values go to the API call as given; the result is then written to the context's stream as JSON,
 * as a table or as a notice that nothing matched.
 */
#include <tix/commands/user.hpp>

#include <ostream>
#include <string>
#include <vector>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/users.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::user::list {

cli::Row row() {
  // Without --top the limit is 50, so a longer list of matches needs a higher value.
  return cli::leaf<UserListArgs>("list", "List YouTrack users (by query)", run)
      .arg(cli::option(&UserListArgs::query, "query", "QUERY",
                       "Optional case-insensitive substring filter on login or full name"))
      .arg(cli::option(&UserListArgs::top, "top", "TOP", "Maximum number of users to return")
               .default_("50"))
      .arg(cli::flag(&UserListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const UserListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  const auto users = common::with_context(
      "list users", [&] { return youtrack_client::api::list_users(client, args.query, args.top); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(users), out);
    return;
  }
  // Placed after the JSON branch so that --json never yields this plain text.
  if (users.empty()) {
    out << "No users matched.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(users.size());
  for (const auto& u : users) {
    rows.push_back({u.login, u.full_name, u.email});
  }
  output::print_table({"LOGIN", "FULL NAME", "EMAIL"}, rows, out);
}

}  // namespace tix::commands::user::list
