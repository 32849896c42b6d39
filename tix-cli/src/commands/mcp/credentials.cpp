/*
 * Works out the base URL and token for the stdio MCP transport, settling each one separately. The
 * URL comes from the argument, then YOUTRACK_BASE_URL, then the active config, while the token has
 * no argument and starts at YOUTRACK_TOKEN. The config is loaded only when one of the two is still
 * open, and a value found in neither place raises an error.
 */
#include <tix/commands/mcp/credentials.hpp>

#include <cstdlib>

#include <common/error.hpp>
#include <youtrack_config/config.hpp>

#include <common/text.hpp>

namespace tix::commands::mcp {

namespace {

// Set, valid UTF-8 and not empty; anything else counts as unset.
std::optional<std::string> usable_env(const char* name) {
  const char* value = std::getenv(name);
  // The null test has to come first, since getenv returns null for an unset name and the next test
  // dereferences it.
  if (value == nullptr || *value == '\0' || !common::text::is_valid_utf8(value)) {
    return std::nullopt;
  }
  return std::string(value);
}

}  // namespace

StdioCredentials resolve_stdio_credentials(std::optional<std::string> base_url,
                                           const ConfigPath& config, const InstanceName& instance) {
  // An empty --base-url is as good as none, like the empty variables.
  std::optional<std::string> url =
      (base_url && !base_url->empty()) ? std::move(base_url) : usable_env("YOUTRACK_BASE_URL");
  std::optional<common::SecretString> env_token;
  if (auto raw = usable_env("YOUTRACK_TOKEN")) {
    env_token.emplace(*raw);
    // Wipe only after the emplace, which still reads the plain text.
    common::wipe(*raw);
  }

  StdioCredentials out;
  if (url && env_token) {
    out.base_url = std::move(*url);
    out.token = std::move(*env_token);
    return out;
  }

  // Reached with at most one value found, which still wins over its counterpart in the config
  // below.
  const auto active = youtrack_config::Config::load_active(config, instance);
  if (url) {
    out.base_url = std::move(*url);
  } else if (!active.config.url.empty()) {
    out.base_url = active.config.url;
  } else {
    throw common::Error(
        "no YouTrack base URL: pass --base-url, set YOUTRACK_BASE_URL, or run `tix auth login`");
  }
  if (env_token) {
    out.token = std::move(*env_token);
  } else if (!active.config.token.empty()) {
    out.token = active.config.token;
  } else {
    throw common::Error("no YouTrack token: set YOUTRACK_TOKEN, or run `tix auth login`");
  }
  return out;
}

}  // namespace tix::commands::mcp
