/*
 * Downloads an attachment, found by name in the issue's list, and writes it to disk. The
 * destination is settled before the download, and the bytes are held in memory until write_file
 * stores them. It is either the --output path or a bare file name taken from the attachment name.
 * That choice also decides how a symbolic link is treated: followed for a path the user gave,
 * refused for a derived one.
 */
#include <tix/commands/issue.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_client/api/attachments.hpp>

namespace tix::commands::issue::attachment::get {

using Args = IssueAttachmentGetArgs;

namespace {

// Writes all of `bytes`, creating or truncating the file. Without `follow_symlink` a symbolic
// link at the path is refused rather than written through.
void write_file(const std::filesystem::path& path, std::string_view bytes, bool follow_symlink) {
  // O_NOFOLLOW applies to the last path component only; links in parent directories are still
  // followed. O_TRUNC empties an existing file as soon as open succeeds, so its old content is
  // gone even if a later write fails.
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (follow_symlink ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    // Saved first, because building the message could change errno. ELOOP means a refused link
    // only when O_NOFOLLOW was set; otherwise the path had too many links, and strerror says so.
    const int error = errno;
    throw common::Error(error == ELOOP && !follow_symlink
                            ? std::string("refusing to write through a symbolic link")
                            : std::string(std::strerror(error)));
  }
  // One write may take fewer bytes than asked, so the view is shortened and the rest is tried
  // again: 10 bytes with 6 written leaves 4. Empty content skips the loop and leaves an empty
  // file.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal arrived before anything was written, so the same bytes are tried again.
      if (errno == EINTR) {
        continue;
      }
      // Kept before close, which may set errno itself.
      const int error = errno;
      ::close(fd);
      throw common::Error(std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some file systems report a delayed write error only at close, so a failure here counts as a
  // failed write.
  if (::close(fd) != 0) {
    throw common::Error(std::strerror(errno));
  }
}

}  // namespace

cli::Row row() {
  return cli::leaf<Args>("get", "Download an attachment by name to a local file or directory", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::name, "NAME",
                           "Attachment filename (as shown by `attachment list`)")
               .required_())
      .arg(cli::option(&Args::output, "output", "OUTPUT",
                       "Destination path; defaults to `./<name>` in the current directory"));
}

// Keeps what follows the last slash, so the result is a single name in the current directory:
// `a/b.txt` gives `b.txt`. An empty rest, `.` and `..` name no file, and a NUL would cut the path
// short when it reaches open, so these fail.
std::filesystem::path default_destination(std::string_view attachment_name) {
  const auto slash = attachment_name.rfind('/');
  const std::string_view last =
      slash == std::string_view::npos ? attachment_name : attachment_name.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || last.find('\0') != std::string_view::npos) {
    common::fail("attachment name `{}` gives no usable file name; pass --output <path>",
                 attachment_name);
  }
  return std::filesystem::path(std::string(last));
}

void run(const Args& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto attachments = common::with_context("list attachments to find target", [&] {
    return api::list_attachments(client, args.issue_id);
  });
  // Points into attachments, which must stay alive and unchanged while found is in use. If several
  // attachments share the name, the first in the list is taken.
  const youtrack_client::models::Attachment* found = nullptr;
  for (const auto& a : attachments) {
    if (a.name == args.name) {
      found = &a;
      break;
    }
  }
  if (found == nullptr) {
    common::fail("no attachment named `{}` on {}", args.name, args.issue_id);
  }
  // The name came from the server: checked before anything is downloaded.
  const std::filesystem::path destination =
      args.output ? *args.output : default_destination(found->name);
  const auto file =
      common::with_context_lazy([&] { return fmt::format("download {}", found->url); },
                                [&] { return api::download_attachment(client, found->url); });
  common::with_context_lazy([&] { return fmt::format("write {}", destination.string()); },
                            [&] { write_file(destination, file.bytes, args.output.has_value()); });
  context.out << fmt::format("Saved {} ({} bytes) to {}.\n", found->name, file.bytes.size(),
                             destination.string());
}

}  // namespace tix::commands::issue::attachment::get
