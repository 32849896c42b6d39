/*
 * Takes parsed open arguments, loads the active config, and turns its URL and the issue id into a
 * web address. The browser is started first if asked for, and the address then goes to standard
 * output.
 */
#include <tix/commands/open.hpp>

#include <spawn.h>

#include <cstring>
#include <iostream>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_config/config.hpp>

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
  // The argv entries point into the two local strings, which must stay alive and unchanged until
  // the spawn call returns.
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // A nonzero result is the error number; errno is not used to report it.
  if (rc != 0) {
    throw common::Error(fmt::format("spawn xdg-open {}", url), {std::strerror(rc)});
  }
}

void run(cli::OpenArgs args, const cli::ConfigPath& config, const cli::InstanceName& instance) {
  const auto active = youtrack_config::Config::load_active(config, instance);
  const std::string url = issue_url(active.config.url, args.issue_id);
  if (args.browser) {
    spawn_browser(url);
  }
  std::cout << url << '\n';
}

}  // namespace tix::commands::open
