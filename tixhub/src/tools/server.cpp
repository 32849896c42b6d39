/*
 * Answers the tool call that reports the connected YouTrack server's configuration, fetched on
 * each call.
 */
#include <tixhub/tools/server.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/server.hpp>

namespace tixhub::tools::server {

std::string get_server_version(const tixhub::server::ToolContext& context,
                               ServerVersionArgs /*args*/) {
  return util::json(youtrack_client::api::get_server_config(context.client));
}

// The full `tixhub::server` is needed because a bare `server` would name the enclosing
// `tixhub::tools::server` namespace.
tixhub::server::ToolRows rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<ServerVersionArgs, &get_server_version>(
          "get_server_version",
          "Get the connected YouTrack server's own version and build number. Reports the "
          "server, not the `tix` client. The project team and role tools require a YouTrack "
          "2026.1 or newer server, so check here first."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::server
