/*
 * Holds the error type of the API layer and the small helpers used to build request paths and read
 * JSON answers. ApiError's factory functions set a kind together with the data that kind needs,
 * and debug_string and http_status later read that data back. Code that adds a kind must therefore
 * keep the factory and debug_string in step. path_id builds on percent_encode and is the form for
 * ids inside a path, while percent_encode alone suits query values.
 */
#include <youtrack_client/api/core.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace youtrack_client::api {

ApiError::ApiError(ApiErrorKind kind, std::string message, std::vector<std::string> causes)
    : common::Error(std::move(message), std::move(causes)), m_kind(kind) {}

// The first entry of the chain becomes the message and the rest become the causes, so the chain
// must not be empty. The client error is kept as well, which is what lets http_status answer
// later.
ApiError ApiError::from_client(const client::ClientError& error) {
  const auto& chain = error.chain();
  ApiError out(ApiErrorKind::Client, chain.front(),
               std::vector<std::string>(chain.begin() + 1, chain.end()));
  out.m_client = error;
  return out;
}

ApiError ApiError::board_not_found(std::string board) {
  ApiError out(ApiErrorKind::BoardNotFound, fmt::format("board '{}' not found", board), {});
  out.m_payload = {std::move(board)};
  return out;
}

ApiError ApiError::sprint_not_found(std::string sprint, std::string board) {
  ApiError out(ApiErrorKind::SprintNotFound,
               fmt::format("sprint '{}' not found on board '{}'", sprint, board), {});
  // The order matters: debug_string reads the sprint at index 0 and the board at index 1.
  out.m_payload = {std::move(sprint), std::move(board)};
  return out;
}

ApiError ApiError::invalid(std::string message) {
  // The message is copied here and moved only on the next step, so both the error text and the
  // payload receive it.
  ApiError out(ApiErrorKind::Invalid, message, {});
  out.m_payload = {std::move(message)};
  return out;
}

const client::ClientError* ApiError::client_error() const {
  return m_client ? &*m_client : nullptr;
}

// Gives a value only for client errors of the Status kind. Errors made by the other factories have
// no status.
std::optional<std::uint16_t> ApiError::http_status() const {
  if (m_client && m_client->kind() == client::ClientErrorKind::Status) {
    return m_client->status();
  }
  return std::nullopt;
}

std::string ApiError::debug_string() const {
  // Dumping the text as a JSON string adds the quotes and escapes embedded quotes and line breaks.
  auto quoted = [](const std::string& s) { return nlohmann::json(s).dump(); };
  switch (m_kind) {
    case ApiErrorKind::Client:
      return fmt::format("Client({})", quoted(m_client ? m_client->message() : message()));
    case ApiErrorKind::BoardNotFound:
      return fmt::format("BoardNotFound({})", quoted(m_payload.at(0)));
    case ApiErrorKind::SprintNotFound:
      return fmt::format("SprintNotFound({}, {})", quoted(m_payload.at(0)),
                         quoted(m_payload.at(1)));
    case ApiErrorKind::Invalid:
      return fmt::format("Invalid({})", quoted(m_payload.at(0)));
  }
  return "Unknown";
}

// Rewords a 403 as an Invalid error that names the permission; the result no longer carries a
// status. Any other error, including one without a status, comes back as a copy.
ApiError require_permission(const ApiError& error, std::string_view permission,
                            std::string_view action) {
  if (error.http_status() == std::optional<std::uint16_t>(403)) {
    return ApiError::invalid(
        fmt::format("permission denied: {} requires the '{}' permission for your YouTrack account",
                    action, permission));
  }
  return error;
}

// Returns the error and leaves the throw to the caller. For the board "Team" with ids "1-1" and
// "1-2", the text says that 2 candidates share the name and lists "1-1, 1-2".
ApiError ambiguous(std::string_view kind, std::string_view name,
                   const std::vector<std::string>& candidates) {
  return ApiError::invalid(fmt::format(
      "{} '{}' is ambiguous: {} candidates share that name ({}); this command will not guess "
      "which one you mean",
      kind, name, candidates.size(), fmt::join(candidates, ", ")));
}

// Returns an empty string for a missing key or a wrong type, so callers cannot tell these from a
// field that is really empty.
std::string nested_str(const nlohmann::ordered_json& value, std::string_view outer,
                       std::string_view inner) {
  if (!value.is_object()) {
    return {};
  }
  auto o = value.find(outer);
  if (o == value.end() || !o->is_object()) {
    return {};
  }
  auto i = o->find(inner);
  if (i == o->end() || !i->is_string()) {
    return {};
  }
  return i->get<std::string>();
}

std::optional<std::string> project_short_from_issue_id(std::string_view issue_id) {
  // Searches from the end so that a short name may contain dashes: "MY-APP-12" gives "MY-APP".
  // "ABC" and "-5" give nothing.
  auto dash = issue_id.rfind('-');
  if (dash == std::string_view::npos || dash == 0) {
    return std::nullopt;
  }
  return std::string(issue_id.substr(0, dash));
}

std::string percent_encode(std::string_view text) {
  static constexpr char k_hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // char may be signed; without this conversion, bytes above 0x7F would give negative indexes
    // into k_hex. A space becomes "%20" and the UTF-8 bytes C3 A9 become "%C3%A9".
    auto b = static_cast<unsigned char>(c);
    bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                b == '-' || b == '.' || b == '_' || b == '~';
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(k_hex[b >> 4]);
      out.push_back(k_hex[b & 0x0F]);
    }
  }
  return out;
}

std::string path_id(std::string_view id) {
  if (id.empty()) {
    throw ApiError::invalid("an empty id cannot be used in a request path");
  }
  // percent_encode keeps dots, so these two would reach the path unchanged and could be resolved
  // as relative segments. An empty id would likewise address the collection instead of one item.
  if (id == "." || id == "..") {
    throw ApiError::invalid(fmt::format("id '{}' cannot be used in a request path", id));
  }
  return percent_encode(id);
}

}  // namespace youtrack_client::api
