#pragma once
// Which YouTrack base URL and token `tix mcp stdio` serves with.

#include <optional>
#include <string>

#include <common/secret_string.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::mcp {

struct StdioCredentials {
  std::string base_url;        // as found; the REST client strips trailing '/'
  common::SecretString token;  // wiped when dropped
};

// The base URL from `base_url` (--base-url), else YOUTRACK_BASE_URL; the token from
// YOUTRACK_TOKEN. An empty option and empty or non-UTF-8 variables count as absent. Only when
// one value is still missing is the active instance loaded (Config::load_active with `config`
// and `instance`; its error is thrown unchanged) to supply it. Throws common::Error with
// "no YouTrack base URL: ..." or "no YouTrack token: ..." when the instance's value is empty.
// Contacts nobody.
StdioCredentials resolve_stdio_credentials(std::optional<std::string> base_url,
                                           const ConfigPath& config, const InstanceName& instance);

}  // namespace tix::commands::mcp
