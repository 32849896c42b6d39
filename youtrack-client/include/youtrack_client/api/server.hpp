#pragma once
// The YouTrack instance itself: its version and build.

#include <string_view>

#include <youtrack_client/client.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_server_config_fields = "version,build";

// One GET of "/api/config?fields=version,build"; members the server leaves out stay absent.
models::ServerConfig get_server_config(const client::Client& client);

}  // namespace youtrack_client::api
