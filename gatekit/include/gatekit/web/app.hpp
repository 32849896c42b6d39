#pragma once
// The service's HTTP application: the generic routes, the two routers the server built on
// gatekit contributes, and the layers around all of it.

#include <memory>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/router.hpp>

namespace gatekit::web {

// 200 "ok" as plain text; touches neither the database nor the state.
Response healthz();

// The generic routes bound to `state`, then `protected_routes` (the MCP endpoint, already
// behind its bearer check) and `extra` (the server's own pages) merged in, all of it (the
// 404 and 405 answers included) inside service_layers (layers.hpp).
Handler build_router(std::shared_ptr<const AppState> state, Router protected_routes, Router extra);

}  // namespace gatekit::web
