/*
 * Builds redirects that set, clear or leave alone the session cookie, and reads a named cookie
 * from a request. One private helper makes the redirect and turns a target unfit for a header into
 * a 500; the public builders add a cookie only if a 302 came back.
 */
#include <gatekit/web/oauth_as/cookies.hpp>

#include <boost/beast/http/field.hpp>

#include <common/log.hpp>
#include <gatekit/web/session.hpp>

#include "web/text.hpp"

namespace gatekit::web::oauth_as {

namespace {

// Accepts tab and 0x20 to 0x7E. Carriage return and line feed fail, so a value can't begin a
// header line of its own; bytes above ASCII fail too.
bool is_header_value(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) {
      return false;
    }
  }
  return true;
}

Response redirect(std::string_view target) {
  if (!is_header_value(target)) {
    common::log::error("gatekit::web::oauth_as", "redirect target is not a valid header value");
    return text_response(http::status::internal_server_error, "Internal Server Error");
  }
  Response response = empty_response(http::status::found);
  response.message.set(http::field::location, target);
  return response;
}

}  // namespace

std::optional<std::string> cookie_value(const RequestMessage& headers, std::string_view name) {
  const auto found = headers.find(http::field::cookie);
  if (found == headers.end()) {
    return std::nullopt;
  }
  const std::string_view header = found->value();
  if (!is_header_value(header)) {
    return std::nullopt;
  }
  // For "a=1; b=2" the pieces are "a=1" and " b=2". The last piece ends at the size, 8, so start
  // becomes 9 and the loop stops. The first match wins.
  std::size_t start = 0;
  while (start <= header.size()) {
    const std::size_t end = std::min(header.find(';', start), header.size());
    const std::string_view piece = header.substr(start, end - start);
    const std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos && detail::trim_ascii(piece.substr(0, eq)) == name) {
      return std::string(detail::trim_ascii(piece.substr(eq + 1)));
    }
    start = end + 1;
  }
  return std::nullopt;
}

// A browser reads "//host" as another host, hence the single leading slash. "://" is refused
// anywhere, even within a query.
bool is_safe_local_path(std::string_view path) {
  return !path.empty() && path.front() == '/' && !path.starts_with("//") &&
         path.find("://") == std::string_view::npos;
}

Response redirect_with_cookie(std::string_view target, std::optional<std::string_view> cookie) {
  Response response = redirect(target);
  if (cookie && response.status() == http::status::found) {
    const std::string header = session::set_cookie_header(*cookie);
    if (is_header_value(header)) {
      response.message.set(http::field::set_cookie, header);
    }
  }
  return response;
}

Response redirect_clearing_cookie(std::string_view target) {
  Response response = redirect(target);
  if (response.status() == http::status::found) {
    response.message.set(http::field::set_cookie, session::clear_cookie_header());
  }
  return response;
}

}  // namespace gatekit::web::oauth_as
