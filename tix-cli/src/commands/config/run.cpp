/*
 * Carries out a config command that has already been parsed into a variant. The last run loads the
 * active config, and std::visit picks the set, view or show helper by argument type. Each helper
 * gets the config and an output stream passed in; set also needs the source, because it saves back
 * to where the config was loaded from.
 */
#include <tix/commands/config.hpp>

#include <iostream>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>

#include <common/text.hpp>

namespace tix::commands::config {

// Records the byte offset at which each character starts, so both cuts fall on character
// boundaries even when characters take several bytes. An empty token gives an empty string and not
// a mask.
std::string mask_token(std::string_view token) {
  std::size_t chars = 0;
  std::size_t first4_end = 0;
  std::vector<std::size_t> starts;  // byte offset of each character
  for (std::size_t pos = 0; pos < token.size();) {
    starts.push_back(pos);
    pos += common::text::decode_at(token, pos).length;
    ++chars;
    if (chars == 4) {
      first4_end = pos;
    }
  }
  if (chars == 0) {
    return "";
  }
  if (chars <= 8) {
    return "********";
  }
  // The fourth character from the end: with 10 characters this is starts[6], which leaves indexes
  // 6 to 9 as the tail.
  const std::size_t last4_start = starts[chars - 4];
  return fmt::format("{}...{}", token.substr(0, first4_end), token.substr(last4_start));
}

namespace set {
void run(const cli::ConfigSetArgs& args, youtrack_config::Config& config,
         const youtrack_config::ConfigSource& source, std::ostream& out) {
  // Changes the config in memory only. The save comes second, so if set_value throws, nothing has
  // been stored.
  config.set_value(args.key, args.value);
  config.save_to(source);
  out << fmt::format("Set {} in {}\n", args.key, source.label());
}
}  // namespace set

namespace view {
void run(const youtrack_config::Config& config, std::ostream& out) {
  out << common::with_context("serialize config", [&] { return config.to_yaml(); });
}
}  // namespace view

namespace show {
void run(const youtrack_config::Config& config, std::ostream& out) {
  out << fmt::format("YouTrack URL: {}\n", config.url)
      << fmt::format("API Token: {}\n", mask_token(config.token.expose()))
      << fmt::format("Default Board: {}\n", config.board_name)
      << fmt::format("Default Sprint: {}\n", config.default_sprint);
}
}  // namespace show

void run(cli::ConfigCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance) {
  auto active = youtrack_config::Config::load_active(config, instance);
  std::visit(
      [&](const auto& args) {
        using T = std::decay_t<decltype(args)>;
        // The branch is chosen at compile time for each alternative. The final else takes whatever
        // is not set or view, so a new command type added to the variant would run as show until
        // it gets its own branch.
        if constexpr (std::is_same_v<T, cli::ConfigSetArgs>) {
          set::run(args, active.config, active.source, std::cout);
        } else if constexpr (std::is_same_v<T, cli::ConfigViewArgs>) {
          view::run(active.config, std::cout);
        } else {
          show::run(active.config, std::cout);
        }
      },
      command);
}

}  // namespace tix::commands::config
