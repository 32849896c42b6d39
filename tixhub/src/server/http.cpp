/*
 * Runs the HTTP server on a given io_context until it finishes, with SIGINT or SIGTERM as its
 * shutdown signal.
 */
#include <tixhub/server/http.hpp>

#include <csignal>
#include <memory>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <tixhub/web/run_http.hpp>

namespace tixhub {

namespace asio = boost::asio;

namespace {

struct Signals {
  std::optional<asio::signal_set> set;
};

asio::awaitable<void> wait_for_signal(std::shared_ptr<Signals> signals) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  // The set lives in the shared state, not in this frame, so the signals stay registered after the
  // wait ends and a second one does not fall back to killing the process.
  signals->set.emplace(executor, SIGINT, SIGTERM);
  co_await signals->set->async_wait(asio::use_awaitable);
}

}  // namespace

gatekit::web::ShutdownWait shutdown_signal() {
  auto signals = std::make_shared<Signals>();
  return [signals] { return wait_for_signal(signals); };
}

void serve_http(config::HttpOverrides overrides, asio::io_context& io) {
  auto done =
      asio::co_spawn(io, web::run_http(std::move(overrides), shutdown_signal()), asio::use_future);
  // Blocks until the server ends and rethrows its exception. Another thread must be running `io`,
  // or this never returns.
  done.get();
}

}  // namespace tixhub
