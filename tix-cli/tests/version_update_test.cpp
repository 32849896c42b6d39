/*
 * Runs the self-update against fake HTTP servers and a throwaway executable, then checks the error
 * chain, the printed output and what is left on disk. The table suite scripts the registry for
 * each outcome of install; the redirect fixture adds a second server acting as proxy, which
 * reveals requests leaving for other hosts. The remaining tests call the building blocks directly:
 * write probe, staging name, result text and smoke test. Served builds are shell scripts because
 * install really executes the staged file, so a POSIX shell is required.
 */
#include <tix/commands/version/update.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tix_test/env.hpp>
#include <tix_test/fake_server.hpp>
#include <tix_test/files.hpp>

namespace tix::commands::version::update {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using tix_test::Answer;
using tix_test::FakeServer;

// Besides being the route prefix, this is the marker Ctx::url searches for to find where the host
// part of the base ends.
constexpr const char* k_pkg = "/api/packages/acme/generic/tixline";
// Must equal the path and query that build_version_list_url derives from a base ending in k_pkg,
// otherwise the scripted list is not found.
constexpr const char* k_list = "/api/v1/packages/acme?type=generic&q=tixline";
// Cases that must leave the executable alone compare its content with this text afterwards.
constexpr const char* k_old_binary = "#!/bin/sh\necho 'tix old'\n";
const std::string k_latest = std::string(k_pkg) + "/latest/tix-linux-x86_64";

// Takes the version without "v"; the prefix is added here as in the published tag.
std::string release_path(const std::string& version) {
  return fmt::format("{}/v{}/tix-linux-x86_64", k_pkg, version);
}

// The script prints its banner whatever arguments it gets. Its output starts with "tix ", while
// the expected result lines below show the banner without that word, so install has to strip it
// before comparing versions.
std::string new_build(const std::string& version) {
  return fmt::format("#!/bin/sh\necho 'tix {} (abcdef123456, built 2026-08-10T18:59:05Z)'\n",
                     version);
}
// Derived from the running version so that the tests survive version bumps: a running 0.13.0 gives
// 1.0.0, which ranks higher whatever the minor, patch or pre-release parts are.
std::string newer() {
  return fmt::format("{}.0.0", running_version().major + 1);
}
std::string same() {
  return running_version().to_string();
}

// Publishes `build` at `path` with its correct digest file.
void publish(FakeServer& s, const std::string& path, const std::string& build) {
  s.on("GET", path, Answer::text(200, build, "application/octet-stream"));
  // This is the sha256sum layout: digest, two spaces, file name. The digest is computed from the
  // same bytes that are served, so a case using publish gets past the checksum step even when the
  // build itself is broken.
  s.on("GET", path + ".sha256", Answer::text(200, sha256_hex(build) + "  tix-linux-x86_64\n"));
}

using tix_test::read_text;

struct TempDir : tix_test::TempDir {
  TempDir() : tix_test::TempDir("tix-update") {}
};

// Holds the values known only once a test runs, namely the server address and the temporary paths.
// The expected texts in the table are therefore functions of this struct and not plain strings.
struct Ctx {
  std::string base;  // registry base URL
  fs::path exe;
  fs::path staged;
  // Cuts the base where k_pkg begins, leaving scheme, host and port, and appends an absolute path.
  // That way it also serves k_list, which lies outside the package path. The base must contain
  // k_pkg; without it the whole base would be kept.
  std::string url(const std::string& path) const { return base.substr(0, base.find(k_pkg)) + path; }
};

struct UpdateCase {
  const char* name;
  Train train;
  bool dry_run;
  bool force;
  // Registers the routes the run is expected to request. UpdateRun fails if one of them stays
  // unused, so a row should script no more than its outcome needs.
  std::function<void(FakeServer&)> script;
  std::function<std::string(const Ctx&)> out;                 // exact standard output
  std::function<std::vector<std::string>(const Ctx&)> error;  // chain; empty: success
  std::string installed;                                      // the executable's content afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UpdateCase. Without it, parameter values would be printed as a dump of raw bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateRun : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateRun, FollowsTheUpdateSteps) {
  const auto& c = GetParam();
  TempDir dir;
  Ctx ctx;
  ctx.exe = dir.path() / "tix";
  // Staging names are random; the chain shows them as "<staged>".
  ctx.staged = dir.path() / "<staged>";
  { std::ofstream(ctx.exe, std::ios::binary) << k_old_binary; }
  // Set explicitly because the mode of a newly created file depends on the umask. The same mode is
  // expected at the end, so a replacement has to be executable too.
  fs::permissions(ctx.exe, fs::perms(0755));
  FakeServer server;
  ctx.base = server.base_url() + k_pkg;
  c.script(server);

  UpdateArgs args;
  // The blanks and the trailing slash make each row check normalisation as well: the expected
  // download URLs are built from the clean base.
  args.url = "  " + ctx.base + "/ ";
  args.train = c.train;
  args.dry_run = c.dry_run;
  args.force = c.force;
  std::ostringstream out;
  std::vector<std::string> chain;
  // Output written before a failure stays in the stream and is compared below, so failing rows
  // also pin how far the run got.
  try {
    install(args, out, ctx.exe);
  } catch (const common::Error& e) {
    chain = e.chain();
  }
  for (auto& part : chain) {
    // Replaces a name such as ".tix.", sixteen hex digits and ".new" by the placeholder. The
    // directory in front of it stays, so the result equals ctx.staged.
    part = std::regex_replace(part, std::regex(R"(\.tix\.[0-9a-f]{16}\.new)"), "<staged>");
  }

  EXPECT_EQ(chain, c.error(ctx));
  EXPECT_EQ(out.str(), c.out(ctx));
  EXPECT_EQ(read_text(ctx.exe), c.installed);
  // The mask keeps the read, write and execute bits and ignores set-id and sticky bits.
  EXPECT_EQ(fs::status(ctx.exe).permissions() & fs::perms::all, fs::perms(0755));
  // Proves that the scripted steps really took place; a run that never fetched the digest, for
  // instance, would fail here.
  EXPECT_THAT(server.unused_routes(), IsEmpty());
  // No probe or staging file survives.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ElementsAre("tix"));
}

// An empty chain stands for success.
auto no_error = [](const Ctx&) { return std::vector<std::string>{}; };

// The line is printed before the request is made, which is why it also appears in the output of
// failed downloads and dry runs.
std::string downloading(const Ctx& c, const std::string& path) {
  return fmt::format("Downloading {}\n", c.url(path));
}

// The two booleans in each row are dry_run and force, in that order. Rows for the latest train
// script no version list, since that train goes straight to a fixed path.
INSTANTIATE_TEST_SUITE_P(
    Steps, UpdateRun,
    ::testing::Values(
        UpdateCase{"latest_new_version_one_line", Train::Latest, false, false,
                   [](FakeServer& s) { publish(s, k_latest, new_build(newer())); },
                   [](const Ctx& c) {
                     // The versions differ, so the short form "old -> new" is enough.
                     return downloading(c, k_latest) +
                            fmt::format("Verifying checksum\nUpdated {} {} -> {}\n", c.exe.string(),
                                        same(), newer());
                   },
                   no_error, new_build(newer())},
        UpdateCase{"latest_same_version_three_lines", Train::Latest, false, true,
                   [](FakeServer& s) { publish(s, k_latest, new_build(same())); },
                   [](const Ctx& c) {
                     // With equal versions the short form would say nothing, so both full banners
                     // are shown. The running one comes from this test program and not from the
                     // old script on disk.
                     return downloading(c, k_latest) +
                            fmt::format(
                                "Verifying checksum\nUpdated {}\n  from: {}\n  to:   {} "
                                "(abcdef123456, built 2026-08-10T18:59:05Z)\n",
                                c.exe.string(), running_banner(), same());
                   },
                   no_error, new_build(same())},
        UpdateCase{"latest_dry_run", Train::Latest, true, false, [](FakeServer&) {},
                   [](const Ctx& c) {
                     // No routes are scripted: on this train a dry run announces the URL and stops
                     // without fetching it.
                     return downloading(c, k_latest) +
                            "(dry-run) would download and replace the running binary\n";
                   },
                   no_error, k_old_binary},
        UpdateCase{"asset_missing", Train::Latest, false, false,
                   [](FakeServer& s) { s.on("GET", k_latest, Answer::text(404, "nope")); },
                   [](const Ctx& c) { return downloading(c, k_latest); },
                   [](const Ctx& c) {
                     // The chain runs from the outermost context to the cause: first what was
                     // attempted, then the HTTP answer.
                     return std::vector<std::string>{"download " + c.url(k_latest),
                                                     "HTTP 404 Not Found from " + c.url(k_latest)};
                   },
                   k_old_binary},
        UpdateCase{
            "checksum_mismatch", Train::Latest, false, false,
            [](FakeServer& s) {
              // The build is fine but the digest belongs to other content. It is given in the BSD
              // layout, with the digest at the end, so the parser must not expect it as the first
              // word.
              s.on("GET", k_latest, Answer::text(200, new_build(newer())));
              s.on("GET", k_latest + ".sha256",
                   Answer::text(
                       200, "SHA256 (tix-linux-x86_64) = " + sha256_hex("something else") + "\n"));
            },
            [](const Ctx& c) { return downloading(c, k_latest) + "Verifying checksum\n"; },
            [](const Ctx& c) {
              // Seeing the published digest in the message also proves that it was read correctly
              // from the BSD line.
              return std::vector<std::string>{fmt::format(
                  "checksum mismatch: expected {} (from {}.sha256), got {}. Refusing to "
                  "install. Re-run `tix version update` later, or fetch the binary "
                  "manually.",
                  sha256_hex("something else"), c.url(k_latest), sha256_hex(new_build(newer())))};
            },
            k_old_binary},
        UpdateCase{"sidecar_missing", Train::Latest, false, false,
                   [](FakeServer& s) {
                     // The download succeeds here, so it is the missing digest alone that stops
                     // the installation.
                     s.on("GET", k_latest, Answer::text(200, new_build(newer())));
                     s.on("GET", k_latest + ".sha256", Answer::text(404, "nope"));
                   },
                   [](const Ctx& c) { return downloading(c, k_latest) + "Verifying checksum\n"; },
                   [](const Ctx& c) {
                     return std::vector<std::string>{fmt::format(
                         "checksum sidecar {}.sha256 answered HTTP 404 Not Found; refusing to "
                         "install a build that cannot be verified",
                         c.url(k_latest))};
                   },
                   k_old_binary},
        UpdateCase{"sidecar_without_digest", Train::Latest, false, false,
                   [](FakeServer& s) {
                     s.on("GET", k_latest, Answer::text(200, new_build(newer())));
                     // Status 200 does not make the body a digest: an error page served as success
                     // must be refused. The message quotes the body with its surrounding blanks
                     // removed.
                     s.on("GET", k_latest + ".sha256", Answer::text(200, "\n  <html>x</html>\n"));
                   },
                   [](const Ctx& c) { return downloading(c, k_latest) + "Verifying checksum\n"; },
                   [](const Ctx& c) {
                     return std::vector<std::string>{
                         fmt::format("sidecar at {}.sha256 did not contain a SHA-256 digest: "
                                     "<html>x</html>",
                                     c.url(k_latest))};
                   },
                   k_old_binary},
        UpdateCase{"smoke_test_fails", Train::Latest, false, false,
                   [](FakeServer& s) { publish(s, k_latest, "#!/bin/sh\nexit 1\n"); },
                   [](const Ctx& c) { return downloading(c, k_latest) + "Verifying checksum\n"; },
                   [](const Ctx& c) {
                     // The digest matches, because publish computed it from the failing script, so
                     // the run gets as far as executing the staged file. The outer message tells
                     // the user that the installed program is untouched, the inner one why.
                     return std::vector<std::string>{
                         fmt::format("smoke test of the new binary at {} failed; {} was left "
                                     "unchanged",
                                     c.staged.string(), c.exe.string()),
                         fmt::format("{} --version exited with exit status: 1: no stderr",
                                     c.staged.string())};
                   },
                   k_old_binary},
        UpdateCase{"smoke_test_without_output", Train::Latest, false, false,
                   [](FakeServer& s) { publish(s, k_latest, "#!/bin/sh\necho '  '\n"); },
                   [](const Ctx& c) { return downloading(c, k_latest) + "Verifying checksum\n"; },
                   [](const Ctx& c) {
                     // Exit status 0 is not enough. Output made up of blanks counts as none after
                     // trimming.
                     return std::vector<std::string>{
                         fmt::format("smoke test of the new binary at {} failed; {} was left "
                                     "unchanged",
                                     c.staged.string(), c.exe.string()),
                         fmt::format("{} --version produced no output (expected the version "
                                     "banner)",
                                     c.staged.string())};
                   },
                   k_old_binary},
        UpdateCase{"release_up_to_date", Train::Release, false, false,
                   [](FakeServer& s) {
                     // The doubled braces are fmt escapes for the literal JSON braces. Only the
                     // list is scripted, so the run has to end before any download.
                     s.on("GET", k_list,
                          Answer::json(200, fmt::format(R"([{{"name":"tixline","version":"v{}"}}])",
                                                        same())));
                   },
                   [](const Ctx&) {
                     return fmt::format(
                         "Already up to date (running: {}). Pass `--force` to reinstall "
                         "anyway.\n",
                         same());
                   },
                   no_error, k_old_binary},
        UpdateCase{"release_forced_reinstall", Train::Release, false, true,
                   [](FakeServer& s) {
                     // Same list as in the row above, but force carries the run past the version
                     // comparison and through the full download.
                     s.on("GET", k_list,
                          Answer::json(200, fmt::format(R"([{{"name":"tixline","version":"v{}"}}])",
                                                        same())));
                     publish(s, release_path(same()), new_build(same()));
                   },
                   [](const Ctx& c) {
                     return downloading(c, release_path(same())) +
                            fmt::format(
                                "Verifying checksum\nUpdated {}\n  from: {}\n  to:   {} "
                                "(abcdef123456, built 2026-08-10T18:59:05Z)\n",
                                c.exe.string(), running_banner(), same());
                   },
                   no_error, new_build(same())},
        UpdateCase{
            "release_newer", Train::Release, false, false,
            [](FakeServer& s) {
              // With a running 0.13.0 the list holds "v1.0.0" and "v2-rc.1". The second lacks
              // minor and patch numbers, so it does not parse and is skipped despite its higher
              // major number.
              s.on(
                  "GET", k_list,
                  Answer::json(
                      200,
                      fmt::format(
                          R"([{{"name":"tixline","version":"v{}"}},{{"name":"tixline","version":"v{}-rc.1"}}])",
                          newer(), running_version().major + 2)));
              publish(s, release_path(newer()), new_build(newer()));
            },
            [](const Ctx& c) {
              return downloading(c, release_path(newer())) +
                     fmt::format("Verifying checksum\nUpdated {} {} -> {}\n", c.exe.string(),
                                 same(), newer());
            },
            no_error, new_build(newer())},
        UpdateCase{"release_none_published_dry_run", Train::Release, true, false,
                   [](FakeServer& s) { s.on("GET", k_list, Answer::json(200, "[]")); },
                   [](const Ctx&) { return std::string(); },
                   [](const Ctx& c) {
                     // Even a dry run has to ask for the list on this train, because the download
                     // path depends on the version found. The slash after the base is the one
                     // passed in args.url.
                     return std::vector<std::string>{fmt::format(
                         "no published `v<semver>` release found at {}/ for the release train",
                         c.base)};
                   },
                   k_old_binary},
        UpdateCase{"release_list_fails", Train::Release, false, false,
                   [](FakeServer& s) { s.on("GET", k_list, Answer::text(500, "boom")); },
                   [](const Ctx&) { return std::string(); },
                   [](const Ctx& c) {
                     // Three levels: resolving the release, reading the list, and the HTTP answer
                     // itself. The base in the first keeps its trailing slash, as only blanks were
                     // trimmed from it.
                     return std::vector<std::string>{
                         "resolve latest release from " + c.base + "/",
                         "version list " + c.url(k_list),
                         "HTTP 500 Internal Server Error from " + c.url(k_list)};
                   },
                   k_old_binary}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateRefusals, PlainHttpRemoteIsRefusedBeforeAnythingElse) {
  UpdateArgs args;
  args.url = "http://registry.invalid/api/packages/acme/generic/tixline";
  std::ostringstream out;
  try {
    // The directory does not exist, so a check of the executable's location made first would give
    // a different error. Together with the empty output this shows that the URL is judged before
    // anything else happens.
    install(args, out, fs::path("/nonexistent-dir/tix"));
    FAIL() << "plain http to a remote host was accepted";
  } catch (const common::Error& e) {
    EXPECT_THAT(e.message(), HasSubstr("refusing to update from http://registry.invalid/"));
  }
  EXPECT_EQ(out.str(), "");
}

TEST(UpdateRefusals, ExecutableWithoutParentDirectory) {
  UpdateArgs args;
  // A loopback base passes the URL check. Nothing needs to listen on that port, as the expected
  // error must come before any request.
  args.url = "http://127.0.0.1:9/api/packages/acme/generic/tixline";
  std::ostringstream out;
  try {
    // A bare file name has an empty parent path, which leaves no directory to stage the new build
    // in.
    install(args, out, fs::path("tix"));
    FAIL();
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "current binary tix has no parent dir");
  }
}

TEST(CheckWritable, MissingDirectoryIsAnIoError) {
  try {
    check_writable("/nonexistent-dir-for-tix");
    FAIL();
  } catch (const common::Error& e) {
    // The outer part names the directory, the inner one gives the system's text with the errno
    // value, 2 being ENOENT.
    EXPECT_THAT(e.chain(), ElementsAre("probe write access for /nonexistent-dir-for-tix",
                                       "No such file or directory (os error 2)"));
  }
}

TEST(CheckWritable, LeavesNoProbeBehind) {
  TempDir dir;
  // The counter belongs to the whole process and other tests advance it too, so only the
  // difference is checked.
  auto before = PROBE_SEQ.load();
  check_writable(dir.path());
  check_writable(dir.path());
  // Each check takes exactly one number, which keeps the probe names of consecutive checks apart.
  EXPECT_EQ(PROBE_SEQ.load(), before + 2);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ProbeName, HasPidClockAndCounter) {
  std::string a = probe_name();
  std::string b = probe_name();
  EXPECT_THAT(a, ::testing::MatchesRegex(R"(\.tix-update-probe-[0-9]+-[0-9]+-[0-9]+)"));
  // Both names share the process id and may fall on the same clock value; the counter still makes
  // them differ.
  EXPECT_NE(a, b);
  EXPECT_THAT(a, ::testing::StartsWith(fmt::format(".tix-update-probe-{}-", ::getpid())));
}

struct StagingCase {
  const char* exe;
  std::uint64_t nonce;
  const char* staged;
};

class Staging : public ::testing::TestWithParam<StagingCase> {};

// The staged name is a dot, the executable's file name, the nonce and ".new", in the executable's
// own directory.
TEST_P(Staging, HiddenBesideTheExecutableUnderItsNonce) {
  EXPECT_EQ(staging_path(GetParam().exe, GetParam().nonce), fs::path(GetParam().staged));
}

// The nonce is padded to sixteen lowercase hex digits: 0x1f becomes 000000000000001f and 0 becomes
// sixteen zeros. An extension such as ".bin" is kept, and a dot in a directory name changes
// nothing.
INSTANTIATE_TEST_SUITE_P(Paths, Staging,
                         ::testing::Values(StagingCase{"/usr/local/bin/tix", 0x1f,
                                                       "/usr/local/bin/.tix.000000000000001f.new"},
                                           StagingCase{"/opt/tix.bin", 0xfedcba9876543210,
                                                       "/opt/.tix.bin.fedcba9876543210.new"},
                                           StagingCase{"/opt/v1.2/tix", 0,
                                                       "/opt/v1.2/.tix.0000000000000000.new"}));

// What a hostile neighbour can plant beside the executable never receives the build.
TEST(UpdateStaging, PlantedLinksAtTheOldStagingNameAreLeftAlone) {
  TempDir dir;
  const fs::path exe = dir.path() / "tix";
  const fs::path victim = dir.path() / "victim";
  { std::ofstream(exe, std::ios::binary) << k_old_binary; }
  fs::permissions(exe, fs::perms(0755));
  { std::ofstream(victim, std::ios::binary) << "someone else's file"; }
  // Unlike 0755, so a mode change applied through one of the links would show up.
  fs::permissions(victim, fs::perms(0640));
  // A hard link shares the file's data: opening "tix.new" for writing would truncate victim. The
  // symlink below leads to the same file by name.
  fs::create_hard_link(victim, dir.path() / "tix.new");
  fs::create_symlink(victim, dir.path() / "tix.bin.new");

  FakeServer server;
  publish(server, k_latest, new_build(newer()));
  UpdateArgs args;
  args.url = server.base_url() + k_pkg;
  args.train = Train::Latest;
  std::ostringstream out;
  // Not wrapped in a try block, because success is required; an escaping exception fails the test.
  install(args, out, exe);

  EXPECT_EQ(read_text(exe), new_build(newer()));
  EXPECT_EQ(read_text(victim), "someone else's file");
  EXPECT_EQ(fs::status(victim).permissions() & fs::perms::all, fs::perms(0640));
  // Still two names for the same file, so the planted hard link was neither removed nor replaced.
  EXPECT_EQ(fs::hard_link_count(victim), 2u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator returns entries in no specified order, while ElementsAre compares in
  // order.
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("tix", "tix.bin.new", "tix.new", "victim"));
}

// --- every redirect hop obeys the registry's trust rule ------------------------------------

// A second server stands in for any host on the network: it is the proxy every non-loopback
// request goes through, so a followed hop lands there (and nowhere else).
class UpdateRedirects : public ::testing::Test {
 public:  // the cases below script the servers through a reference to the fixture
  void SetUp() override {
    // Proxy settings inherited from the machine that runs the tests could send requests elsewhere
    // or around the second server.
    for (const char* v :
         {"https_proxy", "HTTPS_PROXY", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "NO_PROXY"}) {
      m_env.set(v, std::nullopt);
    }
    m_env.set("http_proxy", network.base_url());
    // The registry itself must be reached directly; otherwise its requests would land at the proxy
    // too and spoil the check that the proxy saw none.
    m_env.set("no_proxy", "127.0.0.1");
    exe = dir.path() / "tix";
    { std::ofstream(exe, std::ios::binary) << k_old_binary; }
    fs::permissions(exe, fs::perms(0755));
  }

  // Returns the error chain, or an empty vector on success. The printed output is dropped, as
  // these tests judge only errors, files and requests.
  std::vector<std::string> update(Train train) {
    UpdateArgs args;
    args.url = registry.base_url() + k_pkg;
    args.train = train;
    std::ostringstream out;
    try {
      install(args, out, exe);
    } catch (const common::Error& e) {
      return e.chain();
    }
    return {};
  }

  static Answer moved(const std::string& location) {
    Answer a = Answer::text(302, "");
    a.headers.emplace_back("Location", location);
    return a;
  }

  // The build and its digest as a remote host would serve them, should anyone ask.
  void serve_remotely(const std::string& path) {
    const std::string build = new_build(newer());
    // The route is a full URL because a client sends the absolute URL to an HTTP proxy. Build and
    // digest match, so a redirect that was followed would lead to a successful install and show up
    // as a changed executable.
    network.allow("GET", "http://updates.example.com" + path, Answer::text(200, build));
    network.allow("GET", "http://updates.example.com" + path + ".sha256",
                  Answer::text(200, sha256_hex(build) + "\n"));
  }

  tix_test::EnvGuard m_env;
  FakeServer registry;
  FakeServer network;
  TempDir dir;
  fs::path exe;
};

// Shared ending of the refusal messages; the part before it names the redirect target.
const std::string k_refusal =
    "the download is installed and run, so the registry must use https (plain http only to a "
    "loopback host)";

// Each of the three downloads, namely build, digest and version list, is redirected in turn, since
// each goes through its own call and could miss the check by itself.
TEST_F(UpdateRedirects, ToPlainHttpElsewhereIsRefusedAtEveryStep) {
  struct Case {
    const char* name;
    Train train;
    std::function<void(UpdateRedirects&)> script;
    std::function<std::vector<std::string>(UpdateRedirects&)> error;
  };
  const Case cases[] = {
      {"asset", Train::Latest,
       [](UpdateRedirects& t) {
         t.registry.on("GET", k_latest, moved("http://updates.example.com/tix"));
         t.serve_remotely("/tix");
       },
       [](UpdateRedirects& t) {
         return std::vector<std::string>{
             "GET " + t.registry.base_url() + k_latest,
             "refusing the redirect to http://updates.example.com/tix: " + k_refusal};
       }},
      {"digest", Train::Latest,
       [](UpdateRedirects& t) {
         // The build comes straight from the registry, so the run gets as far as the digest, whose
         // request is then redirected.
         t.registry.on("GET", k_latest, Answer::text(200, new_build(newer())));
         t.registry.on("GET", k_latest + ".sha256", moved("http://updates.example.com/d.sha256"));
         t.serve_remotely("/d");
       },
       [](UpdateRedirects& t) {
         return std::vector<std::string>{
             fmt::format("fetch checksum sidecar {}{}.sha256", t.registry.base_url(), k_latest),
             "refusing the redirect to http://updates.example.com/d.sha256: " + k_refusal};
       }},
      {"version_list", Train::Release,
       [](UpdateRedirects& t) {
         t.registry.on("GET", k_list, moved("http://updates.example.com/list"));
         // If it were followed, this list would offer a newer version and the run would go on, so
         // the expected refusal would be missing.
         t.network.allow(
             "GET", "http://updates.example.com/list",
             Answer::json(200, fmt::format(R"([{{"name":"tixline","version":"v{}"}}])", newer())));
       },
       [](UpdateRedirects& t) {
         // No slash after the base here, since update passes it without one; the message shows the
         // base as given.
         return std::vector<std::string>{
             fmt::format("resolve latest release from {}{}", t.registry.base_url(), k_pkg),
             "GET " + t.registry.base_url() + k_list,
             "refusing the redirect to http://updates.example.com/list: " + k_refusal};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.script(*this);
    EXPECT_EQ(update(c.train), c.error(*this));
    EXPECT_EQ(read_text(exe), k_old_binary);
    // Checking the error alone would not do: the refusal must come before the redirected request
    // is sent, and the proxy would have recorded it.
    EXPECT_TRUE(network.requests().empty()) << "a hop reached another host";
    // The cases share one fixture, so the request logs are emptied to let the next check see only
    // its own case.
    network.clear_requests();
    registry.clear_requests();
  }
}

TEST_F(UpdateRedirects, ToAnotherLoopbackServerIsFollowed) {
  FakeServer mirror;
  const std::string build = new_build(newer());
  // Both redirects use plain http to a different port on the loopback host, which the rule
  // permits, so the update has to go through.
  registry.on("GET", k_latest, moved(mirror.base_url() + "/tix"));
  registry.on("GET", k_latest + ".sha256", moved(mirror.base_url() + "/tix.sha256"));
  mirror.on("GET", "/tix", Answer::text(200, build));
  mirror.on("GET", "/tix.sha256", Answer::text(200, sha256_hex(build) + "\n"));
  EXPECT_EQ(update(Train::Latest), std::vector<std::string>{});
  EXPECT_EQ(read_text(exe), build);
  EXPECT_TRUE(network.requests().empty());
}

struct ResultCase {
  const char* old_banner;
  const char* new_banner;
  const char* text;
};

class UpdateResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(UpdateResult, OneLineOnlyWhenVersionsDiffer) {
  EXPECT_EQ(format_update_result("/usr/bin/tix", GetParam().old_banner, GetParam().new_banner),
            GetParam().text);
}

// The version is the first word of the banner. In the second row just the commit and time differ,
// so both banners are printed in full. An empty new banner also gets the long form, with nothing
// after "to:".
INSTANTIATE_TEST_SUITE_P(
    Banners, UpdateResult,
    ::testing::Values(
        ResultCase{"0.13.0 (d95773cbed8c, built 2026-08-10T18:59:05Z)",
                   "0.14.0 (0123456789ab, built 2026-09-01T00:00:00Z)",
                   "Updated /usr/bin/tix 0.13.0 -> 0.14.0"},
        ResultCase{
            "0.13.0 (d95773cbed8c, built 2026-08-10T18:59:05Z)",
            "0.13.0 (0123456789ab, built 2026-09-01T00:00:00Z)",
            "Updated /usr/bin/tix\n  from: 0.13.0 (d95773cbed8c, built "
            "2026-08-10T18:59:05Z)\n  to:   0.13.0 (0123456789ab, built 2026-09-01T00:00:00Z)"},
        ResultCase{"0.13.0 (x)", "", "Updated /usr/bin/tix\n  from: 0.13.0 (x)\n  to:   "}));

struct SmokeCase {
  const char* name;
  const char* script;
  const char* message_suffix;  // after "<path> --version"
};

class SmokeTest : public ::testing::TestWithParam<SmokeCase> {};

TEST_P(SmokeTest, ReportsHowTheBinaryFailed) {
  TempDir dir;
  fs::path bin = dir.path() / "candidate";
  { std::ofstream(bin) << GetParam().script; }
  fs::permissions(bin, fs::perms(0755));
  try {
    verify_installed_binary(bin);
    FAIL();
  } catch (const common::Error& e) {
    // The message begins with the full path and the argument, so the rows hold only the part that
    // varies.
    EXPECT_EQ(e.message(), bin.string() + " --version" + GetParam().message_suffix);
  }
}

// Blanks around the stderr text are trimmed, turning "  boom  " into "boom", and "hi" from
// standard output is not reported. In the second script the shell kills itself, which must be
// reported as a signal and not as an exit status.
INSTANTIATE_TEST_SUITE_P(
    Failures, SmokeTest,
    ::testing::Values(SmokeCase{"status_with_stderr",
                                "#!/bin/sh\necho hi\necho '  boom  ' >&2\nexit 3\n",
                                " exited with exit status: 3: boom"},
                      SmokeCase{"killed", "#!/bin/sh\nkill -9 $$\n",
                                " exited with signal: 9 (SIGKILL): no stderr"},
                      SmokeCase{"silent", "#!/bin/sh\nexit 0\n",
                                " produced no output (expected the version banner)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmokeTest, PassesArgumentAndTrimsOutput) {
  TempDir dir;
  // The script prints its first argument, which proves that "--version" was passed. The doubled
  // backslashes leave the escapes to the shell's printf, where \377 becomes the single byte 0xFF.
  fs::path bin = dir.path() / "candidate";
  { std::ofstream(bin) << "#!/bin/sh\nprintf '\\n tix %s \\377\\n' \"$1\"\n"; }
  fs::permissions(bin, fs::perms(0755));
  // The leading newline and blank are gone, and the byte 0xFF, invalid in UTF-8, has become
  // U+FFFD, encoded as EF BF BD. The word "tix" is still there, so this function does not strip
  // the program name.
  EXPECT_EQ(verify_installed_binary(bin), "tix --version \xEF\xBF\xBD");
}

TEST(SmokeTest, MissingProgramIsASpawnError) {
  try {
    verify_installed_binary("/nonexistent/tix.new");
    FAIL();
  } catch (const common::Error& e) {
    // A program that cannot be started is told apart from one that ran and failed. Unlike in the
    // chain from check_writable, the system text carries no errno number here.
    EXPECT_THAT(e.chain(),
                ElementsAre("spawn /nonexistent/tix.new --version", "No such file or directory"));
  }
}

}  // namespace
}  // namespace tix::commands::version::update
