/*
 * Exercises the file layer of the store on a real directory tree: finding the configuration home,
 * creating the private directory, and replacing files without leaving partial results. The write
 * tests compare the content, the mode bits and the full directory listing, since a leftover
 * temporary file shows up only in the listing. Later groups cover symbolic links and the removal
 * of temporary files from writes that never finished. Failures are checked through their message
 * chains, outermost context first.
 */
#include <chrono>
#include <functional>
#include <utility>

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

// An unset variable (nullopt) and an empty one are separate cases. For XDG_CONFIG_HOME both fall
// back to HOME, while for HOME only the unset one fails: the empty one gives the relative path
// ".config".
struct HomeCase {
  std::string name;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::string expected;  // empty: fails with "HOME not set"
};

class ConfigHome : public StoreTest, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(ConfigHome, Resolves) {
  // Both variables are set for each case, so the settings of the user running the tests do not
  // decide the result.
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
  // Three levels are missing. Only the last becomes 0700; the two above it get the usual 0755.
  ensure_app_dir(dir);
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(root() / "a"), 0755u);
  EXPECT_EQ(mode_of(root() / "a" / "b"), 0755u);
}

TEST_F(StoreTest, EnsureAppDirLeavesAnExistingPathAlone) {
  const fs::path dir = root() / "open";
  fs::create_directory(dir);
  // Wider than the private mode on purpose: the call must not tighten a directory that is already
  // there.
  fs::permissions(dir, fs::perms(0755));
  ensure_app_dir(dir);
  EXPECT_EQ(mode_of(dir), 0755u);

  const fs::path file = root() / "plain";
  write_file(file, "x");
  // A regular file at the path is no error at this point, because existence alone ends the call.
  EXPECT_NO_THROW(ensure_app_dir(file));
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(StoreTest, EnsureAppDirTrailingSlashStillGetsThePrivateMode) {
  // With a trailing slash, parent_path() yields the directory itself. Creating the parents first
  // would then make it with the default mode unless the slash is dealt with.
  ensure_app_dir((root() / "slashed").string() + "/");
  EXPECT_EQ(mode_of(root() / "slashed"), 0700u);
}

TEST_F(StoreTest, EnsureAppDirReportsTheParentItCannotCreate) {
  write_file(root() / "blocker", "file, not a directory");
  const fs::path dir = root() / "blocker" / "sub" / "tixline";
  auto chain = chain_of([&] { ensure_app_dir(dir); });
  ASSERT_THAT(chain, SizeIs(2));
  // The message names the parent that could not be made, neither the blocking file above it nor
  // the requested directory below it.
  EXPECT_EQ(chain[0], "create " + (root() / "blocker" / "sub").string());
}

TEST_F(StoreTest, WriteSecureCreatesAPrivateFileAndItsDirectory) {
  const fs::path path = root() / "new" / "config-x.yml";
  write_secure(path, "token: \"secret\"\n");
  EXPECT_EQ(read_text(path), "token: \"secret\"\n");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(root() / "new"), 0700u);
  // The listing holds just the final name, so the temporary file is gone after a successful write.
  EXPECT_THAT(entries_of(root() / "new"), ElementsAre("config-x.yml"));
}

TEST_F(StoreTest, WriteSecureReplacesAnOlderReadableFileWithAPrivateOne) {
  const fs::path path = root() / "config.yml";
  // Longer than the new text, so overwriting in place without truncation would leave a visible
  // tail.
  write_file(path, "a much longer older content that must not survive\n");
  // Readable by everyone at first; the new file must not take over this mode.
  fs::permissions(path, fs::perms(0644));
  write_secure(path, "short\n");
  EXPECT_EQ(read_text(path), "short\n");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_THAT(entries_of(root()), ElementsAre("config.yml"));
}

TEST_F(StoreTest, WriteSecureWithABareFileNameWritesTheWorkingDirectory) {
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root());
  // A bare name has an empty parent path, which has to be treated as the working directory and not
  // as a directory to create.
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
  // The message names the path the caller asked for, not the temporary file whose rename failed.
  EXPECT_EQ(chain[0], "write " + path.string());
  EXPECT_THAT(entries_of(root()), ElementsAre("taken"));
  EXPECT_EQ(read_text(path / "inside"), "kept");
}

TEST_F(StoreTest, WriteSecureUnderAFileFailsToOpen) {
  write_file(root() / "blocker", "x");
  const fs::path path = root() / "blocker" / "config.yml";
  auto chain = chain_of([&] { write_secure(path, "y"); });
  ASSERT_THAT(chain, SizeIs(2));
  // The context is "open", not "create": the parent path exists, if only as a file, so the failure
  // shows when a file is opened beneath it.
  EXPECT_EQ(chain[0], "open " + path.string());
  EXPECT_EQ(read_text(root() / "blocker"), "x");
}

// --- symbolic links: written through, never replaced ---------------------------------------

struct LinkCase {
  // Names the test case; lay_out below runs inside the test because the root is not known when the
  // cases are registered.
  std::string name;
  // Builds the links under the root; returns the path written and the file that must receive it.
  std::function<std::pair<fs::path, fs::path>(const fs::path& root)> lay_out;
};

class WriteThroughLinks : public StoreTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(WriteThroughLinks, TheTargetGetsTheTextAndTheLinkStays) {
  const auto [path, target] = GetParam().lay_out(root());
  write_secure(path, "token: \"new\"\n");
  // is_symlink looks at the link itself. Renaming a new file onto this path would have put a
  // regular file in its place.
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(read_text(target), "token: \"new\"\n");
  EXPECT_EQ(mode_of(target), 0600u);
  // Neither beside the link nor beside its target is a temporary file left.
  EXPECT_THAT(entries_of(path.parent_path()),
              ::testing::Each(::testing::Not(::testing::EndsWith(".tmp"))));
  EXPECT_THAT(entries_of(target.parent_path()),
              ::testing::Each(::testing::Not(::testing::EndsWith(".tmp"))));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WriteThroughLinks,
    ::testing::Values(
        LinkCase{
            "AbsoluteLinkToAnotherDirectory",
            [](const fs::path& root) {
              tix_test::write_file(root / "dotfiles" / "work.yml", "token: \"old\"\n");
              fs::create_directories(root / "store");
              fs::create_symlink(root / "dotfiles" / "work.yml",
                                 root / "store" / "config-work.yml");
              return std::pair{root / "store" / "config-work.yml", root / "dotfiles" / "work.yml"};
            }},
        LinkCase{
            "RelativeLink",
            [](const fs::path& root) {
              tix_test::write_file(root / "dotfiles" / "work.yml", "token: \"old\"\n");
              fs::create_directories(root / "store");
              // A relative target counts from the directory of the link, here store, and not from
              // the working directory.
              fs::create_symlink("../dotfiles/work.yml", root / "store" / "config-work.yml");
              return std::pair{root / "store" / "config-work.yml", root / "dotfiles" / "work.yml"};
            }},
        LinkCase{"ChainOfLinks",
                 [](const fs::path& root) {
                   tix_test::write_file(root / "real" / "work.yml", "token: \"old\"\n");
                   fs::create_directories(root / "mid");
                   fs::create_symlink(root / "real" / "work.yml", root / "mid" / "hop.yml");
                   // Two hops: real/config-work.yml leads to mid/hop.yml, which leads to
                   // real/work.yml. The first is relative and the second absolute, so each hop has
                   // to be resolved from its own place.
                   fs::create_symlink("../mid/hop.yml", root / "real" / "config-work.yml");
                   return std::pair{root / "real" / "config-work.yml", root / "real" / "work.yml"};
                 }},
        LinkCase{"DanglingLinkCreatesItsTarget",
                 [](const fs::path& root) {
                   // Only the directory is made. The link points to a file that does not exist
                   // yet, and the write has to create it there with mode 0600.
                   fs::create_directories(root / "dotfiles");
                   fs::create_symlink(root / "dotfiles" / "later.yml", root / "config-work.yml");
                   return std::pair{root / "config-work.yml", root / "dotfiles" / "later.yml"};
                 }}),
    [](const auto& info) { return info.param.name; });

TEST_F(StoreTest, LinkLoopFailsToOpenAndWritesNothing) {
  // The two links point at each other, so following them never reaches a file.
  fs::create_symlink(root() / "b.yml", root() / "a.yml");
  fs::create_symlink(root() / "a.yml", root() / "b.yml");
  auto chain = chain_of([&] { write_secure(root() / "a.yml", "x"); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], "open " + (root() / "a.yml").string());
  // Both links are still there and nothing was added, neither a target nor a temporary file.
  EXPECT_THAT(entries_of(root()), ElementsAre("a.yml", "b.yml"));
}

// --- what a killed write left behind --------------------------------------------------------

TEST_F(StoreTest, StaleTemporaryFilesOfTheStoreGoOnTheNextWrite) {
  const fs::path dir = root() / "tixline";
  // Sets the modification time back, since the age of a leftover decides whether it may go.
  const auto age = [](const fs::path& p, std::chrono::seconds by) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - by);
  };
  // Left by killed writes a while ago: of this file, of another instance and of the pointer.
  for (const char* name :
       {".config-work.yml.0123456789abcdef.tmp", ".config-home.yml.fedcba9876543210.tmp",
        ".config.yml.00000000000000aa.tmp"}) {
    write_file(dir / name, "token: \"leaked\"\n");
    age(dir / name, std::chrono::seconds(120));
  }
  // A write in progress right now, and files that are not ours.
  write_file(dir / ".config-home.yml.1111111111111111.tmp", "in flight");
  // Old enough to go, but each misses the pattern in one way: not a configuration file of the
  // store, no run of 16 hexadecimal digits, or no leading dot.
  for (const char* name : {".notes.txt.0123456789abcdef.tmp", ".config-work.yml.xyz.tmp",
                           "config-work.yml.0123456789abcdef.tmp"}) {
    write_file(dir / name, "someone else's");
    age(dir / name, std::chrono::seconds(120));
  }

  // Writing one instance also clears the leftovers of the other instance and of the pointer, so a
  // token does not linger until that same file is written again.
  write_secure(dir / "config-work.yml", "token: \"t\"\n");
  EXPECT_THAT(entries_of(dir),
              ElementsAre(".config-home.yml.1111111111111111.tmp", ".config-work.yml.xyz.tmp",
                          ".notes.txt.0123456789abcdef.tmp", "config-work.yml",
                          "config-work.yml.0123456789abcdef.tmp"));
}

TEST_F(StoreTest, AFileOutsideTheStoreCleansOnlyItsOwnTemporaryFiles) {
  // Here neither the directory nor the written file bears a name of the store, so the wider
  // cleanup must not apply.
  const fs::path dir = root() / "project";
  for (const char* name :
       {".work.yml.0123456789abcdef.tmp", ".config-x.yml.0123456789abcdef.tmp"}) {
    write_file(dir / name, "old");
    // Both leftovers are made equally old, so age cannot explain why one goes and the other stays.
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  write_secure(dir / "work.yml", "x");
  // The leftover of config-x.yml looks like one of the store's but belongs to a different file
  // than the one written, so it stays.
  EXPECT_THAT(entries_of(dir), ElementsAre(".config-x.yml.0123456789abcdef.tmp", "work.yml"));
}

}  // namespace
}  // namespace youtrack_config
