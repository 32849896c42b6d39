/*
 * Tests the removal of expired codes and tokens, first as a single pass and then as a background
 * task. The pass is run at a fixed time to pin down which rows go, in what order the tables are
 * handled and what remains after a failure. The task tests run it on an io_context in a second
 * thread and watch the log or the tables for its effect. Cancelling the task or dropping its
 * handle must end it, since otherwise the join at the end of the test would not return.
 */
#include <gatekit/db/sweep.hpp>
#include <gatekit/web/sweep.hpp>

#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/values.hpp>

#include "db/sweep_internal.hpp"
#include "support.hpp"

namespace asio = boost::asio;
namespace db = gatekit::db;
using gatekit_test::LogCapture;
using gatekit_test::TestDb;

namespace {

// The time given to the pass, so rows can be placed exactly one second either side of it.
constexpr std::int64_t k_now = 1'700'000'000;

// The account and client exist only to satisfy the references of the codes and tokens; the helpers
// fill in the rest, so a test states just hash, expiry and state.
class Sweep : public ::testing::Test {
 protected:
  Sweep() {
    account = db::create_account(t.pool, "s@example.com", "phc", false).id;
    db::insert_oauth_client(t.pool, "c", std::nullopt, "[]", std::nullopt, std::nullopt);
  }
  void code(std::string hash, std::int64_t expires_at, bool used = false) {
    db::insert_authorization_code(t.pool, hash, "c", account, "u", std::nullopt, std::nullopt,
                                  expires_at);
    if (used) {
      // Consumed as of time 0, so the code's expiry does not stand in the way of marking it used.
      db::consume_authorization_code(t.pool, hash, 0);
    }
  }
  void access(std::string hash, std::int64_t expires_at) {
    db::insert_access_token(t.pool, hash, "c", account, std::nullopt, expires_at);
  }
  void refresh(std::string hash, std::int64_t expires_at, bool revoked = false) {
    db::insert_refresh_token(t.pool, hash, "c", account, expires_at, std::nullopt);
    if (revoked) {
      db::revoke_refresh_token(t.pool, hash);
    }
  }
  // Returns the keys still in a table, sorted so they can be compared with a fixed list. Table and
  // column names cannot be bound as SQL parameters, so they are formatted into the text.
  std::vector<std::string> left(const std::string& table, const std::string& key) {
    return t.pool.acquire()->query_all(
        fmt::format("SELECT {} AS k FROM {} ORDER BY {}", key, table, key),
        [](const db::Row& r) { return r.get<std::string>("k"); });
  }

  TestDb t;
  std::int64_t account = 0;
};

// Four rows go: the three that expired before now and the used code, although that one had 600
// seconds left. Rows that expire in this very second stay, in line with the lookups that still
// accept them. Revoked tokens stay until they expire.
TEST_F(Sweep, RemovesWhatCanNoLongerBeUsedAndKeepsTheBoundary) {
  code("c_expired", k_now - 1);
  code("c_now", k_now);
  code("c_later", k_now + 1);
  code("c_used_later", k_now + 600, true);
  access("a_expired", k_now - 1);
  access("a_now", k_now);
  access("a_revoked_later", k_now + 10);
  t.exec("UPDATE access_tokens SET revoked = 1 WHERE token_hash = 'a_revoked_later'");
  refresh("r_expired", k_now - 3600);
  refresh("r_now", k_now);
  refresh("r_revoked_later", k_now + 10, true);

  LogCapture logs("gatekit::db=debug");
  EXPECT_EQ(db::detail::sweep_expired_at(t.pool, k_now), 4u);
  EXPECT_EQ(left("authorization_codes", "code_hash"),
            (std::vector<std::string>{"c_later", "c_now"}));
  EXPECT_EQ(left("access_tokens", "token_hash"),
            (std::vector<std::string>{"a_now", "a_revoked_later"}));
  EXPECT_EQ(left("refresh_tokens", "token_hash"),
            (std::vector<std::string>{"r_now", "r_revoked_later"}));
  auto swept = logs.only("db: swept expired codes and tokens");
  EXPECT_EQ(swept["level"], "INFO");
  EXPECT_EQ(swept["fields"]["removed"], 4);
  // The two messages exclude each other: a pass logs either what it removed or that there was
  // nothing.
  EXPECT_TRUE(logs.named("db: sweep found nothing to remove").empty());
}

TEST_F(Sweep, NothingToRemoveIsADebugEvent) {
  LogCapture logs("gatekit::db=debug");
  // The variant that takes no time argument; the tables are empty, so the result does not depend
  // on the clock.
  EXPECT_EQ(db::sweep_expired(t.pool), 0u);
  EXPECT_EQ(logs.only("db: sweep found nothing to remove")["level"], "DEBUG");
  EXPECT_TRUE(logs.named("db: swept expired codes and tokens").empty());
}

// Codes are swept before access tokens. With their table gone the pass throws at the first step,
// and the expired access token is still there afterwards.
TEST_F(Sweep, FirstFailureEndsThePass) {
  access("a_expired", k_now - 1);
  t.exec("DROP TABLE authorization_codes");
  try {
    db::detail::sweep_expired_at(t.pool, k_now);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(common::error_chain(e),
              (std::vector<std::string>{"sweeping authorization codes",
                                        "no such table: authorization_codes"}));
  }
  EXPECT_EQ(left("access_tokens", "token_hash"), std::vector<std::string>{"a_expired"});
}

// The pass is not one transaction: the expired code stays deleted although the later step for
// refresh tokens fails.
TEST_F(Sweep, LaterFailureKeepsTheEarlierDeletes) {
  code("c_expired", k_now - 1);
  t.exec("DROP TABLE refresh_tokens");
  try {
    db::detail::sweep_expired_at(t.pool, k_now);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "sweeping refresh tokens");
  }
  EXPECT_TRUE(left("authorization_codes", "code_hash").empty());
}

// Waits (a bounded while) until `ready` holds.
template <typename F>
bool eventually(F ready) {
  // Up to 1000 waits of 10 ms, about ten seconds in all. The condition is tested once more at the
  // end, so success during the last wait still counts.
  for (int i = 0; i < 1000 && !ready(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ready();
}

// The period is an hour, far beyond the wait, so only a sweep made right at the start can pass.
TEST_F(Sweep, TaskSweepsAtOnceWithoutWaitingAPeriod) {
  // Relative to the real clock, since the task takes no time from the test.
  code("c_expired", db::now_unix() - 10);
  LogCapture logs("gatekit::db=info");
  asio::io_context io;
  auto task =
      gatekit::web::sweep::spawn_sweep_task(io.get_executor(), t.pool, std::chrono::hours(1));
  std::thread runner([&] { io.run(); });
  EXPECT_TRUE(
      eventually([&] { return !logs.named("db: swept expired codes and tokens").empty(); }));
  EXPECT_TRUE(left("authorization_codes", "code_hash").empty());
  task.cancel();
  runner.join();  // the task was the only work: run() returns once it has ended
}

TEST_F(Sweep, FailedPassIsLoggedAndTheTaskGoesOn) {
  t.exec("DROP TABLE authorization_codes");
  // Narrowed to the task's own warnings, so each captured event stands for one failed pass.
  LogCapture logs("gatekit::web::sweep=warn");
  asio::io_context io;
  auto task = gatekit::web::sweep::spawn_sweep_task(io.get_executor(), t.pool,
                                                    std::chrono::milliseconds(20));
  std::thread runner([&] { io.run(); });
  // A second warning can only come from a later pass, which shows that the first failure did not
  // end the task.
  EXPECT_TRUE(eventually([&] { return logs.events().size() >= 2; }));
  task.cancel();
  runner.join();
  auto events = logs.events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0]["level"], "WARN");
  EXPECT_EQ(events[0]["fields"]["message"],
            "db: sweep of expired codes and tokens failed; retrying on the next tick");
  // The error field joins the whole chain with colons, from the context to the database's message.
  EXPECT_EQ(events[0]["fields"]["error"],
            "sweeping authorization codes: no such table: authorization_codes");
}

// The handle goes out of scope at the end of the block without a cancel. The runner is declared
// outside it, so the join happens afterwards and returns only if destroying the handle stopped the
// task, whose next tick would be an hour away.
TEST_F(Sweep, DroppingTheHandleStopsTheTask) {
  asio::io_context io;
  std::thread runner;
  {
    auto task =
        gatekit::web::sweep::spawn_sweep_task(io.get_executor(), t.pool, std::chrono::hours(1));
    runner = std::thread([&] { io.run(); });
  }
  runner.join();
}

}  // namespace
