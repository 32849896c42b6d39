/*
 * Lists, uploads, downloads and deletes the attachments of issues. An upload from disk derives a
 * file name from the path, reads the whole file into memory and posts both as one multipart part;
 * the other overload posts a part the caller has already built. Downloads are inspected after
 * arrival, because a web page can come back where file bytes were expected.
 */
#include <youtrack_client/api/attachments.hpp>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <common/text.hpp>
#include <common/unique_fd.hpp>
#include <youtrack_client/api/core.hpp>

#include "api/request.hpp"

namespace youtrack_client::api {

namespace {

// Shared by listing and uploading, so both answers carry the same fields. The only placeholder
// takes the issue id, already passed through path_id.
constexpr std::string_view k_attachment_path =
    "/api/issues/{}/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)";

// The last component of the path; nothing for a path ending in ".." or a root. A trailing
// "/" or "/." does not count as a component.
std::optional<std::string> file_name_of(std::string_view path) {
  // Repeats because removing one ending can expose another: "/tmp/log.txt/./" loses "/", then
  // "/.", and leaves "log.txt" as the name. The size test keeps a lone "/" from becoming empty
  // here; its name is empty and is refused below.
  while (true) {
    while (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    }
    if (path.size() >= 2 && path.ends_with("/.")) {
      path.remove_suffix(2);
      continue;
    }
    break;
  }
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == ".." || name == ".") {
    return std::nullopt;
  }
  return std::string(name);
}

// Whole contents of a regular file, or the reason it cannot be read.
std::string read_regular_file(const std::string& shown) {
  // invalid() throws, so no string is ever returned; the declared return type merely lets callers
  // write `return fail(...)`.
  auto fail = [&](std::string_view reason) -> std::string {
    invalid("read {}: {}", shown, reason);
  };
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
  common::UniqueFd fd(::open(shown.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    return fail(std::strerror(errno));
  }
  // Examines the open descriptor rather than the path, so the file checked is the one read even if
  // the path is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    return fail(std::strerror(errno));
  }
  // Opening a directory read-only succeeds, so it has to be turned away here, with the system's
  // own wording for that error.
  if (S_ISDIR(st.st_mode)) {
    return fail(std::strerror(EISDIR));
  }
  if (!S_ISREG(st.st_mode)) {
    return fail("not a regular file");
  }
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    // One read may return fewer bytes than asked for, so only 0 marks the end. A call interrupted
    // by a signal is repeated, and the size from fstat is not relied on.
    auto n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(std::strerror(errno));
    }
    if (n == 0) {
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::vector<models::Attachment> list_attachments(const client::Client& client,
                                                 std::string_view issue_id) {
  return fetch_all_pages<models::Attachment>(
      client, fmt::format(fmt::runtime(k_attachment_path), path_id(issue_id)));
}

std::vector<models::Attachment> upload_attachment(const client::Client& client,
                                                  std::string_view issue_id,
                                                  const std::filesystem::path& file) {
  const auto shown = file.string();
  auto path = fmt::format(fmt::runtime(k_attachment_path), path_id(issue_id));
  // The name is checked first: a path ending in ".." names a directory and must be reported
  // as such rather than as an unreadable file.
  auto name = file_name_of(shown);
  if (!name || !common::text::is_valid_utf8(*name)) {
    invalid("invalid filename: {}", shown);
  }
  // Braced initialisers run left to right, and the name has passed its check by now, so the file
  // is opened only for an acceptable name.
  client::MultipartFile part{*name, read_regular_file(shown)};
  return lift_client_errors(
      [&] { return client.post_multipart_json<std::vector<models::Attachment>>(path, part); });
}

std::vector<models::Attachment> upload_attachment(const client::Client& client,
                                                  std::string_view issue_id,
                                                  const client::MultipartFile& file) {
  auto path = fmt::format(fmt::runtime(k_attachment_path), path_id(issue_id));
  return lift_client_errors(
      [&] { return client.post_multipart_json<std::vector<models::Attachment>>(path, file); });
}

std::optional<std::string> upload_file_name(std::string_view path) {
  auto name = file_name_of(path);
  if (!name || !common::text::is_valid_utf8(*name)) {
    return std::nullopt;
  }
  return name;
}

client::DownloadedFile download_attachment(const client::Client& client, std::string_view url) {
  auto absolute = client::resolve_youtrack_url(client.base_url(), url);
  auto file = lift_client_errors([&] { return client.download(absolute); });
  // A successful status alone does not prove that a file arrived, so the content is checked before
  // it is handed to the caller.
  if (response_is_html(file.content_type, file.bytes)) {
    invalid(
        "attachment download from {} returned an HTML page{} instead of file bytes; the YouTrack "
        "web UI was served rather than the file endpoint",
        absolute,
        file.content_type ? fmt::format(" (Content-Type: {})", *file.content_type) : std::string());
  }
  return file;
}

void delete_attachment(const client::Client& client, std::string_view issue_id,
                       std::string_view attachment_id) {
  request::delete_ignore(client, fmt::format("/api/issues/{}/attachments/{}", path_id(issue_id),
                                             path_id(attachment_id)));
}

// A content type, when present, decides alone: " Text/HTML; charset=utf-8" is trimmed and lowered
// and counts as HTML, while "image/png" does not, whatever the body holds. The body is examined
// only when the header is absent.
bool response_is_html(const std::optional<std::string>& content_type, std::string_view body) {
  if (content_type) {
    return common::text::ascii_lower(common::text::trim_start(*content_type))
        .starts_with("text/html");
  }
  // The cut may split a multi-byte character, hence the lossy conversion below. Leading white
  // space uses up part of the 64 bytes: "<!doctype html" has 14 characters, so it is recognised
  // only when it starts at offset 50 or earlier.
  auto head = body.substr(0, std::min<std::size_t>(body.size(), 64));
  // Invalid sequences become U+FFFD, which is never white space nor part of a marker.
  const auto utf8 = common::text::utf8_lossy(head);
  auto lowered = common::text::ascii_lower(common::text::trim_start(utf8));
  return lowered.starts_with("<!doctype html") || lowered.starts_with("<html");
}

}  // namespace youtrack_client::api
