/*
 * Starts a child by fork and exec with its standard streams on pipes, /dev/null or a
 * pseudo-terminal, then collects what it prints and how it ended. The constructor leaves the
 * parent holding one descriptor per stream. Lines read early gather in m_out_buffer, and wait()
 * takes over what is left there, so no output is lost or repeated. A descriptor of -1 means
 * closed, and m_pid of -1 means already reaped. Each read_line() or wait() call turns its timeout
 * into one deadline that all its polls share.
 */
#include <tix_test/process.hpp>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tix_test {

namespace {

using Clock = std::chrono::steady_clock;

// The environment of this process with `changes` applied, as "NAME=value" entries.
std::vector<std::string> child_environment(const Env& changes) {
  Env merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto eq = text.find('=');
    if (eq != std::string::npos) {
      // The first entry wins if a name occurs twice. "A=" gives an empty value, which stays set,
      // unlike the nullopt that removes a variable.
      merged.emplace(text.substr(0, eq), text.substr(eq + 1));
    }
  }
  for (const auto& [name, value] : changes) {
    merged[name] = value;
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : merged) {
    if (value) {
      entries.push_back(name + "=" + *value);
    }
  }
  return entries;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged; exec finds the end
// of the list by the final null.
std::vector<char*> null_terminated(std::vector<std::string>& texts) {
  std::vector<char*> raw;
  for (auto& text : texts) {
    raw.push_back(text.data());
  }
  raw.push_back(nullptr);
  return raw;
}

// Resetting to -1 makes a second close harmless, so the error paths and the destructor can close
// without checking.
void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Never negative, because poll() would take that as no time limit. Fractions are cut: 0.6 ms left
// gives 0.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Writes all of `text`; a reader that has gone away gives false rather than SIGPIPE.
bool write_all(int fd, std::string_view text) {
  // SIGPIPE is blocked for this thread while it writes, so a closed reader shows up as EPIPE. The
  // pending signal must be taken before the old mask returns, or it would be delivered then.
  sigset_t pipe_signal;
  sigset_t old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  bool ok = true;
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      ok = false;
      if (errno == EPIPE) {
        const timespec no_wait{0, 0};
        ::sigtimedwait(&pipe_signal, nullptr, &no_wait);  // drop the pending SIGPIPE
      }
      break;
    }
    // A write may take part of the text; the loop goes on with the rest.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return ok;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) {
    throw std::invalid_argument("no program to run");
  }
  // Everything the child needs is built here: between fork and exec it only calls system calls.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = child_environment(options.env);
  std::vector<char*> raw_args = null_terminated(args);
  std::vector<char*> raw_env = null_terminated(env);

  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int child_in = -1;
  // m_in is in the list because a constructor that throws gets no destructor call.
  auto close_all = [&] {
    for (int* fd : {&out[0], &out[1], &err[0], &err[1], &child_in, &m_in}) {
      close_fd(*fd);
    }
  };
  // Close-on-exec keeps the parent's ends out of the child; the copies dup2 makes on 0, 1 and 2 do
  // not inherit the flag.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    close_all();
    throw std::runtime_error("pipe failed");
  }
  switch (options.input) {
    case Input::pipe: {
      int in[2];
      if (::pipe2(in, O_CLOEXEC) != 0) {
        close_all();
        throw std::runtime_error("pipe failed");
      }
      child_in = in[0];
      m_in = in[1];
      break;
    }
    case Input::null:
      child_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      break;
    case Input::terminal:
    case Input::controlling_terminal:
      // openpty takes no close-on-exec flag, so it is set on both ends afterwards. The master
      // serves as m_in for writing and, through m_terminal, for reading in wait().
      if (::openpty(&m_in, &child_in, nullptr, nullptr, nullptr) != 0) {
        close_all();
        throw std::runtime_error("openpty failed");
      }
      ::fcntl(m_in, F_SETFD, FD_CLOEXEC);
      ::fcntl(child_in, F_SETFD, FD_CLOEXEC);
      m_terminal = true;
      break;
  }
  if (child_in < 0) {
    close_all();
    throw std::runtime_error("cannot open standard input for " + argv[0]);
  }

  m_pid = ::fork();
  if (m_pid < 0) {
    close_all();
    throw std::runtime_error("fork failed");
  }
  if (m_pid == 0) {
    // setsid must come first: a terminal can become the controlling one only for a session leader
    // that has none.
    if (options.input == Input::controlling_terminal) {
      ::setsid();
      ::ioctl(child_in, TIOCSCTTY, 0);
    } else if (options.new_session) {
      ::setsid();
    }
    ::dup2(child_in, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execvpe(raw_args[0], raw_args.data(), raw_env.data());
    ::_exit(127);
  }
  // While the parent held a write end, reading that pipe would never reach its end.
  close_fd(child_in);
  close_fd(out[1]);
  close_fd(err[1]);
  m_out = out[0];
  m_err = err[0];
}

Process::~Process() {
  close_fd(m_in);
  // After wait() m_pid is -1, so a process that has since received the same id is not killed.
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  close_fd(m_out);
  close_fd(m_err);
}

bool Process::write(std::string_view text) {
  return m_in >= 0 && write_all(m_in, text);
}

void Process::close_input() {
  close_fd(m_in);
}

std::optional<std::string> Process::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The buffer is searched before polling, so a line already received is returned even with a
    // zero timeout. From "PORT 5\nab" it returns "PORT 5" and keeps "ab" for the next call or for
    // wait().
    if (const auto nl = m_out_buffer.find('\n'); nl != std::string::npos) {
      std::string line = m_out_buffer.substr(0, nl);
      m_out_buffer.erase(0, nl + 1);
      return line;
    }
    if (m_out < 0) {
      return std::nullopt;
    }
    pollfd fd{m_out, POLLIN, 0};
    const int ready = ::poll(&fd, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return std::nullopt;
    }
    char buf[4096];
    const ssize_t n = ::read(m_out, buf, sizeof buf);
    if (n <= 0) {
      return std::nullopt;
    }
    m_out_buffer.append(buf, static_cast<std::size_t>(n));
  }
}

void Process::signal(int sig) {
  if (m_pid > 0) {
    ::kill(m_pid, sig);
  }
}

Outcome Process::wait(std::chrono::milliseconds timeout, const TerminalWatch& on_terminal) {
  const auto deadline = Clock::now() + timeout;
  Outcome outcome;
  outcome.out = std::move(m_out_buffer);
  m_out_buffer.clear();

  // Slots: standard output, standard error, the terminal.
  int* fds[3] = {&m_out, &m_err, m_terminal ? &m_in : nullptr};
  std::string* sinks[3] = {&outcome.out, &outcome.err, &outcome.tty};
  char buf[4096];
  for (;;) {
    std::vector<pollfd> polls;
    std::vector<int> slots;
    for (int i = 0; i < 3; ++i) {
      if (fds[i] != nullptr && *fds[i] >= 0) {
        polls.push_back({*fds[i], POLLIN, 0});
        slots.push_back(i);
      }
    }
    if (polls.empty()) {
      break;
    }
    const int wait_ms = remaining_ms(deadline);
    // With no time left poll is skipped and 0 stands for a timeout, even if output is ready.
    const int ready = wait_ms > 0 ? ::poll(polls.data(), polls.size(), wait_ms) : 0;
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      outcome.timed_out = ready == 0;
      break;
    }
    for (std::size_t p = 0; p < polls.size(); ++p) {
      // A hang-up counts as readable: read() first drains what is left and then reports the end.
      if ((polls[p].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) {
        continue;
      }
      const int slot = slots[p];
      const ssize_t n = ::read(*fds[slot], buf, sizeof buf);
      // Reading a terminal master fails with an error once the child's side is closed, so errors
      // other than EINTR count as the end too.
      if (n <= 0) {
        if (n < 0 && errno == EINTR) {
          continue;
        }
        close_fd(*fds[slot]);
        continue;
      }
      sinks[slot]->append(buf, static_cast<std::size_t>(n));
      if (slot == 2 && on_terminal) {
        on_terminal(*this, outcome.tty);
      }
    }
  }
  close_fd(m_out);
  close_fd(m_err);

  int status = 0;
  if (outcome.timed_out) {
    ::kill(m_pid, SIGKILL);
  }
  for (;;) {
    // After a kill this blocks until the child is reaped; otherwise it checks without blocking,
    // every 5 ms until the deadline.
    const pid_t done = ::waitpid(m_pid, &status, outcome.timed_out ? 0 : WNOHANG);
    if (done == m_pid) {
      break;
    }
    // There is no child to reap, so status stays -1 and signal 0.
    if (done < 0 && errno != EINTR) {
      m_pid = -1;
      return outcome;
    }
    if (done == 0) {
      // Its output has ended but it has not: wait for it within the same bound.
      if (remaining_ms(deadline) == 0) {
        outcome.timed_out = true;
        ::kill(m_pid, SIGKILL);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  m_pid = -1;
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

Outcome run_process(const std::vector<std::string>& argv, const SpawnOptions& options,
                    std::string_view input) {
  Process process(argv, options);
  if (!input.empty()) {
    process.write(input);
  }
  // Without this a child that reads to end of input would run until wait() times out.
  process.close_input();
  return process.wait();
}

}  // namespace tix_test
