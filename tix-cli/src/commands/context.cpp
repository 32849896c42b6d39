/*
 * Gives commands their shared services: the active config, an API client and a started runtime.
 * Commands load the config first and pass it to client.
 */
#include <tix/commands/context.hpp>

#include <common/error.hpp>
#include <tix/runtime.hpp>

namespace tix::commands {

// Checks both settings before a client is built, so a missing login is reported with the command
// that fixes it.
youtrack_client::client::Client client_for(const youtrack_config::Config& config) {
  if (config.url.empty() || config.token.empty()) {
    throw common::Error("url and token must be set; run 'tix auth login --base-url <url>'");
  }
  return youtrack_client::client::Client(config.url, config.token.expose());
}

youtrack_config::ActiveConfig Context::load_active() const {
  return youtrack_config::Config::load_active(config, instance);
}

youtrack_client::client::Client Context::client(const youtrack_config::Config& c) const {
  return make_client(c);
}

// The runtime is started on request, so a command that needs none does not start it from here.
runtime::Runtime& Context::started_runtime() const {
  if (runtime == nullptr) {
    throw common::Error("no runtime to run on");
  }
  runtime->start();
  return *runtime;
}

}  // namespace tix::commands
