#pragma once
// One YouTrack instance's settings and where they were loaded from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <common/secret_string.hpp>

namespace youtrack_config {

// Where a loaded Config came from: a file the caller named, or a named instance of the store.
class ConfigSource {
 public:
  enum class Kind { File, Instance };

  static ConfigSource file(std::filesystem::path path);
  static ConfigSource instance(std::string name);

  Kind kind() const { return m_kind; }
  const std::filesystem::path& path() const { return m_path; }  // File only
  const std::string& name() const { return m_name; }            // Instance only

  // "instance '<name>'", or the path as displayed.
  std::string label() const;

  friend bool operator==(const ConfigSource&, const ConfigSource&) = default;

 private:
  ConfigSource(Kind kind, std::filesystem::path path, std::string name);
  Kind m_kind;
  std::filesystem::path m_path;
  std::string m_name;
};

struct ActiveConfig;

// Empty texts mean unset.
struct Config {
  std::string url;
  common::SecretString token;
  std::string default_sprint;
  std::string board_name;

  // Reads and parses one YAML file.
  static Config load(const std::filesystem::path& path);
  // As load, but a file whose metadata cannot be read gives an empty Config.
  static Config load_or_default(const std::filesystem::path& path);
  // The explicit file if given; else the store instance chosen by the explicit name,
  // TIXLINE_INSTANCE or the default pointer. The chosen name must be a valid instance name.
  static ActiveConfig load_active(const std::optional<std::filesystem::path>& explicit_path,
                                  const std::optional<std::string>& instance);

  // The YAML mapping form. Reading: all keys optional, unknown keys skipped, a repeated key
  // fails with "duplicate field `<key>`", an empty document is an empty Config.
  static Config from_yaml(std::string_view text);
  std::string to_yaml() const;

  // Writes the record to the source's file (an instance name must be valid).
  void save_to(const ConfigSource& source) const;

  // Keys "url", "token", "board", "sprint"; the value is stored as given, empty clears.
  void set_value(std::string_view key, std::string_view value);

  friend bool operator==(const Config&, const Config&) = default;
};

struct ActiveConfig {
  Config config;
  ConfigSource source;
};

}  // namespace youtrack_config
