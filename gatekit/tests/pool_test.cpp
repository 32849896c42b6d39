/*
 * Tests the connection pool: leases taken directly, work handed to its threads through futures,
 * and work awaited from coroutines. The coroutine tests drive an io_context on a separate thread
 * and compare thread ids to see where each part ran. The others use small limits, such as one
 * connection or a lifetime of zero, to force waiting, timeouts and replacement. The last one lets
 * many threads write at once and counts the results.
 */
#include <gatekit/db/pool.hpp>

#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <gatekit/db/accounts.hpp>
#include <gatekit/db/url.hpp>

#include "support.hpp"

namespace asio = boost::asio;
namespace db = gatekit::db;
using gatekit_test::TempDir;
using gatekit_test::TestDb;

namespace {

// Opens a pool with the given limits on a file in dir. The directory starts out empty, so the file
// has to be created on first use, and dir must outlive the pool.
db::Pool small_pool(const TempDir& dir, db::PoolOptions settings) {
  db::ConnectOptions o = db::parse_url(dir.url());
  o.create_if_missing = true;
  return db::Pool::open(o, settings);
}

// Runs the coroutine on an io_context of its own thread and returns what it returned.
template <typename T>
T run_on_io_thread(std::function<asio::awaitable<T>()> coroutine, std::thread::id* io_thread) {
  asio::io_context io;
  std::optional<T> result;
  std::exception_ptr error;
  // The handler runs on the I/O thread and fills both variables, which are read only after the
  // join. The coroutine may refer to captures of its lambda, and these stay alive because the
  // function object is a parameter of this function.
  asio::co_spawn(io, coroutine(), [&](std::exception_ptr e, T value) {
    error = e;
    result = std::move(value);
  });
  std::thread t([&] {
    *io_thread = std::this_thread::get_id();
    // Returns once the coroutine has finished, as that is the only work given to this context.
    io.run();
  });
  t.join();
  if (error) {
    // Rethrown only after the join, because destroying a std::thread that is still joinable ends
    // the program.
    std::rethrow_exception(error);
  }
  return std::move(*result);
}

// Three awaits in a row: create the account, note the pool thread's id, read the account back. The
// id taken after the last one must be the I/O thread's again, so code after an await may use that
// thread's state.
TEST(Pool, CoroutinesRunStorageOperationsOnPoolThreadsAndResumeAtHome) {
  TestDb t;
  std::thread::id io_thread;
  std::thread::id worker;
  std::thread::id resumed;
  auto account = run_on_io_thread<std::optional<db::Account>>(
      [&]() -> asio::awaitable<std::optional<db::Account>> {
        auto created = co_await db::async_call(
            t.pool, db::create_account, std::string("co@example.com"), std::string("phc"), false);
        co_await t.pool.async_run([&] { worker = std::this_thread::get_id(); },
                                  asio::use_awaitable);
        auto found = co_await db::async_call(t.pool, db::get_account_by_id, created.id);
        resumed = std::this_thread::get_id();
        co_return found;
      },
      &io_thread);
  ASSERT_TRUE(account.has_value());
  EXPECT_EQ(account->email, "co@example.com");
  EXPECT_NE(worker, io_thread) << "database work stays off the I/O thread";
  EXPECT_EQ(resumed, io_thread);
}

// The exception crosses from the pool thread to the awaiting coroutine with its type intact, so it
// can be caught as DbError with both the context and the database's message.
TEST(Pool, ErrorsOnThePoolThreadReachTheCoroutineWithTheirContext) {
  TestDb t;
  db::create_account(t.pool, "dup@example.com", "phc", false);
  std::thread::id io_thread;
  auto message = run_on_io_thread<std::string>(
      [&]() -> asio::awaitable<std::string> {
        try {
          co_await db::async_call(t.pool, db::create_account, std::string("dup@example.com"),
                                  std::string("phc"), false);
        } catch (const db::DbError& e) {
          co_return e.message() + " / " + std::string(e.causes().back());
        }
        co_return "no error";
      },
      &io_thread);
  EXPECT_EQ(message, "creating account / UNIQUE constraint failed: accounts.email");
}

// The future carries either the value or the exception; get() returns the one and rethrows the
// other.
TEST(Pool, RunGivesAFuture) {
  TestDb t;
  auto future = t.pool.run([&] { return db::list_settings(t.pool).size(); });
  EXPECT_EQ(future.get(), 0u);
  auto failing = t.pool.run([] { throw common::Error("boom"); });
  EXPECT_THROW(failing.get(), common::Error);
}

TEST(Pool, WaitForAFreeConnectionEndsAtTheTimeout) {
  TempDir dir;
  auto pool =
      small_pool(dir, {.max_connections = 1, .acquire_timeout = std::chrono::milliseconds(50)});
  // The lease must be kept in a variable: it occupies the only connection, so the next acquire has
  // to wait out its 50 ms.
  auto held = pool.acquire();
  try {
    pool.acquire();
    FAIL() << "acquired a second connection";
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "timed out after 50 ms waiting for a free database connection");
  }
  EXPECT_EQ(pool.size(), 1u);
}

TEST(Pool, ReturnedConnectionGoesToTheWaiter) {
  TempDir dir;
  auto pool = small_pool(dir, {.max_connections = 1});
  // Held in an optional so that the connection can be given back at a chosen moment with reset().
  std::optional<db::Pool::Lease> held(pool.acquire());
  db::Connection* lent = &**held;
  std::atomic<db::Connection*> got{nullptr};
  std::thread waiter([&] {
    auto lease = pool.acquire();
    got = &*lease;
  });
  // Gives the waiter time to start waiting. If it is slower than that, the test still passes,
  // since the only connection is the one given back.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  held.reset();
  waiter.join();
  EXPECT_EQ(got.load(), lent);
  EXPECT_EQ(pool.size(), 1u);
}

// A lease that ends with a transaction open must not pass it on to the next user. The block ends
// without COMMIT, so the inserted setting has to be gone and the next connection must be outside
// any transaction.
TEST(Pool, ConnectionGivenBackInsideATransactionIsRolledBack) {
  TestDb t;
  {
    auto lease = t.pool.acquire();
    lease->execute_script("BEGIN");
    lease->execute("INSERT INTO settings (key, value) VALUES ('k', 'v')");
  }
  auto lease = t.pool.acquire();
  EXPECT_TRUE(lease->in_autocommit());
  EXPECT_EQ(db::list_settings(t.pool).size(), 0u);
}

// After close() the pool counts no connections, and acquire throws at once with a message of its
// own instead of waiting.
TEST(Pool, ClosedPoolRefusesWork) {
  TestDb t;
  t.pool.close();
  EXPECT_TRUE(t.pool.is_closed());
  EXPECT_EQ(t.pool.size(), 0u);
  try {
    t.pool.acquire();
    FAIL();
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "the database pool is closed");
  }
}

TEST(Pool, RetiredConnectionsAreReplaced) {
  TempDir dir;
  // With a lifetime of zero a connection is already too old when it comes back, so the pool drops
  // it and its size returns to 0.
  auto pool = small_pool(dir, {.max_connections = 1, .max_lifetime = std::chrono::seconds(0)});
  pool.acquire()->execute_script("CREATE TABLE t (x INTEGER)");
  EXPECT_EQ(pool.size(), 0u) << "retired on return";
  // Runs on a new connection; it finds the table because the data lives in the file and not in the
  // connection.
  pool.acquire()->execute("INSERT INTO t VALUES (1)");
  EXPECT_EQ(pool.size(), 0u);
}

// Writers on every connection at once: the busy timeout and the immediate write lock of
// transactions let each of them through.
TEST(Pool, ConcurrentWritersAllSucceed) {
  TestDb t;
  auto id = db::create_account(t.pool, "busy@example.com", "phc", false).id;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Twelve threads of ten rounds make 120 distinct keys, while the pool may hold at most 10
  // connections, so some threads may also have to wait for one.
  for (int i = 0; i < 12; ++i) {
    threads.emplace_back([&, i] {
      try {
        for (int j = 0; j < 10; ++j) {
          db::set_setting(t.pool, fmt::format("k{}-{}", i, j), "v");
          // All threads raise the epoch of the same account, so a final value of 120 shows that no
          // increment was lost.
          db::force_logout_account(t.pool, id);
        }
      } catch (const std::exception& e) {
        // Caught inside the thread, since an exception that leaves a thread's function ends the
        // program.
        ADD_FAILURE() << e.what();
        ++failures;
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(db::list_settings(t.pool).size(), 120u);
  EXPECT_EQ(db::get_account_by_id(t.pool, id)->session_epoch, 120);
  EXPECT_LE(t.pool.size(), 10u);
}

}  // namespace
