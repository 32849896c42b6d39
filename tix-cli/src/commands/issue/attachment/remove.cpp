/*
 * Deletes one attachment of an issue by its id. Config and client are set up before the dry-run
 * test, so a failure in either shows up in both modes.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_client/api/attachments.hpp>

#include "../shared.hpp"

namespace tix::commands::issue::attachment::remove {

using Args = IssueAttachmentRemoveArgs;

cli::Row row() {
  return cli::leaf<Args>("remove", "Delete an attachment by id", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::attachment_id, "ATTACHMENT_ID",
                           "Attachment id (from `attachment list`)")
               .required_());
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Returns without asking the server whether the attachment exists. The message only repeats the
  // ids as typed, so it does not show that a real run would succeed.
  if (context.dry_run) {
    say(context, fmt::format("DRY-RUN: would remove attachment {} from {}.", args.attachment_id,
                             args.issue_id));
    return;
  }
  // The success line below is reached only if the delete returns without throwing.
  common::with_context_lazy(
      [&] { return fmt::format("delete attachment {}", args.attachment_id); },
      [&] { youtrack_client::api::delete_attachment(client, args.issue_id, args.attachment_id); });
  say(context, fmt::format("Removed attachment {} from {}.", args.attachment_id, args.issue_id));
}

}  // namespace tix::commands::issue::attachment::remove
