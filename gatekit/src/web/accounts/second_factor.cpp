// The second factor: TOTP enrolment (and re-enrolment of an enrolled account), recovery codes,
// and the second step of sign-in.

#include <boost/url/parse.hpp>

#include <common/log.hpp>
#include <common/secret_string.hpp>
#include <common/text.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/totp.hpp>
#include <gatekit/web/accounts/accounts.hpp>
#include <gatekit/web/accounts/current_account.hpp>
#include <gatekit/web/anti_forgery.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/templates/account_pages.hpp>

#include "internal.hpp"

namespace gatekit::web::accounts {

namespace asio = boost::asio;
namespace log = common::log;
using detail::k_target;

namespace {

// Twenty bytes are 160 bits, or 32 characters in base32. open_reenrol_token checks for exactly
// this length, so a change here also makes it refuse the tokens in enrolment pages that are
// already open.
constexpr std::size_t k_secret_bytes = 20;
// Six bytes give 48 random bits and encode to exactly eight base64url characters, with no partial
// group at the end.
constexpr std::size_t k_recovery_code_bytes = 6;
constexpr std::size_t k_recovery_code_count = 10;
constexpr std::string_view k_enrol_code_refused =
    "That code is not valid. Check your device's clock and try the current code.";
constexpr std::string_view k_code_refused = "That code is not valid.";
// Leads the sealed plaintext, so that other data encrypted with the same key is not taken for a
// re-enrolment token. Its length also fixes the offsets that open_reenrol_token reads from.
constexpr std::string_view k_reenrol_label = "gatekit totp re-enrolment";

// The host part of the public base URL, without scheme, port or path, becomes the issuer in the
// otpauth URI. A URL that does not parse or has no host falls back to a fixed name, so a page can
// still be built.
std::string issuer_of(const HttpConfig& config) {
  const auto url = boost::urls::parse_absolute_uri(config.public_base_url);
  if (!url || !url->has_authority() || url->host().empty()) {
    return "gatekit";
  }
  return url->host();
}

// Appends exactly eight bytes, highest first, which gives the ids in the token a fixed width. The
// value is shifted as unsigned so that negative numbers keep their bit pattern; 258 becomes six
// zero bytes, then 1 and 2.
void put_be64(crypto::Bytes& out, std::int64_t value) {
  auto v = static_cast<std::uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
  }
}

// Reverses put_be64. It reads eight bytes without a bounds check, so the caller must have checked
// the length first.
std::int64_t get_be64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) {
    v = (v << 8) | p[i];
  }
  return static_cast<std::int64_t>(v);
}

// The new secret of a re-enrolment travels in the enrolment page, sealed with the master key
// and tied to the account and its session epoch, so the enrolled factor stays untouched until
// a code from the new one is confirmed.
std::string seal_reenrol_token(const AppState& state, const db::Account& account,
                               crypto::ByteView secret) {
  // The layout is the label, a zero byte, the account id, the session epoch and then the secret.
  // With the 25-character label, the id starts at offset 26, the epoch at 34 and the secret at 42,
  // for 62 bytes in all. open_reenrol_token depends on this order.
  crypto::Bytes plain(k_reenrol_label.begin(), k_reenrol_label.end());
  plain.push_back(0);
  put_be64(plain, account.id);
  put_be64(plain, account.session_epoch);
  plain.insert(plain.end(), secret.begin(), secret.end());
  const auto sealed = state.crypto.encrypt(plain);
  crypto::wipe(plain);
  return crypto::base64url_encode(sealed);
}

// Gives back the secret only if the token decrypts and was sealed for this account in its current
// session epoch. Bad base64, a failed decryption and a mismatch all end as an empty result,
// because the token comes from a form field and the caller treats each case alike.
std::optional<crypto::SecretBytes> open_reenrol_token(const AppState& state,
                                                      const db::Account& account,
                                                      std::string_view token) {
  try {
    const auto plain = state.crypto.decrypt(crypto::base64url_decode(token));
    const std::size_t head = k_reenrol_label.size() + 1;
    // The size test has to stay first: the later conditions read at fixed offsets and run only
    // once the length is known to be 26 + 16 + 20 = 62 bytes.
    if (plain.size() != head + 16 + k_secret_bytes ||
        plain.as_text().substr(0, k_reenrol_label.size()) != k_reenrol_label ||
        get_be64(plain.data() + head) != account.id ||
        get_be64(plain.data() + head + 8) != account.session_epoch) {
      return std::nullopt;
    }
    return crypto::SecretBytes(plain.view().subspan(head + 16));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Response recovery_codes_page(const std::vector<std::string>& codes, std::string continue_to) {
  return templates::render(http::status::ok,
                           templates::RecoveryCodesTemplate{codes, std::move(continue_to)}.page());
}

Response verify_page(http::status status, std::string_view error, std::string csrf) {
  return templates::render(
      status, templates::TotpVerifyTemplate{std::string(error), std::move(csrf)}.page());
}

// The database receives these hashes and not the codes. totp_verify hashes the typed code with the
// same function before comparing, so the two places must change together.
std::vector<std::string> hashes_of(const std::vector<std::string>& codes) {
  std::vector<std::string> hashes;
  hashes.reserve(codes.size());
  for (const auto& code : codes) {
    hashes.push_back(crypto::sha256_hex(code));
  }
  return hashes;
}

}  // namespace

// Shows the secret both as base32 text for typing and as an otpauth URI. The re-enrolment token is
// given only when the secret is not stored on the account; the page carries it so that the
// confirming POST can bring the secret back.
Response totp_enrol_page(const AppState& state, const db::Account& account, crypto::ByteView secret,
                         std::string_view error, http::status status, std::string_view csrf_token,
                         std::optional<std::string> reenrol_token) {
  templates::TotpEnrolTemplate page;
  page.secret = totp::base32_encode(secret);
  page.otpauth_uri = totp::otpauth_uri(issuer_of(state.config), account.email, secret);
  page.error = std::string(error);
  page.csrf_token = std::string(csrf_token);
  page.reenrol_token = std::move(reenrol_token);
  return templates::render(status, page.page());
}

// An empty result means either that no secret is stored or that it could not be decrypted; only
// the second is logged. totp_enrol then sends the user back to the enrolment form, while
// totp_verify goes on to try the input as a recovery code.
std::optional<crypto::SecretBytes> decrypt_totp_secret(const AppState& state,
                                                       const db::Account& account) {
  if (!account.totp_secret_enc) {
    return std::nullopt;
  }
  try {
    return state.crypto.decrypt(*account.totp_secret_enc);
  } catch (const std::exception& e) {
    log::error(k_target, "stored TOTP secret could not be decrypted",
               {{"account_id", account.id}, {"error", std::string_view(detail::one_line(e))}});
    return std::nullopt;
  }
}

std::vector<std::string> generate_recovery_codes() {
  std::vector<std::string> codes;
  codes.reserve(k_recovery_code_count);
  for (std::size_t i = 0; i < k_recovery_code_count; ++i) {
    const auto bytes = crypto::random_secret(k_recovery_code_bytes);
    codes.push_back(crypto::base64url_encode(bytes.view()));
  }
  return codes;
}

// Each visit by an account that is not yet enrolled draws a new secret and stages it on the
// account. Reloading the page therefore replaces the secret that an earlier page showed, and a
// code has to come from the latest one.
asio::awaitable<Response> totp_enrol_form(State state, const Request& request) {
  auto account = co_await current_account(state, request.message);
  if (!account) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  const std::string csrf = anti_forgery::token_for(*state, request.message);
  if (account->totp_enrolled_at) {
    // A visit must not switch an enrolled factor off: re-enrolment starts with a POST.
    co_return templates::render(http::status::ok, templates::TotpReenrolTemplate{csrf}.page());
  }
  const auto secret = crypto::random_secret(k_secret_bytes);
  db::Blob sealed;
  try {
    sealed = state->crypto.encrypt(secret.view());
  } catch (const std::exception& e) {
    co_return internal_error("encrypting TOTP secret", e);
  }
  std::optional<Response> failed;
  try {
    // The secret is stored before it is shown, so the user does not set up a device with a secret
    // that failed to save.
    co_await db::async_call(state->pool, db::set_totp_secret, account->id, sealed);
  } catch (const std::exception& e) {
    failed = internal_error("staging TOTP secret", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  co_return totp_enrol_page(*state, *account, secret.view(), "", http::status::ok, csrf);
}

// Writes nothing to the database. The new secret exists only in the returned page, in the clear
// for the device and sealed in the token, so leaving the page keeps the old factor working.
asio::awaitable<Response> totp_reenrol(State state, const Request& request) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  auto account = co_await current_account(state, request.message);
  if (!account) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  if (!account->totp_enrolled_at) {
    co_return oauth_as::redirect_with_cookie("/totp/enrol", std::nullopt);
  }
  const auto secret = crypto::random_secret(k_secret_bytes);
  std::string token;
  try {
    token = seal_reenrol_token(*state, *account, secret.view());
  } catch (const std::exception& e) {
    co_return internal_error("encrypting TOTP secret", e);
  }
  log::info(k_target, "TOTP re-enrolment started", {{"account_id", account->id}});
  co_return totp_enrol_page(*state, *account, secret.view(), "", http::status::ok,
                            anti_forgery::token_for(*state, request.message), std::move(token));
}

// Confirms either kind of enrolment. With a token in the form the new secret comes from that
// token; without one it is the secret staged by totp_enrol_form. Both paths then share the code
// check, the new recovery codes and the signed-in session.
asio::awaitable<Response> totp_enrol(State state, const Request& request, Form<CodeForm> form) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  auto account = co_await current_account(state, request.message);
  if (!account) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  const std::string csrf = anti_forgery::token_for(*state, request.message);
  const std::int64_t id = account->id;
  const std::optional<std::string>& reenrol = form.value.reenrol_token;

  std::optional<crypto::SecretBytes> secret;
  if (reenrol) {
    secret = open_reenrol_token(*state, *account, *reenrol);
    // A token counts only while the account is still enrolled. Otherwise there is no factor to
    // replace, and the user starts again at the enrolment form.
    if (!secret || !account->totp_enrolled_at) {
      co_return oauth_as::redirect_with_cookie("/totp/enrol", std::nullopt);
    }
  } else {
    secret = decrypt_totp_secret(*state, *account);
    if (!secret) {
      co_return oauth_as::redirect_with_cookie("/totp/enrol", std::nullopt);
    }
  }

  const auto step =
      totp::verify_code(secret->view(), form.value.code, db::now_unix(), account->totp_last_step);
  // Stays false both when the code matches no step and when the database call declines the change.
  // The user sees the same refusal for either.
  bool confirmed = false;
  if (step) {
    std::optional<Response> failed;
    try {
      if (reenrol) {
        const db::Blob sealed = state->crypto.encrypt(secret->view());
        confirmed =
            co_await db::async_call(state->pool, db::replace_totp_enrolment, id, sealed, *step);
      } else {
        // Passes along the very ciphertext whose secret the code was checked against, which lets
        // the update be tied to that staged secret and not to one staged by another visit in the
        // meantime.
        confirmed = co_await db::async_call(state->pool, db::complete_staged_totp_enrolment, id,
                                            *account->totp_secret_enc, *step);
      }
    } catch (const std::exception& e) {
      failed = internal_error("completing TOTP enrolment", e);
    }
    if (failed) {
      co_return std::move(*failed);
    }
  }
  if (!confirmed) {
    log::info(k_target, "TOTP enrolment code rejected", {{"account_id", id}});
    // Shows the same secret and token again, so a mistyped code can be retried without setting up
    // the device anew.
    co_return totp_enrol_page(*state, *account, secret->view(), k_enrol_code_refused,
                              http::status::bad_request, csrf, reenrol);
  }

  // The codes are made only after the factor is confirmed. Their plain form goes into this one
  // response, and what is stored cannot be turned back into them.
  const auto codes = generate_recovery_codes();
  auto hashes = hashes_of(codes);
  std::optional<Response> failed;
  try {
    co_await db::async_call(state->pool, db::replace_recovery_codes, id, std::move(hashes));
  } catch (const std::exception& e) {
    failed = internal_error("storing recovery codes", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  log::info(k_target, "TOTP enrolment completed", {{"account_id", id}});

  // The target is read from the request's own session, because the new session below does not
  // carry it. It goes into the recovery codes page instead, so the user sees the codes before
  // moving on.
  std::string continue_to = pending_return_to(*state, request.message).value_or("/account");
  session::BrowserSession browser;
  browser.account_id = id;
  browser.session_epoch = account->session_epoch;
  co_return reseal(*state, browser, recovery_codes_page(codes, std::move(continue_to)));
}

// Needs only a pending sign-in from the password step. The account itself is not loaded here; its
// state is checked when the code is posted.
asio::awaitable<Response> totp_verify_form(State state, const Request& request) {
  if (!pending_account_id(*state, request.message)) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  co_return verify_page(http::status::ok, "", anti_forgery::token_for(*state, request.message));
}

// Finishes a pending sign-in. The input is tried as a TOTP code first and as a recovery code only
// if no time step matched, so one field serves both.
asio::awaitable<Response> totp_verify(State state, const Request& request, Form<CodeForm> form) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  const auto pending = pending_account_id(*state, request.message);
  if (!pending) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  const auto return_to = pending_return_to(*state, request.message);
  const std::string csrf = anti_forgery::token_for(*state, request.message);

  std::optional<db::Account> account;
  std::optional<Response> failed;
  try {
    account = co_await db::async_call(state->pool, db::get_account_by_id, *pending);
  } catch (const std::exception& e) {
    failed = internal_error("loading account", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  if (!account) {
    co_return oauth_as::redirect_clearing_cookie("/login");
  }
  // The row is loaded afresh and checked again, since the account may have been disabled or lost
  // its factor after the password was accepted.
  if (!account->is_active() || !account->totp_enrolled_at) {
    log::warn(k_target, "second factor refused: account is not an active, enrolled account",
              {{"account_id", account->id}, {"status", std::string_view(account->status)}});
    co_return oauth_as::redirect_clearing_cookie("/login");
  }
  const std::int64_t id = account->id;

  // The claim is taken before the code is looked at and released only after a successful sign-in,
  // so a wrong code leaves it standing against the limit. A refusal here shows the same text as a
  // wrong code.
  const auto claim = state->attempts->claim(detail::attempt_keys(request, id));
  if (!claim) {
    log::warn(k_target, "second factor refused: too many failed attempts", {{"account_id", id}});
    co_return verify_page(http::status::unauthorized, k_code_refused, csrf);
  }

  // Records that the input was a valid TOTP code, even if its step could not be claimed. Such
  // input is refused outright and is not tried as a recovery code.
  bool step_taken = false;
  if (const auto secret = decrypt_totp_secret(*state, *account)) {
    const auto step =
        totp::verify_code(secret->view(), form.value.code, db::now_unix(), account->totp_last_step);
    if (step) {
      step_taken = true;
      bool recorded = false;
      try {
        // Two requests with the same code can both pass verify_code, as each loaded the account
        // before the other stored its step. The result of this call therefore decides whether the
        // sign-in goes ahead.
        recorded = co_await db::async_call(state->pool, db::record_totp_step, id, *step);
      } catch (const std::exception& e) {
        failed = internal_error("recording TOTP step", e);
      }
      if (failed) {
        co_return std::move(*failed);
      }
      if (recorded) {
        state->attempts->release(*claim);
        log::info(k_target, "second factor accepted; local account signed in",
                  {{"account_id", id}});
        co_return resume_signed_in(*state, id, account->session_epoch, return_to);
      }
    }
  }

  if (!step_taken) {
    // Surrounding spaces from pasting are dropped, but letter case is kept, because upper and
    // lower case are different characters in base64url.
    const std::string hash = crypto::sha256_hex(common::text::trim(form.value.code));
    bool redeemed = false;
    try {
      const auto unused =
          co_await db::async_call(state->pool, db::list_unused_recovery_code_hashes, id);
      // Every stored hash is compared in full, so the timing tells nothing about near misses.
      std::optional<std::string> match;
      for (const auto& stored : unused) {
        if (crypto::constant_time_equal(crypto::as_bytes(stored), crypto::as_bytes(hash))) {
          match = stored;
        }
      }
      if (match) {
        // The list was read in an earlier call, so another request may have used the code since.
        // Only a true result from this call signs the user in.
        redeemed = co_await db::async_call(state->pool, db::redeem_recovery_code, id,
                                           std::string_view(*match));
      }
    } catch (const std::exception& e) {
      failed = internal_error("redeeming recovery code", e);
    }
    if (failed) {
      co_return std::move(*failed);
    }
    if (redeemed) {
      state->attempts->release(*claim);
      log::warn(k_target, "recovery code redeemed; local account signed in", {{"account_id", id}});
      co_return resume_signed_in(*state, id, account->session_epoch, return_to);
    }
  }

  log::info(k_target, "second factor refused: code not accepted", {{"account_id", id}});
  co_return verify_page(http::status::unauthorized, k_code_refused, csrf);
}

}  // namespace gatekit::web::accounts
