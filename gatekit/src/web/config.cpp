/*
 * Holds the service's HTTP settings and derives public addresses from the base URL. The
 * constructor strips trailing slashes, public_url joins paths to the base, and public_authority
 * reduces a base URL to the host and port that a Host header would show. Invalid URLs give an
 * empty result rather than an exception.
 */
#include <gatekit/web/config.hpp>

#include <charconv>
#include <cstdint>

#include <boost/url/parse.hpp>

#include <common/text.hpp>

namespace gatekit::web {

namespace {

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') {
    text.remove_suffix(1);
  }
  return text;
}

// An unknown scheme has no default, so public_authority then writes out any port it is given.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") {
    return 80;
  }
  if (scheme == "https" || scheme == "wss") {
    return 443;
  }
  if (scheme == "ftp") {
    return 21;
  }
  return std::nullopt;
}

}  // namespace

HttpConfig::HttpConfig(std::string bind_addr, std::string database_url, std::string public_base_url,
                       std::optional<std::string> admin_email)
    : bind_addr(std::move(bind_addr)),
      database_url(std::move(database_url)),
      public_base_url(without_trailing_slashes(public_base_url)),
      admin_email(std::move(admin_email)) {}

// Leaves exactly one slash at the joint: a base ending in "/auth" and the path "//login" end in
// "/auth/login". An empty path gives the base followed by a slash.
std::string HttpConfig::public_url(std::string_view path) const {
  while (!path.empty() && path.front() == '/') {
    path.remove_prefix(1);
  }
  std::string url(without_trailing_slashes(public_base_url));
  url += '/';
  url += path;
  return url;
}

std::optional<std::string> public_authority(std::string_view base_url) {
  const auto parsed = boost::urls::parse_absolute_uri(base_url);
  if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) {
    return std::nullopt;
  }
  const std::string scheme = common::text::ascii_lower(parsed->scheme());
  // IP literals keep their brackets, as a Host header writes them.
  std::string authority = common::text::ascii_lower(parsed->encoded_host());
  if (parsed->has_port() && !parsed->port().empty()) {
    const std::string_view digits = parsed->port();
    std::uint32_t port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The wider integer lets 70000 be read and then refused by the range test; a number too big
    // even for 32 bits is reported through ec.
    if (ec != std::errc() || end != digits.data() + digits.size() || port > 65535) {
      return std::nullopt;
    }
    // A default port is left out, as clients omit it from the Host header: https with 443 gives
    // the bare host, and with 8443 gives the host followed by ":8443". Leading zeros vanish
    // because the number is written anew.
    if (default_port(scheme) != port) {
      authority += ':';
      authority += std::to_string(port);
    }
  }
  return authority;
}

}  // namespace gatekit::web
