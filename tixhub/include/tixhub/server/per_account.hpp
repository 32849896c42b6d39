#pragma once
// The web service's client source: every call gets a new client for the account whose bearer
// token delivered it, built from that account's stored instance.

#include <memory>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>
#include <tixhub/server/server.hpp>

namespace tixhub::server {

// What the web side attaches to each MCP message it hands the layer: the HTTP request's
// extensions, where the bearer check put the caller's Principal.
struct HttpRequestParts {
  gatekit::web::Extensions extensions;
};

class ClientSource::PerAccount final : public ClientSource {
 public:
  explicit PerAccount(std::shared_ptr<const gatekit::web::AppState> state)
      : m_state(std::move(state)) {}

  Transport transport() const override { return Transport::Http; }
  // Records the account id as the span's `user` before anything can fail; -32600 with the
  // outermost message when the call carries no Principal or the account has no usable
  // instance. Blocks on the database (tool calls run on worker threads).
  std::shared_ptr<const youtrack_client::client::Client> resolve(
      const mcp::CallContext& context, const common::log::Span& span) const override;

 private:
  std::shared_ptr<const gatekit::web::AppState> m_state;
};

}  // namespace tixhub::server
