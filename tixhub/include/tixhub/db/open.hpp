#pragma once
// Opening the web service's database with the MCP server's own migration on top of gatekit's,
// and the remedy an operator reads when the file was written by an incompatible build.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gatekit/db/migrate.hpp>
#include <gatekit/db/pool.hpp>

namespace tixhub::db {

// The server's migrations: version 1000, the table youtrack_instances.
std::vector<gatekit::db::Migration> instance_migrations();

// gatekit::db::open_with(url, instance_migrations()). When the recorded migration history does
// not match this build, throws instead one common::Error whose whole text is the remedy
// (incompatible_history_message), without causes; every other failure unchanged.
gatekit::db::Pool open_pool(std::string_view url);

// Whether the file holds all three tables of the schema before local accounts (hub_tokens,
// allowlist, users). Opens it read-only, outside the pool; any failure answers no.
bool has_legacy_hub_schema(std::string_view url);

// The migrator's history finding somewhere in the error's chain: its version, and whether it
// is the "modified" one.
std::optional<gatekit::db::HistoryFinding> incompatible_history(const std::exception& error);

// Five paragraphs: what is wrong with the file at `url`, the remedy, the `mv` line (the file's
// path, or the URL when it does not parse), what is lost, and that nothing was touched.
std::string incompatible_history_message(std::string_view url, std::int64_t version,
                                         bool legacy_tables);

}  // namespace tixhub::db
