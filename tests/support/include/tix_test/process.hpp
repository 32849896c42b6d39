#pragma once
// Runs programs for tests: standard output and error on pipes, standard input on a pipe,
// /dev/null or a pseudo-terminal, the environment adjusted, and every wait bounded so a hung
// child fails its test instead of the run.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tix_test/env.hpp>

namespace tix_test {

// Bounds each wait of a child unless a caller passes its own.
inline constexpr std::chrono::milliseconds k_process_guard{60000};

enum class Input {
  pipe,                  // written with Process::write, ended with close_input()
  null,                  // /dev/null
  terminal,              // a pseudo-terminal that is not the child's controlling terminal
  controlling_terminal,  // a pseudo-terminal the child, in a session of its own, controls
};

struct SpawnOptions {
  Env env;  // changes to the inherited environment
  Input input = Input::pipe;
  bool new_session = false;  // a session of its own, so no controlling terminal
};

struct Outcome {
  int status = -1;         // exit status; -1 when the program did not exit normally
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // killed because a wait passed its bound
  std::string out;
  std::string err;
  std::string tty;  // what the terminal showed (terminal input only)
};

// A running child. argv[0] is searched in PATH when it has no slash; a program that cannot be
// run exits with status 127. The destructor kills and reaps a child still running.
class Process {
 public:
  explicit Process(const std::vector<std::string>& argv, const SpawnOptions& options = {});
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  // Writes to standard input (the terminal for terminal input); false when not all of it went.
  bool write(std::string_view text);
  // Ends standard input; for terminal input this hangs the terminal up.
  void close_input();
  // The next line of standard output without its line break; nullopt at its end or when
  // nothing arrives within `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = k_process_guard);
  void signal(int sig);
  pid_t pid() const { return m_pid; }

  // Reads standard output, error and the terminal to their end, then reaps the child. The
  // output read by read_line() is not repeated. `on_terminal` sees all the terminal has shown
  // so far after each chunk of it, so it can answer a prompt with write(). Past `timeout` the
  // child is killed.
  using TerminalWatch = std::function<void(Process&, const std::string& shown)>;
  Outcome wait(std::chrono::milliseconds timeout = k_process_guard,
               const TerminalWatch& on_terminal = {});

 private:
  pid_t m_pid = -1;
  int m_in = -1;  // pipe or terminal master
  int m_out = -1;
  int m_err = -1;
  bool m_terminal = false;
  std::string m_out_buffer;
};

// Runs `argv` to its end with `input` on standard input (a pipe, closed after it).
Outcome run_process(const std::vector<std::string>& argv, const SpawnOptions& options = {},
                    std::string_view input = {});

}  // namespace tix_test
