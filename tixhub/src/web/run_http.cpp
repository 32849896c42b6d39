/*
 * Starts the HTTP service from configuration, two keys taken from the environment and a database
 * pool. run_http loads them in that order, so a missing key throws before the database is opened.
 * It then gathers them in one shared AppState, builds the router from it and serves until the
 * server finishes.
 */
#include <tixhub/web/run_http.hpp>

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include <common/error.hpp>
#include <common/secret_string.hpp>
#include <common/text.hpp>
#include <gatekit/web/app.hpp>
#include <tixhub/db/open.hpp>
#include <tixhub/web/instance.hpp>
#include <tixhub/web/instances.hpp>
#include <tixhub/web/mcp.hpp>

namespace tixhub::web {

namespace asio = boost::asio;
namespace gweb = gatekit::web;

namespace {

// The key text of a variable that must be set. The text itself is never echoed.
common::SecretString required_key(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || !common::text::is_valid_utf8(value)) {
    // An unset variable and one that is not valid UTF-8 share this message and differ only in the
    // cause.
    throw common::Error(
        fmt::format("{} is required and is not generated; mint one with `openssl rand -base64 "
                    "32` and set it in the environment",
                    variable),
        {value == nullptr ? "environment variable not found"
                          : "environment variable was not valid unicode"});
  }
  return common::SecretString(value);
}

}  // namespace

gatekit::crypto::Crypto load_crypto() {
  const common::SecretString text = required_key("TIXHUB_MASTER_KEY");
  // The decoded key is a temporary that lives until the end of this full expression, so its view
  // stays valid while the constructor runs.
  return gatekit::crypto::Crypto(gatekit::crypto::decode_master_key(text.expose()).view());
}

gweb::session::SessionSigner load_signer() {
  const common::SecretString text = required_key("TIXHUB_SESSION_KEY");
  return gweb::session::SessionSigner(gweb::session::decode_session_key(text.expose()).view());
}

gweb::Handler build_router(std::shared_ptr<const gweb::AppState> state) {
  gweb::Router protected_routes = mcp_routes(state, mcp_options(state->config));
  gweb::Router extra = instance::routes(state);
  // Only this last use may move state, since both routers above needed it.
  return gweb::build_router(std::move(state), std::move(protected_routes), std::move(extra));
}

asio::awaitable<void> run_http(config::HttpOverrides overrides, gweb::ShutdownWait shutdown,
                               gweb::ServeOptions options) {
  gweb::HttpConfig config = config::load_http_config(std::move(overrides));
  gatekit::crypto::Crypto crypto = load_crypto();
  gweb::session::SessionSigner signer = load_signer();
  // This must read database_url before config is moved into the AppState below.
  gatekit::db::Pool pool = db::open_pool(config.database_url);
  auto state = std::make_shared<const gweb::AppState>(
      gweb::AppState{std::move(pool), std::move(crypto), std::move(config), std::move(signer),
                     std::make_shared<const YouTrackInstances>()});
  // Passes a copy of state because serve takes the original on the next line.
  gweb::Handler app = build_router(state);
  co_await gweb::serve(std::move(state), std::move(app), std::move(shutdown), std::move(options));
}

}  // namespace tixhub::web
