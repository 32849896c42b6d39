#pragma once
// Making tool-table rows. A row names its tool, description, argument record and body:
//
//   read_only<tools::server::ServerVersionArgs, &tools::server::get_server_version>(
//       "get_server_version", "Get the connected YouTrack server's ...")
//
// The record's field table gives both the input schema (read-only tools leave `dry_run` out)
// and the reader of the call's arguments.

#include <string>
#include <string_view>
#include <utility>

#include <tixhub/mcp/rpc.hpp>
#include <tixhub/server/server.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/error.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/json/schema.hpp>

namespace tixhub::server {

inline constexpr std::string_view k_deserialize_prefix = "failed to deserialize parameters: ";

// The record read from a call's arguments, or -32602 "failed to deserialize parameters: ..."
// with the reader's message (which the protocol layer answers as an isError result).
template <tools::util::ToolArgs Args>
Args read_arguments(const mcp::Json& arguments) {
  try {
    return youtrack_client::json::from_value<Args>(arguments);
  } catch (const youtrack_client::json::ReadError& e) {
    throw mcp::RpcError(mcp::error_code::k_invalid_params,
                        std::string(k_deserialize_prefix) + e.message());
  }
}

namespace detail {

template <tools::util::ToolArgs Args, bool AdvertiseDryRun>
const mcp::Json& input_schema() {
  static const mcp::Json schema = AdvertiseDryRun
                                      ? youtrack_client::json::root_schema<Args>()
                                      : youtrack_client::json::root_schema<Args>({"dry_run"});
  return schema;
}

template <tools::util::ToolArgs Args, ToolKind Kind, ToolBody<Args> Body>
mcp::ToolResult call(const TixhubServer& server, const ToolEntry& entry, mcp::Json arguments,
                     const mcp::CallContext& context) {
  Args args = read_arguments<Args>(arguments);
  if constexpr (Kind == ToolKind::ReadOnly) {
    return server.run_tool(entry.name, std::move(args), context, Body);
  } else if constexpr (Kind == ToolKind::Mutation) {
    return server.run_mutation(entry.name, std::move(args), context, Body);
  } else {
    return server.run_previewable_mutation(entry.name, std::move(args), context, Body);
  }
}

template <tools::util::ToolArgs Args, ToolKind Kind, ToolBody<Args> Body>
constexpr ToolEntry row(std::string_view name, std::string_view description) {
  return ToolEntry{name, description, Kind, &input_schema<Args, Kind != ToolKind::ReadOnly>,
                   &call<Args, Kind, Body>};
}

}  // namespace detail

template <tools::util::ToolArgs Args, ToolBody<Args> Body>
constexpr ToolEntry read_only(std::string_view name, std::string_view description) {
  return detail::row<Args, ToolKind::ReadOnly, Body>(name, description);
}

template <tools::util::ToolArgs Args, ToolBody<Args> Body>
constexpr ToolEntry mutation(std::string_view name, std::string_view description) {
  return detail::row<Args, ToolKind::Mutation, Body>(name, description);
}

template <tools::util::ToolArgs Args, ToolBody<Args> Body>
constexpr ToolEntry previewable_mutation(std::string_view name, std::string_view description) {
  return detail::row<Args, ToolKind::PreviewableMutation, Body>(name, description);
}

}  // namespace tixhub::server
