#pragma once
// The service configuration, built once at start-up and read-only afterwards.

#include <optional>
#include <string>
#include <string_view>

namespace gatekit::web {

struct HttpConfig {
  // Stores the values as given, except that every trailing "/" of the public base URL goes.
  HttpConfig(std::string bind_addr, std::string database_url, std::string public_base_url,
             std::optional<std::string> admin_email);

  // The absolute URL of one of the service's own paths: the base URL, one "/", then the path
  // without its leading "/"s ("/token" and "token" give the same URL).
  std::string public_url(std::string_view path) const;

  std::string bind_addr;        // "host:port"; the host may be a name or an IP address
  std::string database_url;     // handed to the database opener unchanged
  std::string public_base_url;  // never ends in "/"; may carry a path prefix
  // Trimmed and lower-cased; the one account made administrator at sign-up.
  std::optional<std::string> admin_email;
};

// The authority of a base URL as a Host header carries it: the host (IPv6 in brackets), then
// ":" and the port only when it is not the scheme's default. Nothing when the text is not an
// absolute URL with a host.
std::optional<std::string> public_authority(std::string_view base_url);

}  // namespace gatekit::web
