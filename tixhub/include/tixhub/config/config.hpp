#pragma once
// The validated configuration of the standard-I/O server.

#include <string>

#include <common/secret_string.hpp>

namespace tixhub::config {

class Config {
 public:
  // The base URL must parse as an absolute http or https URL; it is kept as written (no
  // trimming, no rewriting). The token is taken as is and wiped when the config goes.
  // Throws common::Error "YouTrack base URL is not a valid URL: <url>" (the parser's reason as
  // cause), or "YouTrack base URL must use http or https, not `<scheme>`: <url>".
  Config(std::string base_url, common::SecretString token);

  const std::string& base_url() const { return m_base_url; }
  const common::SecretString& token() const { return m_token; }

 private:
  std::string m_base_url;
  common::SecretString m_token;
};

}  // namespace tixhub::config
