/*
 * Uploads one local file to an issue. The path is checked before the dry-run test, so a missing
 * file or a directory is reported in both modes and no upload is tried.
 */
#include <tix/commands/issue.hpp>

#include <system_error>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_client/api/attachments.hpp>

#include "../shared.hpp"

namespace tix::commands::issue::attachment::add {

using Args = IssueAttachmentAddArgs;

cli::Row row() {
  return cli::leaf<Args>("add", "Upload a local file as an attachment", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::file, "FILE", "Local file path to upload").required_());
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const std::string shown = args.file.string();
  std::error_code error;
  // With an error_code, is_regular_file returns false instead of throwing when the path cannot be
  // examined, so that case ends in the same message. A symbolic link to a regular file passes,
  // because links are followed.
  if (!std::filesystem::is_regular_file(args.file, error)) {
    common::fail("{} is not a regular file", shown);
  }
  if (context.dry_run) {
    say(context, fmt::format("DRY-RUN: would attach {} to {}.", shown, args.issue_id));
    return;
  }
  const auto created = common::with_context_lazy(
      [&] { return fmt::format("upload {}", shown); },
      [&] { return youtrack_client::api::upload_attachment(client, args.issue_id, args.file); });
  // The name in the reply is preferred; the local path stands in when the reply lists no
  // attachment.
  say(context, fmt::format("Attached {} to {}.", created.empty() ? shown : created.front().name,
                           args.issue_id));
}

}  // namespace tix::commands::issue::attachment::add
