#include <tix/commands/config.hpp>

#include <ostream>

#include <common/error.hpp>
#include <common/url.hpp>

namespace tix::commands::config::view {

cli::Row row() {
  return cli::leaf<ConfigViewArgs>("view", "Print raw config (token visible)", run);
}

void run(const ConfigViewArgs& /*args*/, Context& context) {
  auto active = context.load_active();
  // The token is shown, as asked; a password in the URL is not.
  active.config.url = common::url::redact(active.config.url);
  context.out << common::with_context("serialize config", [&] { return active.config.to_yaml(); });
}

}  // namespace tix::commands::config::view
