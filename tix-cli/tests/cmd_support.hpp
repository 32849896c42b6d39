#pragma once
// Shared set-up of the command tests: a private HOME / XDG_CONFIG_HOME per test (restored
// afterwards), instance files written straight into the store, and error chains.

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

namespace tix_cmd_test {

namespace fs = std::filesystem;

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

// The store lives in <root>/xdg/tixline; no instance or credential variable is inherited.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tix-cmd-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_env.set("HOME", m_root.string());
    m_env.set("XDG_CONFIG_HOME", (m_root / "xdg").string());
    for (const char* name :
         {"TIXLINE_INSTANCE", "TIXLINE_CONFIG", "YOUTRACK_BASE_URL", "YOUTRACK_TOKEN"}) {
      m_env.set(name, std::nullopt);
    }
  }

  void TearDown() override {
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

  // config-<name>.yml with the given YAML, optionally named as the default.
  void write_instance(const std::string& name, const std::string& yaml, bool make_default) {
    write_file(store_dir() / ("config-" + name + ".yml"), yaml);
    if (make_default) {
      write_file(store_dir() / "config.yml", "default: " + name + "\n");
    }
  }

 private:
  fs::path m_root;
  EnvGuard m_env;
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

}  // namespace tix_cmd_test
