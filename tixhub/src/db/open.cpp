/*
 * Opens the SQLite pool with the project's own migration and turns a failed history check into an
 * error that tells the operator how to recover. open_pool tries the open first; only when that
 * throws does it ask incompatible_history whether the exception is about recorded migrations. If
 * so, it may probe the file with has_legacy_hub_schema, and it passes the result to
 * incompatible_history_message. Other exceptions go on to the caller unchanged.
 */
#include <tixhub/db/open.hpp>

#include <array>

#include <fmt/format.h>

#include <common/error.hpp>
#include <gatekit/db/connection.hpp>
#include <gatekit/db/open.hpp>
#include <gatekit/db/url.hpp>

namespace tixhub::db {

namespace gdb = gatekit::db;

namespace {

// Shipped: never edit this text, its checksum is recorded in every database. Change the schema
// with a new migration.
constexpr std::string_view k_youtrack_instance =
    R"sql(-- Each account's upstream YouTrack instance: at most one row per account. The token is
-- sealed with the master key; times are Unix seconds; verified_at is NULL until a connection
-- test succeeds after the last save.

CREATE TABLE youtrack_instances (
    account_id INTEGER NOT NULL PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    base_url TEXT NOT NULL,
    token_enc BLOB NOT NULL,
    label TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    verified_at INTEGER
);
)sql";

// The probe's three placeholders, its comparison with 3 and the recovery message rely on this
// size, so a change here must reach them too.
constexpr std::array<std::string_view, 3> k_legacy_tables = {"hub_tokens", "allowlist", "users"};

}  // namespace

std::vector<gdb::Migration> instance_migrations() {
  return {gdb::Migration::simple(1000, "youtrack instance", std::string(k_youtrack_instance))};
}

std::optional<gdb::HistoryFinding> incompatible_history(const std::exception& error) {
  return gdb::history_finding(error);
}

// Tells whether all three old tables exist. A failure on the way, such as a bad URL or an
// unreadable file, counts as no, so the probe cannot replace the history error being reported.
bool has_legacy_hub_schema(std::string_view url) {
  try {
    gdb::ConnectOptions options = gdb::parse_url(url);
    // The probe must never create or change the file it looks at.
    options.read_only = true;
    options.create_if_missing = false;
    options.foreign_keys = false;
    const auto connection = gdb::Connection::open(options);
    const auto count = connection->query_optional(
        "SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name IN (?, ?, ?)",
        [](const gdb::Row& row) { return row.get<std::int64_t>("n"); }, k_legacy_tables[0],
        k_legacy_tables[1], k_legacy_tables[2]);
    // A table name occurs once in sqlite_master, so 3 means each name was found; a database with
    // two of them gives false.
    return count == 3;
  } catch (const std::exception&) {
    return false;
  }
}

std::string incompatible_history_message(std::string_view url, std::int64_t version,
                                         bool legacy_tables) {
  std::string path;
  try {
    path = gdb::parse_url(url).filename;
  } catch (const std::exception&) {
    // A URL that does not parse must still yield a message, so its raw text is used as the path.
    path = std::string(url);
  }
  const std::string detail =
      legacy_tables ? fmt::format(
                          "This database uses the pre-TIX-73 Hub-keyed schema: it still carries "
                          "the `{}`, `{}`, and `{}` tables, which the local-account model replaced "
                          "wholesale, so there is no row-level upgrade path from it.",
                          k_legacy_tables[0], k_legacy_tables[1], k_legacy_tables[2])
                    : std::string(
                          "Its recorded migration history does not match the one this build "
                          "ships, so the schema cannot be reconciled in place.");
  // For a file state.db the suggested command becomes mv state.db state.db.pre-tix-73, or ends in
  // state.db.incompatible in the other case.
  const std::string_view suffix = legacy_tables ? "pre-tix-73" : "incompatible";
  return fmt::format(
      "the SQLite state database at {} was written by an incompatible build and cannot be "
      "migrated in place (migration {} failed validation). {}\n\n"
      "Remedy: stop the service, move the file aside, and start again on a fresh database:\n\n"
      "    mv {} {}.{}\n\n"
      "Nothing carries over: accounts, stored YouTrack instance tokens, OAuth clients, and "
      "browser sessions all have to be recreated. After the restart, sign up again at /signup "
      "and re-add each account's YouTrack base URL and permanent token at /instance. Keep the "
      "same TIXHUB_MASTER_KEY and TIXHUB_SESSION_KEY as before; they are still required, and "
      "reusing them costs nothing even though the old file's contents are gone.\n\n"
      "The existing file is left untouched: nothing is deleted or renamed for you. See the "
      "troubleshooting table in docs/deployment.md.",
      url, version, detail, path, path, suffix);
}

gdb::Pool open_pool(std::string_view url) {
  std::optional<gdb::HistoryFinding> finding;
  try {
    return gdb::open_with(url, instance_migrations());
  } catch (const std::exception& e) {
    finding = incompatible_history(e);
    // Not a history problem, so the original exception goes on with its own type.
    if (!finding) {
      throw;
    }
  }
  // The checks run left to right: the file is probed only when migration 1 is the one found
  // modified.
  const bool legacy = finding->version == 1 && finding->modified && has_legacy_hub_schema(url);
  throw common::Error(incompatible_history_message(url, finding->version, legacy));
}

}  // namespace tixhub::db
