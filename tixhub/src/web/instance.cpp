/*
 * Serves the web page on which an account stores, tests and removes its YouTrack address and
 * token. The handlers first resolve the signed-in account and send everyone else to the login
 * page. The database row is the shared state: saving writes it, testing reads it, and the page is
 * rendered from a fresh read of it. Saving and testing both try the token against the server, on a
 * thread pool of their own, and mark the row as verified only when that succeeds.
 */
#include <tixhub/web/instance.hpp>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <common/text.hpp>
#include <gatekit/db/pool.hpp>
#include <gatekit/web/accounts/current_account.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/templates.hpp>
#include <tixhub/db/instances.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/people.hpp>

namespace tixhub::web::instance {

namespace asio = boost::asio;
namespace log = common::log;
namespace templates = gatekit::web::templates;
using gweb::http::status;

namespace {

constexpr std::string_view k_target = "tixhub::web::instance";
// Asks for the token's own user, so one request shows both that the address answers and that the
// token is accepted.
constexpr std::string_view k_probe_path = "/api/users/me?fields=id,login,fullName,email,banned";

// Parts opened with `#` appear when the value is set, those opened with `^` when it is not. The
// test and remove paths are written out here and must match those in `routes`. The token field has
// no value, so a stored token is not sent back.
constexpr std::string_view k_page = R"html(<h1>Your YouTrack instance</h1>
<div class="card">
{{#notice}}<p class="primary">{{notice}}</p>
{{/notice}}{{#error}}<p class="error">{{error}}</p>
{{/error}}{{#configured}}<p>This account calls <code>{{base_url}}</code>{{#verified}} (connection verified){{/verified}}{{^verified}} (not yet verified){{/verified}}.</p>
<p class="muted">Your token is stored encrypted and is never shown again. To change it, enter a new one below.</p>
{{/configured}}{{^configured}}<p>This account has no YouTrack instance yet, so its tool calls have nothing to act on. Add one below.</p>
{{/configured}}<form method="post" action="{{action}}">
<p><label for="base_url">YouTrack base URL</label><br>
<input type="url" id="base_url" name="base_url" placeholder="{{example}}" value="{{base_url}}" required></p>
<p><label for="token">Permanent API token</label><br>
<input type="password" id="token" name="token" autocomplete="off" required></p>
<p><label for="label">Label (optional)</label><br>
<input type="text" id="label" name="label" value="{{label}}"></p>
<p><button type="submit" class="primary">Save and test</button></p>
</form>
{{#configured}}<form method="post" action="/instance/test" class="inline"><button type="submit">Test connection</button></form>
<form method="post" action="/instance/remove" class="inline"><button type="submit">Remove this instance</button></form>
{{/configured}}<p class="muted">Mint a permanent token in YouTrack under Profile &rarr; Account Security &rarr; Tokens, and give it the YouTrack scope. Saving here checks the token against your instance so a bad token surfaces now, not at tool-call time.</p>
<p class="muted"><a href="/account">Back to your account</a></p>
</div>)html";

// Probes wait on the network for up to three attempts of ten seconds each: never on the I/O
// threads or the database's.
asio::thread_pool& probe_threads() {
  // Built on the first call and shared from then on. Four threads mean at most four probes at a
  // time; further ones wait in the queue.
  static asio::thread_pool threads(4);
  return threads;
}

using ProbeResult = std::variant<std::string, InstanceProbe>;

// Takes its strings by value so that the coroutine frame owns them while it runs on another
// thread.
asio::awaitable<ProbeResult> probe_on_thread(std::string base_url, std::string token) {
  co_return probe_instance(base_url, token);
}

// Suspends the calling handler without blocking its thread while the probe runs on the pool.
asio::awaitable<ProbeResult> probe(std::string base_url, std::string token) {
  co_return co_await asio::co_spawn(
      probe_threads(), probe_on_thread(std::move(base_url), std::move(token)), asio::use_awaitable);
}

std::string outermost(const std::exception& e) {
  return common::error_chain(e).front();
}

std::string trim(std::string_view text) {
  return std::string(common::text::trim(text));
}

// Only http and https: the probe and every later tool call send the token there.
bool is_web_url(std::string_view text) {
  const auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) {
    return false;
  }
  const auto scheme = common::text::ascii_lower(parsed->scheme());
  return (scheme == "http" || scheme == "https") && parsed->has_authority() &&
         !parsed->host().empty();
}

gweb::Response to_login() {
  return gatekit::web::oauth_as::redirect_with_cookie("/login", std::nullopt);
}

gweb::Response to_page() {
  return gatekit::web::oauth_as::redirect_with_cookie("/instance", std::nullopt);
}

// On an empty result `failure` holds the response to send; on success it is left untouched.
// Callers must therefore look at the result first.
std::optional<std::string> open_token(const gweb::AppState& state,
                                      const tixhub::db::YouTrackInstance& row,
                                      gweb::Response& failure) {
  gatekit::crypto::SecretBytes plain;
  try {
    plain = state.crypto.decrypt(row.token_enc);
  } catch (const std::exception& e) {
    failure = internal_error("decrypting the stored YouTrack token", e);
    return std::nullopt;
  }
  // Decryption yields raw bytes, so they are checked before being used as text in a request.
  if (!common::text::is_valid_utf8(plain.as_text())) {
    failure = internal_error("decoding the stored YouTrack token",
                             common::Error("the stored YouTrack token is not valid UTF-8"));
    return std::nullopt;
  }
  return std::string(plain.as_text());
}

}  // namespace

std::string message(InstanceProbe probe, std::string_view base_url) {
  switch (probe) {
    case InstanceProbe::Rejected:
      return "YouTrack rejected this token. Mint a fresh permanent token in YouTrack under "
             "Profile -> Account Security -> Tokens, give it the YouTrack scope, and paste it "
             "here.";
    case InstanceProbe::Unreachable:
      return "Could not reach " + std::string(base_url) +
             ". Check the base URL and that the host is reachable.";
    // Leaves the switch for the text below it, so the function returns a message on every path.
    case InstanceProbe::NotYouTrack:
      break;
  }
  return std::string(base_url) +
         " responded, but not like a YouTrack instance. Check the base URL points at YouTrack, "
         "for example " +
         std::string(k_example_base_url) + ".";
}

// Blocks while it waits for the network, so coroutines should go through `probe`. A string in the
// result means success and names the user; an enum value gives the reason for failure. Exceptions
// derived from `std::exception` are turned into such a value.
std::variant<std::string, InstanceProbe> probe_instance(std::string_view base_url,
                                                        std::string_view token) {
  using youtrack_client::client::ClientError;
  using youtrack_client::client::ClientErrorKind;
  try {
    // Stands inside the try so that an address the client refuses also ends as a probe result.
    const youtrack_client::client::Client client(base_url, token);
    const auto user = client.get_json<youtrack_client::models::User>(k_probe_path);
    // Login `dev1` with full name `Dev One` gives `dev1 (Dev One)`; without a full name it is just
    // `dev1`.
    return user.full_name.empty() ? user.login : user.login + " (" + user.full_name + ")";
  } catch (const ClientError& e) {
    if (e.kind() == ClientErrorKind::Transport) {
      return InstanceProbe::Unreachable;
    }
    // Only 401 and 403 speak about the token. Another status, such as 404 or 500, falls through to
    // `NotYouTrack`.
    if (e.kind() == ClientErrorKind::Status && (e.status() == 401 || e.status() == 403)) {
      return InstanceProbe::Rejected;
    }
    return InstanceProbe::NotYouTrack;
  } catch (const std::exception&) {
    return InstanceProbe::NotYouTrack;
  }
}

// The cause goes to the log, while the browser gets a fixed text without details.
gweb::Response internal_error(std::string_view context, const std::exception& error) {
  // Needs a name because the log call receives only a view of it.
  const std::string cause = outermost(error);
  log::error(k_target, context, {{"error", std::string_view(cause)}});
  return templates::error_page(status::internal_server_error, "Internal Server Error");
}

// Reads the row anew on every call, so handlers must finish their database work before calling
// this. The strings are taken by value because they have to survive the suspension during the
// read.
asio::awaitable<gweb::Response> instance_page(std::shared_ptr<const gweb::AppState> state,
                                              std::int64_t account_id, status code,
                                              std::string notice, std::string error) {
  std::optional<tixhub::db::YouTrackInstance> row;
  std::optional<gweb::Response> failed;
  try {
    row = co_await gatekit::db::async_call(state->pool, tixhub::db::get_youtrack_instance,
                                           account_id);
  } catch (const std::exception& e) {
    failed = internal_error("loading youtrack instance", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  // Without a row the defaults stay and the page shows its unconfigured variant. After a refused
  // input the form shows the stored values, since what was typed is not passed in.
  InstanceTemplate page;
  page.notice = std::move(notice);
  page.error = std::move(error);
  if (row) {
    page.configured = true;
    page.verified = row->verified_at.has_value();
    page.base_url = row->base_url;
    page.label = row->label.value_or("");
  }
  templates::Values values;
  values.set("base_url", page.base_url);
  values.set("label", page.label);
  // Not assigned above, so the form's target is the default in `InstanceTemplate`.
  values.set("action", page.action);
  values.set("example", std::string(k_example_base_url));
  values.set("notice", page.notice);
  values.set("error", page.error);
  values.set("configured", page.configured);
  values.set("verified", page.verified);
  templates::Page rendered{"YouTrack instance", std::string(k_page), std::move(values),
                           " - tixhub"};
  co_return templates::render(code, rendered);
}

// Plain view of the page, with neither notice nor error.
asio::awaitable<gweb::Response> instance_form(std::shared_ptr<const gweb::AppState> state,
                                              const gweb::Request& request) {
  const auto account = co_await gatekit::web::accounts::current_account(state, request.message);
  if (!account) {
    co_return to_login();
  }
  co_return co_await instance_page(state, account->id, status::ok, "", "");
}

// Order matters: clean the input, validate, encrypt, store, probe, mark as verified. Nothing is
// written until address and token have passed their checks.
asio::awaitable<gweb::Response> instance_set(std::shared_ptr<const gweb::AppState> state,
                                             const gweb::Request& request,
                                             gweb::Form<InstanceForm> form) {
  const auto account = co_await gatekit::web::accounts::current_account(state, request.message);
  if (!account) {
    co_return to_login();
  }
  const std::int64_t id = account->id;
  std::string base_url = trim(form.value.base_url);
  while (base_url.ends_with('/')) {
    base_url.pop_back();
  }
  // Drops blanks and line ends picked up when pasting, so a token of blanks alone counts as empty
  // below.
  const std::string token = trim(form.value.token);
  if (!is_web_url(base_url)) {
    co_return co_await instance_page(
        state, id, status::bad_request, "",
        "Enter the full YouTrack base URL, e.g. " + std::string(k_example_base_url) + ".");
  }
  if (token.empty()) {
    co_return co_await instance_page(state, id, status::bad_request, "",
                                     "A permanent YouTrack API token is required.");
  }
  // Only the encrypted form goes to the database; the plain token is kept in this call for the
  // probe.
  gatekit::crypto::Bytes sealed;
  try {
    sealed = state->crypto.encrypt(token);
  } catch (const std::exception& e) {
    co_return internal_error("encrypting the YouTrack token", e);
  }
  // A label that is absent or blank is stored as no label, not as an empty one.
  std::optional<std::string> label;
  if (form.value.label) {
    label = trim(*form.value.label);
    if (label->empty()) {
      label.reset();
    }
  }
  std::optional<gweb::Response> failed;
  try {
    // Capturing by reference works because this coroutine stays suspended, with its locals alive,
    // until the database thread has finished.
    co_await state->pool.async_run(
        [&] { tixhub::db::upsert_youtrack_instance(state->pool, id, base_url, sealed, label); },
        asio::use_awaitable);
  } catch (const std::exception& e) {
    failed = internal_error("storing the youtrack instance", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  // Logs the account and the address but leaves out the token.
  log::info(k_target, "youtrack instance stored for account",
            {{"account_id", id}, {"base_url", std::string_view(base_url)}});

  // Comes after the save, so a failing probe keeps the entry. The page then has status 200 and
  // carries the reason as its error text.
  const ProbeResult outcome = co_await probe(base_url, token);
  if (const auto* why = std::get_if<InstanceProbe>(&outcome)) {
    co_return co_await instance_page(state, id, status::ok, "", message(*why, base_url));
  }
  try {
    // Must precede the final page, whose fresh read then shows the connection as verified.
    co_await gatekit::db::async_call(state->pool, tixhub::db::mark_youtrack_instance_verified, id);
  } catch (const std::exception& e) {
    failed = internal_error("recording the connection test", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  co_return co_await instance_page(
      state, id, status::ok, "Saved and connected as " + std::get<std::string>(outcome) + ".", "");
}

// Probes the stored address and token rather than form input, so it tests what has been saved.
asio::awaitable<gweb::Response> instance_test(std::shared_ptr<const gweb::AppState> state,
                                              const gweb::Request& request) {
  const auto account = co_await gatekit::web::accounts::current_account(state, request.message);
  if (!account) {
    co_return to_login();
  }
  const std::int64_t id = account->id;
  std::optional<tixhub::db::YouTrackInstance> row;
  std::optional<gweb::Response> failed;
  try {
    row = co_await gatekit::db::async_call(state->pool, tixhub::db::get_youtrack_instance, id);
  } catch (const std::exception& e) {
    failed = internal_error("loading youtrack instance", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  // Nothing to test, for example after the instance was removed in another tab; the form page
  // explains how to add one.
  if (!row) {
    co_return to_page();
  }
  gweb::Response refused;
  // Fills `refused` only when it returns nothing, so that response is sent in this branch alone.
  const auto token = open_token(*state, *row, refused);
  if (!token) {
    co_return refused;
  }
  const ProbeResult outcome = co_await probe(row->base_url, *token);
  if (const auto* why = std::get_if<InstanceProbe>(&outcome)) {
    co_return co_await instance_page(state, id, status::ok, "", message(*why, row->base_url));
  }
  try {
    co_await gatekit::db::async_call(state->pool, tixhub::db::mark_youtrack_instance_verified, id);
  } catch (const std::exception& e) {
    failed = internal_error("recording the connection test", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  co_return co_await instance_page(state, id, status::ok,
                                   "Connected as " + std::get<std::string>(outcome) + ".", "");
}

// Redirects to the form instead of rendering it here; with the row gone, that page shows its
// unconfigured variant.
asio::awaitable<gweb::Response> instance_remove(std::shared_ptr<const gweb::AppState> state,
                                                const gweb::Request& request) {
  const auto account = co_await gatekit::web::accounts::current_account(state, request.message);
  if (!account) {
    co_return to_login();
  }
  const std::int64_t id = account->id;
  std::optional<gweb::Response> failed;
  try {
    co_await gatekit::db::async_call(state->pool, tixhub::db::delete_youtrack_instance, id);
  } catch (const std::exception& e) {
    failed = internal_error("removing the youtrack instance", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  log::info(k_target, "youtrack instance removed for account", {{"account_id", id}});
  co_return to_page();
}

// Passes `state` by copy to each route, so they share one application state. Moving it into the
// first would leave the later ones with a null pointer.
gweb::Router routes(std::shared_ptr<const gweb::AppState> state) {
  gweb::Router router;
  router.get("/instance", gweb::with_state(state, instance_form));
  router.post("/instance", gweb::with_state(state, instance_set));
  router.post("/instance/test", gweb::with_state(state, instance_test));
  router.post("/instance/remove", gweb::with_state(state, instance_remove));
  return router;
}

}  // namespace tixhub::web::instance
