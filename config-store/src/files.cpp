#include <youtrack_config/files.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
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

// The kernel's own bound on symbolic links in one lookup (ELOOP).
constexpr int k_max_link_hops = 40;

// A temporary file of a write that was killed (SIGKILL, power loss) stays behind holding the
// token. Another process's write in progress keeps its own for milliseconds; one untouched for a
// minute belongs to a write that is over.
constexpr auto k_stale_temp_age = std::chrono::minutes(1);

constexpr std::size_t k_suffix_digits = 16;  // random_suffix(): 8 bytes in hex

// The file a write lands in: `path` itself, or the end of the chain of symbolic links it starts.
// Writing there keeps a link (a dotfile manager's) a link, and its target gets the new text.
fs::path resolve_links(const fs::path& path) {
  fs::path current = path;
  for (int hop = 0; hop < k_max_link_hops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return current;
    }
    std::error_code ec;
    fs::path target = fs::read_symlink(current, ec);
    if (ec) {
      throw common::Error(fmt::format("open {}", path.string()), {detail::os_error(ec.value())});
    }
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  throw common::Error(fmt::format("open {}", path.string()), {detail::os_error(ELOOP)});
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Whether `name` is a temporary file write_secure() made for the file named `target`, or for any
// file of the store (config.yml, config-<instance>.yml) when the target is one of those.
bool is_our_temp(std::string_view name, std::string_view target) {
  constexpr std::string_view k_ext = ".tmp";
  if (!name.starts_with('.') || !name.ends_with(k_ext) ||
      name.size() < 1 + 1 + k_suffix_digits + k_ext.size()) {
    return false;
  }
  const std::string_view stem = name.substr(1, name.size() - 1 - k_ext.size());
  const std::string_view suffix = stem.substr(stem.size() - k_suffix_digits);
  if (stem[stem.size() - k_suffix_digits - 1] != '.' ||
      !std::all_of(suffix.begin(), suffix.end(), is_hex_digit)) {
    return false;
  }
  const std::string_view file = stem.substr(0, stem.size() - k_suffix_digits - 1);
  auto store_file = [](std::string_view n) {
    return n == "config.yml" || (n.starts_with("config-") && n.ends_with(".yml"));
  };
  return file == target || (store_file(target) && store_file(file));
}

// Removes the stale temporary files of earlier writes beside `target`. Best effort: a write never
// fails because of what an earlier one left.
void remove_stale_temps(const fs::path& target) {
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string name = target.filename().string();
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    return;
  }
  const auto now = std::chrono::system_clock::now();
  for (const auto& entry : it) {
    const std::string entry_name = entry.path().filename().string();
    if (!is_our_temp(entry_name, name)) {
      continue;
    }
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid()) {
      continue;
    }
    const auto modified = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    if (now - modified >= k_stale_temp_age) {
      ::unlink(entry.path().c_str());
    }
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
  if (!path.parent_path().empty()) {
    ensure_app_dir(path.parent_path());
  }
  const fs::path target = resolve_links(path);
  const fs::path dir = target.parent_path();
  remove_stale_temps(target);
  const fs::path temp =
      dir / fmt::format(".{}.{}.tmp", target.filename().string(), random_suffix());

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
                                if (::rename(temp.c_str(), target.c_str()) != 0) {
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
