#pragma once
// A private HOME and XDG_CONFIG_HOME per test, restored afterwards, plus small file helpers.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tix_test/env.hpp>
#include <tix_test/files.hpp>

namespace youtrack_config::testing {

namespace fs = std::filesystem;

using tix_test::EnvGuard;

// A temporary directory used as HOME, with XDG_CONFIG_HOME at <root>/xdg and no
// TIXLINE_INSTANCE; the store directory is then <root>/xdg/tixline.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_home.emplace("tix-config");
    m_env.set(m_home->variables());
    m_env.set("TIXLINE_INSTANCE", std::nullopt);
    m_old_umask = ::umask(022);
  }

  void TearDown() override {
    ::umask(m_old_umask);
    m_home.reset();
  }

  const fs::path& root() const { return m_home->root(); }
  fs::path store_dir() const { return m_home->store_dir(); }
  EnvGuard& env() { return m_env; }

  static void write_file(const fs::path& path, const std::string& text) {
    tix_test::write_file(path, text);
  }
  static std::string read_text(const fs::path& path) { return tix_test::read_text(path); }
  static unsigned mode_of(const fs::path& path) { return tix_test::mode_of(path); }
  static std::vector<std::string> entries_of(const fs::path& dir) {
    return tix_test::entries_of(dir);
  }

 private:
  std::optional<tix_test::TempHome> m_home;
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
