/*
 * Shows one user, looked up by a required login, as a leaf command. The handler fetches the user
 * through a client built from the active configuration and prints JSON or five labelled lines to
 * the context's stream.
 */
#include <tix/commands/user.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/users.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::user::show {

cli::Row row() {
  return cli::leaf<UserShowArgs>("show", "Show a single user by login", run)
      .arg(cli::positional(&UserShowArgs::login, "LOGIN", "").required_())
      .arg(cli::flag(&UserShowArgs::json, "json", "Emit JSON instead of a key-value listing"));
}

void run(const UserShowArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // The context text is a callable because it includes the login, so that an error names the user
  // that was asked for.
  const auto user =
      common::with_context_lazy([&] { return fmt::format("get user {}", args.login); },
                                [&] { return youtrack_client::api::get_user(client, args.login); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(user), context.out);
    return;
  }
  // The labels are padded by hand to one width, so a longer label means padding them all again.
  context.out << fmt::format("login:     {}\n", user.login)
              << fmt::format("full name: {}\n", user.full_name)
              << fmt::format("email:     {}\n", user.email)
              << fmt::format("banned:    {}\n", user.banned ? "true" : "false")
              << fmt::format("id:        {}\n", user.id);
}

}  // namespace tix::commands::user::show
