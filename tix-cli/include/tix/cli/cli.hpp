#pragma once
// The parsed command line of `tix` and the table of top-level commands it is built from.
//
// Adding a command group: declare its record (usually a std::variant of subcommand records),
// a function that adds its subcommands and arguments to the group's Command, a function that
// reads the record back from the group's Matches, and its run; then add one mount_group line
// to the table in tix-cli/src/cli/registry.cpp. See docs/architecture.md, "Command line".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tix/cli/grammar.hpp>
#include <tix/cli/shell_args.hpp>
#include <tix/cli/version_args.hpp>

namespace tix::cli {

using ConfigPath = std::optional<std::filesystem::path>;
using InstanceName = std::optional<std::string>;

// A command group that runs outside the shell (issue, project, board, ...): its record, read
// from the parse result, bound to the group's run.
struct GroupCommand {
  std::string name;
  std::function<void(const ConfigPath& config, const InstanceName& instance)> run;
};

using Commands =
    std::variant<AuthCommands, ListArgs, ConfigCommands, UserCommands, TagCommands, ServerCommands,
                 OpenArgs, SearchArgs, CompletionsArgs, VersionCommands, McpCommands, GroupCommand>;

struct Cli {
  ConfigPath config;      // --config, else TIXLINE_CONFIG
  InstanceName instance;  // --instance, else TIXLINE_INSTANCE
  bool quiet = false;
  bool dry_run = false;
  std::uint8_t verbose = 0;
  Commands command;
};

// One top-level command: its place in help (1..17), name, grammar and record reader.
struct TopLevelCommand {
  int position = 0;
  std::string name;
  std::function<Command()> grammar;
  std::function<Commands(const Matches& command_matches)> read;
};

// Mounts a group whose subcommand is required. `add_subcommands` receives the Command named
// after the group; `read` receives that command's matches.
template <typename Record>
TopLevelCommand mount_group(int position, std::string name, std::string about,
                            void (*add_subcommands)(Command& group),
                            Record (*read)(const Matches& group_matches),
                            void (*run)(Record record, const ConfigPath& config,
                                        const InstanceName& instance)) {
  TopLevelCommand t;
  t.position = position;
  t.name = name;
  t.grammar = [name, about = std::move(about), add_subcommands] {
    Command c(name, about);
    c.subcommand_required = true;
    add_subcommands(c);
    return c;
  };
  t.read = [name, read, run](const Matches& m) -> Commands {
    auto record = std::make_shared<Record>(read(m));
    return GroupCommand{name,
                        [record, run](const ConfigPath& config, const InstanceName& instance) {
                          run(std::move(*record), config, instance);
                        }};
  };
  return t;
}

// The table of top-level commands, in help order.
const std::vector<TopLevelCommand>& top_level_commands();

// The complete grammar: the root with its global options and every command below it.
Command tix_command();

// Reads the parse result of tix_command(); throws common::Error when it cannot.
Cli read_cli(const Matches& root_matches);

// The top-level command's name ("auth", "mcp", ...).
std::string command_name(const Commands& command);

}  // namespace tix::cli
