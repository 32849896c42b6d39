#pragma once
// The MCP server proper: identity, tool listing and the common driver every tool call takes
// (summary, client resolution, dry-run rule, logging and timing, error mapping).

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <common/log.hpp>
#include <tixhub/config/config.hpp>
#include <tixhub/error/error.hpp>
#include <tixhub/mcp/handler.hpp>
#include <tixhub/mcp/rpc.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/client.hpp>

namespace tixhub::server {

inline constexpr std::string_view k_target = "tixhub::server";
inline constexpr std::string_view k_server_name = "tixhub";
inline constexpr std::string_view k_server_version = "0.2.2";
extern const std::string_view k_instructions;

// The dry-run policy of a tool: refuse dry_run, answer it with the envelope, or hand it to the
// body (which makes its own preview).
enum class ToolKind { ReadOnly, Mutation, PreviewableMutation };

// Where tool calls get their YouTrack client.
struct ClientSource {
  // Standard I/O: one client shared by every call of the process.
  struct Single {
    std::shared_ptr<const youtrack_client::client::Client> client;
  };
  std::variant<Single> value;
};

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

// An immutable set of rows with their descriptors ({"name", "description", "inputSchema"}).
// Building it checks every input schema; a bad one is a programming error (std::logic_error).
class ToolTable {
 public:
  explicit ToolTable(std::span<const ToolEntry> entries);

  // Exact, case-sensitive name match.
  const ToolEntry* find(std::string_view name) const;
  std::optional<mcp::Json> descriptor(std::string_view name) const;
  // Every descriptor, sorted by name byte for byte.
  const mcp::Json& listing() const { return m_listing; }
  std::size_t size() const { return m_entries.size(); }

 private:
  std::vector<ToolEntry> m_entries;  // sorted by name
  std::vector<mcp::Json> m_descriptors;
  mcp::Json m_listing;
};

// nullopt when `schema` is an object whose "type" is "object"; else the reason.
std::optional<std::string> input_schema_problem(const mcp::Json& schema);

template <tools::util::ToolArgs Args>
using ToolBody = std::string (*)(const youtrack_client::client::Client& client, Args args);

class TixhubServer final : public mcp::Handler {
 public:
  // Standard I/O: one client from the configuration, shared by every call.
  explicit TixhubServer(config::Config config);
  TixhubServer(ClientSource source, const ToolTable& table);

  // The table of every tool this server offers, built once.
  static const ToolTable& tool_router();

  mcp::Json initialize_result(const mcp::InitializeParams& params) override;
  mcp::Json list_tools(const mcp::CallContext& context) override;
  std::optional<mcp::Json> get_tool(std::string_view name) override;
  mcp::ToolResult call_tool(const std::string& name, mcp::Json arguments,
                            const mcp::CallContext& context) override;

  // The client for one call; records the span's `user`. Throws RpcError -32600 when none can
  // be had.
  std::shared_ptr<const youtrack_client::client::Client> resolve_client(
      const mcp::CallContext& context, const common::log::Span& span) const;

  template <tools::util::ToolArgs Args>
  mcp::ToolResult run_tool(std::string_view name, Args args, const mcp::CallContext& context,
                           ToolBody<Args> body) const {
    return dispatch(name, ToolKind::ReadOnly, std::move(args), context, body);
  }
  template <tools::util::ToolArgs Args>
  mcp::ToolResult run_mutation(std::string_view name, Args args, const mcp::CallContext& context,
                               ToolBody<Args> body) const {
    return dispatch(name, ToolKind::Mutation, std::move(args), context, body);
  }
  template <tools::util::ToolArgs Args>
  mcp::ToolResult run_previewable_mutation(std::string_view name, Args args,
                                           const mcp::CallContext& context,
                                           ToolBody<Args> body) const {
    return dispatch(name, ToolKind::PreviewableMutation, std::move(args), context, body);
  }

  // The driver of one call. Throws RpcError for every failure; the body's own errors pass
  // unchanged, other exceptions of the body become -32603 with their display text.
  template <tools::util::ToolArgs Args>
  mcp::ToolResult dispatch(std::string_view name, ToolKind kind, Args args,
                           const mcp::CallContext& context, ToolBody<Args> body) const;

 private:
  ClientSource m_source;
  const ToolTable& m_table;
};

// -32602 for dry_run on a read-only tool.
mcp::RpcError read_only_dry_run_error(std::string_view tool);

template <tools::util::ToolArgs Args>
mcp::ToolResult TixhubServer::dispatch(std::string_view name, ToolKind kind, Args args,
                                       const mcp::CallContext& context, ToolBody<Args> body) const {
  namespace log = common::log;
  const log::Span span(k_target, log::Level::Info, "tool", {{"name", name}});
  const auto entered = span.enter();
  std::string summary = tools::util::log_summary(args);
  const auto client = resolve_client(context, span);

  if (tools::util::dry_run_set(args)) {
    switch (kind) {
      case ToolKind::ReadOnly:
        log::info(k_target, "dry-run rejected on a read-only tool",
                  {{"args", std::string_view(summary)}});
        throw read_only_dry_run_error(name);
      case ToolKind::Mutation:
        log::info(k_target, "tool call previewed (dry run)", {{"args", std::string_view(summary)}});
        return mcp::ToolResult::text(tools::util::dry_run_envelope(name, args));
      case ToolKind::PreviewableMutation:
        break;
    }
  }

  log::info(k_target, "tool call started", {{"args", std::string_view(summary)}});
  const auto start = std::chrono::steady_clock::now();
  auto elapsed_ms = [start] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
  };
  auto failed = [&](const mcp::RpcError& e) {
    // An abandoned call gets no answer, so it gets no outcome either.
    if (!context.cancellation.is_cancelled()) {
      log::warn(k_target, "tool call failed",
                {{"elapsed_ms", elapsed_ms()}, {"error", std::string_view(e.message())}});
    }
  };
  std::string text;
  try {
    text = body(*client, std::move(args));
  } catch (const mcp::RpcError& e) {
    failed(e);
    throw;
  } catch (const std::exception& e) {
    mcp::RpcError mapped = error::internal_error(e);
    failed(mapped);
    throw mapped;
  }
  log::info(k_target, "tool call succeeded", {{"elapsed_ms", elapsed_ms()}});
  return mcp::ToolResult::text(std::move(text));
}

}  // namespace tixhub::server
