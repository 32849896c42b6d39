#include <youtrack_config/files.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <sodium.h>
#include <common/error.hpp>

#include <common/secret_string.hpp>

#include "files_detail.hpp"

namespace youtrack_config {

namespace fs = std::filesystem;

namespace detail {

std::string os_error(int err) {
  return fmt::format("{} (os error {})", std::strerror(err), err);
}

bool metadata_readable(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string read_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw common::Error(os_error(errno));
  }
  std::string text;
  char buffer[4096];
  while (true) {
    auto n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      int err = errno;
      ::close(fd);
      sodium_memzero(buffer, sizeof buffer);
      common::wipe(text);
      throw common::Error(os_error(err));
    }
    if (n == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  sodium_memzero(buffer, sizeof buffer);
  ::close(fd);
  return text;
}

}  // namespace detail

namespace {

// Drops trailing separators so "a/b/" has the parent "a", as "a/b" does.
fs::path without_trailing_separators(const fs::path& dir) {
  std::string text = dir.string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return fs::path(text);
}

std::string random_suffix() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) {
    throw common::Error("random number generator unavailable");
  }
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  std::string hex;
  for (auto b : bytes) {
    hex += fmt::format("{:02x}", b);
  }
  return hex;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    auto n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw common::Error(detail::os_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void sync_directory(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    // Best effort: the rename is already visible; this only hardens it against a crash.
    (void)::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

fs::path xdg_config_home() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') {
    return fs::path(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr) {
    throw common::Error("HOME not set");
  }
  return fs::path(home) / ".config";
}

void ensure_app_dir(const fs::path& dir_in) {
  const fs::path dir = without_trailing_separators(dir_in);
  const fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
      throw common::Error(fmt::format("create {}", parent.string()),
                          {detail::os_error(ec.value())});
    }
  }
  if (detail::metadata_readable(dir)) {
    return;
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    throw common::Error(fmt::format("create {}", dir.string()), {detail::os_error(errno)});
  }
}

void write_secure(const fs::path& path, std::string_view bytes) {
  const fs::path dir = path.parent_path();
  if (!dir.empty()) {
    ensure_app_dir(dir);
  }
  const fs::path temp = dir / fmt::format(".{}.{}.tmp", path.filename().string(), random_suffix());

  // O_EXCL on a fresh random name: never reuses (or follows) an existing file.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    throw common::Error(fmt::format("open {}", path.string()), {detail::os_error(errno)});
  }
  try {
    common::with_context_lazy([&] { return fmt::format("write {}", path.string()); },
                              [&] {
                                // The umask can only narrow 0600; make the mode exact anyway.
                                if (::fchmod(fd, 0600) != 0) {
                                  throw common::Error(detail::os_error(errno));
                                }
                                write_all(fd, bytes);
                                if (::fsync(fd) != 0) {
                                  throw common::Error(detail::os_error(errno));
                                }
                                int rc = ::close(fd);
                                fd = -1;
                                if (rc != 0) {
                                  throw common::Error(detail::os_error(errno));
                                }
                                if (::rename(temp.c_str(), path.c_str()) != 0) {
                                  throw common::Error(detail::os_error(errno));
                                }
                              });
  } catch (...) {
    if (fd >= 0) {
      ::close(fd);
    }
    ::unlink(temp.c_str());
    throw;
  }
  sync_directory(dir);
}

}  // namespace youtrack_config
