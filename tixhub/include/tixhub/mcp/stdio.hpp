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

// The longest input line read. The largest message a client has reason to send carries an
// inline attachment upload: at most 25 MiB of bytes, 33.3 MiB as base64; 40 MiB leaves room for
// the rest of the message and a serializer that escapes "/". A longer line is dropped as it
// arrives (never buffered) and answered with a parse error.
inline constexpr std::size_t k_max_line_bytes = std::size_t{40} * 1024 * 1024;
static_assert(k_max_line_bytes > (std::size_t{26214400} + 2) / 3 * 4 + 1024 * 1024);

// Tool calls waiting for a worker once all of them are busy. Beyond 256 running calls and as
// many waiting ones a client is flooding, not working: the transport stops reading until a
// worker takes the next call, and the pipe pushes back on the client.
inline constexpr std::size_t k_max_waiting_calls = 256;

struct StdioOptions {
  int input_fd = 0;
  int output_fd = 1;
  std::size_t max_workers = WorkerPool::k_default_max_threads;
  std::size_t max_waiting_calls = k_max_waiting_calls;
  std::size_t max_line_bytes = k_max_line_bytes;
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
  void reject_long_line();
  bool wait_for_room();  // false when a stop was requested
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
