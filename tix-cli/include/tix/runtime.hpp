#pragma once
// The two process-wide switches and the process's asynchronous runtime.
//
// Start-up sets each switch once, from --quiet and --dry-run, after logging is installed and
// before any command runs, and fills the command context from them; commands read the context.

#include <atomic>
#include <cstddef>
#include <memory>

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace tix::runtime {

inline std::atomic<bool> QUIET{false};
inline std::atomic<bool> DRY_RUN{false};

inline bool quiet() {
  return QUIET.load(std::memory_order_relaxed);
}
inline bool dry_run() {
  return DRY_RUN.load(std::memory_order_relaxed);
}

// One multi-threaded Boost.Asio runtime for the whole process. Building it costs an
// io_context and no threads: its worker threads start only when a command asks for them
// (start()), so the commands that never need it, nearly all, start as fast as without one.
// Dropping it stops the io_context and joins the threads.
class Runtime {
 public:
  Runtime();  // throws when the io_context cannot be built
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& io();

  // Starts `threads` worker threads (0: one per hardware thread, at least one) that run the
  // io_context until stop(); a second call does nothing. Work posted before start() waits.
  void start(std::size_t threads = 0);
  // Stops the io_context and joins the workers; later calls do nothing.
  void stop();
  std::size_t threads() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace tix::runtime
