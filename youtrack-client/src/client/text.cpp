/*
 * Checks header values and tokens byte by byte and builds multipart upload bodies. A caller first
 * draws a boundary from multipart_boundary for the very bytes it will send, then passes both to
 * multipart_body.
 */
#include "client/text.hpp"

#include <random>

#include <fmt/format.h>

namespace youtrack_client::client::detail {

bool is_visible_header_text(std::string_view value) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != '\t' && (c < 0x20 || c > 0x7E)) {
      return false;
    }
  }
  return true;
}

// Stricter than is_visible_header_text: space and tab are refused too. An empty token passes.
bool is_sendable_token(std::string_view token) {
  for (char ch : token) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c > 0x7E) {
      return false;
    }
  }
  return true;
}

namespace {

// Quotes, CR and LF would end the quoted name or the part's header; percent-encode them as
// browsers do, and keep every other byte.
std::string escape_disposition_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '"':
        out += "%22";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string multipart_body(std::string_view boundary, std::string_view file_name,
                           std::string_view bytes) {
  std::string out;
  // The fixed text takes 72 bytes, so 96 leaves room for 12 escaped characters, which grow by two
  // bytes each. More than that only costs a reallocation.
  out.reserve(bytes.size() + file_name.size() + 2 * boundary.size() + 96);
  out += "--";
  out += boundary;
  out += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
  out += escape_disposition_value(file_name);
  out += "\"\r\n\r\n";
  out += bytes;
  out += "\r\n--";
  out += boundary;
  out += "--\r\n";
  return out;
}

std::string multipart_boundary(std::string_view bytes) {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    auto boundary = fmt::format("tix-boundary-{:016x}{:016x}", rng(), rng());
    // A boundary found inside the payload would end the part early, so another one is drawn.
    if (bytes.find(boundary) == std::string_view::npos) {
      return boundary;
    }
  }
}

}  // namespace youtrack_client::client::detail
