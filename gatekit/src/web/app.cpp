#include <gatekit/web/app.hpp>

#include <gatekit/web/layers.hpp>

namespace gatekit::web {

Response healthz() {
  return text_response(http::status::ok, "ok");
}

namespace {

// The generic routes, in the order of the service's route table; GET and POST of one path
// share an entry.
Router generic_routes(const std::shared_ptr<const AppState>& /*state*/) {
  Router router;
  router.get("/healthz", sync_handler([](const Request&) { return healthz(); }));
  return router;
}

}  // namespace

Handler build_router(std::shared_ptr<const AppState> state, Router protected_routes, Router extra) {
  Router router = generic_routes(state);
  router.merge(std::move(protected_routes));
  router.merge(std::move(extra));
  return service_layers(std::move(router).into_handler());
}

}  // namespace gatekit::web
