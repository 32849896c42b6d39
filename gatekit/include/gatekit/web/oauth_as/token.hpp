#pragma once
// The token endpoint: the authorization-code grant with its PKCE verifier and the refresh grant
// with rotation. Clients are public; the form names the client, which must match the one the
// code or refresh token was issued to.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <boost/asio/awaitable.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::oauth_as {

inline constexpr std::int64_t k_access_token_lifetime = 3600;
inline constexpr std::int64_t k_refresh_token_lifetime = 2'592'000;
inline constexpr std::int64_t k_authorization_code_lifetime = 600;

struct TokenRequest {
  std::optional<std::string> grant_type;
  std::optional<std::string> code;
  std::optional<std::string> redirect_uri;
  std::optional<std::string> client_id;
  std::optional<std::string> code_verifier;
  std::optional<std::string> refresh_token;

  static constexpr auto fields() {
    return std::tuple{field("grant_type", &TokenRequest::grant_type),
                      field("code", &TokenRequest::code),
                      field("redirect_uri", &TokenRequest::redirect_uri),
                      field("client_id", &TokenRequest::client_id),
                      field("code_verifier", &TokenRequest::code_verifier),
                      field("refresh_token", &TokenRequest::refresh_token)};
  }
};

// 200 with the token answer; the scope is "offline_access" when none is carried.
Response token_success(std::string_view access_token, std::string_view refresh_token,
                       const std::optional<std::string>& scope);

// Stores a fresh pair for a redeemed code (two inserts) and answers it, or 500.
boost::asio::awaitable<Response> issue_token_pair(std::shared_ptr<const AppState> state,
                                                  std::string client_id, std::int64_t account_id,
                                                  std::optional<std::string> scope);

// POST /token.
boost::asio::awaitable<Response> token(std::shared_ptr<const AppState> state,
                                       const Request& request, Form<TokenRequest> form);

}  // namespace gatekit::web::oauth_as
