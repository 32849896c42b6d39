/*
 * Applies a raw YouTrack command string to one or more issues. A real run sends it with
 * apply_command and reports one line; a dry run asks YouTrack to parse the string and lists what
 * came back. Both input checks come before either request.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/error.hpp>
#include <youtrack_client/api/issues.hpp>

#include "shared.hpp"

namespace tix::commands::issue::apply {

using Args = IssueApplyArgs;

cli::Row row() {
  return cli::leaf<Args>("apply",
                         "Apply a raw YouTrack command-language string to one or more issues", run)
      .arg(cli::positional(&Args::issue_ids, "ISSUE_IDS", "One or more issue ids").required_())
      .arg(cli::option(&Args::command, "command", "COMMAND",
                       "Raw YouTrack command-language string (e.g. \"state Done\", \"tag wip\", "
                       "\"for jdoe\")")
               .short_('c')
               .required_());
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // The option is required, but a value made of blanks would still satisfy the parser, so it is
  // refused here.
  if (is_blank(args.command)) {
    common::fail("--command is required");
  }
  if (args.issue_ids.empty()) {
    common::fail("at least one issue id is required");
  }
  // Used in messages only: A-1 and A-2 become `A-1, A-2`. The API calls get the original list.
  const std::string ids = fmt::format("{}", fmt::join(args.issue_ids, ", "));
  if (!context.dry_run) {
    common::with_context_lazy(
        [&] { return fmt::format("apply `{}`", args.command); },
        [&] { youtrack_client::api::apply_command(client, args.issue_ids, args.command); });
    say(context, fmt::format("Applied `{}` to {}.", args.command, ids));
    return;
  }
  // A dry run still contacts the server, so it needs a working url and token, and a failed request
  // ends the command before the DRY-RUN line is printed.
  const auto assist = common::with_context_lazy(
      [&] { return fmt::format("parse `{}`", args.command); },
      [&] { return youtrack_client::api::preview_command(client, args.issue_ids, args.command); });
  say(context, fmt::format("DRY-RUN: would POST /api/commands with `{}` on {} issue(s): {}",
                           args.command, args.issue_ids.size(), ids));
  if (assist.commands.empty()) {
    say(context, "  YouTrack parsed no commands from that string.");
    return;
  }
  // An entry flagged as an error is printed with ERROR and the loop goes on, so one bad command
  // neither hides the others nor makes run fail.
  for (const auto& parsed : assist.commands) {
    say(context,
        fmt::format("  {}: {}", parsed.error ? "ERROR" : "would", parsed.description_text()));
  }
}

}  // namespace tix::commands::issue::apply
