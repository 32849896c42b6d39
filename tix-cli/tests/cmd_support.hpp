#pragma once
// Shared set-up of the command tests: a private HOME / XDG_CONFIG_HOME per test (restored
// afterwards), instance files written straight into the store, and error chains.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tix_test/env.hpp>
#include <tix_test/files.hpp>

namespace tix_cmd_test {

namespace fs = std::filesystem;

using tix_test::EnvGuard;

// The store lives in <root>/xdg/tixline; no instance or credential variable is inherited.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_home.emplace("tix-cmd");
    m_env.set(m_home->variables());
    for (const char* name :
         {"TIXLINE_INSTANCE", "TIXLINE_CONFIG", "YOUTRACK_BASE_URL", "YOUTRACK_TOKEN"}) {
      m_env.set(name, std::nullopt);
    }
  }

  void TearDown() override { m_home.reset(); }

  const fs::path& root() const { return m_home->root(); }
  fs::path store_dir() const { return m_home->store_dir(); }
  EnvGuard& env() { return m_env; }

  static void write_file(const fs::path& path, const std::string& text) {
    tix_test::write_file(path, text);
  }
  static std::string read_text(const fs::path& path) { return tix_test::read_text(path); }

  // config-<name>.yml with the given YAML, optionally named as the default.
  void write_instance(const std::string& name, const std::string& yaml, bool make_default) {
    write_file(store_dir() / ("config-" + name + ".yml"), yaml);
    if (make_default) {
      write_file(store_dir() / "config.yml", "default: " + name + "\n");
    }
  }

 private:
  std::optional<tix_test::TempHome> m_home;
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
