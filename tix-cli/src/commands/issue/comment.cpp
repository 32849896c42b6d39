/*
 * Adds a comment to an issue, with the text taken from the command line, a file or stdin. Both
 * sources meet in read_text_arg, and a missing or empty result ends the command before any
 * request. A dry run skips the request and then reports the text it would have sent.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <tix/text_input.hpp>
#include <youtrack_client/api/work.hpp>

#include "shared.hpp"

namespace tix::commands::issue::comment {

using Args = IssueCommentArgs;

cli::Row row() {
  return cli::leaf<Args>("comment", "Add a comment to an issue", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::text, "TEXT", ""))
      .arg(cli::option(&Args::comment_file, "comment-file", "COMMENT_FILE",
                       "Read the comment body from a file (\"-\" for stdin); conflicts with the "
                       "positional text")
               .conflicts_with(&Args::text))
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Left unset when no words were given, so read_text_arg can tell that case from real text. The
  // parser already rejects words together with --comment-file.
  std::optional<std::string> words;
  if (!args.text.empty()) {
    words = join_words(args.text);
  }
  const auto body = text_input::read_text_arg(std::move(words), args.comment_file, context.in);
  // Everything below dereferences body, which this check makes valid.
  if (!body || body->empty()) {
    common::fail("comment text is required: pass it positionally or via --comment-file");
  }
  if (!context.dry_run) {
    common::with_context("add comment",
                         [&] { youtrack_client::api::add_comment(client, args.issue_id, *body); });
  }
  // Tested before the dry-run message, so --json gives an envelope in both modes, with
  // context.dry_run passed along to tell them apart.
  if (args.json) {
    output::Json fields = output::Json::object();
    fields["text"] = *body;
    output::print_json(
        output::mutation_result("issue", args.issue_id, "comment", fields, context.dry_run, true),
        context.out);
    return;
  }
  if (context.dry_run) {
    say(context, fmt::format("DRY-RUN: would POST a comment to {}: {}", args.issue_id, *body));
    return;
  }
  say(context, fmt::format("Comment added to {}.", args.issue_id));
}

}  // namespace tix::commands::issue::comment
