#pragma once
// What the authorization server's modules share beyond their headers.

#include <exception>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <gatekit/web/http.hpp>

namespace gatekit::web::oauth_as {

inline constexpr std::string_view k_target = "gatekit::web::oauth_as";

// The value as compact JSON, "application/json".
Response json_response(http::status status, const nlohmann::ordered_json& body);

}  // namespace gatekit::web::oauth_as
