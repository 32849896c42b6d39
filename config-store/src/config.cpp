/*
 * Converts a Config to and from its YAML text and settles which file that text belongs to. Loading
 * runs from a path or an instance name through read_file() and from_yaml(); saving runs to_yaml()
 * into write_secure(). load_active() pairs the config with a ConfigSource, and save_to() turns
 * that source back into a path. Since the text holds the token, load() and save_to() wipe their
 * buffer whether they return or throw.
 */
#include <youtrack_config/config.hpp>

#include <fmt/format.h>
#include <common/error.hpp>

#include <youtrack_config/files.hpp>
#include <youtrack_config/instances.hpp>

#include "files_detail.hpp"
#include "yaml_map.hpp"

namespace youtrack_config {

namespace fs = std::filesystem;

ConfigSource::ConfigSource(Kind kind, fs::path path, std::string name)
    : m_kind(kind), m_path(std::move(path)), m_name(std::move(name)) {}

ConfigSource ConfigSource::file(fs::path path) {
  return {Kind::File, std::move(path), {}};
}

// Keeps the name alone; save_to() works out the path from it at the time of saving.
ConfigSource ConfigSource::instance(std::string name) {
  return {Kind::Instance, {}, std::move(name)};
}

std::string ConfigSource::label() const {
  if (m_kind == Kind::Instance) {
    return fmt::format("instance '{}'", m_name);
  }
  return m_path.string();
}

Config Config::from_yaml(std::string_view text) {
  // The order here fixes the indices used on `values` below, so a new key goes at the end or the
  // indices move with it.
  static const std::vector<std::string_view> k_keys = {"url", "token", "default_sprint",
                                                       "board_name"};
  auto values = detail::read_flat_mapping(text, k_keys);
  Config config;
  config.url = values[0].value_or("");
  if (values[1]) {
    config.token.assign(*values[1]);
    // The token now sits in config.token, so the parsed plain string is wiped rather than left to
    // the heap.
    common::wipe(*values[1]);
  }
  config.default_sprint = values[2].value_or("");
  config.board_name = values[3].value_or("");
  return config;
}

std::string Config::to_yaml() const {
  std::string out;
  detail::append_entry(out, "url", url);
  detail::append_entry(out, "token", token.expose());
  // Optional fields are left out when empty; from_yaml() reads an absent key as empty, so nothing
  // is lost on the round trip.
  if (!default_sprint.empty()) {
    detail::append_entry(out, "default_sprint", default_sprint);
  }
  if (!board_name.empty()) {
    detail::append_entry(out, "board_name", board_name);
  }
  return out;
}

Config Config::load(const fs::path& path) {
  std::string text = common::with_context_lazy(
      [&] {
        return fmt::format(
            "config file not found at {}, please run 'tix auth login --base-url <url>'",
            path.string());
      },
      [&] { return detail::read_file(path); });
  try {
    auto config = common::with_context_lazy([&] { return fmt::format("parse {}", path.string()); },
                                            [&] { return from_yaml(text); });
    common::wipe(text);
    return config;
  } catch (...) {
    common::wipe(text);
    throw;
  }
}

Config Config::load_or_default(const fs::path& path) {
  // Only a failed stat() yields the empty config; a file that is there but cannot be read or
  // parsed still throws.
  if (!detail::metadata_readable(path)) {
    return {};
  }
  return load(path);
}

ActiveConfig Config::load_active(const std::optional<fs::path>& explicit_path,
                                 const std::optional<std::string>& instance) {
  // An explicit path wins outright: neither the store nor its default pointer is read, so a broken
  // pointer file cannot get in the way.
  if (explicit_path) {
    return {load(*explicit_path), ConfigSource::file(*explicit_path)};
  }
  auto store = instances::Instances::on_disk();
  auto name = store.resolve(instance);
  // The name becomes a file name: keep it inside the store directory.
  instances::validate_instance_name(name);
  auto path = store.instance_path(name);
  auto config = common::with_context_lazy(
      [&] { return fmt::format("load instance '{}' from {}", name, path.string()); },
      [&] { return load(path); });
  return {std::move(config), ConfigSource::instance(std::move(name))};
}

void Config::save_to(const ConfigSource& source) const {
  fs::path target;
  if (source.kind() == ConfigSource::Kind::File) {
    target = source.path();
  } else {
    // ConfigSource::instance() accepts any string, so the name is checked before it becomes part
    // of a path.
    instances::validate_instance_name(source.name());
    target = instances::Instances::on_disk().instance_path(source.name());
  }
  std::string text = common::with_context("serialize config", [&] { return to_yaml(); });
  try {
    write_secure(target, text);
  } catch (...) {
    common::wipe(text);
    throw;
  }
  common::wipe(text);
}

// Changes memory only; save_to() makes it last. The keys "board" and "sprint" differ from their
// YAML names, board_name and default_sprint.
void Config::set_value(std::string_view key, std::string_view value) {
  if (key == "url") {
    url = std::string(value);
  } else if (key == "token") {
    token.assign(value);
  } else if (key == "board") {
    board_name = std::string(value);
  } else if (key == "sprint") {
    default_sprint = std::string(value);
  } else {
    common::fail("unknown config key: {} (valid: url, token, sprint, board)", key);
  }
}

}  // namespace youtrack_config
