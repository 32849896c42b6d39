/*
 * Lists, downloads, uploads and deletes issue attachments, carrying file bytes through JSON as
 * base64. An upload first passes resolve_upload_source, which settles on a path or on decoded
 * bytes without touching the disk; add_attachment then checks the transport before it lets
 * read_upload_file open a local path. Both routes end in one in-memory MultipartFile that goes to
 * the client. A download looks the attachment up in the issue's list, fetches its url and encodes
 * the bytes. refuse() reports bad arguments, whereas failed local reads go through common::fail.
 */
#include <tixhub/tools/issues/attachments.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/unique_fd.hpp>
#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/attachments.hpp>

namespace tixhub::tools::issues {

namespace api = youtrack_client::api;

namespace {

// A symbol's position is its 6-bit value: A is 0, a is 26, 0 is 52 and / is 63. The encoder
// indexes this string and the decode table is derived from it, so the order must not change.
constexpr std::string_view k_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Real symbol values end at 63, so this marker cannot be mistaken for one.
constexpr std::uint8_t k_invalid = 0xFF;

// Inverts k_alphabet by writing each symbol's position at the index of its character code. The
// padding sign is not in the alphabet and stays k_invalid, so code that accepts padding has to
// test for it before the lookup.
constexpr std::array<std::uint8_t, 256> decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(k_invalid);
  for (std::size_t i = 0; i < k_alphabet.size(); ++i) {
    table[static_cast<unsigned char>(k_alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

// With 256 entries, any unsigned char is a valid index; cast a plain char first, since it may be
// negative.
constexpr auto k_decode = decode_table();

// Why a text is not canonical padded base64.
class Base64Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The offset counts from the start of the whole text, so callers add the position of the group
// they are in.
[[noreturn]] void invalid_symbol(std::size_t offset, unsigned char byte) {
  throw Base64Error(fmt::format("Invalid symbol {}, offset {}.", byte, offset));
}

// The last quad may hold padding and must encode no bits beyond its bytes.
void decode_last_quad(std::string_view quad, std::size_t at, std::string& out) {
  std::size_t padding = 0;
  std::size_t first_padding = 0;
  std::size_t symbols = 0;
  std::uint32_t bits = 0;
  unsigned char last = 0;
  for (std::size_t i = 0; i < quad.size(); ++i) {
    const auto b = static_cast<unsigned char>(quad[i]);
    if (b == '=') {
      if (i < 2) {
        invalid_symbol(at + (padding > 0 ? first_padding : i), b);
      }
      // Kept for the error below: when a symbol follows padding, the first padding sign is what
      // gets reported. In TQ=A that is the one at index 2, not the A.
      if (padding == 0) {
        first_padding = i;
      }
      ++padding;
      continue;
    }
    if (padding > 0) {
      invalid_symbol(at + first_padding, '=');
    }
    if (k_decode[b] == k_invalid) {
      invalid_symbol(at + i, b);
    }
    last = b;
    // Symbols fill a 24-bit group from the top, with shifts 18, 12, 6 and 0. TQ== gives 19 << 18 |
    // 16 << 12 = 0x4D0000, whose top byte is 0x4D, the letter M.
    bits |= static_cast<std::uint32_t>(k_decode[b]) << (18 - 6 * symbols);
    ++symbols;
  }
  // This makes padding mandatory: TQ alone counts 2 and fails, while TQ== counts 4.
  if ((padding + symbols) % 4 != 0) {
    throw Base64Error("Invalid padding");
  }
  if (symbols == 1) {
    throw Base64Error(fmt::format("Invalid input length: {}", at + symbols));
  }
  const std::size_t bytes = symbols == 0 ? 0 : symbols - 1;
  // One decoded byte leaves 16 spare bits, two leave 8 and three leave none. TR== gives 0x4D1000,
  // whose spare bits are not zero, so it is rejected instead of decoding to the same M as TQ==.
  const std::uint32_t spare = bytes == 3 ? 0 : (std::uint32_t{1} << (24 - 8 * bytes)) - 1;
  if ((bits & spare) != 0) {
    throw Base64Error(fmt::format("Invalid last symbol {}, offset {}.", last, at + symbols - 1));
  }
  for (std::size_t i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((bits >> (16 - 8 * i)) & 0xFF));
  }
}

// Standard base64, "=" padding required, no white space, no stray bits.
std::string decode_base64(std::string_view text) {
  std::string out;
  if (text.empty()) {
    return out;
  }
  const std::size_t rest = text.size() % 4;
  // For a lone trailing character, an invalid symbol there is reported ahead of any error earlier
  // in the text. A padding sign is left for decode_last_quad to reject.
  if (rest == 1) {
    const auto last = static_cast<unsigned char>(text.back());
    if (last != '=' && k_decode[last] == k_invalid) {
      invalid_symbol(text.size() - 1, last);
    }
  }
  // Holds back the last one to four characters for decode_last_quad: both 8 and 6 characters give
  // a body of 4. Padding inside the body fails the table lookup, so it can stand only at the end.
  const std::size_t body = text.size() - (rest == 0 ? 4 : rest);
  out.reserve(body / 4 * 3 + 3);
  for (std::size_t i = 0; i < body; i += 4) {
    std::uint32_t bits = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const auto b = static_cast<unsigned char>(text[i + j]);
      if (k_decode[b] == k_invalid) {
        invalid_symbol(i + j, b);
      }
      bits = (bits << 6) | k_decode[b];
    }
    out.push_back(static_cast<char>(bits >> 16));
    out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    out.push_back(static_cast<char>(bits & 0xFF));
  }
  decode_last_quad(text.substr(body), body, out);
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three, so 4 bytes reserve 6 / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]))
                                << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(k_alphabet[v >> 18]);
    out.push_back(k_alphabet[(v >> 12) & 63]);
    out.push_back(k_alphabet[(v >> 6) & 63]);
    out.push_back(k_alphabet[v & 63]);
  }
  // One or two leftover bytes are padded with zero bits, which is what the decoder's spare-bit
  // check expects. The single byte 0x4D becomes 0x4D0000 and then TQ==.
  if (const auto left = bytes.size() - i; left > 0) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left == 2) {
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    }
    out.push_back(k_alphabet[v >> 18]);
    out.push_back(k_alphabet[(v >> 12) & 63]);
    out.push_back(left == 2 ? k_alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// Being noreturn, it lets callers use a value right after checking it, as resolve_upload_source
// does with name.
[[noreturn]] void refuse(std::string message) {
  throw mcp::RpcError(mcp::error_code::k_invalid_params, std::move(message));
}

std::string exceeds(std::string_view what, std::uint64_t size) {
  return fmt::format("{} is {} bytes, which exceeds the {}-byte limit", what, size,
                     k_max_upload_bytes);
}

// A regular file of at most the upload limit, under its last path component. Oversized files
// are argument errors; a file that cannot be read fails as the upload's own read does. Reading
// stops one byte past the limit, so neither a file that grows nor one whose metadata hides its
// size (/proc) is read whole; a FIFO or device is refused before any read.
youtrack_client::client::MultipartFile read_upload_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    refuse(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
  }
  // An early refusal based on the reported size; the read loop below enforces the limit on the
  // bytes that actually arrive.
  if (static_cast<std::uint64_t>(st.st_size) > k_max_upload_bytes) {
    refuse(exceeds(path, static_cast<std::uint64_t>(st.st_size)));
  }
  auto name = api::upload_file_name(path);
  if (!name) {
    common::fail("invalid filename: {}", path);
  }
  auto unreadable = [&](std::string_view reason) { common::fail("read {}: {}", path, reason); };
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
  const common::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    unreadable(std::strerror(errno));
  }
  // Asks again through the open descriptor, because the path may by now name a different file from
  // the one stat() saw.
  if (::fstat(fd.get(), &st) != 0) {
    unreadable(std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    unreadable(std::strerror(EISDIR));
  }
  if (!S_ISREG(st.st_mode)) {
    unreadable("not a regular file");
  }
  std::string bytes;
  std::array<char, 1 << 16> buffer{};
  while (bytes.size() <= k_max_upload_bytes) {
    // The loop condition keeps this at 1 or more, so a read of 0 bytes means end of file. A file
    // of exactly the limit gets one more pass that asks for a single byte and finds the end; if a
    // byte does arrive, the loop ends and the file is refused.
    const auto want = std::min(buffer.size(), k_max_upload_bytes + 1 - bytes.size());
    const auto n = ::read(fd.get(), buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      unreadable(std::strerror(errno));
    }
    if (n == 0) {
      return {std::move(*name), std::move(bytes)};
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  refuse(fmt::format("{} holds more than the {}-byte limit", path, k_max_upload_bytes));
}

}  // namespace

// Requires exactly one of file_path and content, judged by presence, so an empty string counts as
// given. Inline content also needs a file name, which is checked before the decoding work. A path
// is returned unopened, because the caller still has to decide whether this transport may use one.
UploadSource resolve_upload_source(const std::optional<std::string>& file_path,
                                   const std::optional<std::string>& content,
                                   const std::optional<std::string>& file_name) {
  if (!file_path && !content) {
    refuse("provide a file_path or base64 content to upload");
  }
  if (file_path && content) {
    refuse("provide either file_path or content, not both");
  }
  if (file_path) {
    return {UploadSource::Path{*file_path}};
  }
  if (!file_name) {
    refuse("filename is required when uploading base64 content");
  }
  auto name = api::upload_file_name(*file_name);
  if (!name) {
    refuse("filename is not a valid file name");
  }
  std::string bytes;
  try {
    bytes = decode_base64(*content);
  } catch (const Base64Error& e) {
    refuse(fmt::format("content is not valid base64: {}", e.what()));
  }
  // The limit applies to the decoded bytes, not to the base64 text, which is about a third longer;
  // exactly the limit is accepted.
  if (bytes.size() > k_max_upload_bytes) {
    refuse(exceeds("attachment", bytes.size()));
  }
  return {UploadSource::Content{std::move(*name), std::move(bytes)}};
}

std::string list_attachments(const tixhub::server::ToolContext& context, IssueIdArgs args) {
  return util::json(
      api::list_attachments(context.client, util::path_argument("issue_id", args.issue_id)));
}

std::string get_attachment(const tixhub::server::ToolContext& context, AttachmentIdArgs args) {
  const auto listed =
      api::list_attachments(context.client, util::path_argument("issue_id", args.issue_id));
  // The id is matched against this issue's own list, so an attachment of another issue is refused,
  // and the url to fetch comes from the listing and not from the caller.
  const auto found = std::find_if(listed.begin(), listed.end(),
                                  [&](const auto& a) { return a.id == args.attachment_id; });
  if (found == listed.end()) {
    refuse(fmt::format("no attachment with id {} on issue {}", args.attachment_id, args.issue_id));
  }
  const auto file = api::download_attachment(context.client, found->url);
  mcp::Json out = mcp::Json::object();
  out["id"] = found->id;
  out["name"] = found->name;
  out["url"] = found->url;
  out["size"] = found->size;
  out["mimeType"] = found->mime_type;
  out["content_base64"] = encode_base64(file.bytes);
  return util::json(out);
}

std::string add_attachment(const tixhub::server::ToolContext& context, AddAttachmentArgs args) {
  auto source = resolve_upload_source(args.file_path, args.content, args.filename);
  args.content.reset();  // decoded now; up to 35 MB of text need not live through the upload
  const auto& issue_id = util::path_argument("issue_id", args.issue_id);
  youtrack_client::client::MultipartFile file;
  if (const auto* local = std::get_if<UploadSource::Path>(&source.which)) {
    // Over HTTP the caller is a web account, and the server's files (its database, its
    // environment) are not theirs to read.
    if (context.transport == tixhub::server::Transport::Http) {
      refuse(
          "file_path is not accepted over HTTP, since it would read the server's own files; "
          "send the bytes as base64 `content` with a `filename`");
    }
    // Reached only off HTTP, since refuse() throws. Keep the transport check ahead of this call,
    // which is the first to touch the file.
    file = read_upload_file(local->path);
  } else {
    auto& inline_bytes = std::get<UploadSource::Content>(source.which);
    file = {std::move(inline_bytes.file_name), std::move(inline_bytes.bytes)};
  }
  // Straight from memory: nothing is staged on disk.
  return util::json(api::upload_attachment(context.client, issue_id, file));
}

std::string delete_attachment(const tixhub::server::ToolContext& context,
                              DeleteAttachmentArgs args) {
  api::delete_attachment(context.client, util::path_argument("issue_id", args.issue_id),
                         util::path_argument("attachment_id", args.attachment_id));
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  out["issue_id"] = args.issue_id;
  out["attachment_id"] = args.attachment_id;
  return util::json(out);
}

tixhub::server::ToolRows attachment_rows() {
  using namespace tixhub::server;
  // get_attachment is read_only even though it transfers a whole file, because it just lists and
  // downloads.
  static constexpr std::array k_rows = {
      read_only<IssueIdArgs, &list_attachments>("list_issue_attachments",
                                                "List the file attachments on an issue."),
      mutation<AddAttachmentArgs, &add_attachment>(
          "add_issue_attachment",
          "Upload a file as an attachment on an issue, e.g. a screenshot or log. Provide exactly "
          "one of `file_path` (a local path) or `content` (base64 bytes, with `filename`). "
          "YouTrack infers the MIME type from the file name's extension. Returns the created "
          "attachment(s) with id, name, url, size, and mimeType."),
      read_only<AttachmentIdArgs, &get_attachment>(
          "get_issue_attachment",
          "Download an issue attachment by id (use `list_issue_attachments` to find the id). "
          "Returns the attachment's metadata plus its bytes as base64 in `content_base64`."),
      mutation<DeleteAttachmentArgs, &delete_attachment>(
          "delete_issue_attachment", "Delete an attachment from an issue by id."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::issues
