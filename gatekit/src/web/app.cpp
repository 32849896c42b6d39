#include <gatekit/web/app.hpp>

#include <gatekit/web/extract.hpp>
#include <gatekit/web/layers.hpp>
#include <gatekit/web/oauth_as/answers.hpp>
#include <gatekit/web/oauth_as/authorize.hpp>
#include <gatekit/web/oauth_as/metadata.hpp>
#include <gatekit/web/oauth_as/registration.hpp>
#include <gatekit/web/oauth_as/token.hpp>

namespace gatekit::web {

Response healthz() {
  return text_response(http::status::ok, "ok");
}

namespace {

// The generic routes, in the order of the service's route table; GET and POST of one path
// share an entry.
Router generic_routes(const std::shared_ptr<const AppState>& state) {
  Router router;
  router.get("/healthz", sync_handler([](const Request&) { return healthz(); }));
  router.get("/.well-known/oauth-protected-resource",
             with_state(state, oauth_as::protected_resource_metadata));
  router.get("/.well-known/oauth-authorization-server",
             with_state(state, oauth_as::authorization_server_metadata));
  router.post("/register", oauth_as::registration_route(state));
  router.get("/authorize", with_state(state, oauth_as::authorize));
  router.post("/authorize", with_state(state, oauth_as::authorize_decision));
  router.post("/token", oauth_as::no_store(with_state(state, oauth_as::token)));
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
