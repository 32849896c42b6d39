/*
 * Dispatches a parsed auth command to its handler, with standard output as the destination, and
 * supplies the account label used in confirmations.
 */
#include <tix/commands/auth.hpp>

#include <iostream>

#include <fmt/format.h>

namespace tix::commands::auth {

// Login "root" with full name "Admin" gives "root (Admin)"; an empty full name gives "root" alone.
std::string display_name(std::string_view login, std::string_view full_name) {
  return full_name.empty() ? std::string(login) : fmt::format("{} ({})", login, full_name);
}

void run(cli::AuthCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance) {
  std::visit(
      [&](const auto& args) {
        using T = std::decay_t<decltype(args)>;
        if constexpr (std::is_same_v<T, cli::AuthLoginArgs>) {
          login::run(args, config, instance, std::cout);
        } else if constexpr (std::is_same_v<T, cli::AuthListArgs>) {
          list::run(args, std::cout);
        } else if constexpr (std::is_same_v<T, cli::AuthUseArgs>) {
          use_cmd::run(args, std::cout);
        } else if constexpr (std::is_same_v<T, cli::AuthLogoutArgs>) {
          logout::run(args, std::cout);
        } else {
          // The final branch takes whatever the tests above did not match, so a new command type
          // needs its own branch before it.
          verify::run(args, config, instance, std::cout);
        }
      },
      command);
}

}  // namespace tix::commands::auth
