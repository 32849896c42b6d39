#pragma once
// Shell completion scripts generated from the command grammar: every command path with its
// subcommands, options (the inherited global ones included, hidden ones left out) and the
// possible values of options and positionals.

#include <iosfwd>
#include <string>
#include <string_view>

#include <tix/cli/grammar.hpp>
#include <tix/cli/shell_args.hpp>

namespace tix::cli {

// The script for `shell` that completes `program` with the grammar rooted at `root`.
// Throws common::Error if a name in the grammar is not safe to put into a script.
std::string generate_completions(Shell shell, const Command& root, std::string_view program);

}  // namespace tix::cli

namespace tix::commands::completions {

// `tix completions <shell>`: writes the script for the full grammar, program name "tix".
void run(const cli::CompletionsArgs& args, std::ostream& out);

}  // namespace tix::commands::completions
