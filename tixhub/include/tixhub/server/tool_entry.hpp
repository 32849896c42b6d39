#pragma once
// What a tool module declares against: the context a tool body runs with, the body's shape and
// the row type of the tool table. Rows themselves are made in the module's source file with
// tixhub/server/tool.hpp.

#include <span>
#include <string>
#include <string_view>

#include <tixhub/mcp/handler.hpp>
#include <tixhub/mcp/rpc.hpp>
#include <youtrack_client/client.hpp>

namespace tixhub::server {

// The dry-run policy of a tool: refuse dry_run, answer it with the envelope, or hand it to the
// body (which makes its own preview).
enum class ToolKind { ReadOnly, Mutation, PreviewableMutation };

// Which transport a call came over: one local user on standard I/O, or a signed-in account
// of the web service over HTTP.
enum class Transport { Stdio, Http };

// What a tool body gets besides its record. Valid for the length of the call only.
struct ToolContext {
  const youtrack_client::client::Client& client;
  Transport transport;
};

// A tool body: the record's work against YouTrack, returning the pretty JSON text of the
// result (tools::util::json). It throws mcp::RpcError for its own refusals (-32602 for argument
// values it rejects); every other exception is mapped by the driver (-32603 with its text).
template <typename Args>
using ToolBody = std::string (*)(const ToolContext& context, Args args);

class TixhubServer;

// One row of a tool table. Rows are made with read_only/mutation/previewable_mutation
// (tixhub/server/tool.hpp), which tie the row to its argument record and body.
struct ToolEntry {
  std::string_view name;
  std::string_view description;
  ToolKind kind;
  // The input schema, generated once per record and shared by every row that uses it.
  const mcp::Json& (*input_schema)();
  // Reads the arguments into the record and runs the call through the server's driver.
  mcp::ToolResult (*call)(const TixhubServer& server, const ToolEntry& entry, mcp::Json arguments,
                          const mcp::CallContext& context);
};

// The rows one tool module contributes to the table.
using ToolRows = std::span<const ToolEntry>;

}  // namespace tixhub::server
