#pragma once
// The background task that removes expired or used codes and expired tokens: one pass at
// once, then one per period. A failed pass is logged and retried at the next tick; nothing
// ends the task but cancel().

#include <chrono>
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include <gatekit/db/pool.hpp>

namespace gatekit::web::sweep {

class SweepTask {
 public:
  struct State;

  explicit SweepTask(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  SweepTask(SweepTask&&) noexcept = default;
  // Cancels the task this handle held before.
  SweepTask& operator=(SweepTask&& other) noexcept;
  SweepTask(const SweepTask&) = delete;
  SweepTask& operator=(const SweepTask&) = delete;
  // Dropping the handle cancels the task too.
  ~SweepTask();

  // Stops the task from any thread: a pass in flight finishes, no further pass starts.
  void cancel();

 private:
  std::shared_ptr<State> m_state;
};

// Starts the task on `executor` and returns at once. The passes themselves run on the pool's
// threads.
SweepTask spawn_sweep_task(boost::asio::any_io_executor executor, db::Pool pool,
                           std::chrono::steady_clock::duration period);

}  // namespace gatekit::web::sweep
