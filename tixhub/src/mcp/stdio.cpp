/*
 * Serves one session over a pair of file descriptors, one JSON message per line. run() reads and
 * splits the input on the calling thread, while workers from m_pool run the tool calls and write
 * their own answers through write_line. A non-blocking pipe ties the two together: a worker taking
 * a task, the session going idle and request_stop each write a byte to it, which wakes whichever
 * poll run() is blocked in. After a wake-up the condition is checked again, so extra bytes do no
 * harm.
 */
#include <tixhub/mcp/stdio.hpp>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fmt/format.h>
#include <common/log.hpp>

namespace tixhub::mcp {

namespace {

constexpr std::string_view k_target = "tixhub::mcp";
constexpr std::size_t k_read_chunk = 64 * 1024;

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

StdioTransport::StdioTransport(Handler& handler, StdioOptions options)
    : m_options(options),
      m_pool(options.max_workers, [this] { wake(); }),
      m_session(handler, m_pool, [this] { wake(); }) {
  int fds[2];
  // Both ends are non-blocking: wake() must not stall a worker on a full pipe, and drain_wake
  // reads until the pipe is empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw common::Error(fmt::format("creating the stdio wake-up pipe: {}", std::strerror(errno)));
  }
  m_wake_read = fds[0];
  m_wake_write = fds[1];
  // A client that closed our output must not kill the process with SIGPIPE mid-write.
  std::signal(SIGPIPE, SIG_IGN);
}

StdioTransport::~StdioTransport() {
  // The pipe may be closed only after the last call has ended, because workers and finish_call
  // write to it through wake().
  m_session.close();
  m_session.wait_idle();
  ::close(m_wake_read);
  ::close(m_wake_write);
}

StdioOutcome StdioTransport::run() {
  // False when a stop was requested while the line waited for room.
  auto deliver = [this](std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (is_blank(line)) {
      return true;
    }
    if (!wait_for_room()) {
      return false;
    }
    // For a tool call this callback runs later on a worker thread. An empty message means the call
    // was cancelled and nothing is written.
    m_session.handle(line, [this](std::optional<std::string> message) {
      if (message) {
        write_line(*message);
      }
    });
    return true;
  };
  auto stopped = [this] {
    common::log::debug(k_target, "stdio session stopped");
    m_session.close();
    return StdioOutcome{m_session.initialized(), true};
  };

  // Holds the start of a line whose end has not arrived yet.
  std::string pending;
  // Inside a line past the limit: its bytes are dropped up to its end, then it is answered.
  bool discarding = false;
  std::string chunk(k_read_chunk, '\0');
  for (;;) {
    if (!wait_readable()) {
      return stopped();
    }
    const ssize_t n = ::read(m_options.input_fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
        continue;
      }
      common::log::warn(k_target, "reading standard input failed",
                        {{"error", std::string_view(std::strerror(errno))}});
      break;
    }
    if (n == 0) {
      break;
    }
    // Only the new bytes can hold a line end; a long line is not rescanned on every read.
    std::size_t scan_from = pending.size();
    pending.append(chunk.data(), static_cast<std::size_t>(n));
    std::size_t start = 0;
    // With "ab" pending and "c\nde" read, the scan starts at 2, finds the end at 3, delivers "abc"
    // and leaves "de" for the next read.
    for (std::size_t end; (end = pending.find('\n', scan_from)) != std::string::npos;) {
      if (discarding || end - start > m_options.max_line_bytes) {
        discarding = false;
        reject_long_line();
      } else if (!deliver(std::string_view(pending).substr(start, end - start))) {
        return stopped();
      }
      start = end + 1;
      scan_from = start;
    }
    pending.erase(0, start);
    // An unfinished line past the limit is thrown away at once, so memory stays bounded however
    // long it grows. The client gets a single error for it, when the line ends or the input does.
    if (discarding || pending.size() > m_options.max_line_bytes) {
      discarding = true;
      pending.clear();
      pending.shrink_to_fit();
    }
    if (m_stop) {
      return stopped();
    }
  }
  // The last line may lack its newline. Empty leftovers are skipped by deliver.
  if (discarding) {
    reject_long_line();
  } else if (!deliver(pending)) {
    return stopped();
  }

  // End of input: the calls already running still get their answers.
  while (m_session.in_flight() > 0) {
    if (m_stop) {
      return stopped();
    }
    // A call that ends between the check and this poll leaves its byte in the pipe, so the wake-up
    // is not lost.
    pollfd wake_fd{m_wake_read, POLLIN, 0};
    if (::poll(&wake_fd, 1, -1) < 0 && errno != EINTR) {
      break;
    }
    drain_wake();
  }
  if (m_stop) {
    return stopped();
  }
  return StdioOutcome{m_session.initialized(), false};
}

void StdioTransport::reject_long_line() {
  common::log::warn(k_target, "dropped an input line past the size limit",
                    {{"limit", m_options.max_line_bytes}});
  write_line(dump_message(make_error(
      nullptr,
      RpcError(error_code::k_parse_error, fmt::format("Parse error: message longer than {} bytes",
                                                      m_options.max_line_bytes)))));
}

bool StdioTransport::wait_for_room() {
  while (m_pool.waiting() >= m_options.max_waiting_calls) {
    if (m_stop) {
      return false;
    }
    // A worker taking a call, the stop and the session going idle all write to the pipe.
    pollfd wake_fd{m_wake_read, POLLIN, 0};
    // If polling itself fails, the line is accepted over the limit, since looping would only spin.
    if (::poll(&wake_fd, 1, -1) < 0 && errno != EINTR) {
      return true;
    }
    drain_wake();
  }
  return !m_stop;
}

void StdioTransport::request_stop() noexcept {
  // The flag has to be set before the byte is written, or the woken reader could check it too
  // early and go back to sleep.
  m_stop = true;
  wake();
}

bool StdioTransport::wait_readable() {
  for (;;) {
    if (m_stop) {
      return false;
    }
    pollfd fds[2] = {{m_options.input_fd, POLLIN, 0}, {m_wake_read, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return true;  // let read() report the problem
    }
    // The pipe is looked at before the input, so a stop is noticed even when input is constantly
    // ready.
    if (fds[1].revents != 0) {
      drain_wake();
      continue;
    }
    // Hang-up and error flags count as readable too; read() then returns the end of input or the
    // error.
    if (fds[0].revents != 0) {
      return true;
    }
  }
}

void StdioTransport::wake() noexcept {
  const char byte = 1;
  // A full pipe already wakes the reader; nothing else can go wrong that matters here.
  [[maybe_unused]] const ssize_t ignored = ::write(m_wake_write, &byte, 1);
}

void StdioTransport::drain_wake() noexcept {
  char buffer[64];
  while (::read(m_wake_read, buffer, sizeof buffer) > 0) {
  }
}

void StdioTransport::write_line(const std::string& message) {
  // Workers and the reading thread both write here, and a line may take several partial writes, so
  // the lock is held until the whole line is out.
  std::lock_guard lock(m_write_mutex);
  if (m_output_broken) {
    return;
  }
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message).push_back('\n');
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(m_options.output_fd, line.data() + written, line.size() - written);
    if (n >= 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The descriptor may be non-blocking, so wait for room and resume at the same offset.
      pollfd out{m_options.output_fd, POLLOUT, 0};
      ::poll(&out, 1, -1);
      continue;
    }
    m_output_broken = true;
    common::log::warn(k_target, "writing standard output failed; later answers are dropped",
                      {{"error", std::string_view(std::strerror(errno))}});
    return;
  }
}

}  // namespace tixhub::mcp
