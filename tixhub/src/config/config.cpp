#include <tixhub/config/config.hpp>

#include <fmt/format.h>
#include <boost/url/parse.hpp>
#include <common/error.hpp>
#include <common/url.hpp>

namespace tixhub::config {

Config::Config(std::string base_url, common::SecretString token) : m_token(std::move(token)) {
  const auto parsed = boost::urls::parse_absolute_uri(base_url);
  if (!parsed) {
    throw common::Error(
        fmt::format("YouTrack base URL is not a valid URL: {}", common::url::redact(base_url)),
        {parsed.error().message()});
  }
  // Any other scheme would only fail later, on the first tool call, with a vaguer message.
  const auto scheme = parsed->scheme_id();
  if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) {
    throw common::Error(fmt::format("YouTrack base URL must use http or https, not `{}`: {}",
                                    parsed->scheme(), common::url::redact(base_url)));
  }
  m_base_url = std::move(base_url);
}

}  // namespace tixhub::config
