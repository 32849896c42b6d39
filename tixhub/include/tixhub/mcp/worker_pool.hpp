#pragma once
// Where the layer runs tool calls: never on the thread that reads messages.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tixhub::mcp {

class Executor {
 public:
  virtual ~Executor() = default;
  // Runs the task later on another thread. The task must not throw.
  virtual void post(std::function<void()> task) = 0;
};

// A pool sized for I/O-bound work: tool calls mostly wait on YouTrack, so a thread is started
// whenever every existing one is busy, up to `max_threads`; beyond that tasks queue. Threads are
// kept until the pool is destroyed, which first runs every queued task.
class WorkerPool final : public Executor {
 public:
  static constexpr std::size_t k_default_max_threads = 256;

  // `on_taken` (optional) runs on a worker each time it takes a task off the queue, outside the
  // pool's lock: a reader that paused on a full queue learns there is room.
  explicit WorkerPool(std::size_t max_threads = k_default_max_threads,
                      std::function<void()> on_taken = {});
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task) override;
  std::size_t thread_count() const;
  // Tasks posted and not yet taken by a thread.
  std::size_t waiting() const;

 private:
  void work();

  const std::size_t m_max_threads;
  const std::function<void()> m_on_taken;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;
  std::vector<std::thread> m_threads;
  std::size_t m_idle = 0;
  bool m_stopping = false;
};

}  // namespace tixhub::mcp
