#pragma once
// A private HOME and XDG_CONFIG_HOME per test, restored afterwards, plus small file helpers.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <common/error.hpp>

namespace youtrack_config::testing {

namespace fs = std::filesystem;

// Sets or unsets environment variables for the life of the object.
class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (auto& [name, value] : m_saved) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!m_saved.contains(name)) {
      const char* old = std::getenv(name.c_str());
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

// A temporary directory used as HOME, with XDG_CONFIG_HOME at <root>/xdg and no
// TIXLINE_INSTANCE; the store directory is then <root>/xdg/tixline.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tix-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_env.set("HOME", m_root.string());
    m_env.set("XDG_CONFIG_HOME", (m_root / "xdg").string());
    m_env.set("TIXLINE_INSTANCE", std::nullopt);
    m_old_umask = ::umask(022);
  }

  void TearDown() override {
    ::umask(m_old_umask);
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }

  const fs::path& root() const { return m_root; }
  fs::path store_dir() const { return m_root / "xdg" / "tixline"; }
  EnvGuard& env() { return m_env; }

  static void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }

  static std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  static unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  static std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path m_root;
  EnvGuard m_env;
  mode_t m_old_umask = 022;
};

// The error chain of whatever f() throws; empty when it does not throw.
template <typename F>
std::vector<std::string> chain_of(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return common::error_chain(e);
  }
  return {};
}

}  // namespace youtrack_config::testing
