#pragma once
// `tix tag`: the instance's issue tags.

#include <iosfwd>

#include <tix/cli/cli.hpp>
#include <youtrack_client/client.hpp>

namespace tix::commands::tag {

// Throws common::Error on failure; output goes to standard output.
void run(cli::TagCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance);

// `tag list`: a "TAG" / "ID" table, "No tags." or the JSON array.
void list(const cli::TagListArgs& args, const youtrack_client::client::Client& client,
          std::ostream& out);

}  // namespace tix::commands::tag
