/*
 * Turns a "sqlite:" URL into ConnectOptions and works out which directory a file database would
 * live in. The URL is first cut into a raw path and a raw query; percent-decoding comes after the
 * cut, so an encoded "?" or "&" cannot act as a separator. In-memory databases get a generated
 * name in place of the path. The directory lookup uses the same parser but answers with nullopt
 * where the parser throws.
 */
#include <gatekit/db/url.hpp>

#include <atomic>

#include <fmt/format.h>

#include <common/error.hpp>

namespace gatekit::db {

namespace {

constexpr std::string_view k_scheme = "sqlite:";

struct Split {
  std::string_view path;
  std::string_view query;
};

Split split_url(std::string_view url) {
  std::string_view rest = url.substr(k_scheme.size());
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
  }
  std::size_t q = rest.find('?');
  if (q == std::string_view::npos) {
    return {rest, {}};
  }
  return {rest.substr(0, q), rest.substr(q + 1)};
}

bool is_memory_path(std::string_view path) {
  return path == ":memory:" || path == "file::memory:";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Percent-decoding; "+" stays "+" in the path and means a space in the query.
std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A "%" without two hex digits after it is kept as an ordinary character. "%2F" becomes 2 * 16
    // + 15 = 47, which is "/".
    if (c == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return out;
}

template <typename F>
void for_each_pair(std::string_view query, F&& f) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    // When no "&" is left, amp - start is a huge count that substr cuts down to the rest of the
    // query.
    std::string_view pair = query.substr(start, amp - start);
    if (!pair.empty()) {
      std::size_t eq = pair.find('=');
      // A pair without "=" is all key, with an empty value.
      std::string_view key = pair.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
      f(key, value);
    }
    if (amp == std::string_view::npos) {
      break;
    }
    start = amp + 1;
  }
}

// The counter gives each call in this process a different name, so two in-memory URLs do not end
// up with the same filename.
std::string next_memory_name() {
  static std::atomic<std::uint64_t> seq{1};
  return fmt::format("gatekit-memory-{}", seq.fetch_add(1));
}

}  // namespace

ConnectOptions parse_url(std::string_view url) {
  if (!url.starts_with(k_scheme)) {
    common::fail("a SQLite URL begins with \"sqlite:\"");
  }
  Split parts = split_url(url);
  ConnectOptions options;
  options.in_memory = is_memory_path(parts.path);
  if (!options.in_memory) {
    options.filename = percent_decode(parts.path, false);
  }
  // Pairs apply in order, so "mode=ro&mode=rw" ends writable, but no later pair undoes
  // mode=memory.
  for_each_pair(parts.query, [&](std::string_view raw_key, std::string_view raw_value) {
    std::string key = percent_decode(raw_key, true);
    std::string value = percent_decode(raw_value, true);
    if (key == "mode") {
      if (value == "ro") {
        options.read_only = true;
      } else if (value == "rw") {
        options.read_only = false;
      } else if (value == "rwc") {
        options.read_only = false;
        options.create_if_missing = true;
      } else if (value == "memory") {
        options.in_memory = true;
      } else {
        common::fail("unknown value \"{}\" for `mode`", value);
      }
    } else if (key == "cache") {
      if (value == "shared") {
        options.shared_cache = true;
      } else if (value == "private") {
        options.shared_cache = false;
      } else {
        common::fail("unknown value \"{}\" for `cache`", value);
      }
    } else if (key == "immutable") {
      if (value == "true" || value == "1") {
        options.immutable = true;
      } else if (value == "false" || value == "0") {
        options.immutable = false;
      } else {
        common::fail("unknown value \"{}\" for `immutable`", value);
      }
    } else {
      common::fail("unknown query parameter `{}`", key);
    }
  });
  // Decided only after the query, because mode=memory can turn a URL with a file path into an
  // in-memory one; the generated name then replaces that path.
  if (options.in_memory) {
    options.filename = next_memory_name();
  } else if (options.filename.empty()) {
    // SQLite would give every connection its own private temporary database.
    common::fail("the URL names no database file");
  }
  return options;
}

std::optional<std::filesystem::path> parent_dir_for_url(std::string_view url) {
  if (url.starts_with(k_scheme)) {
    Split parts = split_url(url);
    if (is_memory_path(parts.path)) {
      return std::nullopt;
    }
    // Looks at undecoded text, which spares a generated name in the usual case. An encoded
    // spelling of memory still ends in nullopt below, as a generated name has no parent directory.
    bool memory_mode = false;
    for_each_pair(parts.query, [&](std::string_view key, std::string_view value) {
      memory_mode = memory_mode || (key == "mode" && value == "memory");
    });
    if (memory_mode) {
      return std::nullopt;
    }
  }
  ConnectOptions options;
  try {
    options = parse_url(url);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::filesystem::path parent = std::filesystem::path(options.filename).parent_path();
  if (parent.empty()) {
    return std::nullopt;
  }
  return parent;
}

}  // namespace gatekit::db
