#pragma once
// `tix completions <shell>`: the completion script of the full grammar, program name "tix".

#include <tix/cli/bind.hpp>
#include <tix/cli/completions.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::completions {

struct CompletionsArgs {
  cli::Shell shell = cli::Shell::Bash;
  friend bool operator==(const CompletionsArgs&, const CompletionsArgs&) = default;
};

cli::Row row();
void run(const CompletionsArgs& args, Context& context);

}  // namespace tix::commands::completions
