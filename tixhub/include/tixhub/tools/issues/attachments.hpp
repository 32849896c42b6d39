#pragma once
// The file attachments of one issue: listing, download as base64, upload, deletion.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/issues/fields.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::issues {

// The largest upload, inline or from a file.
inline constexpr std::size_t k_max_upload_bytes = 26214400;

// get_issue_attachment: read-only, so its schema has no dry_run.
struct AttachmentIdArgs {
  std::string issue_id;
  std::string attachment_id;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().add("issue_id", issue_id).add("attachment_id", attachment_id).finish();
  }
};

// delete_issue_attachment: the same fields as a mutation.
struct DeleteAttachmentArgs {
  std::string issue_id;
  std::string attachment_id;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().add("issue_id", issue_id).add("attachment_id", attachment_id).finish();
  }
};

// add_issue_attachment: exactly one of file_path and content; the bytes never reach the summary.
struct AddAttachmentArgs {
  std::string issue_id;
  std::optional<std::string> file_path;
  std::optional<std::string> content;
  std::optional<std::string> filename;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary()
        .add("issue_id", issue_id)
        .opt("filename", filename)
        .flag("from_path", file_path.has_value())
        .flag("from_content", content.has_value())
        .finish();
  }
};

// What an upload sends: a local file, or decoded inline bytes under a file name.
struct UploadSource {
  struct Path {
    std::string path;
  };
  struct Content {
    std::string file_name;
    std::string bytes;  // at most k_max_upload_bytes
  };
  std::variant<Path, Content> which;
};

// Checks the upload arguments and decodes inline content; -32602 with the reason otherwise.
// Reads no file and sends nothing.
UploadSource resolve_upload_source(const std::optional<std::string>& file_path,
                                   const std::optional<std::string>& content,
                                   const std::optional<std::string>& file_name);

std::string list_attachments(const tixhub::server::ToolContext& context, IssueIdArgs args);
// The listed metadata and the downloaded bytes as "content_base64"; a web page is refused.
std::string get_attachment(const tixhub::server::ToolContext& context, AttachmentIdArgs args);
// The attachments YouTrack created. `file_path` reads the server's own files, so it is for the
// local user only: refused over HTTP.
std::string add_attachment(const tixhub::server::ToolContext& context, AddAttachmentArgs args);
// {"ok": true, "issue_id", "attachment_id"}
std::string delete_attachment(const tixhub::server::ToolContext& context,
                              DeleteAttachmentArgs args);

tixhub::server::ToolRows attachment_rows();

}  // namespace tixhub::tools::issues

namespace tixhub::tools::issues::detail {
inline constexpr std::string_view k_attachment_id_doc =
    "The attachment's `id`, as returned by `list_issue_attachments`.";
}  // namespace tixhub::tools::issues::detail

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::AttachmentIdArgs> {
  using T = tixhub::tools::issues::AttachmentIdArgs;
  static constexpr std::string_view name = "AttachmentIdArgs";
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("attachment_id", &T::attachment_id, Read::Required, Write::Always,
                            tixhub::tools::issues::detail::k_attachment_id_doc),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::DeleteAttachmentArgs> {
  using T = tixhub::tools::issues::DeleteAttachmentArgs;
  static constexpr std::string_view name = "DeleteAttachmentArgs";
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("attachment_id", &T::attachment_id, Read::Required, Write::Always,
                            tixhub::tools::issues::detail::k_attachment_id_doc),
                      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
                            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::AddAttachmentArgs> {
  using T = tixhub::tools::issues::AddAttachmentArgs;
  static constexpr std::string_view name = "AddAttachmentArgs";
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            tixhub::tools::util::k_issue_id_doc),
      field("file_path", &T::file_path, Read::Optional, Write::Always,
            "Path to a local file to upload (primary input). Mutually exclusive with\n"
            "`content`; provide exactly one. The file's name (and thus extension, from\n"
            "which YouTrack infers the MIME type) is taken from this path."),
      field("content", &T::content, Read::Optional, Write::Always,
            "Base64-encoded file bytes to upload. Mutually exclusive with `file_path`;\n"
            "provide exactly one. Requires `filename`."),
      field("filename", &T::filename, Read::Optional, Write::Always,
            "File name to store the attachment under when uploading via `content`. Its\n"
            "extension drives the MIME type YouTrack infers. Required with `content`;\n"
            "ignored for `file_path` (the path's own file name is used)."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
