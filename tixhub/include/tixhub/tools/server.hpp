#pragma once
// Tools about the YouTrack instance itself.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/tools/util.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::server {

// get_server_version: nothing to pass.
struct ServerVersionArgs {
  std::optional<bool> dry_run;
};

// The server's version and build as pretty JSON {"version", "build"}; -32603 with the client
// error's text on failure.
std::string get_server_version(const youtrack_client::client::Client& client,
                               ServerVersionArgs args);

}  // namespace tixhub::tools::server

template <>
struct youtrack_client::json::Describe<tixhub::tools::server::ServerVersionArgs> {
  using T = tixhub::tools::server::ServerVersionArgs;
  static constexpr std::string_view name = "ServerVersionArgs";
  static constexpr auto fields = std::make_tuple(field("dry_run", &T::dry_run, Read::Optional));
};
