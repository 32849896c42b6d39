/*
 * Gives tests environment variables that are put back and directories that are removed when the
 * owning object goes out of scope. The environment belongs to the whole process, so changes made
 * through the guard are visible to all its threads until the guard is destroyed.
 */
#include <tix_test/env.hpp>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tix_test {

namespace {

void apply(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

EnvGuard::~EnvGuard() {
  for (const auto& [name, value] : m_saved) {
    apply(name, value);
  }
}

void EnvGuard::set(const std::string& name, const std::optional<std::string>& value) {
  // Only the first change of a name saves its old value: setting a variable from "a" to "b" and
  // then "c" still restores "a". nullopt records that it was unset.
  if (!m_saved.contains(name)) {
    const char* old = std::getenv(name.c_str());
    m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  apply(name, value);
}

void EnvGuard::set(const Env& variables) {
  for (const auto& [name, value] : variables) {
    set(name, value);
  }
}

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(m_path, ec);
}

Env TempHome::variables() const {
  return {{"HOME", root().string()}, {"XDG_CONFIG_HOME", config_home().string()}};
}

}  // namespace tix_test
