/*
 * Prints a completion script for one shell to the context's output. The row maps the accepted
 * shell names to cli::Shell values, and run passes the chosen one to the generator together with
 * the tix command definition.
 */
#include <tix/commands/completions.hpp>

#include <ostream>

#include <tix/cli/cli.hpp>

namespace tix::commands::completions {

cli::Row row() {
  using cli::Shell;
  return cli::leaf<CompletionsArgs>("completions", "Print shell completions for the given shell",
                                    run)
      .arg(cli::positional(&CompletionsArgs::shell, "SHELL", "Shell to generate completions for",
                           std::vector<cli::Choice<Shell>>{{"bash", Shell::Bash, ""},
                                                           {"elvish", Shell::Elvish, ""},
                                                           {"fish", Shell::Fish, ""},
                                                           {"powershell", Shell::PowerShell, ""},
                                                           {"zsh", Shell::Zsh, ""}})
               .required_());
}

// Loads no config and builds no client, so completions can be printed before a url or token has
// been set.
void run(const CompletionsArgs& args, Context& context) {
  context.out << cli::generate_completions(args.shell, cli::tix_command(), "tix");
}

}  // namespace tix::commands::completions
