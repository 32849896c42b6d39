#pragma once
// Runs a program to completion with its output captured (standard input is /dev/null).

#include <filesystem>
#include <string>
#include <vector>

namespace tix::commands::version {

struct ProcessResult {
  int wait_status = 0;  // as waitpid reports it
  std::string out;
  std::string err;

  bool success() const;
  // "exit status: 1", "signal: 9 (SIGKILL)".
  std::string status_text() const;
};

// Throws common::Error with the reason when the program cannot be started.
ProcessResult run_process(const std::filesystem::path& program,
                          const std::vector<std::string>& args);

}  // namespace tix::commands::version
