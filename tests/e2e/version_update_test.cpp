// Drives a copy of the built tix through `tix version ...` against a fake package registry.
// Every update runs on a copy in a temporary directory, never on the build output itself.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix_test/env.hpp>
#include <tix_test/fake_server.hpp>
#include <tix_test/files.hpp>
#include <tix_test/process.hpp>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using tix_test::Answer;
using tix_test::FakeServer;

constexpr const char* k_pkg = "/api/packages/acme/generic/tixline";
constexpr const char* k_list = "/api/v1/packages/acme?type=generic&q=tixline";
// The asset path of the latest train. Its checksum is served at the same path with ".sha256"
// added.
const std::string k_latest = std::string(k_pkg) + "/latest/tix-linux-x86_64";

using tix_test::Outcome;
using tix_test::read_text;

// Runs with this process's environment and /dev/null as standard input.
Outcome run_program(const std::vector<std::string>& argv) {
  return tix_test::run_process(argv, {.input = tix_test::Input::null});
}

// sha256sum prints the digest as 64 hex digits followed by the file name, so the first 64
// characters are the digest alone.
std::string sha256_of(const fs::path& p) {
  Outcome r = run_program({"/usr/bin/sha256sum", p.string()});
  return r.out.substr(0, 64);
}

// Gives an empty path when TIX_BIN is unset, which SetUp turns into a skip. The shared helper in
// tix_bin.hpp throws instead.
fs::path tix_bin() {
  const char* bin = std::getenv("TIX_BIN");
  return bin != nullptr ? fs::path(bin) : fs::path();
}

// A temporary directory holding a copy of the built tix named "tix".
class VersionE2E : public ::testing::Test {
 protected:
  // Prepares the copy and the values that tests compare against. GTEST_SKIP returns from SetUp at
  // once and GoogleTest then leaves out the test body, so the members below are filled in whenever
  // a body runs.
  void SetUp() override {
    if (tix_bin().empty() || !fs::exists(tix_bin())) {
      GTEST_SKIP() << "TIX_BIN is not set";
    }
    Outcome probe = run_program({tix_bin().string(), "version", "show"});
    if (probe.status != 0) {
      GTEST_SKIP() << "this tix has no `version` command yet";
    }
    m_scratch.emplace("tix-e2e-version");
    m_dir = m_scratch->path();
    // Other users need to enter this directory and run the copy, because the unwritable-directory
    // test starts it as user 65534. They get no write permission.
    fs::permissions(m_dir, fs::perms(0755));
    m_copy = m_dir / "tix";
    fs::copy_file(tix_bin(), m_copy);
    fs::permissions(m_copy, fs::perms(0755));
    // The untouched bytes of the binary, against which tests check that a refused or failed update
    // changed nothing.
    m_original = read_text(m_copy);
    m_base = m_server.base_url() + k_pkg;
    Outcome banner = run_program({tix_bin().string(), "--version"});
    // For "tix 1.2.3 (abc, built X)" and a newline, skipping 4 characters and taking size - 5
    // leaves "1.2.3 (abc, built X)". The version is then the part before the first space, "1.2.3".
    m_banner = banner.out.substr(4, banner.out.size() - 5);  // drop "tix " and the newline
    m_version = m_banner.substr(0, m_banner.find(' '));
  }

  std::string url(const std::string& path) const { return m_server.base_url() + path; }

  // `fetched` false: published, but the test proves the update never gets that far.
  void publish(const std::string& path, const std::string& build, bool fetched = true) {
    auto asset = Answer::text(200, build, "application/octet-stream");
    // Laid out as sha256sum prints it: digest, two spaces, file name. Other tests serve the bare
    // digest.
    auto digest = Answer::text(200, sha256_hex_of(build) + "  tix-linux-x86_64\n");
    if (fetched) {
      m_server.on("GET", path, std::move(asset));
      m_server.on("GET", path + ".sha256", std::move(digest));
    } else {
      m_server.allow("GET", path, std::move(asset));
      m_server.allow("GET", path + ".sha256", std::move(digest));
    }
  }

  // sha256sum is given a path, so the bytes go through a scratch file. The stream is a temporary
  // that closes at the end of its statement, so the data is written out before hashing. Removing
  // the file keeps it out of dir_entries().
  std::string sha256_hex_of(const std::string& bytes) {
    fs::path tmp = m_dir / ".digest-input";
    std::ofstream(tmp, std::ios::binary) << bytes;
    std::string digest = sha256_of(tmp);
    fs::remove(tmp);
    return digest;
  }

  // Runs the copy, since the running binary is the one that gets replaced. Options in `extra`
  // follow --url; with none, the tests expect the latest train to be used.
  Outcome update(std::vector<std::string> extra) {
    std::vector<std::string> argv = {m_copy.string(), "version", "update", "--url", m_base};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return run_program(argv);
  }

  // Dotfiles are listed too, so a staged ".tix.<hex>.new" left behind would show up. The order is
  // unspecified, which does not matter while a single entry is expected.
  std::vector<std::string> dir_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  FakeServer m_server;
  // Optional because SetUp creates the directory only after its skip checks have passed.
  std::optional<tix_test::TempDir> m_scratch;
  fs::path m_dir;
  fs::path m_copy;
  std::string m_original;
  std::string m_base;
  std::string m_banner;
  std::string m_version;
};

// A shell script that stands in for a tix build. It ignores its arguments, so running it with
// --version prints a valid banner and the smoke test passes.
std::string script_build(const std::string& version) {
  return fmt::format("#!/bin/sh\necho 'tix {} (abcdef123456, built 2026-08-10T18:59:05Z)'\n",
                     version);
}

TEST_F(VersionE2E, ShowPrintsBannerAndHintUnlessQuiet) {
  Outcome plain = run_program({m_copy.string(), "version"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "tix " + m_banner + "\nCheck for a new version with `tix version check`\n");
  Outcome quiet = run_program({m_copy.string(), "-q", "version", "show"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "tix " + m_banner + "\n");
}

TEST_F(VersionE2E, CheckOnLatestComparesTheRunningBinary) {
  // Only the checksum is served. It is the digest of the copy itself, so the check can report "up
  // to date" without fetching a binary.
  m_server.on("GET", k_latest + ".sha256", Answer::text(200, sha256_of(m_copy) + "\n"));
  Outcome r =
      run_program({m_copy.string(), "version", "check", "--url", m_base, "--train", "latest"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Up to date (latest train).\n  running: " + m_banner + "\n");
}

// A 502 from the registry becomes a message on standard output and status 0, so a failed check is
// not a failed command.
TEST_F(VersionE2E, CheckNeverFailsBecauseOfTheRegistry) {
  m_server.on("GET", k_list, Answer::text(502, "bad gateway"));
  Outcome r =
      run_program({m_copy.string(), "version", "check", "--url", m_base, "--train", "release"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Could not check for updates from the package registry: "));
}

// The published bytes equal the installed ones, so both banners are the same and the output takes
// the from/to form instead of "old -> new".
TEST_F(VersionE2E, UpdateInstallsARebuildOfTheSameVersion) {
  publish(k_latest, m_original);
  Outcome r = update({});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            fmt::format("Downloading {}\nVerifying checksum\nUpdated {}\n  from: {}\n  to:   {}\n",
                        url(k_latest), m_copy.string(), m_banner, m_banner));
  EXPECT_EQ(read_text(m_copy), m_original);
  EXPECT_THAT(dir_entries(), ::testing::ElementsAre("tix"));
}

TEST_F(VersionE2E, UpdateToANewerVersionPrintsOneLine) {
  publish(k_latest, script_build("99.0.0"));
  Outcome r = update({"--train", "latest"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, fmt::format("Downloading {}\nVerifying checksum\nUpdated {} {} -> 99.0.0\n",
                               url(k_latest), m_copy.string(), m_version));
  EXPECT_EQ(read_text(m_copy), script_build("99.0.0"));
  // The mask keeps only the nine read, write and execute bits. The replacement must stay
  // executable for everyone, as the copy was.
  EXPECT_EQ(fs::status(m_copy).permissions() & fs::perms::all, fs::perms(0755));
}

TEST_F(VersionE2E, ChecksumMismatchLeavesTheBinaryAlone) {
  m_server.on("GET", k_latest, Answer::text(200, script_build("99.0.0")));
  // Set up by hand because publish() would compute a digest that matches. Here 64 letters "a" take
  // its place, and the error must quote them.
  m_server.on("GET", k_latest + ".sha256", Answer::text(200, std::string(64, 'a')));
  Outcome r = update({});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: checksum mismatch: expected " + std::string(64, 'a')));
  EXPECT_EQ(read_text(m_copy), m_original);
  EXPECT_THAT(dir_entries(), ::testing::ElementsAre("tix"));
}

TEST_F(VersionE2E, FailedSmokeTestLeavesTheBinaryAloneAndRemovesTheStagedFile) {
  // The digest is correct for this script, so the checksum step passes and it is the exit status 1
  // of the smoke run that stops the update.
  publish(k_latest, "#!/bin/sh\necho 'broken build' >&2\nexit 1\n");
  Outcome r = update({});
  EXPECT_EQ(r.status, 1);
  // The build was staged under a fresh random name beside the binary.
  const std::string staged = m_dir.string() + R"(/\.tix\.[0-9a-f]{16}\.new)";
  EXPECT_THAT(r.err, ::testing::ContainsRegex("Error: smoke test of the new binary at " + staged +
                                              " failed"));
  EXPECT_THAT(r.err, ::testing::ContainsRegex(
                         staged + " --version exited with exit status: 1: broken build"));
  EXPECT_EQ(read_text(m_copy), m_original);
  EXPECT_THAT(dir_entries(), ::testing::ElementsAre("tix"));
}

// Joins the prepared copy and server of VersionE2E with a parameter: the command line, without
// program name and --url.
class VersionE2EDryRun : public VersionE2E,
                         public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(VersionE2EDryRun, PrintsTwoLinesAndDownloadsNothing) {
  std::vector<std::string> argv = GetParam();
  argv.insert(argv.begin(), m_copy.string());
  argv.insert(argv.end(), {"--url", m_base});
  Outcome r = run_program(argv);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, fmt::format("Downloading {}\n(dry-run) would download and replace the running "
                               "binary\n",
                               url(k_latest)));
  // The "Downloading" line is printed even in a dry run, so the server's request log is what
  // proves that nothing was fetched.
  EXPECT_TRUE(m_server.requests().empty());
  EXPECT_EQ(read_text(m_copy), m_original);
}

// The flag must work both after the subcommand and in front of it.
INSTANTIATE_TEST_SUITE_P(
    Forms, VersionE2EDryRun,
    ::testing::Values(std::vector<std::string>{"version", "update", "--dry-run"},
                      std::vector<std::string>{"--dry-run", "version", "update"}));

TEST_F(VersionE2E, ForceReinstallsTheSameRelease) {
  // The registry lists the version with a leading "v" while the banner has none: for 1.2.3 the
  // body is [{"name":"tixline","version":"v1.2.3"}]. The doubled braces are how fmt writes a
  // literal one.
  m_server.on(
      "GET", k_list,
      Answer::json(200, fmt::format(R"([{{"name":"tixline","version":"v{}"}}])", m_version)));
  Outcome unforced = update({"--train", "release"});
  ASSERT_EQ(unforced.status, 0) << unforced.err;
  EXPECT_EQ(unforced.out, fmt::format("Already up to date (running: {}). Pass `--force` to "
                                      "reinstall anyway.\n",
                                      m_version));

  std::string release = fmt::format("{}/v{}/tix-linux-x86_64", k_pkg, m_version);
  // Published only after the unforced run, which is expected to stop at the version comparison and
  // so needs no asset.
  publish(release, m_original);
  Outcome forced = update({"--train", "release", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_THAT(forced.out, StartsWith(fmt::format("Downloading {}\nVerifying checksum\nUpdated {}\n",
                                                 url(release), m_copy.string())));
}

TEST_F(VersionE2E, UnwritableDirectoryIsRefusedBeforeAnyDownload) {
  // Root is not held back by directory permissions, so the copy has to run as another user, and
  // switching user takes root.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the copy as another user";
  }
  const fs::path setpriv = "/usr/bin/setpriv";
  if (!fs::exists(setpriv)) {
    GTEST_SKIP() << "setpriv is not installed";
  }
  publish(k_latest, script_build("99.0.0"), false);
  for (bool dry_run : {false, true}) {
    // setpriv drops to user and group 65534, clears the supplementary groups and then runs the
    // rest of the line. The directory has mode 0755 and belongs to the test's user, so this
    // process can read but not write there.
    std::vector<std::string> argv = {setpriv.string(), "--reuid=65534", "--regid=65534",
                                     "--clear-groups", m_copy.string(), "version",
                                     "update",         "--url",         m_base};
    if (dry_run) {
      argv.push_back("--dry-run");
    }
    Outcome r = run_program(argv);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.err, HasSubstr(fmt::format(
                           "Error: permission denied: cannot write to {}. Re-run with `sudo tix "
                           "version update`, or move the binary to a directory you own (e.g. "
                           "`~/.local/bin/tix`).",
                           m_dir.string())));
    EXPECT_EQ(r.out, "");
  }
  // Covers both rounds: neither the real update nor the dry run contacted the server before being
  // refused.
  EXPECT_TRUE(m_server.requests().empty());
  EXPECT_EQ(read_text(m_copy), m_original);
}

}  // namespace
