// The five account actions of the dashboard. One pattern: the form, the anti-forgery check,
// the administrator, the self-action guard where it applies, one storage operation, then back
// to the dashboard.

#include <gatekit/web/admin/admin.hpp>

#include <common/log.hpp>
#include <gatekit/web/anti_forgery.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/templates.hpp>

namespace gatekit::web::admin {

namespace asio = boost::asio;
namespace log = common::log;

namespace {

constexpr std::string_view k_target = "gatekit::web::admin";

enum class Action { Ban, Unban, ForceLogout, ResetTotp, Delete };

// What differs between the actions as far as refusals go; the storage call itself is chosen in
// perform. Both views point at string literals, so a rule can be copied freely.
struct ActionRule {
  std::optional<std::string_view> self_verb;  // refused on one's own account
  std::string_view failure;                   // the internal_error message
};

// A new Action needs a case both here and in perform, because neither switch has a default that
// would handle it.
ActionRule rule_of(Action action) {
  switch (action) {
    case Action::Ban:
      return {"ban", "banning account"};
    case Action::Unban:
      return {std::nullopt, "unbanning account"};
    case Action::ForceLogout:
      return {std::nullopt, "forcing logout"};
    case Action::ResetTotp:
      return {std::nullopt, "resetting second factor"};
    case Action::Delete:
      return {"delete", "deleting account"};
  }
  // Reached just for a value outside the enumerators; such a rule has no self-action guard and an
  // empty failure message.
  return {std::nullopt, ""};
}

// Runs inside the pool's async_run callback, so an exception from a storage call comes back to
// account_action at its co_await.
void perform(const db::Pool& pool, Action action, std::int64_t id) {
  switch (action) {
    case Action::Ban:
      db::ban_account_and_revoke_tokens(pool, id);
      return;
    case Action::Unban:
      db::set_account_status(pool, id, "active");
      return;
    case Action::ForceLogout:
      db::force_logout_account(pool, id);
      return;
    case Action::ResetTotp:
      db::reset_totp(pool, id);
      return;
    case Action::Delete:
      db::delete_account(pool, id);
      return;
  }
}

// The shared body of the handlers below. The request is held by reference across suspensions, so
// the caller must keep it alive until the coroutine ends.
asio::awaitable<Response> account_action(State state, const Request& request,
                                         Form<AccountIdForm> form, Action action) {
  // Comes before the administrator lookup, so a forged form is turned away without that work being
  // done.
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  // Yields either the administrator's account or a finished response, which is passed on
  // unchanged. After this branch the variant must hold db::Account, and the std::get below relies
  // on that.
  auto admin = co_await require_admin(state, request.message);
  if (auto* refused = std::get_if<Response>(&admin)) {
    co_return std::move(*refused);
  }
  const std::int64_t target = form.value.account_id;
  const ActionRule rule = rule_of(action);
  // Unban, forced logout and the second-factor reset have no verb, so an administrator may apply
  // them to their own account.
  if (rule.self_verb) {
    if (auto refused = reject_self_action(std::get<db::Account>(admin), target, *rule.self_verb)) {
      co_return std::move(*refused);
    }
  }
  // Filled while the exception is still alive in the handler and returned once the try block is
  // over.
  std::optional<Response> failed;
  try {
    const db::Pool& pool = state->pool;
    // The lambda borrows the pool but copies the action and the id. The suspended coroutine keeps
    // its own state parameter until perform has finished.
    co_await pool.async_run([&pool, action, target] { perform(pool, action, target); },
                            asio::use_awaitable);
  } catch (const std::exception& e) {
    failed = internal_error(rule.failure, e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  // The target is the dashboard's own route, so the browser loads the list again with a GET and a
  // reload does not repeat the action.
  co_return oauth_as::redirect_with_cookie("/admin/accounts", std::nullopt);
}

}  // namespace

// An empty result means the action may go on. With administrator 7, target 9 passes, while target
// 7 and the verb "ban" give a 400 page that begins "You cannot ban your own administrator
// account".
std::optional<Response> reject_self_action(const db::Account& admin, std::int64_t account_id,
                                           std::string_view verb) {
  if (admin.id != account_id) {
    return std::nullopt;
  }
  log::warn(k_target,
            "admin self-action refused: an administrator cannot ban or delete their own account",
            {{"account_id", account_id}, {"verb", verb}});
  return templates::error_page(
      http::status::bad_request,
      "You cannot " + std::string(verb) +
          " your own administrator account. Manage it from your account page.");
}

asio::awaitable<Response> account_ban(State state, const Request& request,
                                      Form<AccountIdForm> form) {
  // The awaited call finishes before this coroutine does, so passing the request on by reference
  // holds for its whole run.
  co_return co_await account_action(std::move(state), request, std::move(form), Action::Ban);
}

asio::awaitable<Response> account_unban(State state, const Request& request,
                                        Form<AccountIdForm> form) {
  co_return co_await account_action(std::move(state), request, std::move(form), Action::Unban);
}

asio::awaitable<Response> account_force_logout(State state, const Request& request,
                                               Form<AccountIdForm> form) {
  co_return co_await account_action(std::move(state), request, std::move(form),
                                    Action::ForceLogout);
}

asio::awaitable<Response> account_reset_totp(State state, const Request& request,
                                             Form<AccountIdForm> form) {
  co_return co_await account_action(std::move(state), request, std::move(form), Action::ResetTotp);
}

asio::awaitable<Response> account_delete(State state, const Request& request,
                                         Form<AccountIdForm> form) {
  co_return co_await account_action(std::move(state), request, std::move(form), Action::Delete);
}

}  // namespace gatekit::web::admin
