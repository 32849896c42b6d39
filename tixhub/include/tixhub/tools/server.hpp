#pragma once
// Tools about the YouTrack instance itself.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::server {

// get_server_version: nothing to pass.
struct ServerVersionArgs {
  std::optional<bool> dry_run;

  std::string log_summary() const { return {}; }
};

// The server's version and build as pretty JSON {"version", "build"}.
std::string get_server_version(const tixhub::server::ToolContext& context, ServerVersionArgs args);

// This module's rows of the tool table.
tixhub::server::ToolRows rows();

}  // namespace tixhub::tools::server

template <>
struct youtrack_client::json::Describe<tixhub::tools::server::ServerVersionArgs> {
  using T = tixhub::tools::server::ServerVersionArgs;
  static constexpr std::string_view name = "ServerVersionArgs";
  static constexpr auto fields = std::make_tuple(field("dry_run", &T::dry_run, Read::Optional));
};
