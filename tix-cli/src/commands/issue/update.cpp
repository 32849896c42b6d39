/*
 * Updates an issue through two separate channels. Summary and description go through a direct
 * field update, while state, priority, type and assignee are folded into one command string. The
 * run gathers all the input first, then either prints the planned requests or sends the needed
 * ones, top-level fields before the command. The two calls are independent, so each is skipped
 * when it has nothing to carry.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <tix/text_input.hpp>
#include <youtrack_client/api/issues.hpp>

#include "shared.hpp"

namespace tix::commands::issue::update {

using Args = IssueUpdateArgs;

cli::Row row() {
  return cli::leaf<Args>("update", "Update an issue's top-level fields and custom fields", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::option(&Args::summary, "summary", "SUMMARY", "Replace the summary (title)"))
      .arg(cli::option(&Args::description, "description", "DESCRIPTION",
                       "Replace the description (Markdown supported)"))
      .arg(cli::option(&Args::description_file, "description-file", "DESCRIPTION_FILE",
                       "Read the new description from a file (\"-\" for stdin); conflicts with "
                       "--description")
               .conflicts_with(&Args::description))
      .arg(cli::option(&Args::state, "state", "STATE",
                       "Set the State via the YouTrack command language (e.g. \"In Progress\")"))
      .arg(cli::option(&Args::priority, "priority", "PRIORITY", "Set Priority"))
      .arg(cli::option(&Args::issue_type, "type", "ISSUE_TYPE", "Set Type"))
      .arg(cli::option(&Args::assignee, "assignee", "ASSIGNEE",
                       "Set Assignee login (or \"me\", \"unassigned\")"))
      .arg(cli::flag(&Args::json, "json", "Emit JSON instead of a one-line confirmation"));
}

// Builds the command from those of the four options that have text. With state "In Progress" and
// assignee "me" the result is "state In Progress for me"; with none of them it is an empty string,
// which run takes to mean that no command is needed.
std::string build_field_command(const Args& args) {
  std::vector<std::string> phrases;
  // Captures phrases by reference and appends to it, so the order of the calls below is the order
  // of the words in the command.
  const auto add = [&](const std::optional<std::string>& value, std::string_view word) {
    if (value && !value->empty()) {
      phrases.push_back(fmt::format("{} {}", word, *value));
    }
  };
  add(args.state, "state");
  add(args.priority, "priority");
  add(args.issue_type, "type");
  // The assignee is introduced by the word "for", unlike the other three, whose word matches the
  // option name.
  add(args.assignee, "for");
  return join_words(phrases);
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Merges the inline text and the file or standard input into one optional. It must run before
  // the check below, which counts a description from either source, and it also runs in a dry run,
  // so standard input is consumed there too.
  const auto description =
      text_input::read_text_arg(args.description, args.description_file, context.in);
  if (!description && !args.summary && !args.state && !args.priority && !args.issue_type &&
      !args.assignee) {
    common::fail(
        "no fields to update: pass --summary, --description, --description-file, --state, "
        "--priority, --type, or --assignee");
  }
  const std::string command = build_field_command(args);
  // The conditions here mirror those of the real calls below and must change along with them.
  // Summary and description get a line each, though the real run passes both to one call. All
  // lines go through say, so --quiet suppresses them.
  if (context.dry_run) {
    say(context, fmt::format("DRY-RUN: would update {}", args.issue_id));
    if (args.summary) {
      say(context, fmt::format("  - POST /api/issues/{} with new summary", args.issue_id));
    }
    if (description) {
      say(context, fmt::format("  - POST /api/issues/{} with new description", args.issue_id));
    }
    if (!command.empty()) {
      say(context, fmt::format("  - POST /api/commands with `{}`", command));
    }
    return;
  }
  // Both optionals are passed on as they are, so the callee can tell a field that was not given
  // from one that was. Changing only the summary leaves the description argument unset.
  if (args.summary || description) {
    common::with_context("update top-level fields", [&] {
      youtrack_client::api::update_summary_description(client, args.issue_id, args.summary,
                                                       description);
    });
  }
  if (!command.empty()) {
    // The error phrase includes the full command, so a rejected value can be seen in the message.
    common::with_context_lazy(
        [&] { return fmt::format("apply command `{}`", command); },
        [&] { youtrack_client::api::apply_command_one(client, args.issue_id, command); });
  }
  if (args.json) {
    // Reports which parts were requested: command is an empty string when no command was sent, and
    // the two flags tell whether a summary or description was supplied.
    output::Json summary = output::Json::object();
    summary["id"] = args.issue_id;
    summary["command"] = command;
    summary["summary_updated"] = args.summary.has_value();
    summary["description_updated"] = description.has_value();
    output::print_json(summary, context.out);
    return;
  }
  say(context, fmt::format("Updated {}.", args.issue_id));
}

}  // namespace tix::commands::issue::update
