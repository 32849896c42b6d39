#pragma once
// JSON-RPC 2.0 vocabulary of the MCP layer: message type, error codes, the error a handler
// throws to answer a request with {code, message, data?}, and the response builders.

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace tixhub::mcp {

using Json = nlohmann::ordered_json;

namespace error_code {
inline constexpr int k_parse_error = -32700;
inline constexpr int k_invalid_request = -32600;
inline constexpr int k_method_not_found = -32601;
inline constexpr int k_invalid_params = -32602;
inline constexpr int k_internal_error = -32603;
}  // namespace error_code

// Ends one request with a JSON-RPC error object. `data` is left out of the wire form when empty.
class RpcError : public std::exception {
 public:
  RpcError(int code, std::string message, std::optional<Json> data = std::nullopt)
      : m_code(code), m_message(std::move(message)), m_data(std::move(data)) {}

  int code() const noexcept { return m_code; }
  const std::string& message() const noexcept { return m_message; }
  const std::optional<Json>& data() const noexcept { return m_data; }
  const char* what() const noexcept override { return m_message.c_str(); }

  // {"code", "message", "data"?}
  Json to_json() const;

 private:
  int m_code;
  std::string m_message;
  std::optional<Json> m_data;
};

// Arguments of a tools/call that do not read into the tool's record: -32602 with the message
// "failed to deserialize parameters: <reason>". The session answers it, and any other -32602
// whose message starts that way, with a tool result marked as an error: the model can fix its
// call, so it should see the text.
class InvalidArguments : public RpcError {
 public:
  static constexpr std::string_view k_prefix = "failed to deserialize parameters: ";

  explicit InvalidArguments(std::string_view reason);

  // Whether `error` is to be answered as an error result rather than a JSON-RPC error.
  static bool is_answered_as_result(const RpcError& error);
};

// A JSON-RPC id is a string or an integer; everything else (null included) is refused. A
// number with a fraction or an exponent, or an integer beyond 64 bits (which the parser can only
// hold as a double), could not be echoed exactly as it was sent.
bool is_valid_id(const Json& id);

// The deepest nesting of arrays and objects a message may have; one level more is refused
// before it is parsed. MCP messages nest a handful of levels, and every level costs stack in the
// JSON library's copies and dumps, so a line of brackets must never reach it. The same bound as
// the REST reader's.
inline constexpr std::size_t k_max_nesting = 127;

// Whether `text`, read as JSON, nests arrays and objects deeper than `limit` (brackets inside
// strings do not count). Linear and allocation-free, so it can run before the parser.
bool nests_deeper_than(std::string_view text, std::size_t limit);

// {"jsonrpc":"2.0","id":id,"result":result}
Json make_result(const Json& id, Json result);
// {"jsonrpc":"2.0","id":id,"error":{...}}; id is null when the request's id was unreadable.
Json make_error(const Json& id, const RpcError& error);

// The compact one-line text of a message. Invalid UTF-8 in strings is replaced, never thrown on.
std::string dump_message(const Json& message);

}  // namespace tixhub::mcp
