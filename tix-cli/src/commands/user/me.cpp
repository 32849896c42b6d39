/*
 * Shows the user behind the active token as a leaf command. The handler fetches that user through
 * a client built from the active configuration, then writes either JSON or the one-line form that
 * print_user_line gives, in both cases to the context's stream.
 */
#include <tix/commands/user.hpp>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/users.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::user::me {

cli::Row row() {
  return cli::leaf<UserMeArgs>("me", "Print the user the active token authenticates as", run)
      .arg(cli::flag(&UserMeArgs::json, "json", "Emit JSON instead of a one-line summary"));
}

void run(const UserMeArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto user = common::with_context("fetch /users/me",
                                         [&] { return youtrack_client::api::get_user_me(client); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(user), context.out);
  } else {
    print_user_line(user, context.out);
  }
}

}  // namespace tix::commands::user::me
