/*
 * Decides whether a posted form may be acted on, and makes the token that such a form carries. An
 * Origin header, when present, settles the matter alone by comparison with the configured public
 * origin. Without one, the posted token must equal the signer's tag over the session cookie.
 * Rendering and checking both go through token, so nothing has to be stored between them. Each
 * refusal is logged with its reason, while the client gets the same 403 page.
 */
#include <gatekit/web/anti_forgery.hpp>

#include <boost/url/parse.hpp>

#include <common/log.hpp>
#include <common/text.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/templates.hpp>

namespace gatekit::web::anti_forgery {

namespace {

constexpr std::string_view k_target = "gatekit::web";
constexpr std::string_view k_purpose = "gatekit anti-forgery";

// The one csrf_token of a URL-encoded body; nothing when absent, repeated or unreadable.
std::optional<std::string> posted_token(const Request& request) {
  if (!detail::is_form_content(request)) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  try {
    for (auto& [name, value] : parse_urlencoded(request.message.body())) {
      if (name == k_field) {
        // A second field of this name refuses the form even if both values agree, so there is no
        // question of which one counts.
        if (found) {
          return std::nullopt;
        }
        found = std::move(value);
      }
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return found;
}

Response refused(const Request& request, std::string_view reason) {
  common::log::warn(k_target, "form refused: anti-forgery check failed",
                    {{"path", request.path()}, {"reason", reason}});
  return templates::error_page(http::status::forbidden, k_refusal);
}

}  // namespace

// The purpose string goes into the tag along with the session value; changing it makes tokens in
// already rendered pages fail.
std::string token(const AppState& state, std::string_view session_value) {
  return state.signer.tag(k_purpose, session_value);
}

std::string token_for(const AppState& state, const RequestMessage& headers) {
  return token(state, oauth_as::cookie_value(headers, session::k_cookie_name).value_or(""));
}

std::optional<std::string> public_origin(const HttpConfig& config) {
  const auto authority = public_authority(config.public_base_url);
  const auto url = boost::urls::parse_absolute_uri(config.public_base_url);
  if (!authority || !url) {
    return std::nullopt;
  }
  return common::text::ascii_lower(url->scheme()) + "://" + *authority;
}

std::optional<Response> refuse(const AppState& state, const Request& request) {
  // The token is not consulted in this branch. An Origin of "null" matches nothing, and a base URL
  // that cannot be parsed refuses every request that has the header.
  if (const auto origin = request.header("Origin")) {
    const auto expected = public_origin(state.config);
    if (expected && common::text::ascii_iequals(*origin, *expected)) {
      return std::nullopt;
    }
    return refused(request, "foreign origin");
  }
  const auto cookie = oauth_as::cookie_value(request.message, session::k_cookie_name);
  const auto posted = posted_token(request);
  if (!posted) {
    return refused(request, "missing token");
  }
  // Without a session cookie the token would be the same for every browser.
  if (!cookie || cookie->empty() ||
      !crypto::constant_time_equal(crypto::as_bytes(*posted),
                                   crypto::as_bytes(token(state, *cookie)))) {
    return refused(request, "token mismatch");
  }
  return std::nullopt;
}

}  // namespace gatekit::web::anti_forgery
