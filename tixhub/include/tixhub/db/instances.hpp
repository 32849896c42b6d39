#pragma once
// The store of each account's YouTrack instance: one row per account in youtrack_instances.
// Operations block on the database (run them on a pool thread) and fail with their context
// phrase over the database error; after success one event under "tixhub::db".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <gatekit/db/connection.hpp>
#include <gatekit/db/pool.hpp>

namespace tixhub::db {

struct YouTrackInstance {
  std::int64_t account_id = 0;
  std::string base_url;
  gatekit::db::Blob token_enc;  // sealed with the master key
  std::optional<std::string> label;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> verified_at;
};

// The account's row, or nothing. Context "fetching youtrack instance"; DEBUG "db: get youtrack
// instance" (account_id, found).
std::optional<YouTrackInstance> get_youtrack_instance(const gatekit::db::Pool& pool,
                                                      std::int64_t account_id);

// Inserts the account's row or replaces its values, keeping created_at; either way updated_at
// is now and verified_at NULL. Context "storing youtrack instance"; INFO "db: stored youtrack
// instance" (account_id, base_url).
void upsert_youtrack_instance(const gatekit::db::Pool& pool, std::int64_t account_id,
                              std::string_view base_url, std::span<const std::uint8_t> token_enc,
                              const std::optional<std::string>& label);

// Stamps verified_at with now; no row is no error. Context "marking youtrack instance
// verified"; DEBUG "db: marked youtrack instance verified" (account_id).
void mark_youtrack_instance_verified(const gatekit::db::Pool& pool, std::int64_t account_id);

// No row is no error. Context "deleting youtrack instance"; INFO "db: delete youtrack instance"
// (account_id, deleted).
void delete_youtrack_instance(const gatekit::db::Pool& pool, std::int64_t account_id);

}  // namespace tixhub::db
