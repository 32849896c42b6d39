/*
 * Declares the `server` group and builds the one-line text that its `version` subcommand prints.
 */
#include <tix/commands/server.hpp>

#include <fmt/format.h>
#include <common/url.hpp>

namespace tix::commands::server {

cli::Row row() {
  return cli::group("server", "Inspect the YouTrack server itself", {version::row()});
}

std::string summary_line(const youtrack_client::models::ServerConfig& info, std::string_view url) {
  std::string line = fmt::format("YouTrack {}", info.version ? *info.version : "unknown");
  // An absent and an empty build are treated alike, so no bare `(build )` appears.
  if (info.build && !info.build->empty()) {
    line += fmt::format(" (build {})", *info.build);
  }
  if (!url.empty()) {
    // The URL is passed through `redact` before it is printed.
    line += fmt::format(" at {}", common::url::redact(url));
  }
  return line;
}

}  // namespace tix::commands::server
