#include <tix/commands/dispatch.hpp>

#include <iostream>

#include <common/error.hpp>
#include <tix/cli/completions.hpp>
#include <tix/commands/auth.hpp>
#include <tix/commands/config.hpp>
#include <tix/commands/list.hpp>
#include <tix/commands/mcp.hpp>
#include <tix/commands/open.hpp>
#include <tix/commands/search.hpp>
#include <tix/commands/server.hpp>
#include <tix/commands/tag.hpp>
#include <tix/commands/user.hpp>

#include "overloaded.hpp"

namespace tix::commands {

void dispatch(cli::Cli cli) {
  const cli::ConfigPath& config = cli.config;
  const cli::InstanceName& instance = cli.instance;
  std::visit(
      Overloaded{
          [&](cli::AuthCommands& c) { auth::run(std::move(c), config, instance); },
          [&](cli::ListArgs& a) { list::run(std::move(a), config, instance); },
          [&](cli::ConfigCommands& c) { commands::config::run(std::move(c), config, instance); },
          [&](cli::UserCommands& c) { user::run(std::move(c), config, instance); },
          [&](cli::TagCommands& c) { tag::run(std::move(c), config, instance); },
          [&](cli::ServerCommands& c) { server::run(std::move(c), config, instance); },
          [&](cli::OpenArgs& a) { open::run(std::move(a), config, instance); },
          [&](cli::SearchArgs& a) { search::run(std::move(a), config, instance); },
          [&](cli::CompletionsArgs& a) { completions::run(a, std::cout); },
          [&](cli::VersionCommands& c) { version::run(c); },
          [&](cli::McpCommands& c) { mcp::run(std::move(c), config, instance); },
          [&](cli::GroupCommand& g) { g.run(config, instance); },
      },
      cli.command);
}

}  // namespace tix::commands
