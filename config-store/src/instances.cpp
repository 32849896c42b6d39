/*
 * Maps instance names to files in one directory and chooses the name to use. The directory path is
 * the only state, so changes made by other processes show up on the next call. resolve() gathers
 * the explicit name, the environment and the pointer file, and resolve_instance_name() picks among
 * them. Its result is not validated, so a caller must run validate_instance_name() before building
 * a path from it, as write_default_pointer() and remove() do with their own argument.
 */
#include <youtrack_config/instances.hpp>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/text.hpp>

#include <common/secret_string.hpp>
#include <youtrack_config/files.hpp>

#include "files_detail.hpp"
#include "yaml_map.hpp"

namespace youtrack_config::instances {

namespace fs = std::filesystem;

DefaultPointer DefaultPointer::from_yaml(std::string_view text) {
  static const std::vector<std::string_view> k_keys = {"default"};
  auto values = detail::read_flat_mapping(text, k_keys);
  return {values[0].value_or("")};
}

std::string DefaultPointer::to_yaml() const {
  std::string out;
  detail::append_entry(out, "default", default_name);
  return out;
}

Instances Instances::on_disk() {
  return Instances(xdg_config_home() / "tixline");
}

// A name containing "/" would add path components, hence the need to validate names from outside
// first.
fs::path Instances::instance_path(std::string_view name) const {
  return m_dir / fmt::format("config-{}.yml", name);
}

bool Instances::instance_exists(std::string_view name) const {
  return detail::metadata_readable(instance_path(name));
}

fs::path Instances::default_pointer_path() const {
  return m_dir / "config.yml";
}

std::optional<std::string> Instances::read_default_pointer() const {
  const auto path = default_pointer_path();
  // Any stat() failure counts as a missing pointer, but a file that exists and cannot be read or
  // parsed throws.
  if (!detail::metadata_readable(path)) {
    return std::nullopt;
  }
  auto text = common::with_context_lazy([&] { return fmt::format("read {}", path.string()); },
                                        [&] { return detail::read_file(path); });
  if (common::text::trim(text).empty()) {
    return std::nullopt;
  }
  auto pointer = common::with_context_lazy([&] { return fmt::format("parse {}", path.string()); },
                                           [&] { return DefaultPointer::from_yaml(text); });
  auto name = common::text::trim(pointer.default_name);
  if (name.empty()) {
    return std::nullopt;
  }
  // `name` is a view into the local `pointer`, so the result has to be a copy.
  return std::string(name);
}

void Instances::write_default_pointer(std::string_view name) const {
  // Checked before anything touches the disk, so a bad name leaves no new directory behind.
  // Whether the instance file exists is not checked.
  validate_instance_name(name);
  ensure_app_dir(m_dir);
  auto text = common::with_context("serialize default pointer",
                                   [&] { return DefaultPointer{std::string(name)}.to_yaml(); });
  write_secure(default_pointer_path(), text);
}

std::vector<std::string> Instances::list() const {
  if (!detail::metadata_readable(m_dir)) {
    return {};
  }
  std::error_code ec;
  fs::directory_iterator it(m_dir, ec);
  if (ec) {
    throw common::Error(fmt::format("read {}", m_dir.string()), {detail::os_error(ec.value())});
  }
  constexpr std::string_view k_prefix = "config-";
  constexpr std::string_view k_suffix = ".yml";
  std::vector<std::string> names;
  // increment(ec) does not throw on a read error; it sets `ec` and moves to the end, so the loop
  // stops and the check after it reports the failure instead of returning a partial list.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string file_name = it->path().filename().string();
    // The size must exceed the 11 characters of prefix and suffix, which shuts out "config-.yml"
    // with its empty name; "config-acme.yml" has 15 and yields the 4 of "acme". Names are not
    // validated, so "config-Old.yml" is listed as "Old".
    if (file_name.size() > k_prefix.size() + k_suffix.size() && file_name.starts_with(k_prefix) &&
        file_name.ends_with(k_suffix) && common::text::is_valid_utf8(file_name)) {
      names.push_back(
          file_name.substr(k_prefix.size(), file_name.size() - k_prefix.size() - k_suffix.size()));
    }
  }
  if (ec) {
    throw common::Error(detail::os_error(ec.value()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Instances::remove(std::string_view name) const {
  validate_instance_name(name);
  const auto path = instance_path(name);
  // fs::remove() does not treat a missing file as an error, so absence needs its own test.
  if (!detail::metadata_readable(path)) {
    common::fail("instance '{}' does not exist", name);
  }
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) {
    throw common::Error(fmt::format("remove {}", path.string()), {detail::os_error(ec.value())});
  }
}

std::string Instances::resolve(const std::optional<std::string>& explicit_name) const {
  auto pointer = read_default_pointer();
  std::optional<std::string_view> env;
  // A value that is not valid UTF-8 is ignored as if the variable were unset.
  if (const char* value = std::getenv("TIXLINE_INSTANCE");
      value != nullptr && common::text::is_valid_utf8(value)) {
    env = value;
  }
  std::optional<std::string_view> given;
  if (explicit_name) {
    given = *explicit_name;
  }
  // The candidates are views into `explicit_name`, the environment and `pointer`, all of which
  // outlive this call; the result is an owned string.
  auto name = resolve_instance_name(given, env, pointer);
  if (!name) {
    throw common::Error(
        "no instance configured. Run `tix auth login --base-url <url>` to create one.");
  }
  return *name;
}

std::optional<std::string> resolve_instance_name(std::optional<std::string_view> explicit_name,
                                                 std::optional<std::string_view> env_value,
                                                 std::optional<std::string_view> pointer_name) {
  // The order of this list is the precedence. A blank candidate does not stop the search: with "
  // " given and "dev" in the environment, the result is "dev".
  for (const auto& candidate : {explicit_name, env_value, pointer_name}) {
    if (!candidate) {
      continue;
    }
    auto trimmed = common::text::trim(*candidate);
    if (!trimmed.empty()) {
      return std::string(trimmed);
    }
  }
  return std::nullopt;
}

void validate_instance_name(std::string_view name) {
  if (name.empty()) {
    throw common::Error("instance name cannot be empty");
  }
  if (name.front() < 'a' || name.front() > 'z') {
    common::fail("instance name must start with a lowercase letter: '{}'", name);
  }
  for (std::size_t pos = 1; pos < name.size();) {
    // Steps by whole UTF-8 characters so that the message shows the offending character complete:
    // "é" is two bytes, fails the size test and is printed as one.
    auto ch = name.substr(pos, common::text::decode_at(name, pos).length);
    const char c = ch.front();
    const bool allowed =
        ch.size() == 1 && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    if (!allowed) {
      common::fail(
          "instance name contains invalid character '{}': only lowercase letters, digits, and "
          "'-' allowed",
          ch);
    }
    pos += ch.size();
  }
}

}  // namespace youtrack_config::instances
