/*
 * Changes one key of the active config and saves the result to the source it was loaded from.
 */
#include <tix/commands/config.hpp>

#include <ostream>

#include <fmt/format.h>

namespace tix::commands::config::set {

cli::Row row() {
  return cli::leaf<ConfigSetArgs>("set", "Set a config value (key: url, token, sprint, board)", run)
      .arg(cli::positional(&ConfigSetArgs::key, "KEY", "").required_())
      .arg(cli::positional(&ConfigSetArgs::value, "VALUE", "").required_());
}

void run(const ConfigSetArgs& args, Context& context) {
  auto active = context.load_active();
  // Works on the loaded copy. Nothing is stored until save_to, so an exception here leaves the
  // saved config as it was.
  active.config.set_value(args.key, args.value);
  active.config.save_to(active.source);
  context.out << fmt::format("Set {} in {}\n", args.key, active.source.label());
}

}  // namespace tix::commands::config::set
