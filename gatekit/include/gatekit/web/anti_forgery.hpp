#pragma once
// Every state-changing form POST proves that it comes from one of the service's own pages: by
// an Origin header equal to the public base URL's origin, or, when the browser sends no Origin,
// by the hidden field "csrf_token", an HMAC under the session key over the browser's session
// cookie. A present but foreign Origin is refused whatever the form carries.
//
//     if (auto refused = anti_forgery::refuse(*state, request)) {
//       co_return std::move(*refused);
//     }
//
// Pages put `token_for(*state, request.message)` (or, when the answer sets a new session
// cookie, `token(*state, new_value)`) into the field of every form they show.

#include <optional>
#include <string>
#include <string_view>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::anti_forgery {

inline constexpr std::string_view k_field = "csrf_token";
inline constexpr std::string_view k_refusal =
    "This form has expired or did not come from this site. Go back, reload the page and try "
    "again.";

// The token of the forms shown to a browser whose session cookie has this value.
std::string token(const AppState& state, std::string_view session_value);
// The token for the session cookie the request carries (none counts as the empty value, whose
// token vouches for nothing).
std::string token_for(const AppState& state, const RequestMessage& headers);

// "scheme://authority" of the public base URL, as browsers send it in Origin.
std::optional<std::string> public_origin(const HttpConfig& config);

// Nothing when the POST may go on; otherwise the 403 error page with k_refusal, after a WARN
// event "form refused: anti-forgery check failed" {`path`, `reason`} (target "gatekit::web").
std::optional<Response> refuse(const AppState& state, const Request& request);

}  // namespace gatekit::web::anti_forgery
