/*
 * Runs the web service from binding its listener to the end of the server: it binds, tells the
 * caller the address, starts the sweep and awaits `run_server`. A failed bind therefore throws
 * before a sweep exists.
 */
#include <gatekit/web/serve.hpp>

#include <exception>
#include <string>

#include <boost/asio/this_coro.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <gatekit/web/sweep.hpp>

namespace gatekit::web {

namespace asio = boost::asio;

asio::awaitable<void> serve(std::shared_ptr<const AppState> state, Handler app,
                            ShutdownWait shutdown, ServeOptions options) {
  const std::string bind_addr = state->config.bind_addr;
  const std::string public_base_url = state->config.public_base_url;
  const asio::any_io_executor executor = co_await asio::this_coro::executor;

  asio::ip::tcp::acceptor acceptor =
      common::with_context_lazy([&] { return "binding HTTP listener on " + bind_addr; },
                                [&] { return bind_listener(executor, bind_addr); });
  if (options.on_listening) {
    options.on_listening(acceptor.local_endpoint());
  }
  sweep::SweepTask sweep = sweep::spawn_sweep_task(executor, state->pool, options.sweep_period);
  common::log::info(
      "gatekit::web", "serving MCP web service over HTTP",
      {{"bind_addr", std::string_view(bind_addr)}, {"public", std::string_view(public_base_url)}});

  // The error is parked so that the sweep is cancelled on success and failure alike. It is then
  // rethrown inside a `try`, so that the context is added while it is the current exception.
  std::exception_ptr failure;
  try {
    co_await run_server(std::move(acceptor), std::move(app), std::move(shutdown), options);
  } catch (...) {
    failure = std::current_exception();
  }
  sweep.cancel();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (...) {
      common::rethrow_with_context("running HTTP server");
    }
  }
}

}  // namespace gatekit::web
