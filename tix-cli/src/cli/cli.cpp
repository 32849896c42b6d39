/*
 * Builds the root grammar and turns its parsed matches into a Cli. Both functions walk
 * top_level_commands(), so a subcommand the grammar accepts is found again by name when its
 * arguments are read. The ids given to the global arguments in tix_command are the keys read_cli
 * looks up, so the two must change together.
 */
#include <tix/cli/cli.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/build_info.hpp>

namespace tix::cli {

Command tix_command() {
  Command root("tix", "Command-line interface for YouTrack");
  root.version = fmt::format("{} ({}, built {})", build_info::k_version, build_info::k_commit,
                             build_info::k_build_time);
  // The root has no bare command to fall back on, unlike a group given one.
  root.subcommand_required = true;
  root.arg(Arg::option("config", "config", "CONFIG",
                       "Path to a single config file (bypasses the instance store; mostly for "
                       "tests)")
               .path()
               .env_("TIXLINE_CONFIG")
               .global_());
  root.arg(Arg::option("instance", "instance", "INSTANCE",
                       "Instance name to use, overriding the default for this command only")
               .env_("TIXLINE_INSTANCE")
               .global_());
  root.arg(Arg::flag("quiet", "quiet", "Suppress non-error output (mutations still print errors)")
               .short_('q')
               .global_());
  // The id is "dry_run" while the user types --dry-run; read_cli needs the id.
  root.arg(
      Arg::flag("dry_run", "dry-run", "Show what a mutation would do without actually sending it")
          .global_());
  root.arg(Arg::count("verbose", "verbose",
                      "Verbosity: -v = info, -vv = debug, -vvv = trace. `TIX_LOG` overrides this "
                      "when set")
               .short_('v')
               .global_());
  for (const auto& row : top_level_commands()) {
    root.subcommand(row.grammar);
  }
  return root;
}

Cli read_cli(const Matches& m) {
  Cli cli;
  // An absent --config leaves cli.config at its default instead of setting a path.
  if (auto config = m.value("config")) {
    cli.config = std::filesystem::path(*config);
  }
  cli.instance = m.value("instance");
  cli.quiet = m.flag("quiet");
  cli.dry_run = m.flag("dry_run");
  cli.verbose = m.count("verbose");
  const std::string& name = m.subcommand_name();
  for (const auto& row : top_level_commands()) {
    if (row.grammar.name == name) {
      // Globals come from the root matches above; the row sees only the matches of its own
      // subcommand.
      cli.command = row.read(m.subcommand());
      return cli;
    }
  }
  // Reached when no row bears the matched name, an empty name included.
  common::fail("unknown command '{}'", name);
}

}  // namespace tix::cli
