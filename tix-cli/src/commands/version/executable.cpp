/*
 * Finds the running binary through the Linux /proc link and reads whole files into memory, turning
 * failures into exceptions that carry the reason.
 */
#include "commands/version/executable.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <common/error.hpp>

namespace tix::commands::version {

std::filesystem::path current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    common::fail("{}", ec.message());
  }
  return path;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    common::fail("{}", std::strerror(errno));
  }
  std::ostringstream buffer;
  // An empty file inserts nothing, which marks only buffer as failed, so the result is an empty
  // string.
  buffer << in.rdbuf();
  if (in.bad()) {
    common::fail("read error");
  }
  return std::move(buffer).str();
}

}  // namespace tix::commands::version
