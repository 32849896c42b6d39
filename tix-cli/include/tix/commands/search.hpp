#pragma once
// `tix search`: free-text issue search.

#include <iosfwd>

#include <tix/cli/cli.hpp>
#include <youtrack_client/client.hpp>

namespace tix::commands::search {

// Throws common::Error on failure; output goes to standard output.
void run(cli::SearchArgs args, const cli::ConfigPath& config, const cli::InstanceName& instance);

// The search itself: the words joined by single spaces, results in server order.
void search(const cli::SearchArgs& args, const youtrack_client::client::Client& client,
            std::ostream& out);

}  // namespace tix::commands::search
