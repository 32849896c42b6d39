#pragma once
// The seam between the MCP layer and the server on top of it. The layer owns framing, the
// handshake, ping, error codes and cancellation; the handler supplies the server's identity,
// its tool descriptors and the tool calls.

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <common/cancellation.hpp>
#include <tixhub/mcp/rpc.hpp>

namespace tixhub::mcp {

// What the client sent in `initialize`.
struct InitializeParams {
  std::string protocol_version;  // as requested, before negotiation
  Json capabilities = Json::object();
  Json client_info = Json::object();
};

// Fixed once `initialize` succeeded; shared by every later request of the session.
struct SessionInfo {
  std::string protocol_version;  // negotiated
  Json client_capabilities = Json::object();
  Json client_info = Json::object();
};

// One request as the handler sees it.
struct CallContext {
  Json request_id;
  // Cancelled when the client sends notifications/cancelled for this request or the session
  // closes. During call_tool it is also current on the thread (CancellationScope), so REST
  // requests in flight abort on their own.
  common::CancellationToken cancellation;
  std::shared_ptr<const SessionInfo> session;
  // Whatever the transport attached to the incoming message (over HTTP: the request head and the
  // caller's identity). Empty on standard I/O.
  std::any transport;
};

struct TextContent {
  std::string text;
};

// A tools/call result: {"content":[{"type":"text","text":...}], "isError":bool}.
struct ToolResult {
  std::vector<TextContent> content;
  bool is_error = false;

  static ToolResult text(std::string text, bool is_error = false);
  Json to_json() const;
};

// Implemented by the server. Every method may be called from several threads at once; throw
// RpcError to answer with a JSON-RPC error, anything else becomes -32603 with its what().
class Handler {
 public:
  virtual ~Handler() = default;

  // The initialize answer without "protocolVersion" (the layer puts the negotiated one first):
  // "capabilities", "serverInfo", "instructions".
  virtual Json initialize_result(const InitializeParams& params) = 0;
  // Every tool descriptor, as a JSON array, in the order to show. Runs on the reading thread.
  virtual Json list_tools(const CallContext& context) = 0;
  // The same listing as compact JSON text, when the handler keeps it rendered (the session then
  // answers tools/list without copying or rendering the descriptors); null otherwise.
  virtual const std::string* listing_text(const CallContext& /*context*/) { return nullptr; }
  // The descriptor of one tool, or null when there is none of that exact name. The handler
  // keeps it alive and unchanged for as long as the handler lives.
  virtual const Json* get_tool(std::string_view name) = 0;
  // Runs one tool on a worker thread. `arguments` is an object ({} when the client sent none).
  // InvalidArguments (or any RpcError it recognises) is answered as a result with isError true
  // instead of an error.
  virtual ToolResult call_tool(const std::string& name, Json arguments,
                               const CallContext& context) = 0;
};

}  // namespace tixhub::mcp
