/*
 * Builds the web address of an issue from the active instance's URL, optionally starts a browser
 * on it, and prints it. The launch comes before the print, so when spawning fails the command ends
 * with an error and prints no URL.
 */
#include <tix/commands/open.hpp>

#include <spawn.h>

#include <cstring>
#include <ostream>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/url.hpp>

// POSIX leaves it to the program to declare environ; it is passed on so the child gets this
// process's environment.
extern char** environ;

namespace tix::commands::open {

std::string issue_url(std::string_view stored_url, std::string_view issue_id) {
  if (stored_url.empty()) {
    throw common::Error("url not set; run 'tix auth login --base-url <url>'");
  }
  while (!stored_url.empty() && stored_url.back() == '/') {
    stored_url.remove_suffix(1);
  }
  return fmt::format("{}/issue/{}", stored_url, issue_id);
}

void spawn_browser(const std::string& url) {
  std::string program = "xdg-open";
  std::string argument = url;
  // posix_spawnp wants an argv of non-const char pointers ending in null, so both strings are
  // local, writable copies that live until the call returns.
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    // posix_spawnp returns the error number itself rather than setting errno, hence strerror(rc).
    throw common::Error(fmt::format("spawn xdg-open {}", common::url::redact(url)),
                        {std::strerror(rc)});
  }
}

cli::Row row() {
  return cli::leaf<OpenArgs>("open", "Print (or open in a browser) the YouTrack URL for an issue",
                             run)
      .arg(cli::positional(&OpenArgs::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::flag(&OpenArgs::browser, "browser",
                     "Launch the platform's default browser instead of just printing the URL"));
}

void run(const OpenArgs& args, Context& context) {
  const auto active = context.load_active();
  const std::string url = issue_url(active.config.url, args.issue_id);
  if (args.browser) {
    spawn_browser(url);
  }
  // The browser gets the whole URL; the terminal never sees a password in it.
  context.out << common::url::redact(url) << '\n';
}

}  // namespace tix::commands::open
