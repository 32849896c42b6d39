#include <tix/commands/config.hpp>

#include <ostream>

#include <common/error.hpp>

namespace tix::commands::config::view {

cli::Row row() {
  return cli::leaf<ConfigViewArgs>("view", "Print raw config (token visible)", run);
}

void run(const ConfigViewArgs& /*args*/, Context& context) {
  const auto active = context.load_active();
  context.out << common::with_context("serialize config", [&] { return active.config.to_yaml(); });
}

}  // namespace tix::commands::config::view
