/*
 * Serves MCP requests at /mcp behind bearer authentication and adapts the transport's answers to
 * the web layer's response types. mcp_routes builds one transport that its requests share and
 * gives it session_factory for making handlers. For each request serve_mcp passes on the message
 * with the caller's identity, then moves the answer's message and optional stream into the
 * response.
 */
#include <tixhub/web/mcp.hpp>

#include <string>
#include <utility>

#include <gatekit/web/auth_mw/require_bearer.hpp>
#include <gatekit/web/config.hpp>
#include <tixhub/server/per_account.hpp>

namespace tixhub::web {

namespace asio = boost::asio;
namespace gweb = gatekit::web;

namespace {

class Stream final : public gweb::ResponseStream {
 public:
  explicit Stream(std::shared_ptr<mcp::EventStream> inner) : m_inner(std::move(inner)) {}
  asio::awaitable<std::optional<std::string>> next() override { return m_inner->next(); }

 private:
  std::shared_ptr<mcp::EventStream> m_inner;
};

}  // namespace

mcp::HttpOptions mcp_options(const gweb::HttpConfig& config) {
  mcp::HttpOptions options;
  // Loopback hosts are accepted whatever the public URL is; its authority is added only if one can
  // be extracted.
  options.allowed_hosts = {"localhost", "127.0.0.1", "::1"};
  if (auto authority = gweb::public_authority(config.public_base_url)) {
    options.allowed_hosts.push_back(std::move(*authority));
  }
  options.allowed_origins = {config.public_base_url};
  return options;
}

mcp::HandlerFactory session_factory(std::shared_ptr<const gweb::AppState> state) {
  // Each call makes a new server with its own PerAccount source, while the captured AppState is
  // shared.
  return [state = std::move(state)]() -> std::unique_ptr<mcp::Handler> {
    return std::make_unique<server::TixhubServer>(
        std::make_unique<const server::ClientSource::PerAccount>(state),
        server::TixhubServer::tool_router());
  };
}

asio::awaitable<gweb::Response> serve_mcp(std::shared_ptr<mcp::HttpTransport> transport,
                                          gweb::Request request) {
  // Without a Principal the caller id is empty; account 7 becomes "7".
  const auto* principal = request.extensions.get<gweb::auth_mw::Principal>();
  mcp::HttpCaller caller{principal != nullptr ? std::to_string(principal->account_id) : "",
                         server::HttpRequestParts{request.extensions}};
  mcp::HttpAnswer answer = co_await transport->handle(request.message, std::move(caller));
  gweb::Response response;
  response.message = std::move(answer.message);
  if (answer.stream) {
    response.stream = std::make_shared<Stream>(std::move(answer.stream));
  }
  co_return response;
}

gweb::Router mcp_routes(std::shared_ptr<const gweb::AppState> state, mcp::HttpOptions options) {
  auto transport = std::make_shared<mcp::HttpTransport>(session_factory(state), std::move(options));
  gweb::Router router;
  router.any("/mcp", [transport](gweb::Request request) {
    // The coroutine takes both arguments by value, so they outlive this lambda's return.
    return serve_mcp(transport, std::move(request));
  });
  router.route_layer(gweb::auth_mw::require_bearer(std::move(state)));
  return router;
}

}  // namespace tixhub::web
