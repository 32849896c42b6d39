/*
 * Assembles the service's single HTTP handler out of its route table. The generic routes come
 * first, then the caller's protected and extra routers are merged in, and the result is wrapped in
 * the service layers. Handlers bound through with_state share one AppState.
 */
#include <gatekit/web/app.hpp>

#include <gatekit/web/accounts/accounts.hpp>
#include <gatekit/web/admin/admin.hpp>
#include <gatekit/web/layers.hpp>

namespace gatekit::web {

// Consults neither state nor storage, so a 200 says that the process answers requests and nothing
// about the database.
Response healthz() {
  return text_response(http::status::ok, "ok");
}

namespace {

// The generic routes, in the order of the service's route table; GET and POST of one path
// share an entry.
Router generic_routes(const std::shared_ptr<const AppState>& state) {
  Router router;
  // This handler is a plain function rather than a coroutine, so sync_handler adapts it to the
  // Handler type.
  router.get("/healthz", sync_handler([](const Request&) { return healthz(); }));
  router.get("/signup", with_state(state, accounts::signup_form));
  router.post("/signup", with_state(state, accounts::signup));
  router.get("/login", with_state(state, accounts::login_form));
  router.post("/login", with_state(state, accounts::login));
  router.post("/logout", with_state(state, accounts::logout));
  router.get("/account", with_state(state, accounts::account_page));
  router.post("/account/password", with_state(state, accounts::change_password));
  router.post("/account/delete", with_state(state, accounts::delete_account));
  router.post("/account/recovery-codes", with_state(state, accounts::regenerate_recovery_codes));
  router.get("/totp/enrol", with_state(state, accounts::totp_enrol_form));
  router.post("/totp/enrol", with_state(state, accounts::totp_enrol));
  router.post("/totp/re-enrol", with_state(state, accounts::totp_reenrol));
  router.get("/totp/verify", with_state(state, accounts::totp_verify_form));
  router.post("/totp/verify", with_state(state, accounts::totp_verify));
  router.get("/admin", with_state(state, admin::dashboard));
  // Same page as /admin; the account actions redirect to this path when they succeed.
  router.get("/admin/accounts", with_state(state, admin::dashboard));
  router.post("/admin/accounts/ban", with_state(state, admin::account_ban));
  router.post("/admin/accounts/unban", with_state(state, admin::account_unban));
  router.post("/admin/accounts/force-logout", with_state(state, admin::account_force_logout));
  router.post("/admin/accounts/reset-totp", with_state(state, admin::account_reset_totp));
  router.post("/admin/accounts/delete", with_state(state, admin::account_delete));
  router.post("/admin/settings", with_state(state, admin::settings_set));
  return router;
}

}  // namespace

// Takes both routers by value and consumes them. No bearer check is added here, so
// protected_routes must already carry whatever middleware it needs.
Handler build_router(std::shared_ptr<const AppState> state, Router protected_routes, Router extra) {
  Router router = generic_routes(state);
  router.merge(std::move(protected_routes));
  router.merge(std::move(extra));
  // Wrapping comes after the merges, so the layers see requests for merged routes too, as well as
  // those that match no route.
  return service_layers(std::move(router).into_handler());
}

}  // namespace gatekit::web
