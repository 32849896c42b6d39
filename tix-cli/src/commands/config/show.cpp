/*
 * Prints four settings of the active config as labelled lines, passing the URL through redact and
 * the token through mask_token.
 */
#include <tix/commands/config.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/url.hpp>

namespace tix::commands::config::show {

cli::Row row() {
  return cli::leaf<ConfigShowArgs>("show", "Print config with the token masked", run);
}

void run(const ConfigShowArgs& /*args*/, Context& context) {
  const auto active = context.load_active();
  const auto& config = active.config;
  // An empty token leaves its line without a value, while a short one shows as asterisks, so the
  // two can be told apart.
  context.out << fmt::format("YouTrack URL: {}\n", common::url::redact(config.url))
              << fmt::format("API Token: {}\n", mask_token(config.token.expose()))
              << fmt::format("Default Board: {}\n", config.board_name)
              << fmt::format("Default Sprint: {}\n", config.default_sprint);
}

}  // namespace tix::commands::config::show
