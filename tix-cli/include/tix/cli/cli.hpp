#pragma once
// The parsed command line of `tix` and the table of top-level commands it is built from.
// Every command is a row (tix/cli/bind.hpp); adding a command group is one line in the table
// (tix-cli/src/commands/table.cpp). See docs/architecture.md, "Adding a command group".

#include <cstdint>
#include <vector>

#include <tix/cli/bind.hpp>
#include <tix/cli/grammar.hpp>
#include <tix/commands/context.hpp>

namespace tix::cli {

using commands::ConfigPath;
using commands::InstanceName;

struct Cli {
  ConfigPath config;      // --config, else TIXLINE_CONFIG
  InstanceName instance;  // --instance, else TIXLINE_INSTANCE
  bool quiet = false;
  bool dry_run = false;
  std::uint8_t verbose = 0;
  Commands command;  // the chosen command, its record read and bound to its run
};

// The top-level commands, in help order.
const std::vector<Row>& top_level_commands();

// The complete grammar: the root with its global options and every command below it.
Command tix_command();

// Reads the parse result of tix_command(); throws common::Error when it cannot.
Cli read_cli(const Matches& root_matches);

}  // namespace tix::cli
