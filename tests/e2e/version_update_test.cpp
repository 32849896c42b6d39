// Drives a copy of the built tix through `tix version ...` against a fake package registry.
// Every update runs on a copy in a temporary directory, never on the build output itself.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix_test/fake_server.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using tix_test::Answer;
using tix_test::FakeServer;

constexpr const char* k_pkg = "/api/packages/acme/generic/tixline";
constexpr const char* k_list = "/api/v1/packages/acme?type=generic&q=tixline";
const std::string k_latest = std::string(k_pkg) + "/latest/tix-linux-x86_64";

struct Outcome {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

Outcome run_program(const std::vector<std::string>& argv) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<std::string> args(argv);
  std::vector<char*> raw;
  for (auto& a : args) {
    raw.push_back(a.data());
  }
  raw.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    throw std::runtime_error("spawn failed: " + args[0]);
  }
  Outcome result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buf[8192];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sha256_of(const fs::path& p) {
  Outcome r = run_program({"/usr/bin/sha256sum", p.string()});
  return r.out.substr(0, 64);
}

fs::path tix_bin() {
  const char* bin = std::getenv("TIX_BIN");
  return bin != nullptr ? fs::path(bin) : fs::path();
}

// A temporary directory holding a copy of the built tix named "tix".
class VersionE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (tix_bin().empty() || !fs::exists(tix_bin())) {
      GTEST_SKIP() << "TIX_BIN is not set";
    }
    Outcome probe = run_program({tix_bin().string(), "version", "show"});
    if (probe.status != 0) {
      GTEST_SKIP() << "this tix has no `version` command yet";
    }
    std::string tmpl = (fs::temp_directory_path() / "tix-e2e-version-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    m_dir = tmpl;
    fs::permissions(m_dir, fs::perms(0755));
    m_copy = m_dir / "tix";
    fs::copy_file(tix_bin(), m_copy);
    fs::permissions(m_copy, fs::perms(0755));
    m_original = read_all(m_copy);
    m_base = m_server.base_url() + k_pkg;
    Outcome banner = run_program({tix_bin().string(), "--version"});
    m_banner = banner.out.substr(4, banner.out.size() - 5);  // drop "tix " and the newline
    m_version = m_banner.substr(0, m_banner.find(' '));
  }

  void TearDown() override {
    if (!m_dir.empty()) {
      std::error_code ec;
      fs::remove_all(m_dir, ec);
    }
  }

  std::string url(const std::string& path) const { return m_server.base_url() + path; }

  void publish(const std::string& path, const std::string& build) {
    m_server.on("GET", path, Answer::text(200, build, "application/octet-stream"));
    m_server.on("GET", path + ".sha256",
                Answer::text(200, sha256_hex_of(build) + "  tix-linux-x86_64\n"));
  }

  std::string sha256_hex_of(const std::string& bytes) {
    fs::path tmp = m_dir / ".digest-input";
    std::ofstream(tmp, std::ios::binary) << bytes;
    std::string digest = sha256_of(tmp);
    fs::remove(tmp);
    return digest;
  }

  Outcome update(std::vector<std::string> extra) {
    std::vector<std::string> argv = {m_copy.string(), "version", "update", "--url", m_base};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return run_program(argv);
  }

  std::vector<std::string> dir_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  FakeServer m_server;
  fs::path m_dir;
  fs::path m_copy;
  std::string m_original;
  std::string m_base;
  std::string m_banner;
  std::string m_version;
};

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
  m_server.on("GET", k_latest + ".sha256", Answer::text(200, sha256_of(m_copy) + "\n"));
  Outcome r =
      run_program({m_copy.string(), "version", "check", "--url", m_base, "--train", "latest"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Up to date (latest train).\n  running: " + m_banner + "\n");
}

TEST_F(VersionE2E, CheckNeverFailsBecauseOfTheRegistry) {
  m_server.on("GET", k_list, Answer::text(502, "bad gateway"));
  Outcome r =
      run_program({m_copy.string(), "version", "check", "--url", m_base, "--train", "release"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Could not check for updates from the package registry: "));
}

TEST_F(VersionE2E, UpdateInstallsARebuildOfTheSameVersion) {
  publish(k_latest, m_original);
  Outcome r = update({});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            fmt::format("Downloading {}\nVerifying checksum\nUpdated {}\n  from: {}\n  to:   {}\n",
                        url(k_latest), m_copy.string(), m_banner, m_banner));
  EXPECT_EQ(read_all(m_copy), m_original);
  EXPECT_THAT(dir_entries(), ::testing::ElementsAre("tix"));
}

TEST_F(VersionE2E, UpdateToANewerVersionPrintsOneLine) {
  publish(k_latest, script_build("99.0.0"));
  Outcome r = update({"--train", "latest"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, fmt::format("Downloading {}\nVerifying checksum\nUpdated {} {} -> 99.0.0\n",
                               url(k_latest), m_copy.string(), m_version));
  EXPECT_EQ(read_all(m_copy), script_build("99.0.0"));
  EXPECT_EQ(fs::status(m_copy).permissions() & fs::perms::all, fs::perms(0755));
}

TEST_F(VersionE2E, ChecksumMismatchLeavesTheBinaryAlone) {
  m_server.on("GET", k_latest, Answer::text(200, script_build("99.0.0")));
  m_server.on("GET", k_latest + ".sha256", Answer::text(200, std::string(64, 'a')));
  Outcome r = update({});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: checksum mismatch: expected " + std::string(64, 'a')));
  EXPECT_EQ(read_all(m_copy), m_original);
  EXPECT_THAT(dir_entries(), ::testing::ElementsAre("tix"));
}

TEST_F(VersionE2E, FailedSmokeTestLeavesTheBinaryAloneAndRemovesTheStagedFile) {
  publish(k_latest, "#!/bin/sh\necho 'broken build' >&2\nexit 1\n");
  Outcome r = update({});
  EXPECT_EQ(r.status, 1);
  fs::path staged = m_dir / "tix.new";
  EXPECT_THAT(r.err, HasSubstr(fmt::format("Error: smoke test of the new binary at {} failed",
                                           staged.string())));
  EXPECT_THAT(r.err, HasSubstr(fmt::format("{} --version exited with exit status: 1: broken build",
                                           staged.string())));
  EXPECT_EQ(read_all(m_copy), m_original);
  EXPECT_THAT(dir_entries(), ::testing::ElementsAre("tix"));
}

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
  EXPECT_TRUE(m_server.requests().empty());
  EXPECT_EQ(read_all(m_copy), m_original);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, VersionE2EDryRun,
    ::testing::Values(std::vector<std::string>{"version", "update", "--dry-run"},
                      std::vector<std::string>{"--dry-run", "version", "update"}));

TEST_F(VersionE2E, ForceReinstallsTheSameRelease) {
  m_server.on(
      "GET", k_list,
      Answer::json(200, fmt::format(R"([{{"name":"tixline","version":"v{}"}}])", m_version)));
  Outcome unforced = update({"--train", "release"});
  ASSERT_EQ(unforced.status, 0) << unforced.err;
  EXPECT_EQ(unforced.out, fmt::format("Already up to date (running: {}). Pass `--force` to "
                                      "reinstall anyway.\n",
                                      m_version));

  std::string release = fmt::format("{}/v{}/tix-linux-x86_64", k_pkg, m_version);
  publish(release, m_original);
  Outcome forced = update({"--train", "release", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_THAT(forced.out, StartsWith(fmt::format("Downloading {}\nVerifying checksum\nUpdated {}\n",
                                                 url(release), m_copy.string())));
}

TEST_F(VersionE2E, UnwritableDirectoryIsRefusedBeforeAnyDownload) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the copy as another user";
  }
  const fs::path setpriv = "/usr/bin/setpriv";
  if (!fs::exists(setpriv)) {
    GTEST_SKIP() << "setpriv is not installed";
  }
  publish(k_latest, script_build("99.0.0"));
  for (bool dry_run : {false, true}) {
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
  EXPECT_TRUE(m_server.requests().empty());
  EXPECT_EQ(read_all(m_copy), m_original);
}

}  // namespace
