/*
 * Builds the user command group from its three subcommands and holds the one-line user format.
 */
#include <tix/commands/user.hpp>

#include <ostream>

#include <fmt/format.h>

namespace tix::commands::user {

cli::Row row() {
  return cli::group("user", "Look up YouTrack users", {me::row(), list::row(), show::row()});
}

void print_user_line(const youtrack_client::models::User& user, std::ostream& out) {
  // An empty full name leaves the bare login, not `login ()`.
  if (user.full_name.empty()) {
    out << user.login << '\n';
  } else {
    out << fmt::format("{} ({})\n", user.login, user.full_name);
  }
}

}  // namespace tix::commands::user
