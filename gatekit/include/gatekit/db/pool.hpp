#pragma once
// The connection pool of the web service, with worker threads of its own so that database work
// never runs on the I/O threads.
//
// Storage operations are plain blocking functions over a Pool (accounts.hpp, oauth.hpp, ...).
// A coroutine runs one on a pool thread and resumes on its own executor when it is done:
//
//     auto account = co_await db::async_call(state->pool, db::get_account_by_id, id);
//
// or, for several steps at once, `co_await pool.async_run([&] { ... }, asio::use_awaitable)`.
// Exceptions thrown on the pool thread are rethrown in the coroutine. A job, once started,
// runs to the end; cancelling the awaiting coroutine does not stop the statement.
//
// Copies of a Pool share one pool, which closes when the last copy (and the last job holding
// one) is gone.

#include <chrono>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gatekit/db/connection.hpp>

namespace gatekit::db {

struct PoolOptions {
  std::size_t max_connections = 10;
  // How long acquire() waits for a free connection; waiters are served in arrival order.
  std::chrono::milliseconds acquire_timeout{30000};
  // An idle connection older than this (since its return) is closed instead of handed out.
  std::optional<std::chrono::seconds> idle_timeout = std::chrono::seconds(600);
  // A connection older than this (since it was opened) is retired.
  std::optional<std::chrono::seconds> max_lifetime = std::chrono::seconds(1800);
  // Each idle connection makes one round trip through SQLite before it is handed out.
  bool test_before_acquire = true;
};

namespace detail {
struct PoolJob {
  virtual ~PoolJob() = default;
  virtual void run() = 0;
  std::shared_ptr<void> keep_alive;
};

template <typename R>
struct RunSignature {
  using type = void(std::exception_ptr, R);
};
template <>
struct RunSignature<void> {
  using type = void(std::exception_ptr);
};
}  // namespace detail

class Pool {
  struct Impl;

 public:
  // A connection on loan; it goes back to the pool when the lease is destroyed. A connection
  // given back inside a transaction is rolled back first, or closed if that fails.
  class Lease {
   public:
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() const noexcept { return *m_connection; }
    Connection* operator->() const noexcept { return m_connection.get(); }

   private:
    friend class Pool;
    Lease(std::shared_ptr<Impl> pool, std::unique_ptr<Connection> connection)
        : m_pool(std::move(pool)), m_connection(std::move(connection)) {}
    std::shared_ptr<Impl> m_pool;
    std::unique_ptr<Connection> m_connection;
  };

  // Opens one connection at once, so a database that cannot be opened fails here (DbError).
  // An in-memory database is kept alive by one extra connection for the pool's lifetime.
  static Pool open(ConnectOptions options, PoolOptions settings = {});

  // Blocks until a connection is free (at most the acquire timeout). Throws common::Error when
  // the pool is closed or the wait times out, DbError when a new connection cannot be opened.
  Lease acquire() const;

  // Closes the idle connections; leased ones close when they come back. Every later acquire
  // fails with "the database pool is closed".
  void close() const;
  bool is_closed() const;
  // Connections open now, idle or leased (not counting an in-memory database's keeper).
  std::size_t size() const;
  const ConnectOptions& connect_options() const;
  const PoolOptions& settings() const;

  // Runs fn() on a pool thread; the future holds its result or exception.
  template <typename F>
  auto run(F&& fn) const -> std::future<std::invoke_result_t<std::decay_t<F>&>> {
    using Fn = std::decay_t<F>;
    using R = std::invoke_result_t<Fn&>;
    struct Job : detail::PoolJob {
      Fn fn;
      std::promise<R> promise;
      explicit Job(Fn f) : fn(std::move(f)) {}
      void run() override {
        try {
          if constexpr (std::is_void_v<R>) {
            fn();
            promise.set_value();
          } else {
            promise.set_value(fn());
          }
        } catch (...) {
          promise.set_exception(std::current_exception());
        }
      }
    };
    auto job = std::make_unique<Job>(Fn(std::forward<F>(fn)));
    auto future = job->promise.get_future();
    post_job(std::move(job));
    return future;
  }

  // Runs fn() on a pool thread and completes on the handler's associated executor with
  // (std::exception_ptr, result), or (std::exception_ptr) when fn returns void.
  template <typename F, typename CompletionToken>
  auto async_run(F&& fn, CompletionToken&& token) const {
    using Fn = std::decay_t<F>;
    using R = std::invoke_result_t<Fn&>;
    using Signature = typename detail::RunSignature<R>::type;
    return boost::asio::async_initiate<CompletionToken, Signature>(
        [pool = *this](auto handler, Fn f) {
          pool.post_job(make_async_job(std::move(f), std::move(handler)));
        },
        token, std::forward<F>(fn));
  }

 private:
  explicit Pool(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

  template <typename Fn, typename Handler>
  static std::unique_ptr<detail::PoolJob> make_async_job(Fn fn, Handler handler) {
    using R = std::invoke_result_t<Fn&>;
    using Executor = boost::asio::associated_executor_t<Handler>;
    struct Job : detail::PoolJob {
      Fn fn;
      Handler handler;
      boost::asio::executor_work_guard<Executor> work;
      Job(Fn f, Handler h)
          : fn(std::move(f)),
            handler(std::move(h)),
            work(boost::asio::make_work_guard(boost::asio::get_associated_executor(handler))) {}
      void run() override {
        std::exception_ptr error;
        auto executor = work.get_executor();
        if constexpr (std::is_void_v<R>) {
          try {
            fn();
          } catch (...) {
            error = std::current_exception();
          }
          boost::asio::post(executor,
                            [h = std::move(handler), error]() mutable { std::move(h)(error); });
        } else {
          static_assert(std::is_default_constructible_v<R>,
                        "async_run needs a result type with a default value");
          std::optional<R> result;
          try {
            result.emplace(fn());
          } catch (...) {
            error = std::current_exception();
          }
          boost::asio::post(executor,
                            [h = std::move(handler), error, r = std::move(result)]() mutable {
                              std::move(h)(error, r.has_value() ? std::move(*r) : R{});
                            });
        }
        work.reset();
      }
    };
    return std::make_unique<Job>(std::move(fn), std::move(handler));
  }

  void post_job(std::unique_ptr<detail::PoolJob> job) const;

  std::shared_ptr<Impl> m_impl;
};

// Runs op(pool, args...) on a pool thread: the way coroutines call a storage operation.
template <typename Op, typename... Args>
auto async_call(Pool pool, Op op, Args... args)
    -> boost::asio::awaitable<std::invoke_result_t<Op&, const Pool&, Args&...>> {
  co_return co_await pool.async_run([&pool, &op, &args...]() { return op(pool, args...); },
                                    boost::asio::use_awaitable);
}

}  // namespace gatekit::db
