#pragma once
// The life of the web service behind `tix mcp serve`: configuration, keys, database, the
// application, serving, stopping.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include <gatekit/crypto.hpp>
#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/serve.hpp>
#include <gatekit/web/session.hpp>
#include <tixhub/config/http.hpp>

namespace tixhub::web {

// The cipher from TIXHUB_MASTER_KEY. Throws "TIXHUB_MASTER_KEY is required and is not
// generated; mint one with `openssl rand -base64 32` and set it in the environment" when the
// variable is unset or not UTF-8, else the decoder's errors.
gatekit::crypto::Crypto load_crypto();
// The cookie signer from TIXHUB_SESSION_KEY, by the same rule.
gatekit::web::session::SessionSigner load_signer();

// The complete application: the generic service with the server's own routes merged in.
gatekit::web::Handler build_router(std::shared_ptr<const gatekit::web::AppState> state);

// In order, stopping at the first error: the configuration, the master key, the session key
// (so a bad key is reported before the database is touched), the database with its
// migrations, the state and the application, then gatekit::web::serve until `shutdown`.
boost::asio::awaitable<void> run_http(config::HttpOverrides overrides,
                                      gatekit::web::ShutdownWait shutdown,
                                      gatekit::web::ServeOptions options = {});

}  // namespace tixhub::web
