/*
 * Gathers the authentication subcommands into one group and formats a user for display as the
 * login, followed by the full name in parentheses when there is one.
 */
#include <tix/commands/auth.hpp>

#include <fmt/format.h>

namespace tix::commands::auth {

cli::Row row() {
  return cli::group("auth", "Authenticate against a YouTrack instance",
                    {login::row(), list::row(), use_cmd::row(), logout::row(), verify::row()});
}

std::string display_name(std::string_view login, std::string_view full_name) {
  return full_name.empty() ? std::string(login) : fmt::format("{} ({})", login, full_name);
}

}  // namespace tix::commands::auth
