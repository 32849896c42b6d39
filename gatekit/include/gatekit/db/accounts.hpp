#pragma once
// Storage of local accounts, their second factor and recovery codes, and the administrator's
// free-form settings.
//
// Every operation blocks on the database (run it on a pool thread: pool.hpp), runs one
// statement or, where noted, one transaction, and binds its values as "?" parameters. A
// failure is the database error under the operation's context phrase (common::Error; the
// DbError stays inside, so callers may still catch it). Nothing is retried. After success one
// event under the target "gatekit::db", never carrying a secret, hash or password. Emails are
// normalised here, so callers pass them as typed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gatekit/db/pool.hpp>

namespace gatekit::db {

struct Account {
  std::int64_t id = 0;
  std::string email;
  std::string password_hash;
  std::optional<Blob> totp_secret_enc;
  std::optional<std::int64_t> totp_enrolled_at;
  std::optional<std::int64_t> totp_last_step;
  std::string status;
  bool is_admin = false;
  std::int64_t created_at = 0;
  std::int64_t session_epoch = 0;

  // Only "active" (byte for byte) may sign in. The second factor is on once
  // totp_enrolled_at is set.
  bool is_active() const { return status == "active"; }
};

// One line of the administrator's account list.
struct AdminAccountRow {
  std::int64_t id = 0;
  std::string email;
  std::string status;
  bool is_admin = false;
  bool totp_enrolled = false;
  std::int64_t created_at = 0;
};

struct Setting {
  std::string key;
  std::string value;
};

// Active, no second factor, epoch 0. A taken email fails with "creating account" over the
// UNIQUE constraint error.
Account create_account(const Pool& pool, std::string_view email, std::string_view password_hash,
                       bool is_admin);
// The account the configured administrator email signs up: an administrator only while no
// administrator exists, decided inside the insert so two sign-ups cannot both become one.
// Fails like create_account.
Account create_bootstrap_account(const Pool& pool, std::string_view email,
                                 std::string_view password_hash);
std::optional<Account> get_account_by_id(const Pool& pool, std::int64_t id);
std::optional<Account> get_account_by_email(const Pool& pool, std::string_view email);
void update_password(const Pool& pool, std::int64_t account_id, std::string_view password_hash);
// One transaction: the new hash, every live access and refresh token revoked and the session
// epoch raised by one, so every other browser is signed out. The new epoch, or nothing when
// the account is gone.
std::optional<std::int64_t> change_password(const Pool& pool, std::int64_t account_id,
                                            std::string_view password_hash);
// Whether a row went; its codes, tokens and dependent rows go with it.
bool delete_account(const Pool& pool, std::int64_t account_id);
void set_account_status(const Pool& pool, std::int64_t account_id, std::string_view status);

// Stores a sealed secret for enrolment and switches the second factor off until it is
// confirmed.
void set_totp_secret(const Pool& pool, std::int64_t account_id, const Blob& sealed_secret);
// Enrolled now, with the confirming code's step recorded so that code cannot be replayed.
void complete_totp_enrolment(const Pool& pool, std::int64_t account_id, std::int64_t step);
// As complete_totp_enrolment, but only while the staged secret is still `staged_secret` and
// the step is above the last one spent: false when another request staged a new secret or
// spent this step first.
bool complete_staged_totp_enrolment(const Pool& pool, std::int64_t account_id,
                                    const Blob& staged_secret, std::int64_t step);
// Re-enrolment of an enrolled account: the new sealed secret replaces the old one, enrolled
// now, with the confirming step spent. Only while the factor is on and the step is above the
// last one spent.
bool replace_totp_enrolment(const Pool& pool, std::int64_t account_id, const Blob& sealed_secret,
                            std::int64_t step);
// The claim on a time step: changes the row (true) only when the stored step is NULL or
// smaller, so of two requests with one code at most one succeeds.
bool record_totp_step(const Pool& pool, std::int64_t account_id, std::int64_t step);

// One transaction: every earlier code goes, spent or not, and these hashes come in unused.
void replace_recovery_codes(const Pool& pool, std::int64_t account_id,
                            const std::vector<std::string>& code_hashes);
// Spends an unused code of this account; true when exactly one row changed.
bool redeem_recovery_code(const Pool& pool, std::int64_t account_id, std::string_view code_hash);
// The hashes of the account's unused codes, so a typed code can be compared with each in
// constant time before one is spent.
std::vector<std::string> list_unused_recovery_code_hashes(const Pool& pool,
                                                          std::int64_t account_id);
std::int64_t count_unused_recovery_codes(const Pool& pool, std::int64_t account_id);
// One transaction: TOTP secret, enrolment and last step cleared, every recovery code deleted.
void reset_totp(const Pool& pool, std::int64_t account_id);

// One transaction: status "banned" and every live access and refresh token revoked; returns
// how many tokens were revoked.
std::uint64_t ban_account_and_revoke_tokens(const Pool& pool, std::int64_t account_id);
// One transaction: every live token revoked and the session epoch raised by one, which ends
// every browser session; the status stays. Returns how many tokens were revoked.
std::uint64_t force_logout_account(const Pool& pool, std::int64_t account_id);

// Newest first; of accounts created in the same second, the higher id first.
std::vector<AdminAccountRow> list_admin_account_rows(const Pool& pool);
// In binary key order.
std::vector<Setting> list_settings(const Pool& pool);
// Inserts, or replaces the value of an existing key. Stored as given.
void set_setting(const Pool& pool, std::string_view key, std::string_view value);

}  // namespace gatekit::db
