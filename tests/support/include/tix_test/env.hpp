#pragma once
// Environment and scratch directories for tests: variables set for a scope and restored, and
// temporary directories (a private HOME among them) removed with everything in them.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tix_test {

// Variables for a child process or a scope: a value sets the variable, nullopt removes it.
using Env = std::map<std::string, std::optional<std::string>>;

// Sets or unsets variables of this process; each one gets its earlier state back on destruction.
class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard();

  void set(const std::string& name, const std::optional<std::string>& value);
  void set(const Env& variables);

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

// A fresh directory <temp>/<prefix>-XXXXXX; throws std::runtime_error when it cannot be made.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// A temporary HOME with XDG_CONFIG_HOME at <root>/xdg, so the configuration store is
// <root>/xdg/tixline.
class TempHome {
 public:
  explicit TempHome(const std::string& prefix) : m_dir(prefix) {}

  const std::filesystem::path& root() const { return m_dir.path(); }
  std::filesystem::path config_home() const { return root() / "xdg"; }
  std::filesystem::path store_dir() const { return config_home() / "tixline"; }
  // HOME and XDG_CONFIG_HOME naming this home.
  Env variables() const;

 private:
  TempDir m_dir;
};

}  // namespace tix_test
