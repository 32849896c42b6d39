#pragma once
// Reading the session cookie from a request, the redirects that set or clear it, and the guard
// on the return paths a session carries.

#include <optional>
#include <string>
#include <string_view>

#include <gatekit/web/http.hpp>

namespace gatekit::web::oauth_as {

// The value of the named cookie in the request's first Cookie header (only that one is read):
// the first piece whose trimmed name matches exactly, its value trimmed. Nothing when there is
// no such cookie, or when the header holds a byte other than tab or 0x20-0x7E.
std::optional<std::string> cookie_value(const RequestMessage& headers, std::string_view name);

// A return path may be used as a redirect target: it starts with one "/" (not "//") and holds
// no "://" anywhere.
bool is_safe_local_path(std::string_view path);

// 302 to `target` exactly as given, empty body, and the session cookie set to `cookie` when one
// is given. A target that is not a valid header value (a control character other than tab) is
// never sent: the answer is then a 500.
Response redirect_with_cookie(std::string_view target, std::optional<std::string_view> cookie);
// 302 to `target` with the cookie cleared.
Response redirect_clearing_cookie(std::string_view target);

}  // namespace gatekit::web::oauth_as
