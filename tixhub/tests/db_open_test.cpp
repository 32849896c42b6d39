// Opening the service's database: both migrations on a fresh file, nothing on the next start,
// and the remedy text for a file whose history this build does not match.

#include <tixhub/db/open.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <common/error.hpp>
#include <gatekit/db/open.hpp>
#include <tix_test/env.hpp>
#include <tixhub/db/instances.hpp>

namespace fs = std::filesystem;
namespace gdb = gatekit::db;

namespace {

// Binary mode prevents newline translation, so two results compare byte for byte. A file that
// cannot be opened reads as an empty string.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::int64_t> ledger_versions(const gdb::Pool& pool) {
  // The ORDER BY lets callers compare the result with a fixed vector.
  return pool.acquire()->query_all(
      "SELECT version FROM _gatekit_migrations ORDER BY version",
      [](const gdb::Row& r) { return r.get<std::int64_t>("version"); });
}

// Each test gets its own temporary directory. The fixture never creates the `state` directory
// itself, so opening the pool also covers a missing parent directory.
class OpenPool : public ::testing::Test {
 protected:
  std::string url() const { return "sqlite://" + file().string(); }
  fs::path file() const { return m_dir.path() / "state" / "tixhub.db"; }

  // A database this build did not write: opened once, then changed by `sql`.
  void alter(const std::string& sql) {
    // The first open applies the real migrations, so the script changes a valid database. The pool
    // is local and is gone before the caller reads or reopens the file.
    const gdb::Pool pool = tixhub::db::open_pool(url());
    pool.acquire()->execute_script(sql);
  }
  std::string refusal() {
    try {
      tixhub::db::open_pool(url());
    } catch (const common::Error& e) {
      // The remedy text has to stand alone, with no causes attached. If the open succeeds instead,
      // the "(opened)" result matches none of the expected messages.
      EXPECT_TRUE(e.causes().empty());
      return e.message();
    }
    return "(opened)";
  }

  tix_test::TempDir m_dir{"tixhub-db"};
};

// The inner block destroys the first pool, so the second open starts from the file alone. An
// unchanged ledger of 1 and 1000 shows that no further migration was recorded.
TEST_F(OpenPool, CreatesTheFileWithBothMigrationsAndAppliesNothingTheNextTime) {
  {
    const gdb::Pool pool = tixhub::db::open_pool(url());
    EXPECT_EQ(ledger_versions(pool), (std::vector<std::int64_t>{1, 1000}));
    EXPECT_EQ(tixhub::db::get_youtrack_instance(pool, 1), std::nullopt);
  }
  const gdb::Pool again = tixhub::db::open_pool(url());
  EXPECT_EQ(ledger_versions(again), (std::vector<std::int64_t>{1, 1000}));
}

TEST_F(OpenPool, CascadesAnAccountsDeletionToItsInstance) {
  const gdb::Pool pool = tixhub::db::open_pool(url());
  // This lease stays held while get_youtrack_instance uses the same pool, so the pool must be able
  // to serve both.
  auto lease = pool.acquire();
  // The two timestamps differ so that reading created_at in place of updated_at would be noticed.
  // The label is left out and must come back as nullopt.
  lease->execute_script(
      "INSERT INTO accounts (id, email, password_hash, created_at) VALUES (7, 'a@b.c', 'h', 0);"
      "INSERT INTO youtrack_instances (account_id, base_url, token_enc, created_at, updated_at) "
      "VALUES (7, 'https://yt', x'00', 1, 2);");
  const auto row = tixhub::db::get_youtrack_instance(pool, 7);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->base_url, "https://yt");
  EXPECT_EQ(row->label, std::nullopt);
  EXPECT_EQ(row->updated_at, 2);
  // Only the account is deleted here. SQLite normally leaves foreign keys off for each new
  // connection, so the cascade depends on their being enabled on this one.
  lease->execute("DELETE FROM accounts WHERE id = 7");
  EXPECT_EQ(tixhub::db::get_youtrack_instance(pool, 7), std::nullopt);
}

// The expected wording is spelled out here rather than taken from the code under test, so a change
// to the message fails these tests.
const std::string k_general =
    "Its recorded migration history does not match the one this build ships, so the schema "
    "cannot be reconciled in place.";
const std::string k_legacy =
    "This database uses the pre-TIX-73 Hub-keyed schema: it still carries the `hub_tokens`, "
    "`allowlist`, and `users` tables, which the local-account model replaced wholesale, so "
    "there is no row-level upgrade path from it.";

// One way to spoil a migrated database, and what the refusal must then say. `name` becomes part of
// the test name, so it must be unique and alphanumeric; `suffix` is the ending expected on the
// moved file.
struct HistoryCase {
  std::string name;
  std::string sql;
  std::int64_t version;
  std::string detail;
  std::string suffix;
};

class IncompatibleHistory : public OpenPool, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(IncompatibleHistory, IsOneRemedyTextAndLeavesTheFileAlone) {
  const auto& c = GetParam();
  alter(c.sql);
  // The snapshot is taken after the alteration and before the refused open, so the final
  // comparison covers only what that open did.
  const std::string before = read_bytes(file());
  const std::string message = refusal();
  EXPECT_THAT(message, ::testing::StartsWith(fmt::format(
                           "the SQLite state database at {} was written by an incompatible "
                           "build and cannot be migrated in place (migration {} failed "
                           "validation). {}\n\n",
                           url(), c.version, c.detail)));
  // The sentence above names the URL, but the command needs a file path, as in `mv /dir/tixhub.db
  // /dir/tixhub.db.incompatible`.
  EXPECT_THAT(message, ::testing::HasSubstr(fmt::format("\n\n    mv {} {}.{}\n\n", file().string(),
                                                        file().string(), c.suffix)));
  EXPECT_EQ(read_bytes(file()), before);
}

const std::string k_modify_initial =
    "UPDATE _gatekit_migrations SET checksum = x'00' WHERE version = 1;";

// The legacy text needs both conditions: migration 1 fails validation and all three old tables
// exist. Two tables, or all three with migration 1000 failing, give the general text. The last two
// cases cover a recorded version this build does not ship and a migration marked as unsuccessful.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncompatibleHistory,
    ::testing::Values(
        HistoryCase{"ModifiedInitialWithAllThreeLegacyTables",
                    k_modify_initial + "CREATE TABLE hub_tokens (x); CREATE TABLE allowlist (x); "
                                       "CREATE TABLE users (x);",
                    1, k_legacy, "pre-tix-73"},
        HistoryCase{"ModifiedInitialWithTwoOfThem",
                    k_modify_initial + "CREATE TABLE hub_tokens (x); CREATE TABLE users (x);", 1,
                    k_general, "incompatible"},
        HistoryCase{"ModifiedInstanceMigrationWithLegacyTables",
                    "UPDATE _gatekit_migrations SET checksum = x'00' WHERE version = 1000;"
                    "CREATE TABLE hub_tokens (x); CREATE TABLE allowlist (x); "
                    "CREATE TABLE users (x);",
                    1000, k_general, "incompatible"},
        HistoryCase{"UnknownVersion",
                    "INSERT INTO _gatekit_migrations (version, description, success, checksum, "
                    "execution_time) VALUES (1001, 'later', 1, x'00', 0);",
                    1001, k_general, "incompatible"},
        HistoryCase{"PartlyApplied",
                    "UPDATE _gatekit_migrations SET success = 0 WHERE version = 1000;", 1000,
                    k_general, "incompatible"}),
    [](const auto& info) { return info.param.name; });

TEST(IncompatibleHistoryMessage, NamesTheUrlInTheSentenceAndThePathInTheMoveLine) {
  EXPECT_EQ(
      tixhub::db::incompatible_history_message("sqlite://tixhub.db", 1, false),
      "the SQLite state database at sqlite://tixhub.db was written by an incompatible build and "
      "cannot be migrated in place (migration 1 failed validation). Its recorded migration "
      "history does not match the one this build ships, so the schema cannot be reconciled in "
      "place.\n\n"
      "Remedy: stop the service, move the file aside, and start again on a fresh database:\n\n"
      "    mv tixhub.db tixhub.db.incompatible\n\n"
      "Nothing carries over: accounts, stored YouTrack instance tokens, OAuth clients, and "
      "browser sessions all have to be recreated. After the restart, sign up again at /signup "
      "and re-add each account's YouTrack base URL and permanent token at /instance. Keep the "
      "same TIXHUB_MASTER_KEY and TIXHUB_SESSION_KEY as before; they are still required, and "
      "reusing them costs nothing even though the old file's contents are gone.\n\n"
      "The existing file is left untouched: nothing is deleted or renamed for you. See the "
      "troubleshooting table in docs/deployment.md.");
  // This URL does not parse, so no path can be taken from it and the move line repeats it whole.
  // Passing true selects the `.pre-tix-73` ending.
  EXPECT_THAT(tixhub::db::incompatible_history_message("sqlite://x.db?bogus=1", 3, true),
              ::testing::HasSubstr(
                  "\n\n    mv sqlite://x.db?bogus=1 sqlite://x.db?bogus=1.pre-tix-73\n\n"));
}

TEST(LegacyProbe, AnswersNoForWhatItCannotOpenAndCreatesNothing) {
  tix_test::TempDir dir("tixhub-probe");
  const fs::path missing = dir.path() / "missing.db";
  EXPECT_FALSE(tixhub::db::has_legacy_hub_schema("sqlite://" + missing.string()));
  // SQLite can create a missing file on open, so the probe must avoid that as well as answer
  // false.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(tixhub::db::has_legacy_hub_schema("sqlite://x.db?bogus=1"));
  EXPECT_FALSE(tixhub::db::has_legacy_hub_schema("sqlite::memory:"));
}

TEST(OpenPoolErrors, OtherFailuresKeepTheirContext) {
  try {
    // A bad URL has nothing to do with migration history, so its own message must come through
    // without the remedy text.
    tixhub::db::open_pool("sqlite://x.db?bogus=1");
    ADD_FAILURE() << "opened";
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "invalid SQLite URL: sqlite://x.db?bogus=1");
  }
}

}  // namespace
