#include <tixhub/tools/server.hpp>

#include <tixhub/error/error.hpp>
#include <youtrack_client/models/project.hpp>

namespace tixhub::tools::server {

std::string get_server_version(const youtrack_client::client::Client& client,
                               ServerVersionArgs /*args*/) {
  try {
    return util::json(
        client.get_json<youtrack_client::models::ServerConfig>("/api/config?fields=version,build"));
  } catch (const youtrack_client::client::ClientError& e) {
    throw error::internal_error(e);
  }
}

}  // namespace tixhub::tools::server
