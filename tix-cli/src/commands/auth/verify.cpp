/*
 * Checks the active token by fetching the user it belongs to, then reports that user as JSON or as
 * one line. row() binds run, which takes the configuration, the client and the output settings
 * from the Context.
 */
#include <tix/commands/auth.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/url.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/users.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::auth::verify {

cli::Row row() {
  return cli::leaf<AuthVerifyArgs>(
             "verify",
             "Verify the active token by GET /api/users/me (prints the authenticated user)", run)
      .arg(
          cli::flag(&AuthVerifyArgs::json, "json", "Emit JSON instead of a one-line confirmation"));
}

void run(const AuthVerifyArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto user = common::with_context("verify token against /api/users/me",
                                         [&] { return youtrack_client::api::get_user_me(client); });
  if (args.json) {
    output::Json value = output::Json::object();
    // Fixed at true because a call that throws never gets here; failure shows as an error, not as
    // false.
    value["ok"] = true;
    value["instance"] = active.source.label();
    value["user"] = youtrack_client::json::to_value(user);
    output::print_json(value, context.out);
    return;
  }
  if (!context.quiet) {
    // The URL goes through redact before it is printed, unlike the label, which is written as it
    // is.
    context.out << fmt::format("OK: authenticated as {} on {} ({}).\n",
                               display_name(user.login, user.full_name),
                               common::url::redact(active.config.url), active.source.label());
  }
}

}  // namespace tix::commands::auth::verify
