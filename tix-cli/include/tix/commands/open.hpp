#pragma once
// `tix open`: the web address of an issue, optionally opened in the browser.

#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::open {

struct OpenArgs {
  std::string issue_id;
  bool browser = false;
  friend bool operator==(const OpenArgs&, const OpenArgs&) = default;
};

cli::Row row();
// Loads the active instance (no client, no request) and prints the issue's URL.
void run(const OpenArgs& args, Context& context);

// "<url without trailing '/'>/issue/<id>"; fails when the stored URL is empty.
std::string issue_url(std::string_view stored_url, std::string_view issue_id);

// Starts xdg-open (found through PATH, no shell) with the URL as its one argument and returns
// once it has started; its exit is neither awaited nor checked.
void spawn_browser(const std::string& url);

}  // namespace tix::commands::open
