// A writer on the web service's database for the kill -9 run of bench/robustness.mjs:
//
//   db_writer_bench write URL TAG THREADS   opens the database as `tix mcp serve` does (both
//       migrations), then THREADS threads create accounts "<tag>-<thread>-<n>@example.com" until
//       killed, printing each email on its own line once its transaction has committed;
//   db_writer_bench check URL ACKED         reopens it, checks the migration ledger and SQLite's
//       integrity check, and looks up every email of the file ACKED (the printed lines of the
//       killed writers; a torn last line is ignored). Prints one JSON line of figures; exits 1
//       when anything is lost or broken;
//   db_writer_bench seed URL YOUTRACK_URL MASTER_KEY   creates the database with one account, its
//       YouTrack instance (token sealed with MASTER_KEY) and a live access token, which it prints:
//       what the HTTP runs need to call /mcp.

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <common/error.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/pool.hpp>
#include <gatekit/db/values.hpp>
#include <tixhub/db/instances.hpp>
#include <tixhub/db/open.hpp>

namespace {

int write(const std::string& url, const std::string& tag, int threads) {
  const gatekit::db::Pool pool = tixhub::db::open_pool(url);
  std::mutex out;
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    writers.emplace_back([&, t] {
      for (std::uint64_t n = 0;; ++n) {
        const std::string email = fmt::format("{}-{}-{}@example.com", tag, t, n);
        gatekit::db::create_account(pool, email, "$argon2id$fake", false);
        std::lock_guard lock(out);
        std::fputs((email + "\n").c_str(), stdout);
        std::fflush(stdout);
      }
    });
  }
  for (auto& w : writers) {
    w.join();
  }
  return 0;
}

// One integer from a query without parameters.
std::int64_t scalar(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  std::int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    value = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return value;
}

std::string text(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string value;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  return value;
}

int check(const std::string& url, const std::string& acked_path) {
  std::string open_error;
  std::optional<gatekit::db::Pool> pool;
  try {
    pool.emplace(tixhub::db::open_pool(url));
  } catch (const common::Error& e) {
    open_error = common::render_error(e);
  }
  if (!pool) {
    std::cout << nlohmann::json{{"opened", false}, {"error", open_error}}.dump() << "\n";
    return 1;
  }
  std::int64_t ledger = 0;
  std::int64_t failed_migrations = 0;
  std::string integrity;
  std::int64_t accounts = 0;
  {
    auto lease = pool->acquire();
    sqlite3* db = lease->handle();
    ledger = scalar(db, "SELECT count(*) FROM _gatekit_migrations");
    failed_migrations = scalar(db, "SELECT count(*) FROM _gatekit_migrations WHERE success = 0");
    integrity = text(db, "PRAGMA integrity_check");
    accounts = scalar(db, "SELECT count(*) FROM accounts");
  }
  std::ifstream in(acked_path);
  std::string line;
  std::int64_t acked = 0;
  std::int64_t lost = 0;
  while (std::getline(in, line)) {
    if (in.eof()) {
      break;  // no line end: the writer died while printing it
    }
    ++acked;
    if (!gatekit::db::get_account_by_email(*pool, line)) {
      ++lost;
      std::cerr << "lost: " << line << "\n";
    }
  }
  std::cout << nlohmann::json{{"opened", true},
                              {"ledger_rows", ledger},
                              {"failed_migrations", failed_migrations},
                              {"integrity", integrity},
                              {"accounts", accounts},
                              {"acked", acked},
                              {"lost", lost}}
                   .dump()
            << "\n";
  return lost == 0 && failed_migrations == 0 && integrity == "ok" ? 0 : 1;
}

int seed(const std::string& url, const std::string& youtrack_url, const std::string& key) {
  const gatekit::db::Pool pool = tixhub::db::open_pool(url);
  const auto account = gatekit::db::create_account(pool, "load@example.com", "x", false);
  gatekit::db::insert_oauth_client(pool, "load", std::nullopt, R"(["http://localhost/cb"])",
                                   std::nullopt, std::nullopt);
  const std::string token = gatekit::crypto::generate_token();
  gatekit::db::insert_access_token(pool, gatekit::crypto::sha256_hex(token), "load", account.id,
                                   std::nullopt, gatekit::db::now_unix() + 24 * 3600);
  const gatekit::crypto::Crypto crypto(gatekit::crypto::decode_master_key(key).view());
  tixhub::db::upsert_youtrack_instance(pool, account.id, youtrack_url, crypto.encrypt("perm:load"),
                                       std::nullopt);
  std::cout << token << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "write") {
      return write(args[1], args[2], std::stoi(args[3]));
    }
    if (args.size() == 3 && args[0] == "check") {
      return check(args[1], args[2]);
    }
    if (args.size() == 4 && args[0] == "seed") {
      return seed(args[1], args[2], args[3]);
    }
  } catch (const common::Error& e) {
    std::cerr << common::render_error(e) << "\n";
    return 1;
  }
  std::cerr
      << "usage: db_writer_bench write URL TAG THREADS | check URL ACKED | seed URL YOUTRACK_URL "
         "MASTER_KEY\n";
  return 2;
}
