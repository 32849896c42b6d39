/*
 * Tells the user whether a newer build exists than the one running. The handler resolves the
 * package base URL and the train, then takes one of two paths: the release path compares version
 * numbers, the latest path compares the published checksum with a hash of the running executable.
 * Each path gathers its inputs first and hands them to a describe function that only builds text.
 * A failure to get the published version or checksum ends as a single printed line, while missing
 * build metadata merely shortens the message.
 */
#include <tix/commands/version/check.hpp>

#include <ostream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <common/url.hpp>
#include <tix/commands/version/update.hpp>
#include <tix/http_plain.hpp>

#include "commands/version/executable.hpp"
#include "commands/version/grammar.hpp"

namespace tix::commands::version::check {

namespace {

constexpr std::string_view k_log_target = "tix::commands::version";

// Both ends count, so 200 and 299 pass while 199, 300 and 404 do not.
bool success(long status) {
  return status >= 200 && status <= 299;
}

// GET with the usual contexts: "GET <url>" for the request, "read body from <url>" for its body.
http::Response get_with_context(const std::string& url) {
  // The exception is caught by non-const reference, so the context is added to the object in
  // flight and the bare throw passes that same object on.
  try {
    return http::get(url);
  } catch (http::TransportError& e) {
    e.add_context(e.stage() == http::TransportError::Stage::Body
                      ? fmt::format("read body from {}", url)
                      : fmt::format("GET {}", url));
    throw;
  }
}

void print_could_not_check(std::ostream& out, const std::exception& e) {
  out << "Could not check for updates from the package registry: " << one_line(e) << "\n";
}

}  // namespace

std::string BuildMetadata::banner() const {
  return fmt::format("{} ({}, built {})", version, commit, build_date);
}

// All three string fields are required: a document with no commit, or with a numeric one, is
// rejected as a whole. The reason goes to error when the caller gave a pointer; otherwise it is
// dropped.
std::optional<BuildMetadata> parse_build_metadata(std::string_view json, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<BuildMetadata> {
    if (error != nullptr) {
      *error = std::move(message);
    }
    return std::nullopt;
  };
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
  if (!doc.is_object()) {
    return fail("expected a JSON object");
  }
  BuildMetadata meta;
  // Each pair ties a key to the address of its field, so writing through slot fills meta. Other
  // keys in the object are ignored.
  for (auto [key, slot] : {std::pair{"version", &meta.version}, std::pair{"commit", &meta.commit},
                           std::pair{"build_date", &meta.build_date}}) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) {
      return fail(fmt::format("missing string field `{}`", key));
    }
    *slot = it->get<std::string>();
  }
  return meta;
}

// Both failures come back as nullopt with only a debug line; describe_latest turns that into its
// own message about the unreadable binary.
std::optional<std::string> running_digest() {
  std::filesystem::path path;
  try {
    path = current_executable();
  } catch (const std::exception& e) {
    common::log::debug(k_log_target,
                       fmt::format("cannot locate the running binary: {}", one_line(e)));
    return std::nullopt;
  }
  try {
    return update::sha256_hex(read_file(path));
  } catch (const std::exception& e) {
    common::log::debug(k_log_target, fmt::format("cannot read {}: {}", path.string(), one_line(e)));
    return std::nullopt;
  }
}

// The metadata sits at the asset's URL plus `.json`. A status outside 2xx and a body that does not
// parse both give nullopt, but a transport error still throws; available_metadata is the wrapper
// that absorbs it.
std::optional<BuildMetadata> fetch_build_metadata(std::string_view asset_url) {
  std::string url = fmt::format("{}.json", asset_url);
  auto response = get_with_context(url);
  if (!success(response.status)) {
    common::log::debug(k_log_target, fmt::format("no build metadata at {} (HTTP {})",
                                                 common::url::redact(url), response.status));
    return std::nullopt;
  }
  std::string error;
  auto meta = parse_build_metadata(response.body, &error);
  if (!meta) {
    common::log::debug(k_log_target, fmt::format("build metadata at {} does not parse: {}",
                                                 common::url::redact(url), error));
  }
  return meta;
}

// Metadata only enriches the message, so an exception here is logged as a warning and the check
// goes on without it.
std::optional<BuildMetadata> available_metadata(std::string_view asset_url) {
  try {
    return fetch_build_metadata(asset_url);
  } catch (const std::exception& e) {
    common::log::warn(k_log_target, fmt::format("could not read the build metadata beside {}: {}",
                                                common::url::redact(asset_url), one_line(e)));
    return std::nullopt;
  }
}

std::optional<BuildMetadata> release_metadata(std::string_view base, const SemVer& version) {
  return available_metadata(build_release_url(base, version, k_asset_name));
}

// An absent sidecar is nullopt, as is a body with no digest in it. A transport error throws
// instead, and check_latest reports that as a failed check rather than as a missing checksum.
std::optional<std::string> fetch_sidecar_digest(std::string_view asset_url) {
  std::string url = fmt::format("{}.sha256", asset_url);
  auto response = get_with_context(url);
  if (!success(response.status)) {
    common::log::debug(k_log_target, fmt::format("no checksum sidecar at {} (HTTP {})",
                                                 common::url::redact(url), response.status));
    return std::nullopt;
  }
  return update::parse_sha256_sidecar(response.body);
}

std::string describe_release(std::string_view running_banner, const SemVer& running,
                             const std::optional<SemVer>& published,
                             const std::optional<BuildMetadata>& metadata) {
  // With 1.3.0 published, a running 1.2.0 gets the install hint; a running 1.3.0 or 1.4.0, or no
  // published version, falls through to the last return.
  if (published && *published > running) {
    if (metadata) {
      return fmt::format(
          "New version available on the release train.\n  running:   {}\n  available: {}\n"
          "Run `tix version update` to install.",
          running_banner, metadata->banner());
    }
    return fmt::format(
        "New version available on the release train: {} (running {}).\n"
        "Run `tix version update` to install.",
        published->to_string(), running_banner);
  }
  return fmt::format("Up to date (release train).\n  running: {}", running_banner);
}

std::string describe_latest(std::string_view running_banner,
                            const std::optional<std::string>& published_digest,
                            const std::optional<std::string>& running_digest,
                            const std::optional<BuildMetadata>& metadata) {
  // The order of the tests matters: the comparison further down dereferences both digests, so an
  // absent one must have returned by then.
  if (!published_digest) {
    return fmt::format(
        "Could not determine freshness on the latest train (running {}): the published "
        "`latest` build has no checksum sidecar to compare against.",
        running_banner);
  }
  if (!running_digest) {
    return fmt::format(
        "Could not determine freshness on the latest train (running {}): the running binary "
        "could not be read to hash it.",
        running_banner);
  }
  // Plain string equality is enough because parse_sha256_sidecar lowers its hex digits and
  // sha256_hex writes lower case.
  if (*published_digest == *running_digest) {
    return fmt::format("Up to date (latest train).\n  running: {}", running_banner);
  }
  if (metadata) {
    return fmt::format(
        "New build available on the latest train.\n  running:   {}\n  available: {}\n"
        "Run `tix version update` to install.",
        running_banner, metadata->banner());
  }
  return fmt::format(
      "New build available on the latest train (running {}).\n"
      "Run `tix version update` to install.",
      running_banner);
}

void check_release(std::string_view base, std::ostream& out) {
  SemVer running = running_version();
  std::optional<SemVer> published;
  try {
    published = fetch_latest_version(base);
  } catch (const std::exception& e) {
    print_could_not_check(out, e);
    return;
  }
  std::optional<BuildMetadata> metadata;
  // Metadata is fetched only for a release that will be announced, which saves a request when
  // there is nothing newer. The condition has to stay in step with the one in describe_release.
  if (published && *published > running) {
    metadata = release_metadata(base, *published);
  }
  out << describe_release(running_banner(), running, published, metadata) << "\n";
}

void check_latest(std::string_view base, std::ostream& out) {
  std::string asset_url = build_download_url(base, k_asset_name);
  std::optional<std::string> published;
  try {
    published = fetch_sidecar_digest(asset_url);
  } catch (const std::exception& e) {
    print_could_not_check(out, e);
    return;
  }
  auto running = running_digest();
  std::optional<BuildMetadata> metadata;
  // Two known and different digests are the one case in which describe_latest uses the metadata.
  if (published && running && *published != *running) {
    metadata = available_metadata(asset_url);
  }
  out << describe_latest(running_banner(), published, running, metadata) << "\n";
}

cli::Row row() {
  // The first part of the long text is wrapped in std::string because two C strings cannot be
  // joined with +.
  return cli::leaf<CheckArgs>(
             "check", "Query the Generic Package registry for whether a newer build is available",
             run)
      .long_about(
          std::string(
              "Query the Generic Package registry for whether a newer build is available.\n\n") +
          k_trains_text +
          "\n\nOn the release train this compares the running version against the highest "
          "published release. On the latest train it compares the published `latest` checksum "
          "against the running binary, because the version number alone cannot reveal a new "
          "`main` build.")
      .arg(cli::option(&CheckArgs::url, "url", "URL", k_url_help))
      .arg(cli::option(&CheckArgs::train, "train", "TRAIN",
                       "Override which release train to check; defaults to the train this binary "
                       "was built on",
                       train_choices()));
}

void run(const CheckArgs& args, Context& context) {
  // A check never fails because of the registry, not even for want of one: the line says how
  // to name it.
  std::string base;
  try {
    base = resolve_base(args.url);
  } catch (const std::exception& e) {
    print_could_not_check(context.out, e);
    context.out.flush();
    return;
  }
  // The train is resolved outside the try above, so an exception from resolve_train reaches the
  // caller.
  if (resolve_train(args.train) == Train::Release) {
    check_release(base, context.out);
  } else {
    check_latest(base, context.out);
  }
  context.out.flush();
}

}  // namespace tix::commands::version::check
