#pragma once
// `tix user`: user lookups.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_client/models/people.hpp>

namespace tix::commands::user {

// The group's table of subcommands.
cli::Row row();

// "<login> (<full name>)", or the login alone when the full name is empty; one line.
void print_user_line(const youtrack_client::models::User& user, std::ostream& out);

namespace me {
struct UserMeArgs {
  bool json = false;
  friend bool operator==(const UserMeArgs&, const UserMeArgs&) = default;
};
cli::Row row();
void run(const UserMeArgs& args, Context& context);
}  // namespace me

namespace list {
struct UserListArgs {
  std::optional<std::string> query;
  std::uint32_t top = 50;
  bool json = false;
  friend bool operator==(const UserListArgs&, const UserListArgs&) = default;
};
cli::Row row();
void run(const UserListArgs& args, Context& context);
}  // namespace list

namespace show {
struct UserShowArgs {
  std::string login;
  bool json = false;
  friend bool operator==(const UserShowArgs&, const UserShowArgs&) = default;
};
cli::Row row();
void run(const UserShowArgs& args, Context& context);
}  // namespace show

}  // namespace tix::commands::user
