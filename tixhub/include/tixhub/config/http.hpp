#pragma once
// The configuration of the web service, from the options of `tix mcp serve` and the
// environment.

#include <optional>
#include <string>

#include <gatekit/web/config.hpp>

namespace tixhub::config {

// The options of `tix mcp serve`, each absent when not given.
struct HttpOverrides {
  std::optional<std::string> bind_addr;
  std::optional<std::string> public_base_url;
  std::optional<std::string> database_url;
};

// Each value from its option, else its variable (a variable that is unset or not UTF-8 counts
// as absent; an empty one as given), else its default: TIXHUB_BIND_ADDR ("0.0.0.0:8080"),
// TIXHUB_PUBLIC_BASE_URL (required, must parse as an absolute URL), TIXHUB_DATABASE_URL
// ("sqlite://tixhub.db"); the administrator email from TIXHUB_ADMIN_EMAIL only, normalised,
// absent when empty. Throws "public base URL is required (pass --public-base-url or set
// TIXHUB_PUBLIC_BASE_URL)" or "public base URL is not a valid URL: <text>" over the parser's
// reason.
gatekit::web::HttpConfig load_http_config(HttpOverrides overrides);

}  // namespace tixhub::config
