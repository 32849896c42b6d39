#pragma once
// The store of each account's YouTrack instance: one row per account in youtrack_instances.
// Operations block on the database (run them on a pool thread) and fail with their context
// phrase over the database error; after success one event under "tixhub::db".

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace tixhub::db
