#pragma once
// MCP over standard input and output: one compact JSON message per line in each direction, and
// nothing but protocol messages on the output. The reading loop runs on the caller's thread;
// tool calls run on a worker pool and answer as they finish.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include <common/error.hpp>
#include <tixhub/mcp/handler.hpp>
#include <tixhub/mcp/session.hpp>
#include <tixhub/mcp/worker_pool.hpp>

namespace tixhub::mcp {

struct StdioOptions {
  int input_fd = 0;
  int output_fd = 1;
  std::size_t max_workers = WorkerPool::k_default_max_threads;
};

struct StdioOutcome {
  bool initialized = false;     // an `initialize` request was answered successfully
  bool stop_requested = false;  // run() ended through request_stop(), not end of input
};

// The handshake failure of a connection that ended early: "connection closed: <context>".
// The stdio command raises it with the context "initialize request" when input ended before
// the client's `initialize`.
class ConnectionClosed : public common::Error {
 public:
  explicit ConnectionClosed(std::string context)
      : common::Error("connection closed: " + context), m_context(std::move(context)) {}
  const std::string& context() const noexcept { return m_context; }

 private:
  std::string m_context;
};

class StdioTransport {
 public:
  // The descriptors are borrowed, not closed. SIGPIPE is ignored from then on, so a client that
  // stops reading cannot kill the process; later answers are dropped instead.
  explicit StdioTransport(Handler& handler, StdioOptions options = {});
  // Waits for calls still running (they have been cancelled if run() ended by a stop).
  ~StdioTransport();
  StdioTransport(const StdioTransport&) = delete;
  StdioTransport& operator=(const StdioTransport&) = delete;

  // Serves until input ends, then waits for the calls in flight and answers them; or until
  // request_stop(), which cancels the running calls and returns without answering them.
  // Call once.
  StdioOutcome run();

  // Safe from any thread and from a signal handler.
  void request_stop() noexcept;
  // Whether the handshake has succeeded; safe from a signal handler too.
  bool initialized() const noexcept { return m_session.initialized(); }

 private:
  void write_line(const std::string& message);
  void wake() noexcept;
  void drain_wake() noexcept;
  bool wait_readable();  // false when a stop was requested

  StdioOptions m_options;
  int m_wake_read = -1;
  int m_wake_write = -1;
  std::atomic<bool> m_stop = false;
  std::mutex m_write_mutex;
  bool m_output_broken = false;  // under m_write_mutex
  WorkerPool m_pool;
  Session m_session;  // after m_pool: destroyed first, so calls finish before the pool joins
};

}  // namespace tixhub::mcp
