#pragma once
// The authorization endpoint: the code grant with PKCE (S256 only) and a consent page for the
// signed-in account. GET shows the page (or sends the browser to sign in first); the page's
// form posts the decision back, and only that POST issues a code, answered 303.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/web/app_state.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::oauth_as {

struct AuthorizeParams {
  std::optional<std::string> response_type;
  std::optional<std::string> client_id;
  std::optional<std::string> redirect_uri;
  std::optional<std::string> code_challenge;
  std::optional<std::string> code_challenge_method;
  std::optional<std::string> state;
  std::optional<std::string> scope;
  std::optional<std::string> consent;
  std::optional<std::string> consent_check;

  static constexpr auto fields() {
    return std::tuple{field("response_type", &AuthorizeParams::response_type),
                      field("client_id", &AuthorizeParams::client_id),
                      field("redirect_uri", &AuthorizeParams::redirect_uri),
                      field("code_challenge", &AuthorizeParams::code_challenge),
                      field("code_challenge_method", &AuthorizeParams::code_challenge_method),
                      field("state", &AuthorizeParams::state),
                      field("scope", &AuthorizeParams::scope),
                      field("consent", &AuthorizeParams::consent),
                      field("consent_check", &AuthorizeParams::consent_check)};
  }
};

// Pairs for append_query; one without a value is left out.
using QueryPairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The base URL with the pairs appended to its query, form-encoded, after any query it has; a
// fragment stays last and an empty path becomes "/". A base that is not an absolute URL is
// given back unchanged (callers pass only allow-listed URIs).
std::string append_query(std::string_view base, const QueryPairs& pairs);

// The proof a decision came from the consent page this service rendered for this signed-in
// session and this request: an HMAC under a key derived from the session key over the
// account, its session epoch, the client, the redirect URI, the challenge and the scope.
std::string consent_check(const AppState& state, const db::Account& account,
                          const AuthorizeParams& params);

// The consent page (200), its form carrying the request's parameters, the consent check and
// the anti-forgery token of the browser's session.
Response render_consent(const AppState& state, const db::OAuthClient& client,
                        const db::Account& account, const AuthorizeParams& params,
                        std::string_view csrf_token);

// A redirect to the client with "error" (and "state"); `status` is 302 for GET, 303 after POST.
Response redirect_error(std::string_view redirect_uri, std::string_view error,
                        const std::optional<std::string>& state,
                        http::status status = http::status::found);

// GET /authorize: checks the client, its redirect URI and PKCE, then the consent page, or the
// sign-in page first when nobody is signed in. Never takes a decision.
boost::asio::awaitable<Response> authorize(std::shared_ptr<const AppState> state,
                                           const Request& request, Query<AuthorizeParams> query);

// POST /authorize, the consent form: the same checks again, then the decision; a code or an
// error goes to the client with 303.
boost::asio::awaitable<Response> authorize_decision(std::shared_ptr<const AppState> state,
                                                    const Request& request,
                                                    Form<AuthorizeParams> form);

}  // namespace gatekit::web::oauth_as
