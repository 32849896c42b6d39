/*
 * Writes whole files by way of a temporary file in the same directory, so the target name never
 * shows half-written text. Both public functions fill a TempFile, sync and close it, and only then
 * give it the final name; replace_file overwrites what is there, create_new_file refuses to. If a
 * step throws before that, the TempFile destructor removes the leftover.
 */
#include <tix/files.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace tix::files {

namespace fs = std::filesystem;

AlreadyExists::AlreadyExists(const fs::path& path)
    : common::Error(fmt::format("{} already exists", path.string())) {}

namespace {

[[noreturn]] void fail_errno(std::string_view what, const fs::path& path, int error) {
  throw common::Error(fmt::format("{} {}: {}", what, path.string(), std::strerror(error)));
}

// A file created exclusively beside the target; removed on destruction unless released.
class TempFile {
 public:
  explicit TempFile(const fs::path& target) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device random;
    // Only a name that is already taken leads to another try; any other error ends the loop at
    // once.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate =
          dir / fmt::format(".{}.tmp-{:08x}", target.filename().string(), random());
      // O_EXCL makes an existing name fail with EEXIST instead of opening it. The umask still
      // reduces 0666.
      m_fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (m_fd >= 0) {
        m_path = candidate;
        return;
      }
      if (errno != EEXIST) {
        fail_errno("cannot create a temporary file in", dir, errno);
      }
    }
    fail_errno("cannot create a temporary file in", dir, EEXIST);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
    if (!m_path.empty()) {
      ::unlink(m_path.c_str());
    }
  }

  const fs::path& path() const { return m_path; }

  void write_all(std::string_view text) {
    while (!text.empty()) {
      // write may take less than it was given: if 4 of 10 bytes go out, the next round sends the
      // remaining 6.
      const ssize_t n = ::write(m_fd, text.data(), text.size());
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        fail_errno("cannot write", m_path, errno);
      }
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void chmod(mode_t mode) {
    if (::fchmod(m_fd, mode) != 0) {
      fail_errno("cannot set the permissions of", m_path, errno);
    }
  }

  // Synced and closed; the name stays until released or destroyed.
  void finish() {
    if (::fsync(m_fd) != 0) {
      fail_errno("cannot sync", m_path, errno);
    }
    const int fd = m_fd;
    // Cleared before the close, so that the destructor does not close the same number again when
    // close reports an error.
    m_fd = -1;
    if (::close(fd) != 0) {
      fail_errno("cannot close", m_path, errno);
    }
  }

  // Call this only once the temporary name is gone; an empty path tells the destructor to unlink
  // nothing.
  void release() { m_path.clear(); }

 private:
  int m_fd = -1;
  fs::path m_path;
};

void sync_directory_of(const fs::path& path) {
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);  // best effort: the rename itself has happened
    ::close(fd);
  }
}

}  // namespace

void replace_file(const fs::path& path, std::string_view text) {
  fs::path target = path;
  std::optional<mode_t> mode;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    std::error_code ec;
    // rename would replace the link itself, so the target becomes the file it points to and the
    // link survives.
    if (fs::is_symlink(path, ec)) {
      target = fs::canonical(path, ec);
      if (ec) {
        target = path;
      }
    }
    if (S_ISREG(st.st_mode)) {
      // Keeps the permission bits and drops the file type: 0100644 becomes 0644.
      mode = st.st_mode & 07777;
    }
  }
  // Made beside the resolved target, because rename cannot cross file systems.
  TempFile temp(target);
  temp.write_all(text);
  if (mode) {
    temp.chmod(*mode);
  }
  temp.finish();
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    fail_errno("cannot rename the temporary file over", target, errno);
  }
  temp.release();
  sync_directory_of(target);
}

void create_new_file(const fs::path& path, std::string_view text) {
  TempFile temp(path);
  temp.write_all(text);
  temp.finish();
  // The check for an existing name and the rename are one step, so a file that appears in the
  // meantime is not overwritten.
  if (::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) {
      throw AlreadyExists(path);
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      fail_errno("cannot rename the temporary file to", path, errno);
    }
    // No exclusive rename on this file system: a hard link is just as exclusive.
    if (::link(temp.path().c_str(), path.c_str()) != 0) {
      if (errno == EEXIST) {
        throw AlreadyExists(path);
      }
      fail_errno("cannot create", path, errno);
    }
  } else {
    // Not done after a hard link: there the temporary name still exists, and the destructor must
    // remove it.
    temp.release();
  }
  sync_directory_of(path);
}

}  // namespace tix::files
