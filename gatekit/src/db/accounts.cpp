/*
 * Stores accounts, their second factor, recovery codes and the settings table in SQLite. Single
 * statements run through on_connection; work that must succeed or fail as a whole uses begin, runs
 * its statements on the leased connection and ends with commit, and an exception in between rolls
 * everything back. Rules that concurrent requests could break, such as spending a TOTP step or a
 * recovery code once, sit in the WHERE clause of one UPDATE, and the number of changed rows tells
 * the caller whether it won. Emails pass through normalize_email on both insert and lookup, so the
 * two always agree.
 */
#include <gatekit/db/accounts.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <gatekit/db/values.hpp>

#include "operation.hpp"

namespace gatekit::db {

namespace {

namespace log = common::log;
using detail::on_connection;
constexpr std::string_view k_target = detail::k_log_target;

// Reads columns by name, so SELECT * keeps working if the column order changes. The three TOTP
// columns are optional because NULL has a meaning there: no secret, not enrolled, no step spent
// yet.
Account read_account(const Row& r) {
  Account a;
  a.id = r.get<std::int64_t>("id");
  a.email = r.get<std::string>("email");
  a.password_hash = r.get<std::string>("password_hash");
  a.totp_secret_enc = r.get<std::optional<Blob>>("totp_secret_enc");
  a.totp_enrolled_at = r.get<std::optional<std::int64_t>>("totp_enrolled_at");
  a.totp_last_step = r.get<std::optional<std::int64_t>>("totp_last_step");
  a.status = r.get<std::string>("status");
  a.is_admin = r.get<bool>("is_admin");
  a.created_at = r.get<std::int64_t>("created_at");
  a.session_epoch = r.get<std::int64_t>("session_epoch");
  return a;
}

AdminAccountRow read_admin_row(const Row& r) {
  AdminAccountRow a;
  a.id = r.get<std::int64_t>("id");
  a.email = r.get<std::string>("email");
  a.status = r.get<std::string>("status");
  a.is_admin = r.get<bool>("is_admin");
  // This column exists only as an alias computed in the query of list_admin_account_rows, so a
  // plain SELECT * can't feed this reader.
  a.totp_enrolled = r.get<bool>("totp_enrolled");
  a.created_at = r.get<std::int64_t>("created_at");
  return a;
}

Setting read_setting(const Row& r) {
  return Setting{r.get<std::string>("key"), r.get<std::string>("value")};
}

// The two statements every revocation runs; returns the tokens whose flag went from 0 to 1.
std::uint64_t revoke_all_tokens(Connection& c, std::int64_t account_id) {
  // Opens no transaction itself; callers pass the connection of one they have begun, so both
  // tables change together. The revoked = 0 test keeps old revocations out of the count: two live
  // and one revoked access token plus three live refresh tokens give 5.
  std::uint64_t revoked = common::with_context("revoking account access tokens", [&] {
    return c.execute("UPDATE access_tokens SET revoked = 1 WHERE account_id = ? AND revoked = 0",
                     account_id);
  });
  revoked += common::with_context("revoking account refresh tokens", [&] {
    return c.execute("UPDATE refresh_tokens SET revoked = 1 WHERE account_id = ? AND revoked = 0",
                     account_id);
  });
  return revoked;
}

// Member order matters: tx is declared last and so destroyed first, which lets its rollback run
// while the connection is still leased.
struct OpenTransaction {
  Pool::Lease lease;
  Transaction tx;
};

// Takes a connection and starts the transaction under one error context. The local tx gives up its
// open flag when moved, so its destructor doesn't roll back what the caller has just received.
OpenTransaction begin(const Pool& pool, std::string_view context) {
  return common::with_context(context, [&] {
    auto lease = pool.acquire();
    Transaction tx(*lease);
    return OpenTransaction{std::move(lease), std::move(tx)};
  });
}

void commit(OpenTransaction& t, std::string_view context) {
  common::with_context(context, [&] { t.tx.commit(); });
}

}  // namespace

Account create_account(const Pool& pool, std::string_view email, std::string_view password_hash,
                       bool is_admin) {
  std::string normalized = normalize_email(email);
  on_connection(pool, "creating account", [&](Connection& c) {
    c.execute(
        "INSERT INTO accounts (email, password_hash, status, is_admin, created_at) "
        "VALUES (?, ?, ?, ?, ?)",
        normalized, password_hash, "active", is_admin, now_unix());
  });
  log::info(k_target, "db: created account",
            {{"email", log::Value(normalized)}, {"is_admin", log::Value(is_admin)}});
  // The stored row is read back to pick up the id and the column defaults. This is a separate step
  // from the insert, so a row deleted in between ends in the exception below.
  auto account = get_account_by_email(pool, normalized);
  if (!account) {
    throw common::Error("account vanished after insert");
  }
  return std::move(*account);
}

// Makes the new account an administrator only if there is none yet. The subquery runs inside the
// INSERT, so two simultaneous calls can't both find the table without an administrator: the first
// row gets is_admin 1, the second 0.
Account create_bootstrap_account(const Pool& pool, std::string_view email,
                                 std::string_view password_hash) {
  std::string normalized = normalize_email(email);
  on_connection(pool, "creating account", [&](Connection& c) {
    c.execute(
        "INSERT INTO accounts (email, password_hash, status, is_admin, created_at) "
        "VALUES (?, ?, ?, NOT EXISTS (SELECT 1 FROM accounts WHERE is_admin = 1), ?)",
        normalized, password_hash, "active", now_unix());
  });
  auto account = get_account_by_email(pool, normalized);
  if (!account) {
    throw common::Error("account vanished after insert");
  }
  // Logged after the read-back, unlike in create_account, because the database decided is_admin.
  log::info(k_target, "db: created account",
            {{"email", log::Value(normalized)}, {"is_admin", log::Value(account->is_admin)}});
  return std::move(*account);
}

std::optional<Account> get_account_by_id(const Pool& pool, std::int64_t id) {
  auto account = on_connection(pool, "fetching account by id", [&](Connection& c) {
    return c.query_optional("SELECT * FROM accounts WHERE id = ?", read_account, id);
  });
  log::debug(k_target, "db: get account by id",
             {{"id", id}, {"found", log::Value(account.has_value())}});
  return account;
}

// Normalises the address itself, so callers may pass it as typed.
std::optional<Account> get_account_by_email(const Pool& pool, std::string_view email) {
  std::string normalized = normalize_email(email);
  auto account = on_connection(pool, "fetching account by email", [&](Connection& c) {
    return c.query_optional("SELECT * FROM accounts WHERE email = ?", read_account, normalized);
  });
  log::debug(k_target, "db: get account by email",
             {{"email", log::Value(normalized)}, {"found", log::Value(account.has_value())}});
  return account;
}

// Changes the hash alone. Tokens and session epoch stay as they are; change_password is the
// variant that also ends existing access.
void update_password(const Pool& pool, std::int64_t account_id, std::string_view password_hash) {
  on_connection(pool, "updating account password", [&](Connection& c) {
    c.execute("UPDATE accounts SET password_hash = ? WHERE id = ?", password_hash, account_id);
  });
  log::info(k_target, "db: updated account password", {{"account_id", account_id}});
}

// Sets the hash, revokes the tokens and raises the session epoch in one transaction, so a new
// password is never stored with the old tokens still live. Returns the new epoch, for example 5
// where 4 was stored, or nothing if no account has this id; in that case the updates match no
// account and the commit still goes through.
std::optional<std::int64_t> change_password(const Pool& pool, std::int64_t account_id,
                                            std::string_view password_hash) {
  auto t = begin(pool, "starting password-change transaction");
  common::with_context("updating account password", [&] {
    t.lease->execute("UPDATE accounts SET password_hash = ? WHERE id = ?", password_hash,
                     account_id);
  });
  std::uint64_t revoked = revoke_all_tokens(*t.lease, account_id);
  common::with_context("bumping account session epoch", [&] {
    t.lease->execute("UPDATE accounts SET session_epoch = session_epoch + 1 WHERE id = ?",
                     account_id);
  });
  // Read before the commit, while the write lock is held, so the value is the one this call wrote
  // and not that of a later change.
  auto epoch = common::with_context("reading account session epoch", [&] {
    return t.lease->query_optional(
        "SELECT session_epoch FROM accounts WHERE id = ?",
        [](const Row& r) { return r.get<std::int64_t>("session_epoch"); }, account_id);
  });
  commit(t, "committing password-change transaction");
  log::info(k_target, "db: changed account password (revoked tokens, bumped session epoch)",
            {{"account_id", account_id}, {"revoked", revoked}});
  return epoch;
}

// Returns false if there was no such account. The statement names only the accounts table; removal
// of dependent rows rests on foreign keys, which SQLite enforces only on connections where they
// are switched on, see Connection::open.
bool delete_account(const Pool& pool, std::int64_t account_id) {
  bool deleted = on_connection(pool, "deleting account", [&](Connection& c) {
    return c.execute("DELETE FROM accounts WHERE id = ?", account_id) > 0;
  });
  log::info(k_target, "db: deleted account and cascaded credentials",
            {{"account_id", account_id}, {"deleted", log::Value(deleted)}});
  return deleted;
}

// The status is written as given, without a check against known values, and an unknown id changes
// nothing and raises no error.
void set_account_status(const Pool& pool, std::int64_t account_id, std::string_view status) {
  on_connection(pool, "updating account status", [&](Connection& c) {
    c.execute("UPDATE accounts SET status = ? WHERE id = ?", status, account_id);
  });
  log::info(k_target, "db: set account status", {{"account_id", account_id}, {"status", status}});
}

// Puts the account in the staged state: a secret is present but totp_enrolled_at is NULL, so it
// counts as not enrolled. This also ends an enrolment already in force. The last step is cleared
// because it was spent against the previous secret.
void set_totp_secret(const Pool& pool, std::int64_t account_id, const Blob& sealed_secret) {
  on_connection(pool, "staging TOTP secret", [&](Connection& c) {
    c.execute(
        "UPDATE accounts SET totp_secret_enc = ?, totp_enrolled_at = NULL, "
        "totp_last_step = NULL WHERE id = ?",
        sealed_secret, account_id);
  });
  log::info(k_target, "db: staged TOTP secret for enrolment", {{"account_id", account_id}});
}

// Completes unconditionally, whatever secret is stored. The step is saved as spent, so
// record_totp_step then returns false for that same step.
void complete_totp_enrolment(const Pool& pool, std::int64_t account_id, std::int64_t step) {
  on_connection(pool, "completing TOTP enrolment", [&](Connection& c) {
    c.execute("UPDATE accounts SET totp_enrolled_at = ?, totp_last_step = ? WHERE id = ?",
              now_unix(), step, account_id);
  });
  log::info(k_target, "db: completed TOTP enrolment", {{"account_id", account_id}});
}

// Completes only if the stored secret is still the one the caller checked the code against. If
// set_totp_secret has replaced it meanwhile, the blobs differ, no row matches and the result is
// false. The step test also makes a repeat with the same step fail.
bool complete_staged_totp_enrolment(const Pool& pool, std::int64_t account_id,
                                    const Blob& staged_secret, std::int64_t step) {
  bool changed = on_connection(pool, "completing TOTP enrolment", [&](Connection& c) {
    return c.execute(
               "UPDATE accounts SET totp_enrolled_at = ?, totp_last_step = ? "
               "WHERE id = ? AND totp_secret_enc = ? "
               "AND (totp_last_step IS NULL OR totp_last_step < ?)",
               now_unix(), step, account_id, staged_secret, step) > 0;
  });
  log::info(k_target, "db: completed TOTP enrolment",
            {{"account_id", account_id}, {"changed", log::Value(changed)}});
  return changed;
}

// Swaps the secret of an enrolled account in one statement, so there is no moment without a second
// factor. It returns false if the account isn't enrolled or the step isn't newer than the last
// one: with 100 stored, 100 is refused and 101 accepted.
bool replace_totp_enrolment(const Pool& pool, std::int64_t account_id, const Blob& sealed_secret,
                            std::int64_t step) {
  bool changed = on_connection(pool, "replacing TOTP enrolment", [&](Connection& c) {
    return c.execute(
               "UPDATE accounts SET totp_secret_enc = ?, totp_enrolled_at = ?, "
               "totp_last_step = ? WHERE id = ? AND totp_enrolled_at IS NOT NULL "
               "AND (totp_last_step IS NULL OR totp_last_step < ?)",
               sealed_secret, now_unix(), step, account_id, step) > 0;
  });
  log::info(k_target, "db: replaced TOTP enrolment",
            {{"account_id", account_id}, {"changed", log::Value(changed)}});
  return changed;
}

// Spends a time step, so one code can't be used twice. The test and the write are one statement:
// of two requests bringing step 101 while 100 is stored, one gets true and the other false. The IS
// NULL branch is needed because comparing NULL with a number is never true in SQL.
bool record_totp_step(const Pool& pool, std::int64_t account_id, std::int64_t step) {
  bool changed = on_connection(pool, "recording spent TOTP step", [&](Connection& c) {
    return c.execute(
               "UPDATE accounts SET totp_last_step = ? "
               "WHERE id = ? AND (totp_last_step IS NULL OR totp_last_step < ?)",
               step, account_id, step) > 0;
  });
  log::debug(k_target, "db: recorded spent TOTP step",
             {{"account_id", account_id}, {"step", step}});
  return changed;
}

// Old codes go and new ones come in one transaction, so a failed insert brings the old set back.
// An empty list simply leaves the account without codes.
void replace_recovery_codes(const Pool& pool, std::int64_t account_id,
                            const std::vector<std::string>& code_hashes) {
  auto t = begin(pool, "starting recovery-code transaction");
  common::with_context("clearing recovery codes", [&] {
    t.lease->execute("DELETE FROM account_recovery_codes WHERE account_id = ?", account_id);
  });
  // Taken once, so the codes of one set share the same created_at.
  std::int64_t now = now_unix();
  for (const auto& hash : code_hashes) {
    common::with_context("inserting recovery code", [&] {
      t.lease->execute(
          "INSERT INTO account_recovery_codes (account_id, code_hash, created_at) "
          "VALUES (?, ?, ?)",
          account_id, hash, now);
    });
  }
  commit(t, "committing recovery-code transaction");
  log::info(
      k_target, "db: replaced recovery codes",
      {{"account_id", account_id}, {"count", static_cast<std::uint64_t>(code_hashes.size())}});
}

// The used_at IS NULL test makes a code work once: the first call stamps the row and returns true,
// a second finds nothing to update and returns false. Used rows stay in the table until the set is
// replaced or reset.
bool redeem_recovery_code(const Pool& pool, std::int64_t account_id, std::string_view code_hash) {
  bool redeemed = on_connection(pool, "redeeming recovery code", [&](Connection& c) {
    return c.execute(
               "UPDATE account_recovery_codes SET used_at = ? "
               "WHERE account_id = ? AND code_hash = ? AND used_at IS NULL",
               now_unix(), account_id, code_hash) == 1;
  });
  log::info(k_target, "db: recovery code use",
            {{"account_id", account_id}, {"redeemed", log::Value(redeemed)}});
  return redeemed;
}

std::vector<std::string> list_unused_recovery_code_hashes(const Pool& pool,
                                                          std::int64_t account_id) {
  auto hashes = on_connection(pool, "listing unused recovery codes", [&](Connection& c) {
    return c.query_all(
        "SELECT code_hash FROM account_recovery_codes WHERE account_id = ? AND used_at IS NULL",
        [](const Row& r) { return r.get<std::string>("code_hash"); }, account_id);
  });
  log::debug(k_target, "db: listed unused recovery codes",
             {{"account_id", account_id}, {"count", static_cast<std::uint64_t>(hashes.size())}});
  return hashes;
}

std::int64_t count_unused_recovery_codes(const Pool& pool, std::int64_t account_id) {
  return on_connection(pool, "counting unused recovery codes", [&](Connection& c) {
    // An aggregate without GROUP BY yields one row even when nothing matches, so no codes reads as
    // 0; value_or only unwraps the optional.
    return c
        .query_optional(
            "SELECT count(*) AS unused FROM account_recovery_codes "
            "WHERE account_id = ? AND used_at IS NULL",
            [](const Row& r) { return r.get<std::int64_t>("unused"); }, account_id)
        .value_or(0);
  });
}

// Returns the account to having no second factor. Recovery codes are deleted in the same
// transaction, so none outlive the secret they stood in for.
void reset_totp(const Pool& pool, std::int64_t account_id) {
  auto t = begin(pool, "starting TOTP-reset transaction");
  common::with_context("clearing TOTP secret", [&] {
    t.lease->execute(
        "UPDATE accounts SET totp_secret_enc = NULL, totp_enrolled_at = NULL, "
        "totp_last_step = NULL WHERE id = ?",
        account_id);
  });
  common::with_context("clearing recovery codes", [&] {
    t.lease->execute("DELETE FROM account_recovery_codes WHERE account_id = ?", account_id);
  });
  commit(t, "committing TOTP-reset transaction");
  log::info(k_target, "db: reset second factor (cleared TOTP and recovery codes)",
            {{"account_id", account_id}});
}

// The new status and the revocations commit together, so a banned account is never left with live
// tokens by a failure halfway. Returns how many tokens were live until now.
std::uint64_t ban_account_and_revoke_tokens(const Pool& pool, std::int64_t account_id) {
  auto t = begin(pool, "starting revoke transaction");
  common::with_context("banning account", [&] {
    t.lease->execute("UPDATE accounts SET status = ? WHERE id = ?", "banned", account_id);
  });
  std::uint64_t revoked = revoke_all_tokens(*t.lease, account_id);
  commit(t, "committing revoke transaction");
  log::info(k_target, "db: banned account and revoked tokens",
            {{"account_id", account_id}, {"revoked", revoked}});
  return revoked;
}

// Does what change_password does to tokens and epoch, but leaves the password alone. Calling it
// again returns 0 if no token was issued in between, yet still raises the epoch.
std::uint64_t force_logout_account(const Pool& pool, std::int64_t account_id) {
  auto t = begin(pool, "starting force-logout transaction");
  std::uint64_t revoked = revoke_all_tokens(*t.lease, account_id);
  common::with_context("bumping account session epoch", [&] {
    t.lease->execute("UPDATE accounts SET session_epoch = session_epoch + 1 WHERE id = ?",
                     account_id);
  });
  commit(t, "committing force-logout transaction");
  log::info(k_target, "db: forced logout (revoked tokens, bumped session epoch)",
            {{"account_id", account_id}, {"revoked", revoked}});
  return revoked;
}

// Newest first, with id deciding between accounts created at the same time so the order is stable.
// Only the columns for display are selected; the password hash and the sealed secret are never
// read.
std::vector<AdminAccountRow> list_admin_account_rows(const Pool& pool) {
  auto rows = on_connection(pool, "listing admin account rows", [&](Connection& c) {
    return c.query_all(
        "SELECT id, email, status, is_admin, (totp_enrolled_at IS NOT NULL) AS totp_enrolled, "
        "created_at FROM accounts ORDER BY created_at DESC, id DESC",
        read_admin_row);
  });
  log::debug(k_target, "db: listed admin account rows",
             {{"count", static_cast<std::uint64_t>(rows.size())}});
  return rows;
}

std::vector<Setting> list_settings(const Pool& pool) {
  auto rows = on_connection(pool, "listing settings", [&](Connection& c) {
    return c.query_all("SELECT key, value FROM settings ORDER BY key", read_setting);
  });
  log::debug(k_target, "db: listed settings", {{"count", static_cast<std::uint64_t>(rows.size())}});
  return rows;
}

// Inserts the key or overwrites its value in one statement, so callers needn't know whether it
// exists. The log line carries the key but not the value.
void set_setting(const Pool& pool, std::string_view key, std::string_view value) {
  on_connection(pool, "setting setting", [&](Connection& c) {
    c.execute(
        "INSERT INTO settings (key, value) VALUES (?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        key, value);
  });
  log::info(k_target, "db: set setting", {{"key", key}});
}

}  // namespace gatekit::db
