/*
 * Turns an update base URL into the addresses of a build and of the version list, and picks the
 * highest published version from that list. A base given by the caller wins over the one built
 * into the binary. fetch_latest_version runs the whole lookup: it derives the list URL, downloads
 * and parses the JSON, then keeps the entries whose name equals the last path segment of the base.
 * Failures leave as exceptions, while an empty optional means that the list was read and held no
 * usable version.
 */
#include <tix/commands/version/registry.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <common/error.hpp>
#include <common/text.hpp>
#include <common/url.hpp>
#include <tix/build_info.hpp>
#include <tix/http_plain.hpp>

namespace tix::commands::version {

namespace {

constexpr std::string_view k_packages_marker = "/api/packages/";

std::string_view without_trailing_slashes(std::string_view base) {
  while (!base.empty() && base.back() == '/') {
    base.remove_suffix(1);
  }
  return base;
}

}  // namespace

std::string_view train_name(Train train) {
  return train == Train::Release ? "release" : "latest";
}

std::string running_banner() {
  return fmt::format("{} ({}, built {})", build_info::k_version, build_info::k_commit,
                     build_info::k_build_time);
}

// Uses the same parser as the registry entries, so both sides of an update comparison follow one
// rule. A build whose own version does not parse throws instead of comparing as some default.
SemVer running_version() {
  auto v = parse_published_version(build_info::k_version);
  if (!v) {
    common::fail("this build's version {} is not a semantic version", build_info::k_version);
  }
  return *v;
}

// An argument that is empty after trimming counts as absent and falls through to the built-in URL.
// Throws when neither source gives a base.
std::string resolve_base(const std::optional<std::string>& url) {
  if (url) {
    auto trimmed = common::text::trim(*url);
    if (!trimmed.empty()) {
      return std::string(trimmed);
    }
  }
  std::string_view baked = build_info::k_update_url;
  if (baked.empty()) {
    common::fail(
        "this build has no package registry URL; pass `--url <base>` "
        "(https://<host>/api/packages/<owner>/generic/<name>)");
  }
  return std::string(baked);
}

Train resolve_train(const std::optional<Train>& train) {
  return train.value_or(k_default_train);
}

std::string build_download_url(std::string_view base, std::string_view asset) {
  return fmt::format("{}/latest/{}", without_trailing_slashes(base), asset);
}

std::string build_release_url(std::string_view base, const SemVer& version,
                              std::string_view asset) {
  // SemVer::to_string writes no prefix, so the "v" is put back here: 1.4.0 becomes
  // <base>/v1.4.0/<asset>.
  return fmt::format("{}/v{}/{}", without_trailing_slashes(base), version.to_string(), asset);
}

std::string build_version_list_url(std::string_view base) {
  std::string_view trimmed = without_trailing_slashes(base);
  size_t at = trimmed.find(k_packages_marker);
  if (at == std::string_view::npos) {
    common::fail("update base {} is not a Generic Package URL (missing /api/packages/)", base);
  }
  std::string_view prefix = trimmed.substr(0, at);
  std::string_view rest = trimmed.substr(at + k_packages_marker.size());
  std::vector<std::string_view> segments;
  while (true) {
    size_t slash = rest.find('/');
    // With no slash left, find returns npos and substr takes the whole rest, so the last segment
    // is stored before the loop ends.
    segments.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(slash + 1);
  }
  // Exactly owner, "generic" and name are accepted; a base that already ends in /latest has four
  // segments and is refused.
  if (segments.size() != 3 || segments[0].empty() || segments[1] != "generic" ||
      segments[2].empty()) {
    common::fail(
        "update base {} is not of the form https://<host>/api/packages/<owner>/generic/<name>",
        base);
  }
  return fmt::format("{}/api/v1/packages/{}?type=generic&q={}", prefix, segments[0], segments[2]);
}

std::vector<PackageEntry> parse_version_list(std::string_view json) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    common::fail("{}", e.what());
  }
  if (!doc.is_array()) {
    common::fail("expected a JSON array of packages");
  }
  std::vector<PackageEntry> entries;
  entries.reserve(doc.size());
  for (size_t i = 0; i < doc.size(); ++i) {
    const auto& item = doc[i];
    auto field = [&](const char* key) {
      // These checks must come before item[key]: on a const json object, operator[] requires the
      // key to exist. One malformed entry fails the whole list.
      if (!item.is_object() || !item.contains(key) || !item[key].is_string()) {
        common::fail("entry {}: missing string field `{}`", i, key);
      }
      return item[key].get<std::string>();
    };
    PackageEntry entry;
    entry.name = field("name");
    entry.version = field("version");
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<SemVer> parse_published_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') {
    text.remove_prefix(1);
  }
  return SemVer::parse(text);
}

std::optional<SemVer> max_published_version(const std::vector<PackageEntry>& entries,
                                            std::string_view package) {
  std::optional<SemVer> best;
  for (const auto& entry : entries) {
    if (entry.name != package) {
      continue;
    }
    auto v = parse_published_version(entry.version);
    // Versions that do not parse are skipped, not reported. The comparison is numeric, so v1.10.0
    // beats v1.9.0 whatever order the list has.
    if (v && (!best || *v > *best)) {
      best = std::move(v);
    }
  }
  return best;
}

std::optional<SemVer> fetch_latest_version(std::string_view base, const http::GetOptions& options) {
  std::string list_url = build_version_list_url(base);
  http::Response response;
  try {
    response = http::get(list_url, {}, options);
  } catch (http::TransportError& e) {
    e.add_context(e.stage() == http::TransportError::Stage::Body
                      ? fmt::format("parse version list from {}", list_url)
                      : fmt::format("GET {}", list_url));
    // The bare throw keeps the TransportError type and its stage for callers further up.
    throw;
  }
  if (response.status >= 400 && response.status <= 599) {
    common::Error err(
        fmt::format("HTTP {} from {}", http::describe_status(response.status), list_url));
    err.add_context(fmt::format("version list {}", list_url));
    throw err;
  }
  auto entries = common::with_context(fmt::format("parse version list from {}", list_url),
                                      [&] { return parse_version_list(response.body); });
  std::string_view package = without_trailing_slashes(base);
  package = package.substr(package.rfind('/') + 1);
  return max_published_version(entries, package);
}

std::string one_line(const std::exception& e) {
  auto chain = common::error_chain(e);
  std::string out;
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i > 0) {
      out += ": ";
    }
    out += chain[i];
  }
  // Printed and logged: a registry URL's userinfo stays hidden.
  return common::url::redact_in(out);
}

}  // namespace tix::commands::version
