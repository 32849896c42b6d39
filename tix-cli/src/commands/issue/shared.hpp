#pragma once
// Small steps every `tix issue` subcommand takes the same way.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/text.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::issue {

// The words of a trailing list argument as one text, single spaces between them.
inline std::string join_words(const std::vector<std::string>& words) {
  return fmt::format("{}", fmt::join(words, " "));
}

// Nothing but Unicode white space; the text itself is still used untrimmed.
inline bool is_blank(std::string_view text) {
  return common::text::trim(text).empty();
}

// One confirmation or "DRY-RUN: ..." line, skipped under --quiet.
inline void say(const Context& context, std::string_view line) {
  if (!context.quiet) {
    context.out << line << '\n';
  }
}

}  // namespace tix::commands::issue
