#pragma once
// Mapping internal failures (YouTrack operations, local files, JSON) to protocol errors.

#include <exception>

#include <tixhub/mcp/rpc.hpp>

namespace tixhub::error {

// Code -32603 whose message is exactly the error's display text: the outermost message of a
// common::Error (an api::ApiError or client::ClientError included), what() of anything else.
// No causes, no data.
mcp::RpcError internal_error(const std::exception& error);

}  // namespace tixhub::error
