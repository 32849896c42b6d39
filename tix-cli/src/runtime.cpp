/*
 * Runs one io_context on a pool of threads between start() and stop(). The mutex guards the worker
 * list and the work guard. A stopped io_context is not restarted, so start() after stop() does
 * nothing.
 */
#include <tix/runtime.hpp>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace tix::runtime {

struct Runtime::Impl {
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  std::vector<std::thread> workers;
  std::mutex mutex;
};

Runtime::Runtime() : m_impl(std::make_unique<Impl>()) {}

Runtime::~Runtime() {
  stop();
}

boost::asio::io_context& Runtime::io() {
  return m_impl->io;
}

void Runtime::start(std::size_t threads) {
  const std::lock_guard lock(m_impl->mutex);
  if (!m_impl->workers.empty() || m_impl->io.stopped()) {
    return;
  }
  if (threads == 0) {
    threads = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  }
  // Without this guard run() would return as soon as no handler is pending, and the workers would
  // end.
  m_impl->work.emplace(m_impl->io.get_executor());
  m_impl->workers.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    m_impl->workers.emplace_back([this] { m_impl->io.run(); });
  }
}

void Runtime::stop() {
  std::vector<std::thread> workers;
  {
    const std::lock_guard lock(m_impl->mutex);
    m_impl->work.reset();
    m_impl->io.stop();
    // Taken out under the lock but joined after it, so a handler that calls threads() meanwhile
    // can finish instead of deadlocking.
    workers.swap(m_impl->workers);
  }
  for (auto& t : workers) {
    // A thread cannot join itself, so a worker that calls stop() is detached.
    if (t.get_id() != std::this_thread::get_id()) {
      t.join();
    } else {
      t.detach();
    }
  }
}

std::size_t Runtime::threads() const {
  const std::lock_guard lock(m_impl->mutex);
  return m_impl->workers.size();
}

}  // namespace tix::runtime
