#pragma once
// Opening the service's database: the only place a pool is built.

#include <string_view>
#include <vector>

#include <gatekit/db/migrate.hpp>
#include <gatekit/db/pool.hpp>

namespace gatekit::db {

// Creates the file's missing parent directories, opens the pool (creating the file when
// missing; foreign keys on and a 5-second busy timeout on every connection; at most 10
// connections) and runs generic_migrations() followed by `extra`. Errors, outermost first:
//   "creating parent directory for SQLite database: <dir>" over the system error,
//   "invalid SQLite URL: <url>" over the parser's error,
//   "opening SQLite pool" over the DbError,
//   "running SQLite migrations" over the MigrationError (history_finding() sees through it).
Pool open_with(std::string_view url, std::vector<Migration> extra);

}  // namespace gatekit::db
