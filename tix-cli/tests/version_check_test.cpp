/*
 * Runs the update check against a scripted local HTTP server and compares the text it prints. On
 * the release train the server supplies a version list and, for a newer version, its metadata; on
 * the latest train it supplies a checksum to compare with the digest of the running test binary.
 * Versions and digests in the table are worked out from the running build, so the rows hold
 * whatever its version is. Registry failures are expected as printed lines, not as exceptions. The
 * single tests after the table cover error details, the logged warning and the helpers.
 */
#include <tix/commands/version/check.hpp>
#include <tix/commands/version/update.hpp>

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <common/log.hpp>
#include <tix/build_info.hpp>
#include <tix_test/fake_server.hpp>

namespace tix::commands::version::check {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using tix_test::Answer;
using tix_test::FakeServer;

constexpr const char* k_pkg = "/api/packages/acme/generic/tixline";
// The listing address that the check has to derive from k_pkg: the owner stays in the path, while
// the package type and name move into the query.
constexpr const char* k_list = "/api/v1/packages/acme?type=generic&q=tixline";
// Well-formed as a digest, since b is a hex digit and there are 64 of them, but not the digest of
// the test binary.
const std::string k_other_digest(64, 'b');

// Hashes the test program itself, which Linux exposes as /proc/self/exe. The value changes with
// the build, so it has to be computed at run time.
std::string self_digest() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return update::sha256_hex(bytes.str());
}

std::string newer_version() {
  return fmt::format("{}.0.0", running_version().major + 1);
}

// The `extra` key is there so that tests reading this document also show that unknown keys are
// accepted.
std::string metadata_json(const std::string& version) {
  return fmt::format(
      R"({{"version":"{}","commit":"0123456789ab","build_date":"2026-08-10T18:59:05Z","extra":1}})",
      version);
}

// The size exceeds 1 once something follows the opening bracket, so a comma precedes every entry
// but the first. No entries give `[]`.
std::string list_json(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "[";
  for (const auto& [name, version] : entries) {
    out += fmt::format(R"({}{{"name":"{}","version":"{}","id":7}})", out.size() > 1 ? "," : "",
                       name, version);
  }
  return out + "]";
}

// One scripted server and the text the check should print for it. `expected` is a function so that
// the banner and version are put into the text when the test runs, not when the table is built.
struct CheckCase {
  const char* name;
  Train train;
  std::function<void(FakeServer&)> script;
  // Exact output (a prefix when `prefix_only`), given the running banner.
  std::function<std::string()> expected;
  // Set where the message goes on with the server's port or a transport error, which can differ
  // from run to run.
  bool prefix_only = false;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the row's name in its
// output instead of a dump of the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckOutcome : public ::testing::TestWithParam<CheckCase> {};

// Takes one row from scripted server to printed text. An exception from run would fail the test,
// so the failure rows also show that an unreachable or broken registry is reported and not thrown.
// The error stream must stay empty in those rows too.
TEST_P(CheckOutcome, PrintsTheOutcomeText) {
  FakeServer server;
  GetParam().script(server);
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  Context context(out, err, in);
  CheckArgs args;
  // The extra slash at the end shows that the base may be given with one; the routes are
  // registered without a doubled slash.
  args.url = server.base_url() + k_pkg + "/";
  args.train = GetParam().train;
  run(args, context);
  EXPECT_EQ(err.str(), "");
  // Even where only the start is compared, the output must end with a complete line.
  if (GetParam().prefix_only) {
    EXPECT_THAT(out.str(), StartsWith(GetParam().expected()));
    EXPECT_EQ(out.str().back(), '\n');
  } else {
    EXPECT_EQ(out.str(), GetParam().expected());
  }
  // A route that was scripted but not requested fails the test, so each row also proves which
  // requests the check makes.
  EXPECT_THAT(server.unused_routes(), ::testing::IsEmpty());
}

// The directory carries a v that the version itself lacks: 1.0.0 gives `/v1.0.0/tix-linux-x86_64`
// below the package path. Metadata sits beside the asset under the same name plus `.json`.
std::string release_path(const std::string& version) {
  return fmt::format("{}/v{}/tix-linux-x86_64", k_pkg, version);
}
// The latest train has one fixed directory. The check reads the `.sha256` file beside this asset
// first, and the `.json` file only when the digests differ.
const std::string k_latest = std::string(k_pkg) + "/latest/tix-linux-x86_64";

// Repeats the commit and build date from metadata_json, so the two must be changed together.
const std::string k_meta_banner = "(0123456789ab, built 2026-08-10T18:59:05Z)";

INSTANTIATE_TEST_SUITE_P(
    Trains, CheckOutcome,
    ::testing::Values(
        CheckCase{"release_newer_with_metadata", Train::Release,
                  [](FakeServer& s) {
                    // The old version comes last, so simply taking the final entry would not find
                    // the update.
                    s.on("GET", k_list,
                         Answer::json(200, list_json({{"tixline", "v" + newer_version()},
                                                      {"tixline", "v0.0.1"}})));
                    s.on("GET", release_path(newer_version()) + ".json",
                         Answer::json(200, metadata_json(newer_version())));
                  },
                  [] {
                    return fmt::format(
                        "New version available on the release train.\n  running:   {}\n"
                        "  available: {} {}\nRun `tix version update` to install.\n",
                        running_banner(), newer_version(), k_meta_banner);
                  }},
        CheckCase{"release_newer_metadata_missing", Train::Release,
                  [](FakeServer& s) {
                    s.on("GET", k_list,
                         Answer::json(200, list_json({{"tixline", "v" + newer_version()}})));
                    // Without metadata the update is still announced, but in the one-line form
                    // that has no commit or build date.
                    s.on("GET", release_path(newer_version()) + ".json",
                         Answer::text(404, "not found"));
                  },
                  [] {
                    return fmt::format(
                        "New version available on the release train: {} (running {}).\n"
                        "Run `tix version update` to install.\n",
                        newer_version(), running_banner());
                  }},
        CheckCase{
            "release_equal", Train::Release,
            [](FakeServer& s) {
              // The newer version belongs to `other`, so the check must look at the name of an
              // entry as well as its version.
              s.on("GET", k_list,
                   Answer::json(200, list_json({{"tixline", running_version().to_string()},
                                                {"other", "v" + newer_version()}})));
            },
            [] { return "Up to date (release train).\n  running: " + running_banner() + "\n"; }},
        CheckCase{
            "release_only_prerelease_of_running", Train::Release,
            [](FakeServer& s) {
              // A pre-release ranks below its own release, as 1.2.0-rc.1 does below 1.2.0, so this
              // entry is no update.
              s.on("GET", k_list,
                   Answer::json(200, list_json({{"tixline",
                                                 "v" + running_version().to_string() + "-rc.1"}})));
            },
            [] { return "Up to date (release train).\n  running: " + running_banner() + "\n"; }},
        CheckCase{
            "release_nothing_published", Train::Release,
            [](FakeServer& s) { s.on("GET", k_list, Answer::json(200, "[]")); },
            [] { return "Up to date (release train).\n  running: " + running_banner() + "\n"; }},
        CheckCase{
            "release_unreadable_list", Train::Release,
            [](FakeServer& s) { s.on("GET", k_list, Answer::json(200, R"({"packages":[]})")); },
            [] {
              return "Could not check for updates from the package registry: parse version "
                     "list from " +
                     std::string("http://127.0.0.1:");
            },
            true},
        CheckCase{
            "release_list_error_status", Train::Release,
            [](FakeServer& s) { s.on("GET", k_list, Answer::text(500, "boom")); },
            [] { return "Could not check for updates from the package registry: version list "; },
            true},
        CheckCase{"release_registry_unreachable", Train::Release,
                  [](FakeServer& s) {
                    Answer a;
                    a.mode = Answer::Mode::CloseWithoutAnswer;
                    s.on("GET", k_list, a);
                  },
                  [] { return "Could not check for updates from the package registry: GET "; },
                  true},
        CheckCase{
            "latest_digests_equal", Train::Latest,
            [](FakeServer& s) {
              // The digest is followed by two spaces and the file name, the layout sha256sum
              // writes, so only the first token may be compared.
              s.on("GET", k_latest + ".sha256",
                   Answer::text(200, self_digest() + "  tix-linux-x86_64\n"));
            },
            [] { return "Up to date (latest train).\n  running: " + running_banner() + "\n"; }},
        CheckCase{"latest_new_build_with_metadata", Train::Latest,
                  [](FakeServer& s) {
                    // On this train a different digest alone means a new build. The version 0.1.0
                    // from the metadata is only displayed, so it may be lower than the running
                    // one.
                    s.on("GET", k_latest + ".sha256", Answer::text(200, k_other_digest));
                    s.on("GET", k_latest + ".json", Answer::json(200, metadata_json("0.1.0")));
                  },
                  [] {
                    return fmt::format(
                        "New build available on the latest train.\n  running:   {}\n"
                        "  available: 0.1.0 {}\nRun `tix version update` to install.\n",
                        running_banner(), k_meta_banner);
                  }},
        CheckCase{"latest_new_build_metadata_unparsable", Train::Latest,
                  [](FakeServer& s) {
                    s.on("GET", k_latest + ".sha256", Answer::text(200, k_other_digest));
                    // Valid JSON, but without the commit and build date. The result is the same as
                    // for no metadata at all: the short message without an available version.
                    s.on("GET", k_latest + ".json", Answer::json(200, R"({"version":"0.2.0"})"));
                  },
                  [] {
                    return "New build available on the latest train (running " + running_banner() +
                           ").\nRun `tix version update` to install.\n";
                  }},
        CheckCase{"latest_missing_sidecar", Train::Latest,
                  [](FakeServer& s) { s.on("GET", k_latest + ".sha256", Answer::text(404, "no")); },
                  [] {
                    return "Could not determine freshness on the latest train (running " +
                           running_banner() +
                           "): the published `latest` build has no checksum sidecar to compare "
                           "against.\n";
                  }},
        CheckCase{"latest_sidecar_without_digest", Train::Latest,
                  [](FakeServer& s) {
                    // A web page served with status 200 holds no digest. It must count as a
                    // missing checksum and not as a different one, which would announce an update
                    // that may not exist.
                    s.on("GET", k_latest + ".sha256", Answer::text(200, "<html>login</html>"));
                  },
                  [] {
                    return "Could not determine freshness on the latest train (running " +
                           running_banner() +
                           "): the published `latest` build has no checksum sidecar to compare "
                           "against.\n";
                  }},
        CheckCase{
            "latest_registry_unreachable", Train::Latest,
            [](FakeServer& s) {
              Answer a;
              a.mode = Answer::Mode::CloseWithoutAnswer;
              s.on("GET", k_latest + ".sha256", a);
            },
            [] { return "Could not check for updates from the package registry: GET http://"; },
            true},
        CheckCase{"latest_sidecar_body_cut", Train::Latest,
                  [](FakeServer& s) {
                    // The status line is fine and the failure comes while the body is read, so the
                    // message says `read body from` where a connection failure says GET. The
                    // digest must not be used from a body that did not arrive whole.
                    Answer a = Answer::text(200, k_other_digest);
                    a.mode = Answer::Mode::StallInBody;
                    s.on("GET", k_latest + ".sha256", a);
                  },
                  [] {
                    return "Could not check for updates from the package registry: read body "
                           "from http://";
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs no server, since the base is turned down for its shape. The reason ends up in the ordinary
// output line.
TEST(CheckRelease, WrongBaseShowsThroughTheCouldNotCheckLine) {
  std::ostringstream out;
  check_release("https://git.example.org/packages/tixline", out);
  EXPECT_EQ(out.str(),
            "Could not check for updates from the package registry: update base "
            "https://git.example.org/packages/tixline is not a Generic Package URL (missing "
            "/api/packages/)\n");
}

TEST(CheckRun, WithoutAnyRegistryUrlSaysWhyAndSucceeds) {
  // With a registry built in, the blank argument below would not lead to this message, so the test
  // applies only to builds without one.
  if (!std::string(build_info::k_update_url).empty()) {
    GTEST_SKIP() << "this build names a registry";
  }
  // The missing address has to be reported the same way on both trains.
  for (const Train train : {Train::Release, Train::Latest}) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    Context context(out, err, in);
    CheckArgs args;
    // Blanks alone count as no URL given.
    args.url = "  ";
    args.train = train;
    EXPECT_NO_THROW(run(args, context));
    EXPECT_EQ(out.str(),
              "Could not check for updates from the package registry: this build has no package "
              "registry URL; pass `--url <base>` "
              "(https://<host>/api/packages/<owner>/generic/<name>)\n");
  }
}

TEST(CheckRelease, UserinfoOfTheRegistryUrlStaysHidden) {
  FakeServer server;
  server.on("GET", k_list, Answer::text(503, "down"));
  std::ostringstream out;
  std::string base = server.base_url() + k_pkg;
  // The offset of 3 skips `://`, so the credentials land directly before the host.
  base.insert(base.find("://") + 3, "deploy:s3cret@");
  check_release(base, out);
  // The whole userinfo, user name included, is replaced by three asterisks. The address appears
  // twice in the message, and both places must be masked.
  const std::string shown = fmt::format("http://***@127.0.0.1:{}{}", server.port(), k_list);
  EXPECT_EQ(out.str(), fmt::format("Could not check for updates from the package registry: "
                                   "version list {0}: HTTP 503 Service Unavailable from {0}\n",
                                   shown));
}

// The counterpart without credentials: the address is then printed unchanged, both as the list
// being read and as the source of the status.
TEST(CheckRelease, ErrorStatusCarriesStatusAndUrl) {
  FakeServer server;
  server.on("GET", k_list, Answer::text(503, "down"));
  std::ostringstream out;
  check_release(server.base_url() + k_pkg, out);
  std::string list_url = server.base_url() + k_list;
  EXPECT_EQ(out.str(), fmt::format("Could not check for updates from the package registry: "
                                   "version list {0}: HTTP 503 Service Unavailable from {0}\n",
                                   list_url));
}

// Metadata is optional to the check, so a failed request gives nullopt and one logged warning. The
// test captures the log through a writer of its own to see that line.
TEST(AvailableMetadata, TransportFailureIsAWarningNotAnError) {
  FakeServer server;
  Answer closed;
  closed.mode = Answer::Mode::CloseWithoutAnswer;
  server.on("GET", k_latest + ".json", closed);

  std::mutex mu;
  std::vector<std::string> lines;
  common::log::Settings settings;
  settings.filter.set_default(common::log::Level::Warn);
  settings.writer = [&](std::string_view line) {
    std::lock_guard lock(mu);
    lines.emplace_back(line);
  };
  // This replaces the process-wide logger, so it has to happen before the call whose warning is
  // captured.
  common::log::reinstall_for_tests(std::move(settings));
  std::string asset = server.base_url() + k_latest;
  EXPECT_EQ(available_metadata(asset), std::nullopt);
  // The writer refers to `lines` and `mu`, which end with this test, so it must be uninstalled
  // before they go out of scope.
  common::log::reinstall_for_tests(std::nullopt);

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0],
              HasSubstr(fmt::format(
                  "could not read the build metadata beside {}: GET {}.json: ", asset, asset)));
}

// The banner joins version, commit and build date, so a wrong or missing field would show in the
// text.
TEST(FetchBuildMetadata, ReadsTheThreeFields) {
  FakeServer server;
  server.on("GET", k_latest + ".json", Answer::json(200, metadata_json("0.14.0")));
  auto meta = fetch_build_metadata(server.base_url() + k_latest);
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->banner(), "0.14.0 (0123456789ab, built 2026-08-10T18:59:05Z)");
}

// Works on plain values without a server. A published digest is given but no running one, so the
// message must blame the unreadable binary and not a missing checksum file.
TEST(DescribeLatest, UnreadableRunningBinary) {
  EXPECT_EQ(describe_latest("0.1.0 (abc, built t)", k_other_digest, std::nullopt, std::nullopt),
            "Could not determine freshness on the latest train (running 0.1.0 (abc, built t)): "
            "the running binary could not be read to hash it.");
}

// Both sides hash on their own reading, so they agree only if running_digest covers the full bytes
// of the executable.
TEST(RunningDigest, HashesTheRunningExecutable) {
  EXPECT_EQ(running_digest(), self_digest());
}

}  // namespace
}  // namespace tix::commands::version::check
