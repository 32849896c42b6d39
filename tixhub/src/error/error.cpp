#include <tixhub/error/error.hpp>

#include <common/error.hpp>
#include <common/url.hpp>

namespace tixhub::error {

// The text goes to the MCP client and the log: a URL in it keeps its userinfo hidden.
mcp::RpcError internal_error(const std::exception& error) {
  if (const auto* e = dynamic_cast<const common::Error*>(&error)) {
    return mcp::RpcError(mcp::error_code::k_internal_error, common::url::redact_in(e->message()));
  }
  return mcp::RpcError(mcp::error_code::k_internal_error, common::url::redact_in(error.what()));
}

}  // namespace tixhub::error
