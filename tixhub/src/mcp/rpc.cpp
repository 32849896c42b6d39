/*
 * Builds the JSON-RPC pieces a session exchanges: result and error envelopes, tool results, the
 * protocol version choice, and a nesting scan over raw text. A failure travels as an RpcError,
 * make_error wraps it in an envelope, and dump_message renders an envelope as text. Nothing here
 * keeps state between calls.
 */
#include <tixhub/mcp/handler.hpp>
#include <tixhub/mcp/protocol.hpp>
#include <tixhub/mcp/rpc.hpp>

#include <algorithm>

namespace tixhub::mcp {

Json RpcError::to_json() const {
  Json error = Json::object();
  error["code"] = m_code;
  error["message"] = m_message;
  // The field is left out altogether when there is no data, not written as null.
  if (m_data) {
    error["data"] = *m_data;
  }
  return error;
}

InvalidArguments::InvalidArguments(std::string_view reason)
    : RpcError(error_code::k_invalid_params, std::string(k_prefix).append(reason)) {}

bool InvalidArguments::is_answered_as_result(const RpcError& error) {
  // Whoever raised it: the text decides, and the blank after the colon is not required.
  constexpr std::string_view head = k_prefix.substr(0, k_prefix.size() - 1);
  return error.code() == error_code::k_invalid_params && error.message().starts_with(head);
}

bool is_valid_id(const Json& id) {
  return id.is_string() || id.is_number_integer();
}

// One pass without recursion, so hostile depth costs no stack. Brackets inside strings do not
// count and an escaped quote does not end a string: with a limit of 1, `["[["]` passes, while `[[`
// returns true at its second bracket. Whether brackets match is left to the parser.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) {
          return true;
        }
        break;
      case ']':
      case '}':
        // A stray closing bracket would otherwise wrap the unsigned depth round to a huge value.
        if (depth > 0) {
          --depth;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

Json make_result(const Json& id, Json result) {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  message["id"] = id;
  message["result"] = std::move(result);
  return message;
}

Json make_error(const Json& id, const RpcError& error) {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  message["id"] = id;
  message["error"] = error.to_json();
  return message;
}

std::string dump_message(const Json& message) {
  // Invalid UTF-8 becomes the replacement character instead of an exception. The indent of -1
  // keeps the message on one line, which the newline-delimited stdio transport relies on.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string negotiate_protocol_version(std::string_view requested) {
  // An unknown version is not an error: the client is offered the default one.
  const bool known = std::find(k_protocol_versions.begin(), k_protocol_versions.end(), requested) !=
                     k_protocol_versions.end();
  return std::string(known ? requested : k_default_protocol_version);
}

ToolResult ToolResult::text(std::string text, bool is_error) {
  ToolResult result;
  result.content.push_back(TextContent{std::move(text)});
  result.is_error = is_error;
  return result;
}

Json ToolResult::to_json() const {
  Json items = Json::array();
  for (const auto& item : content) {
    Json entry = Json::object();
    entry["type"] = "text";
    entry["text"] = item.text;
    items.push_back(std::move(entry));
  }
  Json result = Json::object();
  result["content"] = std::move(items);
  result["isError"] = is_error;
  return result;
}

}  // namespace tixhub::mcp
