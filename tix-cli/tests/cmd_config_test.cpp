// tix config in-process: set writes the active file as typed, view prints the YAML, show masks
// the token.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

// Runs the config subcommands on files under a test root and compares status, output and the exact
// text left on disk. The setup writes acme with unquoted values and a pointer file naming it, so
// set and view act on that instance unless --config names another file. The set tests read the
// file back, and the show tests write one token per case and compare the masked line.
class ConfigCommands : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    write_file(instance_file("acme"), "url: https://acme.example.com\ntoken: abcdefghij\n");
    write_file(pointer_file(), "default: acme\n");
  }
};

TEST_F(ConfigCommands, SetStoresTheValueAsTypedEvenUnderDryRun) {
  const Outcome o =
      tix({"--dry-run", "--quiet", "config", "set", "url", "https://new.example.com//"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Set url in instance 'acme'\n");
  // The file is rewritten whole: the token, which the command did not name, comes back quoted, and
  // both trailing slashes of the url survive.
  EXPECT_EQ(read_text(instance_file("acme")),
            "url: \"https://new.example.com//\"\ntoken: \"abcdefghij\"\n");
  EXPECT_EQ(mode_of(instance_file("acme")), 0600u);

  EXPECT_EQ(tix({"config", "set", "board", "Main Board"}).status, 0);
  EXPECT_EQ(tix({"config", "set", "sprint", "S 1"}).status, 0);
  // Board was set before sprint, yet default_sprint is printed first, so the order does not follow
  // the commands.
  EXPECT_EQ(tix({"config", "view"}).out,
            "url: \"https://new.example.com//\"\ntoken: \"abcdefghij\"\ndefault_sprint: \"S 1\"\n"
            "board_name: \"Main Board\"\n");
}

TEST_F(ConfigCommands, UnknownKeyWritesNothing) {
  const std::string before = read_text(instance_file("acme"));
  const Outcome o = tix({"config", "set", "URL", "x"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Error: unknown config key: URL (valid: url, token, sprint, board)\n");
  // The setup text has no quotes and a save would add them, so this also catches a rewrite that
  // changed no value.
  EXPECT_EQ(read_text(instance_file("acme")), before);
}

TEST_F(ConfigCommands, SetWritesTheExplicitFile) {
  const auto file = root() / "single.yml";
  write_file(file, "url: https://file.example.com\ntoken: t\n");
  const Outcome o = tix({"--config", file.string(), "config", "set", "token", "new"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Set token in " + file.string() + "\n");
  EXPECT_EQ(read_text(file), "url: \"https://file.example.com\"\ntoken: \"new\"\n");
}

struct MaskCase {
  const char* name;
  std::string token;
  std::string shown;
};

std::ostream& operator<<(std::ostream& os, const MaskCase& c) {
  return os << c.name;
}

class ConfigShow : public CmdTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(ConfigShow, MasksTheToken) {
  write_file(instance_file("acme"),
             "url: https://acme.example.com\ntoken: \"" + GetParam().token + "\"\n");
  write_file(pointer_file(), "default: acme\n");
  const Outcome o = tix({"config", "show"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "YouTrack URL: https://acme.example.com\nAPI Token: " + GetParam().shown +
                       "\nDefault Board: \nDefault Sprint: \n");
}

// One to eight characters give eight stars, which hides the length; the longer tokens show their
// first and last four. Counting is by character: the non-ASCII token has 11 characters but 19
// bytes in UTF-8, and four bytes from either end would show just äö and êë.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigShow,
                         ::testing::Values(MaskCase{"empty", "", ""},
                                           MaskCase{"one_char", "x", "********"},
                                           MaskCase{"eight_chars", "abcdefgh", "********"},
                                           MaskCase{"nine_chars", "abcdefghi", "abcd...fghi"},
                                           MaskCase{"non_ascii", "äöüßxyzéèêë", "äöüß...éèêë"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tix_cmd_test
