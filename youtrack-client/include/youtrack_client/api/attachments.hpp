#pragma once
// Attachments of an issue: list, upload, download (refusing the web UI's HTML page), removal.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <youtrack_client/client.hpp>
#include <youtrack_client/models/people.hpp>

namespace youtrack_client::api {

std::vector<models::Attachment> list_attachments(const client::Client& client,
                                                 std::string_view issue_id);
// Uploads one regular file as a multipart part "file"; refuses a path without a usable
// file name, then an unreadable or non-regular file, before sending anything.
std::vector<models::Attachment> upload_attachment(const client::Client& client,
                                                  std::string_view issue_id,
                                                  const std::filesystem::path& file);
// Uploads bytes already in memory under `file.file_name`.
std::vector<models::Attachment> upload_attachment(const client::Client& client,
                                                  std::string_view issue_id,
                                                  const client::MultipartFile& file);
// The name an upload of `path` is stored under: its last component, a trailing "/" or "/."
// not counting; nothing when there is none or it is not UTF-8.
std::optional<std::string> upload_file_name(std::string_view path);
// `url` as YouTrack gives it (absolute, or relative to the instance's origin).
client::DownloadedFile download_attachment(const client::Client& client, std::string_view url);
// DELETE "/api/issues/{id}/attachments/{attachment}"; a 2xx answer is trusted.
void delete_attachment(const client::Client& client, std::string_view issue_id,
                       std::string_view attachment_id);
// The Content-Type decides when present; otherwise the first 64 bytes are sniffed.
bool response_is_html(const std::optional<std::string>& content_type, std::string_view body);

}  // namespace youtrack_client::api
