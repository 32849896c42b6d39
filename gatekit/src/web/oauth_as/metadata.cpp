/*
 * Publishes the two JSON discovery documents from which OAuth clients learn where to send a user,
 * how to register and which options to use. Both are built from the configured public base URL on
 * each request, without a database call. The lists must stay in step with the handlers: a grant or
 * challenge method named here but refused there would break clients that rely on it.
 */
#include <gatekit/web/oauth_as/metadata.hpp>

#include <nlohmann/json.hpp>

#include "oauth_internal.hpp"

namespace gatekit::web::oauth_as {

namespace asio = boost::asio;
using nlohmann::ordered_json;

asio::awaitable<Response> protected_resource_metadata(std::shared_ptr<const AppState> state,
                                                      const Request& /*request*/) {
  const std::string& base = state->config.public_base_url;
  ordered_json body;
  body["resource"] = base;
  // The resource acts as its own authorization server, so this entry must equal the issuer in the
  // other document.
  body["authorization_servers"] = ordered_json::array({base});
  body["bearer_methods_supported"] = ordered_json::array({"header"});
  body["scopes_supported"] = ordered_json::array({"offline_access"});
  co_return json_response(http::status::ok, body);
}

asio::awaitable<Response> authorization_server_metadata(std::shared_ptr<const AppState> state,
                                                        const Request& /*request*/) {
  const HttpConfig& config = state->config;
  ordered_json body;
  body["issuer"] = config.public_base_url;
  body["authorization_endpoint"] = config.public_url("authorize");
  body["token_endpoint"] = config.public_url("token");
  body["registration_endpoint"] = config.public_url("register");
  body["response_types_supported"] = ordered_json::array({"code"});
  body["grant_types_supported"] = ordered_json::array({"authorization_code", "refresh_token"});
  // The authorize handler refuses other methods, "plain" included.
  body["code_challenge_methods_supported"] = ordered_json::array({"S256"});
  // Clients are public and /token reads no credentials, so "none" is the only method.
  body["token_endpoint_auth_methods_supported"] = ordered_json::array({"none"});
  body["scopes_supported"] = ordered_json::array({"offline_access"});
  co_return json_response(http::status::ok, body);
}

}  // namespace gatekit::web::oauth_as
