#pragma once
// The store of named instances: a directory of config-<name>.yml files plus config.yml, the
// pointer naming the default instance. Nothing is cached; every call reads the disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace youtrack_config::instances {

// The YAML record of config.yml: `default: <name>`.
struct DefaultPointer {
  std::string default_name;

  // Absent key reads as empty, other keys skipped, a repeated key fails, empty document is empty.
  static DefaultPointer from_yaml(std::string_view text);
  std::string to_yaml() const;

  friend bool operator==(const DefaultPointer&, const DefaultPointer&) = default;
};

class Instances {
 public:
  explicit Instances(std::filesystem::path dir) : m_dir(std::move(dir)) {}

  // The store at xdg_config_home()/tixline; the directory is not created.
  static Instances on_disk();

  const std::filesystem::path& dir() const { return m_dir; }

  // dir/config-<name>.yml; the name is not validated here.
  std::filesystem::path instance_path(std::string_view name) const;
  // True when the instance file's metadata can be read.
  bool instance_exists(std::string_view name) const;
  std::filesystem::path default_pointer_path() const;

  // The trimmed default name; none when the pointer file is missing, blank or names nothing.
  std::optional<std::string> read_default_pointer() const;
  // Validates the name, creates the store directory if needed and rewrites the pointer.
  void write_default_pointer(std::string_view name) const;

  // Names of the config-<name>.yml files, sorted by bytes; a missing directory lists nothing.
  std::vector<std::string> list() const;

  // Removes a (validly named, existing) instance file; the pointer is left as it is.
  void remove(std::string_view name) const;

  // The explicit name, else TIXLINE_INSTANCE, else the default pointer, each trimmed; fails
  // when none is left. The pointer is read (and must parse) even when a name is given.
  std::string resolve(const std::optional<std::string>& explicit_name) const;

 private:
  std::filesystem::path m_dir;
};

// The first candidate that is non-empty after trimming Unicode white space, trimmed.
std::optional<std::string> resolve_instance_name(std::optional<std::string_view> explicit_name,
                                                 std::optional<std::string_view> env_value,
                                                 std::optional<std::string_view> pointer_name);

// Throws common::Error with the first rule the name breaks: non-empty, starts with a-z, then
// only a-z, 0-9 and '-'.
void validate_instance_name(std::string_view name);

// The lower-cased first label of the URL's domain host (for https://acme.example.com, "acme").
std::string derive_instance_from_url(std::string_view url);

}  // namespace youtrack_config::instances
