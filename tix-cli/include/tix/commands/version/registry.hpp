#pragma once
// The package registry that publishes builds of tix: base URL, release trains, file names and
// the version list. A base has the form <scheme>://<host>/api/packages/<owner>/generic/<package>;
// beside every asset A lie "A.sha256" (its digest) and "A.json" (its build metadata).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tix/commands/version/semver.hpp>
#include <tix/http_plain.hpp>

namespace tix::commands::version {

// Values of `--train`, in help order; the names are "release" and "latest".
enum class Train { Release, Latest };

std::string_view train_name(Train train);

// The one asset of every build.
inline constexpr std::string_view k_asset_name = "tix-linux-x86_64";
// The train this binary was built on.
inline constexpr Train k_default_train = Train::Latest;

// "<version> (<commit>, built <time>)" of the running build.
std::string running_banner();
// The build-time version as a semantic version; throws common::Error if the build's own
// version does not parse.
SemVer running_version();

// The base to use: `url` trimmed of white space when given and not blank, else the build-time
// base. Throws common::Error naming `--url` when neither is set.
std::string resolve_base(const std::optional<std::string>& url);
Train resolve_train(const std::optional<Train>& train);

// "<base>/latest/<asset>" and "<base>/v<version>/<asset>"; trailing "/" of the base dropped.
std::string build_download_url(std::string_view base, std::string_view asset);
std::string build_release_url(std::string_view base, const SemVer& version, std::string_view asset);
// "<scheme://host>/api/v1/packages/<owner>?type=generic&q=<package>"; throws common::Error when
// the base is not of the registry's form.
std::string build_version_list_url(std::string_view base);

// One element of the version list.
struct PackageEntry {
  std::string name;
  std::string version;
};

// Decodes the version list (a JSON array of PackageEntry); throws common::Error.
std::vector<PackageEntry> parse_version_list(std::string_view json);

// Drops one leading "v", then parses the rest as a semantic version.
std::optional<SemVer> parse_published_version(std::string_view text);
// The highest readable version among the entries named exactly `package`.
std::optional<SemVer> max_published_version(const std::vector<PackageEntry>& entries,
                                            std::string_view package);
// Reads the version list of the base and returns its highest published version, if any.
// Throws common::Error (a wrong base, a transport failure, an error status, an unreadable list).
std::optional<SemVer> fetch_latest_version(std::string_view base,
                                           const http::GetOptions& options = {});

// Every message of the error's chain on one line, joined by ": ".
std::string one_line(const std::exception& e);

}  // namespace tix::commands::version
