/*
 * Settles each setting of the web service from the first source that has it: the caller's
 * override, then the environment, then a built-in default. The public base URL has no default, and
 * it is checked first, so a missing or malformed one throws before the other settings are looked
 * up.
 */
#include <tixhub/config/http.hpp>

#include <cstdlib>

#include <boost/url/parse.hpp>

#include <common/error.hpp>
#include <common/text.hpp>
#include <gatekit/db/values.hpp>

namespace tixhub::config {

namespace {

// Text that is not UTF-8 counts as unset. A variable set to the empty string is still a value and
// keeps the fallback from applying.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !common::text::is_valid_utf8(value)) {
    return std::nullopt;
  }
  return std::string(value);
}

std::string either(std::optional<std::string> option, const char* variable,
                   std::string_view fallback) {
  // Presence decides, not content: an empty override still wins over the variable.
  if (option) {
    return std::move(*option);
  }
  return env_text(variable).value_or(std::string(fallback));
}

}  // namespace

gatekit::web::HttpConfig load_http_config(HttpOverrides overrides) {
  std::optional<std::string> public_base_url = overrides.public_base_url
                                                   ? std::move(overrides.public_base_url)
                                                   : env_text("TIXHUB_PUBLIC_BASE_URL");
  if (!public_base_url) {
    throw common::Error(
        "public base URL is required (pass --public-base-url or set TIXHUB_PUBLIC_BASE_URL)");
  }
  // The parse is only a check, and the text is passed on as given. An absolute URI needs a scheme,
  // so `tix.example.com/app` is refused.
  if (const auto parsed = boost::urls::parse_absolute_uri(*public_base_url); !parsed) {
    throw common::Error("public base URL is not a valid URL: " + *public_base_url,
                        {parsed.error().message()});
  }
  std::string bind_addr =
      either(std::move(overrides.bind_addr), "TIXHUB_BIND_ADDR", "0.0.0.0:8080");
  std::string database_url =
      either(std::move(overrides.database_url), "TIXHUB_DATABASE_URL", "sqlite://tixhub.db");
  std::optional<std::string> admin_email;
  if (auto raw = env_text("TIXHUB_ADMIN_EMAIL")) {
    std::string normalised = gatekit::db::normalize_email(*raw);
    // An address that normalises to nothing leaves the setting empty, as an unset variable does.
    if (!normalised.empty()) {
      admin_email = std::move(normalised);
    }
  }
  return gatekit::web::HttpConfig(std::move(bind_addr), std::move(database_url),
                                  std::move(*public_base_url), std::move(admin_email));
}

}  // namespace tixhub::config
