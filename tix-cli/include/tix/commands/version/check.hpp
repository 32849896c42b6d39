#pragma once
// `tix version check`: is a newer build published on the train? Registry problems never fail
// the check; each ends in one of the outcome texts.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <tix/commands/version/registry.hpp>
#include <tix/commands/version/semver.hpp>

namespace tix::commands::version::check {

struct CheckArgs {
  std::optional<std::string> url;
  std::optional<Train> train;
  friend bool operator==(const CheckArgs&, const CheckArgs&) = default;
};

cli::Row row();
// Resolves base and train and runs the check. Throws only when no base is known.
void run(const CheckArgs& args, Context& context);

// The metadata file beside an asset.
struct BuildMetadata {
  std::string version;
  std::string commit;
  std::string build_date;

  std::string banner() const;  // "<version> (<commit>, built <build_date>)"
};

// Decodes a metadata file; nullopt plus the decoder's message in `error` when it does not parse.
std::optional<BuildMetadata> parse_build_metadata(std::string_view json, std::string* error);

// SHA-256 of the running executable, or nullopt when it cannot be located or read.
std::optional<std::string> running_digest();

// GET "<asset>.json": nullopt for a non-2xx answer or a file that does not parse; throws
// common::Error for a transport failure.
std::optional<BuildMetadata> fetch_build_metadata(std::string_view asset_url);
// As fetch_build_metadata, but an error becomes a warning and nullopt.
std::optional<BuildMetadata> available_metadata(std::string_view asset_url);
std::optional<BuildMetadata> release_metadata(std::string_view base, const SemVer& version);

// GET "<asset>.sha256": nullopt for a non-2xx answer or a file without a digest; throws
// common::Error for a transport failure or an unreadable body.
std::optional<std::string> fetch_sidecar_digest(std::string_view asset_url);

// Outcome texts (no trailing newline). `published` is the highest published release.
std::string describe_release(std::string_view running_banner, const SemVer& running,
                             const std::optional<SemVer>& published,
                             const std::optional<BuildMetadata>& metadata);
std::string describe_latest(std::string_view running_banner,
                            const std::optional<std::string>& published_digest,
                            const std::optional<std::string>& running_digest,
                            const std::optional<BuildMetadata>& metadata);

void check_release(std::string_view base, std::ostream& out);
void check_latest(std::string_view base, std::ostream& out);

}  // namespace tix::commands::version::check
