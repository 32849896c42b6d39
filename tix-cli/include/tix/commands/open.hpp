#pragma once
// `tix open`: the web address of an issue, optionally opened in the browser.

#include <iosfwd>
#include <string>
#include <string_view>

#include <tix/cli/cli.hpp>

namespace tix::commands::open {

// Throws common::Error on failure; output goes to standard output.
void run(cli::OpenArgs args, const cli::ConfigPath& config, const cli::InstanceName& instance);

// "<url without trailing '/'>/issue/<id>"; fails when the stored URL is empty.
std::string issue_url(std::string_view stored_url, std::string_view issue_id);

// Starts xdg-open (found through PATH, no shell) with the URL as its one argument and returns
// once it has started; its exit is neither awaited nor checked.
void spawn_browser(const std::string& url);

}  // namespace tix::commands::open
