#pragma once
// Shell completion scripts generated from the command grammar: every command path with its
// subcommands, options (the inherited global ones included, hidden ones left out) and the
// possible values of options and positionals.

#include <string>
#include <string_view>

#include <tix/cli/grammar.hpp>

namespace tix::cli {

enum class Shell { Bash, Elvish, Fish, PowerShell, Zsh };

// The script for `shell` that completes `program` with the grammar rooted at `root`.
// Throws common::Error if a name in the grammar is not safe to put into a script.
std::string generate_completions(Shell shell, const Command& root, std::string_view program);

}  // namespace tix::cli
