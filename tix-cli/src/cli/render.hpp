#pragma once
// Pieces shared by the parser, the help renderer and the completion generators.

#include <string>
#include <string_view>
#include <vector>

#include <tix/cli/grammar.hpp>

namespace tix::cli::render {

// "--query <QUERY>", "--json", "--verbose...", "<NAME>", "<QUERY>...".
std::string arg_display(const Arg& a);

std::string styled_valid(std::string_view text, bool color);    // green
std::string styled_invalid(std::string_view text, bool color);  // red

// The commands from the root along `path` (names, root first); throws common::Error for a
// name that is not there.
std::vector<const Command*> resolve_path(const Command& root, const std::vector<std::string>& path);

// What a command accepts besides its own arguments: the global ones of its ancestors that it
// does not shadow (a global whose long name it declares itself is left out; one whose short
// letter it uses keeps only its long name).
std::vector<Arg> inherited_globals(const std::vector<const Command*>& chain);

}  // namespace tix::cli::render
