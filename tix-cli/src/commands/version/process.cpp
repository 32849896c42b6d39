/*
 * Runs a program to completion and captures its standard output, standard error and wait status.
 * The output comes back through two pipes that are drained together, and the child is reaped only
 * after that. The result type then turns the raw wait status into a success test or readable text.
 */
#include "commands/version/process.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/unique_fd.hpp>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tix::commands::version {

namespace {}  // namespace

bool ProcessResult::success() const {
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

// On Linux a raw status of 512 reads `exit status: 2`, and 9 reads `signal: 9 (SIGKILL)`.
std::string ProcessResult::status_text() const {
  if (WIFEXITED(wait_status)) {
    return fmt::format("exit status: {}", WEXITSTATUS(wait_status));
  }
  if (WIFSIGNALED(wait_status)) {
    int sig = WTERMSIG(wait_status);
    const char* name = sigabbrev_np(sig);
    std::string text = name != nullptr ? fmt::format("signal: {} (SIG{})", sig, name)
                                       : fmt::format("signal: {}", sig);
    if (WCOREDUMP(wait_status)) {
      text += " (core dumped)";
    }
    return text;
  }
  return fmt::format("wait status: {}", wait_status);
}

ProcessResult run_process(const std::filesystem::path& program,
                          const std::vector<std::string>& args) {
  int out_fds[2];
  int err_fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the new program; the copies that dup2
  // makes as 1 and 2 stay open there.
  if (::pipe2(out_fds, O_CLOEXEC) != 0) {
    common::fail("pipe: {}", std::strerror(errno));
  }
  common::UniqueFd out_read(out_fds[0]);
  common::UniqueFd out_write(out_fds[1]);
  if (::pipe2(err_fds, O_CLOEXEC) != 0) {
    common::fail("pipe: {}", std::strerror(errno));
  }
  common::UniqueFd err_read(err_fds[0]);
  common::UniqueFd err_write(err_fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);

  std::string program_text = program.string();
  std::vector<char*> argv;
  argv.push_back(program_text.data());
  // argv needs writable char pointers, so the arguments are copied. The pointers hold because
  // owned is not resized afterwards.
  std::vector<std::string> owned(args);
  for (auto& a : owned) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted here.
  if (rc != 0) {
    common::fail("{}", std::strerror(rc));
  }
  // The parent must drop its write ends, or the reads below would never see end of output.
  out_write.reset();
  err_write.reset();

  ProcessResult result;
  pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[8192];
  // Reading both pipes in one loop keeps the child from blocking on a full pipe while the parent
  // waits on the other.
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips negative descriptors, so a finished stream stays in the array without being
      // read again.
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // end of output (its UniqueFd closes it)
        --open_count;
      }
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      common::fail("waitpid: {}", std::strerror(errno));
    }
  }
  result.wait_status = status;
  return result;
}

}  // namespace tix::commands::version
