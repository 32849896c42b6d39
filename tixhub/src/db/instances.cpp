/*
 * Keeps at most one YouTrack instance per account in the youtrack_instances table. Each function
 * borrows a pooled connection, runs one statement under an error context that names the step, and
 * logs once that has succeeded. Saving clears the verified mark, so a caller that has tested the
 * instance must mark it after the save, not before. The token arrives and leaves as encrypted
 * bytes and is kept out of the log lines.
 */
#include <tixhub/db/instances.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <gatekit/db/values.hpp>

namespace tixhub::db {

namespace gdb = gatekit::db;
namespace log = common::log;

namespace {

constexpr std::string_view k_target = "tixhub::db";

// Columns are fetched by name, so their order under SELECT * does not matter. label and
// verified_at may be NULL.
YouTrackInstance read_instance(const gdb::Row& row) {
  YouTrackInstance out;
  out.account_id = row.get<std::int64_t>("account_id");
  out.base_url = row.get<std::string>("base_url");
  out.token_enc = row.get<gdb::Blob>("token_enc");
  out.label = row.get<std::optional<std::string>>("label");
  out.created_at = row.get<std::int64_t>("created_at");
  out.updated_at = row.get<std::int64_t>("updated_at");
  out.verified_at = row.get<std::optional<std::int64_t>>("verified_at");
  return out;
}

}  // namespace

std::optional<YouTrackInstance> get_youtrack_instance(const gdb::Pool& pool,
                                                      std::int64_t account_id) {
  auto instance = common::with_context("fetching youtrack instance", [&] {
    // Acquired inside the lambda, so a failure to get a connection carries the context too, and
    // the lease ends before the log call.
    auto lease = pool.acquire();
    return lease->query_optional("SELECT * FROM youtrack_instances WHERE account_id = ?",
                                 read_instance, account_id);
  });
  log::debug(k_target, "db: get youtrack instance",
             {{"account_id", account_id}, {"found", log::Value(instance.has_value())}});
  return instance;
}

void upsert_youtrack_instance(const gdb::Pool& pool, std::int64_t account_id,
                              std::string_view base_url, std::span<const std::uint8_t> token_enc,
                              const std::optional<std::string>& label) {
  common::with_context("storing youtrack instance", [&] {
    // One clock reading serves both timestamps of a new row. On conflict created_at is left alone:
    // saved at 1000 and again at 2000, the row holds created_at 1000, updated_at 2000 and
    // verified_at NULL.
    const std::int64_t now = gdb::now_unix();
    auto lease = pool.acquire();
    lease->execute(
        "INSERT INTO youtrack_instances "
        "(account_id, base_url, token_enc, label, created_at, updated_at, verified_at) "
        "VALUES (?, ?, ?, ?, ?, ?, NULL) "
        "ON CONFLICT(account_id) DO UPDATE SET base_url = excluded.base_url, "
        "token_enc = excluded.token_enc, label = excluded.label, "
        "updated_at = excluded.updated_at, verified_at = NULL",
        account_id, base_url, token_enc, label, now, now);
  });
  log::info(k_target, "db: stored youtrack instance",
            {{"account_id", account_id}, {"base_url", base_url}});
}

// Changes verified_at alone. An account without a row matches nothing, which is no error.
void mark_youtrack_instance_verified(const gdb::Pool& pool, std::int64_t account_id) {
  common::with_context("marking youtrack instance verified", [&] {
    const std::int64_t now = gdb::now_unix();
    pool.acquire()->execute("UPDATE youtrack_instances SET verified_at = ? WHERE account_id = ?",
                            now, account_id);
  });
  log::debug(k_target, "db: marked youtrack instance verified", {{"account_id", account_id}});
}

void delete_youtrack_instance(const gdb::Pool& pool, std::int64_t account_id) {
  // The row count only feeds the log: deleting an absent instance succeeds and logs deleted as
  // false.
  const std::uint64_t changed = common::with_context("deleting youtrack instance", [&] {
    return pool.acquire()->execute("DELETE FROM youtrack_instances WHERE account_id = ?",
                                   account_id);
  });
  log::info(k_target, "db: delete youtrack instance",
            {{"account_id", account_id}, {"deleted", log::Value(changed > 0)}});
}

}  // namespace tixhub::db
