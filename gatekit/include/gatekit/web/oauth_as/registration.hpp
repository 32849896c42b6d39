#pragma once
// Dynamic client registration. Every client is public: a generated id, no secret. Redirect URIs
// are limited to an allow-list: the hosted Claude callbacks and plain-HTTP loopback addresses.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::oauth_as {

struct RegisterRequest {
  std::vector<std::string> redirect_uris;
  std::optional<std::string> client_name;

  static constexpr auto fields() {
    return std::tuple{field("redirect_uris", &RegisterRequest::redirect_uris),
                      field("client_name", &RegisterRequest::client_name)};
  }
};

// Bounds on one registration: what a real client sends is far below them.
inline constexpr std::size_t k_register_body_limit = 64 * 1024;
inline constexpr std::size_t k_max_redirect_uris = 10;

// Byte-for-byte one of the fixed HTTPS callbacks, or an http URL whose host is localhost (any
// letter case), 127.0.0.1 (in any IPv4 notation) or [::1], with any port, path and query.
bool is_allowed_redirect(std::string_view uri);

// Whether the stored JSON array of a client holds exactly this URI; text that is not an array
// of strings gives false.
bool client_registered_redirect(std::string_view stored_redirect_uris, std::string_view uri);

// POST /register (`register` is a keyword). 201 with the registration; 400, 413 or 429 with an
// OAuth JSON error; 500 when the row cannot be stored.
boost::asio::awaitable<Response> register_client(std::shared_ptr<const AppState> state,
                                                 const Request& request,
                                                 Json<RegisterRequest> body);

// The route: 413 for a body over k_register_body_limit before it is read, then register_client;
// every answer "Cache-Control: no-store".
Handler registration_route(std::shared_ptr<const AppState> state);

}  // namespace gatekit::web::oauth_as
