#pragma once
// `tix user`: user lookups.

#include <iosfwd>

#include <tix/cli/cli.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/people.hpp>

namespace tix::commands::user {

// Throws common::Error on failure; output goes to standard output.
void run(cli::UserCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

void me(const cli::UserMeArgs& args, const youtrack_client::client::Client& client,
        std::ostream& out);
void list(const cli::UserListArgs& args, const youtrack_client::client::Client& client,
          std::ostream& out);
void show(const cli::UserShowArgs& args, const youtrack_client::client::Client& client,
          std::ostream& out);

// "<login> (<full name>)", or the login alone when the full name is empty; one line.
void print_user_line(const youtrack_client::models::User& user, std::ostream& out);

}  // namespace tix::commands::user
