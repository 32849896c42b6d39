#pragma once
// The answers the authorization server's handlers share for their failures.

#include <exception>
#include <string_view>

#include <gatekit/web/http.hpp>

namespace gatekit::web::oauth_as {

// {"error": ..., "error_description": ...} as compact JSON with the given status; logged at
// WARN "oauth error response".
Response oauth_json_error(http::status status, std::string_view error,
                          std::string_view description);

// 400 "Bad Request: <reason>" as plain text, for a browser request that cannot be sent back to
// a client; logged at WARN.
Response bad_request(std::string_view reason);

// 500 "Internal Server Error" as plain text. The context and the error chain are logged at
// ERROR and never sent.
Response internal_error(std::string_view context, const std::exception& error);

// `inner` with "Cache-Control: no-store" on every answer, the readers' refusals included:
// answers that carry credentials must not be kept by a cache.
Handler no_store(Handler inner);

}  // namespace gatekit::web::oauth_as
