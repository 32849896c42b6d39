// Whole-file writes through a temporary file: what each replaces or refuses, the permissions
// kept, and that nothing is left beside the target.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/files.hpp>
#include <tix_test/env.hpp>
#include <tix_test/files.hpp>

#include "cmd_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using tix_test::entries_of;
using tix_test::mode_of;
using tix_test::read_text;

class Files : public ::testing::Test {
 protected:
  // The tests work one level below the temporary directory, so an exact listing of `d` also shows
  // a temporary file left beside the target.
  fs::path dir() const { return m_home.path() / "d"; }
  void SetUp() override { fs::create_directories(dir()); }

 private:
  tix_test::TempDir m_home{"tix-files"};
};

TEST_F(Files, CreateNewRefusesAnythingAtThePath) {
  tix::files::create_new_file(dir() / "a.md", "one");
  EXPECT_EQ(read_text(dir() / "a.md"), "one");
  // The link dangles on purpose: `exists` follows links and reports false for it, so a refusal
  // based on that check alone would miss it.
  fs::create_symlink(dir() / "missing", dir() / "link.md");
  fs::create_directory(dir() / "sub");
  for (const char* name : {"a.md", "link.md", "sub"}) {
    EXPECT_THROW(tix::files::create_new_file(dir() / name, "two"), tix::files::AlreadyExists)
        << name;
  }
  EXPECT_EQ(read_text(dir() / "a.md"), "one");
  // Had the write gone through the dangling link, its target would have appeared here.
  EXPECT_FALSE(fs::exists(dir() / "missing"));
  EXPECT_THAT(entries_of(dir()), ElementsAre("a.md", "link.md", "sub"));
}

TEST_F(Files, ReplaceKeepsPermissionsAndWritesThroughALink) {
  tix_test::write_file(dir() / "a.md", "old");
  ::chmod((dir() / "a.md").c_str(), 0604);
  // The relative target resolves against the link's own directory, so `link.md` leads to the
  // `a.md` next to it.
  fs::create_symlink("a.md", dir() / "link.md");
  tix::files::replace_file(dir() / "link.md", "new");
  EXPECT_TRUE(fs::is_symlink(dir() / "link.md"));
  EXPECT_EQ(read_text(dir() / "a.md"), "new");
  // A new file under the common umask 022 would get 0644, so 0604 can only come from the file that
  // was replaced.
  EXPECT_EQ(mode_of(dir() / "a.md"), 0604u);
  // Unlike `create_new_file`, this call needs no existing target: `b.md` is created here.
  tix::files::replace_file(dir() / "b.md", "");
  EXPECT_EQ(read_text(dir() / "b.md"), "");
  EXPECT_THAT(entries_of(dir()), ElementsAre("a.md", "b.md", "link.md"));
}

TEST_F(Files, FailuresNameThePlace) {
  const auto chain = chain_of([&] { tix::files::replace_file(dir() / "no" / "a.md", "x"); });
  // One entry holds both the place and the system's reason, so the two substring checks look at
  // the same string.
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_THAT(chain[0], HasSubstr("cannot create a temporary file in "));
  EXPECT_THAT(chain[0], HasSubstr("No such file or directory"));
  // A directory cannot be replaced by a file; the listing afterwards proves that the failed
  // attempt left only the directory.
  fs::create_directory(dir() / "a.md");
  EXPECT_THROW(tix::files::replace_file(dir() / "a.md", "x"), common::Error);
  EXPECT_THAT(entries_of(dir()), ElementsAre("a.md"));
}

}  // namespace
}  // namespace tix_cmd_test
