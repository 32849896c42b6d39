#pragma once
// Making tool-table rows, in a tool module's source file. A row names its tool, description,
// argument record and body; the maker fixes the tool's kind:
//
//   read_only<ServerVersionArgs, &get_server_version>("get_server_version", "Get the ...")
//
// The record's field table gives both the input schema (read-only rows leave `dry_run` out)
// and the reader of the call's arguments.

#include <string_view>
#include <utility>

#include <tixhub/mcp/rpc.hpp>
#include <tixhub/server/server.hpp>
#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/error.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/json/schema.hpp>

namespace tixhub::server {

// The record read from a call's arguments; mcp::InvalidArguments with the reader's message
// when they do not fit it.
template <tools::util::ToolArgs Args>
Args read_arguments(const mcp::Json& arguments) {
  try {
    return youtrack_client::json::from_value<Args>(arguments);
  } catch (const youtrack_client::json::ReadError& e) {
    throw mcp::InvalidArguments(e.message());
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
  return server.dispatch(entry.name, Kind, read_arguments<Args>(arguments), context, Body);
}

template <tools::util::ToolArgs Args, ToolKind Kind, ToolBody<Args> Body>
constexpr ToolEntry row(std::string_view name, std::string_view description) {
  return ToolEntry{name, description, Kind, &input_schema<Args, Kind != ToolKind::ReadOnly>,
                   &call<Args, Kind, Body>};
}

}  // namespace detail

// Never writes: `dry_run` true is refused with -32602.
template <tools::util::ToolArgs Args, ToolBody<Args> Body>
constexpr ToolEntry read_only(std::string_view name, std::string_view description) {
  return detail::row<Args, ToolKind::ReadOnly, Body>(name, description);
}

// Writes: `dry_run` true answers with the envelope and the body does not run.
template <tools::util::ToolArgs Args, ToolBody<Args> Body>
constexpr ToolEntry mutation(std::string_view name, std::string_view description) {
  return detail::row<Args, ToolKind::Mutation, Body>(name, description);
}

// Writes, and previews itself: the body runs with `dry_run` true and answers with the envelope
// and its own preview (tools::util::dry_run_envelope).
template <tools::util::ToolArgs Args, ToolBody<Args> Body>
constexpr ToolEntry previewable_mutation(std::string_view name, std::string_view description) {
  return detail::row<Args, ToolKind::PreviewableMutation, Body>(name, description);
}

}  // namespace tixhub::server
