#pragma once
// The MCP server proper: identity, tool listing and the common driver every tool call takes
// (summary, client resolution, dry-run rule, logging and timing, error mapping).

#include <chrono>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <common/log.hpp>
#include <tixhub/config/config.hpp>
#include <tixhub/error/error.hpp>
#include <tixhub/mcp/handler.hpp>
#include <tixhub/mcp/rpc.hpp>
#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/client.hpp>

namespace tixhub::server {

inline constexpr std::string_view k_target = "tixhub::server";
inline constexpr std::string_view k_server_name = "tixhub";
inline constexpr std::string_view k_server_version = "0.2.2";
extern const std::string_view k_instructions;

// Where tool calls get their YouTrack client, and which transport they come over. Each
// transport brings its own: standard I/O one shared client (Single), the web service a client
// per call built for the signed-in account.
class ClientSource {
 public:
  class Single;
  class PerAccount;  // tixhub/server/per_account.hpp

  virtual ~ClientSource() = default;

  virtual Transport transport() const = 0;
  // The client for one call. Records the span's `user`; throws mcp::RpcError -32600 when no
  // client can be had.
  virtual std::shared_ptr<const youtrack_client::client::Client> resolve(
      const mcp::CallContext& context, const common::log::Span& span) const = 0;
};

// Standard I/O: one client shared by every call of the process.
class ClientSource::Single final : public ClientSource {
 public:
  explicit Single(std::shared_ptr<const youtrack_client::client::Client> client)
      : m_client(std::move(client)) {}

  Transport transport() const override { return Transport::Stdio; }
  std::shared_ptr<const youtrack_client::client::Client> resolve(
      const mcp::CallContext& context, const common::log::Span& span) const override;

 private:
  std::shared_ptr<const youtrack_client::client::Client> m_client;
};

// An immutable set of rows with their descriptors ({"name", "description", "inputSchema"}).
// Building it checks every input schema; a bad one is a programming error (std::logic_error).
class ToolTable {
 public:
  explicit ToolTable(ToolRows entries);
  // The rows of every tool module, joined.
  explicit ToolTable(std::initializer_list<ToolRows> modules);

  // Exact, case-sensitive name match.
  const ToolEntry* find(std::string_view name) const;
  // The descriptor of that row, kept by the table; null when there is none.
  const mcp::Json* descriptor(std::string_view name) const;
  // Every descriptor, sorted by name byte for byte.
  const mcp::Json& listing() const { return m_listing; }
  // The listing as compact JSON text, rendered once.
  const std::string& listing_text() const { return m_listing_text; }
  std::size_t size() const { return m_entries.size(); }

 private:
  std::vector<ToolEntry> m_entries;  // sorted by name, in step with m_listing
  mcp::Json m_listing;
  std::string m_listing_text;
};

// nullopt when `schema` is an object whose "type" is "object"; else the reason.
std::optional<std::string> input_schema_problem(const mcp::Json& schema);

class TixhubServer final : public mcp::Handler {
 public:
  // Standard I/O: one client from the configuration, shared by every call.
  explicit TixhubServer(config::Config config);
  TixhubServer(std::unique_ptr<const ClientSource> source, const ToolTable& table);

  // The table of every tool this server offers, built once.
  static const ToolTable& tool_router();

  mcp::Json initialize_result(const mcp::InitializeParams& params) override;
  mcp::Json list_tools(const mcp::CallContext& context) override;
  const std::string* listing_text(const mcp::CallContext& context) override;
  const mcp::Json* get_tool(std::string_view name) override;
  mcp::ToolResult call_tool(const std::string& name, mcp::Json arguments,
                            const mcp::CallContext& context) override;

  // The client for one call, from the server's source; records the span's `user`. Throws
  // RpcError -32600 when none can be had.
  std::shared_ptr<const youtrack_client::client::Client> resolve_client(
      const mcp::CallContext& context, const common::log::Span& span) const;

  // The driver of one call: summary, client, dry-run rule by kind, "tool call started", the
  // body, the outcome with its time. Throws RpcError for every failure; the body's own RpcError
  // passes unchanged, any other exception of the body becomes -32603 with its display text.
  template <tools::util::ToolArgs Args>
  mcp::ToolResult dispatch(std::string_view name, ToolKind kind, Args args,
                           const mcp::CallContext& context, ToolBody<Args> body) const;

 private:
  std::unique_ptr<const ClientSource> m_source;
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

  const ToolContext call{*client, m_source->transport()};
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
    text = body(call, std::move(args));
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
