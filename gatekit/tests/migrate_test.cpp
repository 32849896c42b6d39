/*
 * Opens real SQLite databases, mostly in temporary directories, and checks what open_with creates,
 * applies, records and refuses. The evidence is the ledger table _gatekit_migrations: snapshots
 * taken before and after a call show whether it changed anything. Errors are compared as chains,
 * with the outer context first and the cause last. In tests on files the TempDir is declared
 * before the pools, so the pools are destroyed first, and inner scopes close one pool before the
 * same file is opened again.
 */
#include <gatekit/db/migrate.hpp>
#include <gatekit/db/open.hpp>
#include <gatekit/db/url.hpp>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

namespace db = gatekit::db;
using gatekit_test::consumer_migration;
using gatekit_test::LogCapture;
using gatekit_test::TempDir;

namespace {

// One row of the ledger. The defaulted comparison covers every field, including the installation
// time and running time, so a migration that was applied again would hardly go unnoticed.
struct LedgerRow {
  std::int64_t version;
  std::string description;
  std::string installed_on;
  bool success;
  db::Blob checksum;
  std::int64_t execution_time;
  bool operator==(const LedgerRow&) const = default;
};

// Needs a database that has been migrated before, since the table must exist. The lease is a
// temporary and ends with the return statement, so no connection stays taken.
std::vector<LedgerRow> ledger(const db::Pool& pool) {
  return pool.acquire()->query_all(
      "SELECT * FROM _gatekit_migrations ORDER BY version", [](const db::Row& r) {
        return LedgerRow{r.get<std::int64_t>("version"),     r.get<std::string>("description"),
                         r.get<std::string>("installed_on"), r.get<bool>("success"),
                         r.get<db::Blob>("checksum"),        r.get<std::int64_t>("execution_time")};
      });
}

// Lists tables and indexes in the order of their rows in sqlite_master, which follows creation
// here. The filter leaves out SQLite's own objects, such as automatic indexes.
std::vector<std::string> schema_names(const db::Pool& pool) {
  return pool.acquire()->query_all(
      "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid",
      [](const db::Row& r) { return r.get<std::string>("name"); });
}

// Returns an empty chain when nothing is thrown, which matches none of the expected chains.
std::vector<std::string> chain_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return common::error_chain(e);
  }
  return {};
}

TEST(OpenWith, CreatesTheFileAndAppliesEveryMigrationInOrder) {
  TempDir dir;
  // Must exist before open_with runs, or the message looked up at the end would be missed.
  LogCapture logs("gatekit::db=info");
  auto pool = db::open_with(dir.url(), {consumer_migration()});

  EXPECT_TRUE(std::filesystem::exists(dir.path() / "test.db"));
  // Order counts: the ledger table comes first because it must exist before a migration can be
  // recorded.
  EXPECT_EQ(schema_names(pool),
            (std::vector<std::string>{
                "_gatekit_migrations", "accounts", "account_recovery_codes", "oauth_clients",
                "authorization_codes", "access_tokens", "refresh_tokens", "settings",
                "idx_authorization_codes_expires_at", "idx_access_tokens_expires_at",
                "idx_access_tokens_account_id", "idx_refresh_tokens_expires_at",
                "idx_refresh_tokens_account_id", "upstream_instances"}));
  auto rows = ledger(pool);
  // Stops the test here if rows are missing, as the lines below index into the vector.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].version, 1);
  EXPECT_EQ(rows[0].description, "initial");
  // The stored checksum has to equal the one the build computes; a later start compares the two to
  // detect a modified migration.
  EXPECT_EQ(rows[0].checksum, db::generic_migrations()[0].checksum);
  EXPECT_EQ(rows[0].checksum.size(), 48u);
  EXPECT_EQ(rows[1].version, 1000);
  for (const auto& r : rows) {
    EXPECT_TRUE(r.success);
    EXPECT_GE(r.execution_time, 0) << "the running time is stored after the commit";
  }
  auto opened = logs.only("opened SQLite pool and ran migrations");
  EXPECT_EQ(opened["level"], "INFO");
  EXPECT_EQ(opened["fields"]["database_url"], dir.url());
}

TEST(OpenWith, SecondStartChangesNothing) {
  TempDir dir;
  // Declared outside the block so that the snapshot outlives the first pool, which closes at the
  // brace.
  std::vector<LedgerRow> before;
  {
    auto pool = db::open_with(dir.url(), {consumer_migration()});
    before = ledger(pool);
  }
  auto pool = db::open_with(dir.url(), {consumer_migration()});
  EXPECT_EQ(ledger(pool), before);
}

TEST(OpenWith, ConsumerMigrationsSortAfterOursWhateverTheirGivenOrder) {
  TempDir dir;
  auto second = db::Migration::simple(1001, "second", "CREATE TABLE second (x INTEGER);");
  // The consumer migrations are passed as 1001, 1000, and both must be accepted and recorded
  // beside the library's own.
  auto pool = db::open_with(dir.url(), {second, consumer_migration()});
  auto rows = ledger(pool);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].version, 1000);
  EXPECT_EQ(rows[2].version, 1001);
}

// A database whose ledger does not match this build: the migrator reports it and changes
// nothing.
struct Finding {
  std::string name;
  std::string tamper;  // SQL run on a migrated database
  // What the second opening passes as consumer migrations; the first one always uses the plain
  // consumer_migration().
  std::vector<db::Migration> shipped;
  std::int64_t version;
  // True when the checksum differs, false when the migration is partially applied or unknown to
  // the build.
  bool modified;
  std::string message;
};

class LedgerFinding : public ::testing::TestWithParam<Finding> {};

// Opens the file in steps: migrate and tamper, take a snapshot, run open_with and expect it to
// throw, then compare the ledger with the snapshot.
TEST_P(LedgerFinding, IsReportedWithItsVersion) {
  const auto& p = GetParam();
  TempDir dir;
  {
    auto pool = db::open_with(dir.url(), {consumer_migration()});
    pool.acquire()->execute_script(p.tamper);
  }
  std::vector<LedgerRow> before;
  {
    db::ConnectOptions o = db::parse_url(dir.url());
    // Uses Pool::open because open_with would throw on the tampered ledger. The pool is a
    // temporary and is gone before the next opening.
    before = ledger(db::Pool::open(o));
  }
  try {
    db::open_with(dir.url(), p.shipped);
    // Records the failure and returns, so the final comparison is skipped if the database opens.
    FAIL() << "opened";
  } catch (const std::exception& e) {
    auto chain = common::error_chain(e);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0], "running SQLite migrations");
    EXPECT_EQ(chain[1], p.message);
    // Receives the outer exception and must still deliver the version and kind as data, so that
    // callers need not parse the message.
    auto finding = db::history_finding(e);
    ASSERT_TRUE(finding.has_value());
    EXPECT_EQ(finding->version, p.version);
    EXPECT_EQ(finding->modified, p.modified);
  }
  db::ConnectOptions o = db::parse_url(dir.url());
  EXPECT_EQ(ledger(db::Pool::open(o)), before) << "the ledger stays as it was";
}

// "partial" marks both 1 and 1000 as failed, and the lower version is reported. "missing" inserts
// its row with success TRUE, so that it doesn't count as partial. The cases with SELECT 1 leave
// the database alone and vary the shipped list instead: an empty list makes 1000 unknown, and an
// added SQL comment is enough to make it modified.
INSTANTIATE_TEST_SUITE_P(
    Cases, LedgerFinding,
    ::testing::Values(
        Finding{"partial",
                "UPDATE _gatekit_migrations SET success = 0 WHERE version IN (1, 1000)",
                {consumer_migration()},
                1,
                false,
                "migration 1 is partially applied; repair the schema by hand and remove its row "
                "from the _gatekit_migrations table"},
        Finding{"missing",
                "INSERT INTO _gatekit_migrations (version, description, success, checksum, "
                "execution_time) VALUES (1001, 'newer', TRUE, zeroblob(48), 5)",
                {consumer_migration()},
                1001,
                false,
                "migration 1001 was applied to this database but is not part of this build"},
        Finding{"missing_consumer",
                "SELECT 1",
                {},
                1000,
                false,
                "migration 1000 was applied to this database but is not part of this build"},
        Finding{"modified_generic",
                "UPDATE _gatekit_migrations SET checksum = zeroblob(48) WHERE version = 1",
                {consumer_migration()},
                1,
                true,
                "migration 1 was applied to this database but has been modified since"},
        Finding{"modified_consumer",
                "SELECT 1",
                {consumer_migration("-- reworded\n")},
                1000,
                true,
                "migration 1000 was applied to this database but has been modified since"}),
    [](const auto& info) { return info.param.name; });

TEST(OpenWith, FailedScriptLeavesNoTraceAndKeepsEarlierMigrations) {
  TempDir dir;
  // The first statement succeeds and the second collides with the accounts table of the initial
  // migration, so there is finished work to roll back.
  auto broken = db::Migration::simple(
      1001, "broken", "CREATE TABLE half_done (x INTEGER);\nCREATE TABLE accounts (id INTEGER);");
  // Version 1000 is listed before the broken one and must stay applied. The chain names the step,
  // then the migration, then SQLite's own message.
  auto chain = chain_of([&] { db::open_with(dir.url(), {consumer_migration(), broken}); });
  EXPECT_EQ(chain,
            (std::vector<std::string>{"running SQLite migrations", "migration 1001 (broken) failed",
                                      "table accounts already exists"}));

  db::ConnectOptions o = db::parse_url(dir.url());
  auto pool = db::Pool::open(o);
  auto rows = ledger(pool);
  ASSERT_EQ(rows.size(), 2u) << "no row for the failed migration";
  EXPECT_EQ(rows[1].version, 1000);
  EXPECT_THAT(schema_names(pool), ::testing::Not(::testing::Contains("half_done")));

  try {
    // Version 1001 was not recorded, so this start tries it again and fails in the same way.
    db::open_with(dir.url(), {consumer_migration(), broken});
  } catch (const std::exception& e) {
    EXPECT_FALSE(db::history_finding(e).has_value()) << "a failing script is no history finding";
  }
  // Reuses version 1001 with another description and script. That is accepted because the failed
  // attempt left no ledger row, and CREATE TABLE half_done works because the earlier table was
  // rolled back.
  auto fixed = db::Migration::simple(1001, "fixed", "CREATE TABLE half_done (x INTEGER);");
  auto reopened = db::open_with(dir.url(), {consumer_migration(), fixed});
  EXPECT_EQ(ledger(reopened).size(), 3u);
}

TEST(OpenWith, CreatesMissingParentDirectories) {
  TempDir dir;
  std::string url = dir.url("a/b/c/state.db");
  // The returned pool is dropped at once; the file and its three new parent directories remain.
  db::open_with(url, {});
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "a/b/c/state.db"));
}

TEST(OpenWith, BareFileNameLandsInTheWorkingDirectory) {
  TempDir dir;
  auto previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back on both paths below,
  // before the TempDir is destroyed. The exception is rethrown so that the test still fails.
  std::filesystem::current_path(dir.path());
  try {
    db::open_with("sqlite://tixhub.db", {});
  } catch (...) {
    std::filesystem::current_path(previous);
    throw;
  }
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "tixhub.db"));
}

TEST(OpenWith, InvalidUrlIsRefusedBeforeAnyDirectoryIsMade) {
  TempDir dir;
  // The unknown parameter makes parsing fail. The directory "new" doesn't exist beforehand, so
  // finding it afterwards would mean that directories were made before the URL was checked.
  std::string url = dir.url("new/x.db") + "?journal=wal";
  auto chain = chain_of([&] { db::open_with(url, {}); });
  EXPECT_EQ(chain, (std::vector<std::string>{"invalid SQLite URL: " + url,
                                             "unknown query parameter `journal`"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));
}

TEST(OpenWith, ParentThatCannotBeCreated) {
  TempDir dir;
  // A regular file sits where the parent directory should be. The stream is a temporary, so the
  // file is written and closed by the end of this statement.
  std::ofstream(dir.path() / "file") << "x";
  auto chain = chain_of([&] { db::open_with(dir.url("file/x.db"), {}); });
  // The cause must be present, but its text is not compared.
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0],
            "creating parent directory for SQLite database: " + (dir.path() / "file").string());
}

TEST(OpenWith, ReadOnlyModeOnAMissingFileCannotOpen) {
  TempDir dir;
  // mode=ro rules out creating the file, so the failure comes from opening the pool and test.db
  // must not appear.
  auto chain = chain_of([&] { db::open_with(dir.url() + "?mode=ro", {}); });
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], "opening SQLite pool");
  EXPECT_EQ(chain[1], "unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "test.db"));
}

TEST(OpenWith, InMemoryDatabaseIsSharedByThePool) {
  auto pool = db::open_with("sqlite::memory:", {consumer_migration()});
  // Both leases are held at once, which forces two connections. Plain SQLite gives each :memory:
  // connection a database of its own, so reading the value through the second one shows that the
  // pool shares a single database.
  auto first = pool.acquire();
  auto second = pool.acquire();
  first->execute("INSERT INTO settings (key, value) VALUES (?, ?)", "k", "v");
  auto value = second->query_optional(
      "SELECT value FROM settings WHERE key = ?",
      [](const db::Row& r) { return r.get<std::string>("value"); }, "k");
  EXPECT_EQ(value, "v");
  EXPECT_EQ(pool.size(), 2u);

  // Opened while the first pool is still alive; the count of 0 shows that the row inserted above
  // is not visible here.
  auto other = db::open_with("sqlite::memory:", {});
  EXPECT_EQ(
      other.acquire()->query_optional("SELECT count(*) AS n FROM settings",
                                      [](const db::Row& r) { return r.get<std::int64_t>("n"); }),
      0)
      << "another in-memory URL is another database";
}

TEST(OpenWith, EveryConnectionEnforcesForeignKeysAndWaitsForLocks) {
  TempDir dir;
  auto pool = db::open_with(dir.url(), {});
  auto pragma = [](db::Connection& c, const std::string& name, const std::string& column) {
    return c
        .query_optional("PRAGMA " + name,
                        [&](const db::Row& r) { return r.get<std::int64_t>(column); })
        .value();
  };
  // Keeping all three leases prevents the pool from handing out one connection repeatedly. Both
  // settings belong to a connection, not to the database file, so each one has to be checked.
  std::vector<db::Pool::Lease> leases;
  for (int i = 0; i < 3; ++i) {
    leases.push_back(pool.acquire());
  }
  for (auto& lease : leases) {
    EXPECT_EQ(pragma(*lease, "foreign_keys", "foreign_keys"), 1);
    // In milliseconds: a blocked statement waits up to five seconds before it reports the database
    // as busy.
    EXPECT_EQ(pragma(*lease, "busy_timeout", "timeout"), 5000);
  }
}

}  // namespace
