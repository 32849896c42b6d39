/*
 * Shares a bounded number of database connections among threads and runs posted jobs on worker
 * threads. A connection goes from the idle queue to a Lease and, when the lease ends, through
 * give_back to the first waiter, back to idle, or away if it is too old. One mutex guards the idle
 * queue, the waiters and the count of open slots. Closing stops new leases, while connections
 * still on lease are shut as they come back.
 */
#include <gatekit/db/pool.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <common/error.hpp>

namespace gatekit::db {

namespace {

using Clock = std::chrono::steady_clock;

// The pool's threads. Kept apart from the pool itself so that a pool released by the last job
// on one of these threads can finish without that thread joining itself.
class WorkQueue : public std::enable_shared_from_this<WorkQueue> {
 public:
  explicit WorkQueue(std::size_t threads) : m_thread_count(std::max<std::size_t>(threads, 1)) {}

  void post(std::unique_ptr<detail::PoolJob> job) {
    std::lock_guard lock(m_mutex);
    // Threads start with the first job, so a pool without jobs has none. They cannot start in the
    // constructor, where shared_from_this does not work yet; each thread holds the queue alive
    // through self.
    if (m_threads.empty()) {
      for (std::size_t i = 0; i < m_thread_count; ++i) {
        m_threads.emplace_back([self = shared_from_this()] { self->loop(); });
      }
    }
    m_jobs.push_back(std::move(job));
    m_ready.notify_one();
  }

  // Lets the queued jobs finish, then ends the threads.
  void stop() {
    // The threads are taken out under the lock but joined without it, because each needs the mutex
    // to drain the queue and leave.
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
      threads.swap(m_threads);
    }
    m_ready.notify_all();
    for (auto& t : threads) {
      // The last job may release the pool on one of these threads, and a thread cannot join
      // itself.
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else {
        t.join();
      }
    }
  }

 private:
  void loop() {
    for (;;) {
      std::unique_ptr<detail::PoolJob> job;
      {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        // Reached only when stopping with an empty queue; jobs still queued at stop are run first.
        if (m_jobs.empty()) {
          return;
        }
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      // Runs without the lock so that other threads can take jobs meanwhile. An exception leaving
      // run would end the process, since nothing here catches it.
      job->run();
    }
  }

  std::size_t m_thread_count;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::unique_ptr<detail::PoolJob>> m_jobs;
  std::vector<std::thread> m_threads;
  bool m_stopping = false;
};

}  // namespace

// open_count covers idle connections, leased ones and slots reserved while a connection is being
// opened, and must not exceed max_connections. The keeper is not counted. Whoever takes a slot
// must give it up if opening fails.
struct Pool::Impl {
  struct Idle {
    std::unique_ptr<Connection> connection;
    Clock::time_point since;
  };
  // Lives on the stack of the thread in acquire; others reach it through the waiters queue, under
  // the mutex. Its done flag is set only after it has left that queue.
  struct Waiter {
    std::unique_ptr<Connection> connection;
    bool may_open = false;  // handed a free slot instead of a connection
    bool done = false;
  };

  Impl(ConnectOptions o, PoolOptions s)
      : options(std::move(o)),
        settings(s),
        workers(std::make_shared<WorkQueue>(settings.max_connections)) {}

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      closed = true;
      idle.clear();
    }
    workers->stop();
  }

  bool expired(const Connection& c, Clock::time_point idle_since, Clock::time_point now) const {
    if (settings.max_lifetime && now - c.opened_at() >= *settings.max_lifetime) {
      return true;
    }
    return settings.idle_timeout && now - idle_since >= *settings.idle_timeout;
  }

  // A slot freed while others wait: the first waiter opens a connection of its own.
  void hand_off_slot() {
    if (!closed && !waiters.empty() && open_count < settings.max_connections) {
      Waiter* w = waiters.front();
      waiters.pop_front();
      ++open_count;
      w->may_open = true;
      w->done = true;
      wake.notify_all();
    }
  }

  void give_back(std::unique_ptr<Connection> c) {
    // Never hand on a connection in the middle of a transaction.
    if (!c->in_autocommit()) {
      try {
        c->execute_script("ROLLBACK");
      } catch (const std::exception&) {
      }
    }
    // Still being in a transaction means the rollback did not work, so the connection is dropped
    // like one past its lifetime.
    bool retire = !c->in_autocommit() || (settings.max_lifetime &&
                                          Clock::now() - c->opened_at() >= *settings.max_lifetime);
    std::lock_guard lock(mutex);
    if (closed || retire) {
      c.reset();
      --open_count;
      hand_off_slot();
      return;
    }
    if (!waiters.empty()) {
      Waiter* w = waiters.front();
      waiters.pop_front();
      w->connection = std::move(c);
      w->done = true;
      // All waiters share one condition variable, so each is woken and checks its own done flag;
      // waking just one might reach the wrong thread.
      wake.notify_all();
      return;
    }
    idle.push_back({std::move(c), Clock::now()});
  }

  ConnectOptions options;
  PoolOptions settings;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Idle> idle;
  std::deque<Waiter*> waiters;
  std::size_t open_count = 0;
  bool closed = false;
  std::unique_ptr<Connection> keeper;  // holds an in-memory database open
  std::shared_ptr<WorkQueue> workers;
};

Pool::Lease::~Lease() {
  if (m_pool && m_connection) {
    m_pool->give_back(std::move(m_connection));
  }
}

Pool Pool::open(ConnectOptions options, PoolOptions settings) {
  auto impl = std::make_shared<Impl>(std::move(options), settings);
  // An in-memory database vanishes with its last connection. The keeper outlasts the pooled ones,
  // which may expire.
  if (impl->options.in_memory) {
    impl->keeper = Connection::open(impl->options);
  }
  // Opening one connection now makes a bad path or option fail here and not at the first acquire.
  auto first = Connection::open(impl->options);
  impl->idle.push_back({std::move(first), Clock::now()});
  impl->open_count = 1;
  return Pool(std::move(impl));
}

Pool::Lease Pool::acquire() const {
  Impl& s = *m_impl;
  auto deadline = Clock::now() + s.settings.acquire_timeout;
  std::unique_ptr<Connection> connection;
  Clock::time_point idle_since;
  {
    std::unique_lock lock(s.mutex);
    if (s.closed) {
      throw common::Error("the database pool is closed");
    }
    // Idle connections and free slots are taken only when nobody waits, so a newcomer cannot
    // overtake the queue.
    if (s.waiters.empty() && !s.idle.empty()) {
      connection = std::move(s.idle.front().connection);
      idle_since = s.idle.front().since;
      s.idle.pop_front();
    } else if (s.waiters.empty() && s.open_count < s.settings.max_connections) {
      ++s.open_count;  // a slot of our own: opened below
    } else {
      Impl::Waiter w;
      s.waiters.push_back(&w);
      s.wake.wait_until(lock, deadline, [&] { return w.done || s.closed; });
      if (!w.done) {
        // The waiter is about to go out of scope, so its pointer must leave the queue before
        // either throw.
        s.waiters.erase(std::find(s.waiters.begin(), s.waiters.end(), &w));
        if (s.closed) {
          throw common::Error("the database pool is closed");
        }
        common::fail("timed out after {} ms waiting for a free database connection",
                     s.settings.acquire_timeout.count());
      }
      // Either a connection handed over, or (may_open) a slot to open one in.
      connection = std::move(w.connection);
      idle_since = Clock::now();
    }
  }
  // A stale or unresponsive connection is closed and replaced without touching open_count, as its
  // slot is reused. A null one means a slot was reserved for us. Pinging and opening happen
  // outside the mutex, so slow work does not block others.
  if (connection) {
    auto now = Clock::now();
    bool usable = !s.expired(*connection, idle_since, now) &&
                  (!s.settings.test_before_acquire || connection->ping());
    if (usable) {
      return Lease(m_impl, std::move(connection));
    }
    // Replace it with a fresh one in the same slot.
    connection.reset();
  }
  try {
    connection = Connection::open(s.options);
  } catch (...) {
    std::lock_guard lock(s.mutex);
    // Gives up the reserved slot and offers it to the first waiter, which would otherwise sleep
    // until its deadline.
    --s.open_count;
    s.hand_off_slot();
    throw;
  }
  return Lease(m_impl, std::move(connection));
}

void Pool::close() const {
  // Declared outside the locked block so that the idle connections are closed after the mutex is
  // released.
  std::deque<Impl::Idle> idle;
  {
    std::lock_guard lock(m_impl->mutex);
    m_impl->closed = true;
    idle.swap(m_impl->idle);
    m_impl->open_count -= idle.size();
    m_impl->wake.notify_all();
  }
}

bool Pool::is_closed() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->closed;
}

std::size_t Pool::size() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->open_count;
}

const ConnectOptions& Pool::connect_options() const {
  return m_impl->options;
}

const PoolOptions& Pool::settings() const {
  return m_impl->settings;
}

void Pool::post_job(std::unique_ptr<detail::PoolJob> job) const {
  // A queued job keeps the pool open until it has run.
  job->keep_alive = m_impl;
  m_impl->workers->post(std::move(job));
}

}  // namespace gatekit::db
