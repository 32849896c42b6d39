#pragma once
// Shared conventions of the REST operations: the operation error, permission and ambiguity
// wording, the encoding of ids into request paths, and the generic pager.
// Operations throw ApiError; a failed exchange arrives as kind Client with the client's text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <common/error.hpp>
#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>

namespace youtrack_client::api {

enum class ApiErrorKind { Client, BoardNotFound, SprintNotFound, Invalid };

class ApiError : public common::Error {
 public:
  // Same text and causes as the client error; the client error stays reachable.
  static ApiError from_client(const client::ClientError& error);
  static ApiError board_not_found(std::string board);
  static ApiError sprint_not_found(std::string sprint, std::string board);
  // A refusal produced by an operation itself; the message is shown unchanged.
  static ApiError invalid(std::string message);

  ApiErrorKind kind() const { return m_kind; }
  // The wrapped client error, or null unless kind() == Client.
  const client::ClientError* client_error() const;
  // The HTTP status of a wrapped HTTP-status error.
  std::optional<std::uint16_t> http_status() const;
  // Variant name and payload, e.g. Invalid("summary is required").
  std::string debug_string() const;

 private:
  ApiError(ApiErrorKind kind, std::string message, std::vector<std::string> causes);
  ApiErrorKind m_kind;
  std::optional<client::ClientError> m_client;
  std::vector<std::string> m_payload;
};

template <typename... Args>
[[noreturn]] void invalid(fmt::format_string<Args...> f, Args&&... args) {
  throw ApiError::invalid(fmt::format(f, std::forward<Args>(args)...));
}

// Runs f(); a ClientError it throws leaves as ApiError kind Client.
template <typename F>
decltype(auto) lift_client_errors(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const client::ClientError& e) {
    throw ApiError::from_client(e);
  }
}

// An HTTP 403 becomes Invalid "permission denied: <action> requires the '<permission>'
// permission for your YouTrack account"; any other error comes back unchanged.
ApiError require_permission(const ApiError& error, std::string_view permission,
                            std::string_view action);

// Invalid "<kind> '<name>' is ambiguous: N candidates share that name (a, b); ...".
ApiError ambiguous(std::string_view kind, std::string_view name,
                   const std::vector<std::string>& candidates);

// value[outer][inner] when that is a string, else "". Never fails.
std::string nested_str(const nlohmann::ordered_json& value, std::string_view outer,
                       std::string_view inner);

// "PROJ-12" -> "PROJ", "MY-APP-7" -> "MY-APP"; nothing without a usable prefix.
std::optional<std::string> project_short_from_issue_id(std::string_view issue_id);

// Percent-encodes every byte except ASCII letters, digits and "-._~" (upper-case hex).
std::string percent_encode(std::string_view text);

// The one routine that puts an id into a path segment: percent-encoded, and refused (Invalid)
// when empty, "." or ".." since those would change which resource the request reaches.
std::string path_id(std::string_view id);

inline constexpr std::uint32_t k_page_size = 100;

// The most pages one listing reads: a million elements, more than the largest collection of a
// real instance (its issues), while a server that never sends a short page is stopped instead
// of being read, and held in memory, forever.
inline constexpr std::uint64_t k_max_pages = 10000;

// Every element of every page of `path` (which already carries "?fields=..."), in server
// order. Pages of 100 via "&$top=100&$skip=N" until a short page; the first failure wins. A
// page that repeats the one before it byte for byte (a server that ignores $skip) and a
// listing longer than `max_pages` end in Invalid.
template <typename T>
std::vector<T> fetch_all_pages(const client::Client& client, std::string_view path,
                               std::uint64_t max_pages = k_max_pages) {
  std::vector<T> all;
  std::uint64_t offset = 0;
  std::string previous;
  for (std::uint64_t pages = 0;; ++pages) {
    if (pages == max_pages) {
      invalid("stopped reading {} after {} pages ({} items): the server never sent a short page",
              path, max_pages, max_pages * k_page_size);
    }
    const auto page_path = fmt::format("{}&$top={}&$skip={}", path, k_page_size, offset);
    const auto url = client.base_url() + page_path;
    auto bytes =
        lift_client_errors([&] { return client.get_with_retry(url, "application/json").bytes; });
    if (offset > 0 && bytes == previous) {
      invalid(
          "the server answered {} at $skip={} with the same page as at $skip={}; it ignores "
          "$skip, so the listing stops here",
          path, offset, offset - k_page_size);
    }
    auto page =
        lift_client_errors([&] { return client::Client::decode<std::vector<T>>(url, bytes); });
    const auto count = page.size();
    for (auto& item : page) {
      all.push_back(std::move(item));
    }
    if (count < k_page_size) {
      return all;
    }
    previous = std::move(bytes);
    offset += k_page_size;
  }
}

}  // namespace youtrack_client::api
