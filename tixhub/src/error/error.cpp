#include <tixhub/error/error.hpp>

#include <common/error.hpp>

namespace tixhub::error {

mcp::RpcError internal_error(const std::exception& error) {
  if (const auto* e = dynamic_cast<const common::Error*>(&error)) {
    return mcp::RpcError(mcp::error_code::k_internal_error, e->message());
  }
  return mcp::RpcError(mcp::error_code::k_internal_error, error.what());
}

}  // namespace tixhub::error
