#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <youtrack_config/files.hpp>

#include "store_env.hpp"

namespace youtrack_config {
namespace {

using testing::chain_of;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using testing::StoreTest;
namespace fs = std::filesystem;

struct HomeCase {
  std::string name;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::string expected;  // empty: fails with "HOME not set"
};

class ConfigHome : public StoreTest, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(ConfigHome, Resolves) {
  env().set("XDG_CONFIG_HOME", GetParam().xdg);
  env().set("HOME", GetParam().home);
  if (GetParam().expected.empty()) {
    EXPECT_THAT(chain_of([] { xdg_config_home(); }), ElementsAre("HOME not set"));
  } else {
    EXPECT_EQ(xdg_config_home(), fs::path(GetParam().expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ConfigHome,
    ::testing::Values(HomeCase{"XdgWins", "/x/cfg", "/home/u", "/x/cfg"},
                      HomeCase{"XdgUntrimmed", " /x ", "/home/u", " /x "},
                      HomeCase{"EmptyXdgFallsBack", "", "/home/u", "/home/u/.config"},
                      HomeCase{"NoXdg", std::nullopt, "/home/u", "/home/u/.config"},
                      HomeCase{"EmptyHomeIsRelative", std::nullopt, "", ".config"},
                      HomeCase{"NoHome", std::nullopt, std::nullopt, ""},
                      HomeCase{"EmptyXdgNoHome", "", std::nullopt, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(StoreTest, EnsureAppDirMakesThePrivateDirectoryAndDefaultModeParents) {
  const fs::path dir = root() / "a" / "b" / "tixline";
  ensure_app_dir(dir);
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(root() / "a"), 0755u);
  EXPECT_EQ(mode_of(root() / "a" / "b"), 0755u);
}

TEST_F(StoreTest, EnsureAppDirLeavesAnExistingPathAlone) {
  const fs::path dir = root() / "open";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms(0755));
  ensure_app_dir(dir);
  EXPECT_EQ(mode_of(dir), 0755u);

  const fs::path file = root() / "plain";
  write_file(file, "x");
  EXPECT_NO_THROW(ensure_app_dir(file));
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(StoreTest, EnsureAppDirTrailingSlashStillGetsThePrivateMode) {
  ensure_app_dir((root() / "slashed").string() + "/");
  EXPECT_EQ(mode_of(root() / "slashed"), 0700u);
}

TEST_F(StoreTest, EnsureAppDirReportsTheParentItCannotCreate) {
  write_file(root() / "blocker", "file, not a directory");
  const fs::path dir = root() / "blocker" / "sub" / "tixline";
  auto chain = chain_of([&] { ensure_app_dir(dir); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], "create " + (root() / "blocker" / "sub").string());
}

TEST_F(StoreTest, WriteSecureCreatesAPrivateFileAndItsDirectory) {
  const fs::path path = root() / "new" / "config-x.yml";
  write_secure(path, "token: \"secret\"\n");
  EXPECT_EQ(read_text(path), "token: \"secret\"\n");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(root() / "new"), 0700u);
  EXPECT_THAT(entries_of(root() / "new"), ElementsAre("config-x.yml"));
}

TEST_F(StoreTest, WriteSecureReplacesAnOlderReadableFileWithAPrivateOne) {
  const fs::path path = root() / "config.yml";
  write_file(path, "a much longer older content that must not survive\n");
  fs::permissions(path, fs::perms(0644));
  write_secure(path, "short\n");
  EXPECT_EQ(read_text(path), "short\n");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_THAT(entries_of(root()), ElementsAre("config.yml"));
}

TEST_F(StoreTest, WriteSecureWithABareFileNameWritesTheWorkingDirectory) {
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root());
  write_secure("bare.yml", "x");
  fs::current_path(old_cwd);
  EXPECT_EQ(read_text(root() / "bare.yml"), "x");
  EXPECT_EQ(mode_of(root() / "bare.yml"), 0600u);
}

TEST_F(StoreTest, FailedWriteKeepsTheTargetAndLeavesNoTemporaryFile) {
  // A directory in the way: the final rename fails after the bytes were written.
  const fs::path path = root() / "taken";
  fs::create_directory(path);
  write_file(path / "inside", "kept");
  auto chain = chain_of([&] { write_secure(path, "new"); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], "write " + path.string());
  EXPECT_THAT(entries_of(root()), ElementsAre("taken"));
  EXPECT_EQ(read_text(path / "inside"), "kept");
}

TEST_F(StoreTest, WriteSecureUnderAFileFailsToOpen) {
  write_file(root() / "blocker", "x");
  const fs::path path = root() / "blocker" / "config.yml";
  auto chain = chain_of([&] { write_secure(path, "y"); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], "open " + path.string());
  EXPECT_EQ(read_text(root() / "blocker"), "x");
}

}  // namespace
}  // namespace youtrack_config
