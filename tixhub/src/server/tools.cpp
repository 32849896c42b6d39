// The table of every tool, in declaration order; listing sorts it by name.

#include <array>

#include <tixhub/server/server.hpp>
#include <tixhub/server/tool.hpp>
#include <tixhub/tools/log_args.hpp>
#include <tixhub/tools/server.hpp>

namespace tixhub::server {

namespace {

namespace t = tixhub::tools;

const std::array k_tools = {
    read_only<t::server::ServerVersionArgs, &t::server::get_server_version>(
        "get_server_version",
        "Get the connected YouTrack server's own version and build number. Reports the server, "
        "not the `tix` client. The project team and role tools require a YouTrack 2026.1 or "
        "newer server, so check here first."),
};

}  // namespace

const ToolTable& TixhubServer::tool_router() {
  static const ToolTable table(k_tools);
  return table;
}

}  // namespace tixhub::server
