/*
 * Runs the user commands from a config path and an instance name instead of a Context. The entry
 * point loads the configuration, builds one client and picks the function that fits the
 * alternative held by the command variant. Each of those functions fetches its data, then prints
 * JSON or plain text to the stream it is given.
 */
#include <tix/commands/user.hpp>

#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/users.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::user {

namespace api = youtrack_client::api;

// Login `a` with full name `A B` gives `a (A B)`; an empty full name gives just `a`, without empty
// brackets.
void print_user_line(const youtrack_client::models::User& user, std::ostream& out) {
  if (user.full_name.empty()) {
    out << user.login << '\n';
  } else {
    out << fmt::format("{} ({})\n", user.login, user.full_name);
  }
}

void me(const cli::UserMeArgs& args, const youtrack_client::client::Client& client,
        std::ostream& out) {
  const auto user =
      common::with_context("fetch /users/me", [&] { return api::get_user_me(client); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(user), out);
  } else {
    print_user_line(user, out);
  }
}

void list(const cli::UserListArgs& args, const youtrack_client::client::Client& client,
          std::ostream& out) {
  const auto users = common::with_context(
      "list users", [&] { return api::list_users(client, args.query, args.top); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(users), out);
    return;
  }
  // The JSON branch has already returned, so this notice reaches only readers of the table form.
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

void show(const cli::UserShowArgs& args, const youtrack_client::client::Client& client,
          std::ostream& out) {
  // The lazy form takes a callable for the context text, since the text has to be formatted with
  // the login.
  const auto user =
      common::with_context_lazy([&] { return fmt::format("get user {}", args.login); },
                                [&] { return api::get_user(client, args.login); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(user), out);
    return;
  }
  out << fmt::format("login:     {}\n", user.login)
      << fmt::format("full name: {}\n", user.full_name)
      << fmt::format("email:     {}\n", user.email)
      << fmt::format("banned:    {}\n", user.banned ? "true" : "false")
      << fmt::format("id:        {}\n", user.id);
}

void run(cli::UserCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance) {
  const auto active = youtrack_config::Config::load_active(config, instance);
  const auto client = active.config.client();
  // One generic lambda serves every alternative, and if constexpr compiles only the matching call
  // for each. The final else takes whatever is neither UserMeArgs nor UserListArgs, so a new
  // alternative needs its own branch unless show can accept it.
  std::visit(
      [&](const auto& args) {
        using T = std::decay_t<decltype(args)>;
        if constexpr (std::is_same_v<T, cli::UserMeArgs>) {
          me(args, client, std::cout);
        } else if constexpr (std::is_same_v<T, cli::UserListArgs>) {
          list(args, client, std::cout);
        } else {
          show(args, client, std::cout);
        }
      },
      command);
}

}  // namespace tix::commands::user
