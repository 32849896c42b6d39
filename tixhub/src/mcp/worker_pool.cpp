#include <tixhub/mcp/worker_pool.hpp>

#include <algorithm>
#include <exception>

#include <common/log.hpp>

namespace tixhub::mcp {

WorkerPool::WorkerPool(std::size_t max_threads, std::function<void()> on_taken)
    : m_max_threads(std::max<std::size_t>(1, max_threads)), m_on_taken(std::move(on_taken)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (auto& thread : m_threads) {
    thread.join();
  }
}

void WorkerPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
    // Each queued task beyond the idle threads gets a thread of its own while the cap allows.
    if (m_queue.size() > m_idle && m_threads.size() < m_max_threads) {
      try {
        m_threads.emplace_back([this] { work(); });
      } catch (const std::exception& e) {
        // Out of threads: the task waits for a busy one, unless there is none at all.
        if (m_threads.empty()) {
          m_queue.pop_back();
          throw;
        }
        common::log::warn("tixhub::mcp", "could not start a worker thread",
                          {{"error", std::string_view(e.what())}});
      }
    }
  }
  m_wake.notify_one();
}

std::size_t WorkerPool::thread_count() const {
  std::lock_guard lock(m_mutex);
  return m_threads.size();
}

std::size_t WorkerPool::waiting() const {
  std::lock_guard lock(m_mutex);
  return m_queue.size();
}

void WorkerPool::work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    ++m_idle;
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    --m_idle;
    if (m_queue.empty()) {
      return;  // stopping, and every queued task has run
    }
    auto task = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    if (m_on_taken) {
      m_on_taken();
    }
    try {
      task();
    } catch (const std::exception& e) {
      common::log::error("tixhub::mcp", "worker task failed",
                         {{"error", std::string_view(e.what())}});
    } catch (...) {
      common::log::error("tixhub::mcp", "worker task failed");
    }
    lock.lock();
  }
}

}  // namespace tixhub::mcp
