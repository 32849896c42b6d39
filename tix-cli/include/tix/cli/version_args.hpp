#pragma once
// Parsed arguments of `tix version` and the entry point that runs them. The grammar that fills
// these records lives with the rest of the command line (tix/cli/shell_args.hpp); the command
// itself lives in tix-cli/src/commands/version/.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tix::cli {

// Values of `--train`, in help order; the names are "release" and "latest".
enum class Train { Release, Latest };

std::string_view train_name(Train train);

// `tix version show`; also what `tix version` without a subcommand reads as.
struct VersionShowArgs {};

// `tix version check`.
struct CheckArgs {
  std::optional<std::string> url;
  std::optional<Train> train;
};

// `tix version update`. `dry_run` is shared with the global `--dry-run`: either form sets it.
struct UpdateArgs {
  std::optional<std::string> url;
  std::optional<Train> train;
  bool dry_run = false;
  bool force = false;
};

using VersionCommands = std::variant<VersionShowArgs, CheckArgs, UpdateArgs>;

}  // namespace tix::cli

namespace tix::commands::version {

// Runs `tix version ...`; output goes to standard output, a failure is thrown as common::Error.
// Receives neither the global --config nor --instance.
void run(const cli::VersionCommands& command);

}  // namespace tix::commands::version
