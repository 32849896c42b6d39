/*
 * Runs a database sweep on a fixed period in a coroutine that the owning SweepTask can stop.
 * spawn_sweep_task starts the coroutine on a strand, and handle and coroutine share one State, so
 * the coroutine may outlive its handle. Stopping sets an atomic flag and posts a timer cancel to
 * the strand, which wakes a waiting loop to see the flag; it doesn't wait for a sweep in progress.
 */
#include <gatekit/web/sweep.hpp>

#include <atomic>
#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <gatekit/db/sweep.hpp>

namespace gatekit::web::sweep {

namespace asio = boost::asio;

namespace {

constexpr std::string_view k_target = "gatekit::web::sweep";

}  // namespace

struct SweepTask::State {
  explicit State(asio::strand<asio::any_io_executor> s) : strand(s), timer(s) {}
  asio::strand<asio::any_io_executor> strand;
  asio::steady_timer timer;  // touched only on the strand
  std::atomic<bool> stopped{false};
};

namespace {

asio::awaitable<void> run(std::shared_ptr<SweepTask::State> state, db::Pool pool,
                          std::chrono::steady_clock::duration period) {
  auto next = std::chrono::steady_clock::now();
  while (!state->stopped) {
    state->timer.expires_at(next);
    // as_tuple turns a cancelled wait into a returned error code instead of an exception; the flag
    // check below tells a stop from a due tick.
    co_await state->timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    if (state->stopped) {
      break;
    }
    try {
      co_await pool.async_run([&pool] { return db::sweep_expired(pool); }, asio::use_awaitable);
    } catch (const std::exception& e) {
      common::log::warn(k_target,
                        "db: sweep of expired codes and tokens failed; retrying on the next tick",
                        {{"error", common::log::Value(common::error_line(e))}});
    }
    // Adding to the deadline, not to the current time, keeps the rhythm: with a period of 60 s, a
    // 5 s sweep is followed by one at 60 s, not 65 s. Ticks missed during a long sweep run back to
    // back.
    next += period;
  }
}

}  // namespace

SweepTask::~SweepTask() {
  cancel();
}

SweepTask& SweepTask::operator=(SweepTask&& other) noexcept {
  if (this != &other) {
    cancel();
    m_state = std::move(other.m_state);
  }
  return *this;
}

void SweepTask::cancel() {
  if (!m_state) {
    return;
  }
  m_state->stopped = true;
  // Posted after the flag is set, so a loop that is just arming its timer still gets the cancel
  // and then finds the flag.
  asio::post(m_state->strand, [state = m_state] { state->timer.cancel(); });
}

SweepTask spawn_sweep_task(asio::any_io_executor executor, db::Pool pool,
                           std::chrono::steady_clock::duration period) {
  auto state = std::make_shared<SweepTask::State>(asio::make_strand(executor));
  asio::co_spawn(state->strand, run(state, std::move(pool), period), [](std::exception_ptr e) {
    if (e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        common::log::error(k_target, "sweep task ended unexpectedly", {{"error", ex.what()}});
      }
    }
  });
  return SweepTask(std::move(state));
}

}  // namespace gatekit::web::sweep
