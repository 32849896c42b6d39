/*
 * Reads the server's configuration in one request, asking for just the fields that
 * k_server_config_fields names.
 */
#include <youtrack_client/api/server.hpp>

#include <fmt/format.h>

#include "api/request.hpp"

namespace youtrack_client::api {

models::ServerConfig get_server_config(const client::Client& client) {
  return request::get<models::ServerConfig>(
      client, fmt::format("/api/config?fields={}", k_server_config_fields));
}

}  // namespace youtrack_client::api
