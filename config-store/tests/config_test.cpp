/*
 * Exercises loading, saving, editing and choosing a configuration against real files under a test
 * root. Most tests write YAML text, call Config, then compare the resulting object, the bytes on
 * disk or the chain of error messages. In such a chain the first entry is the outermost context
 * and later entries lead towards the cause. The last group adds a store with two instances and a
 * default pointer, and checks which one is picked and which names are refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <youtrack_config/config.hpp>
#include <youtrack_config/instances.hpp>

#include "store_env.hpp"

namespace youtrack_config {
namespace {

using testing::chain_of;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using testing::StoreTest;
namespace fs = std::filesystem;

std::string not_found(const fs::path& path) {
  return "config file not found at " + path.string() +
         ", please run 'tix auth login --base-url <url>'";
}

TEST(ConfigSourceLabel, NamesTheInstanceOrShowsThePath) {
  EXPECT_EQ(ConfigSource::instance("work").label(), "instance 'work'");
  // A file source is shown as the bare path, without quotes even when it holds a space.
  EXPECT_EQ(ConfigSource::file("/etc/tix/my config.yml").label(), "/etc/tix/my config.yml");
  EXPECT_EQ(ConfigSource::file("rel.yml").kind(), ConfigSource::Kind::File);
}

TEST_F(StoreTest, LoadReadsAFileWithOnlyUrlAndToken) {
  const fs::path path = root() / "c.yml";
  write_file(path, "url: https://x.example\ntoken: perm:abc\n");
  const Config config = Config::load(path);
  EXPECT_EQ(config.url, "https://x.example");
  EXPECT_EQ(config.token.expose(), "perm:abc");
  EXPECT_EQ(config.default_sprint, "");
  EXPECT_EQ(config.board_name, "");

  // Saving writes the settings afresh instead of keeping the old text: values come out quoted, and
  // an empty sprint or board gets no line.
  config.save_to(ConfigSource::file(path));
  EXPECT_EQ(read_text(path), "url: \"https://x.example\"\ntoken: \"perm:abc\"\n");
}

TEST_F(StoreTest, LoadFailuresCarryThePath) {
  const fs::path missing = root() / "missing.yml";
  auto chain = chain_of([&] { Config::load(missing); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], not_found(missing));

  // Whatever the read failure, the same context.
  chain = chain_of([&] { Config::load(root()); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], not_found(root()));

  const fs::path broken = root() / "broken.yml";
  write_file(broken, "url: a\nurl: b\n");
  chain = chain_of([&] { Config::load(broken); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], "parse " + broken.string());
  EXPECT_THAT(chain[1], ::testing::StartsWith("duplicate field `url`"));
}

TEST_F(StoreTest, LoadOrDefaultIsEmptyOnlyForAMissingFile) {
  EXPECT_EQ(Config::load_or_default(root() / "missing.yml"), Config{});
  // Well-formed YAML, but a sequence where a mapping is expected. The file exists, so its error
  // must surface instead of turning into defaults.
  write_file(root() / "bad.yml", "[1]");
  auto chain = chain_of([&] { Config::load_or_default(root() / "bad.yml"); });
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain[0], "parse " + (root() / "bad.yml").string());
}

TEST_F(StoreTest, UnknownKeyLoadsAndIsDroppedOnSave) {
  const fs::path path = root() / "c.yml";
  write_file(path, "url: u\ntoken: t\nboard_name: B\ncolour: blue\n");
  Config::load(path).save_to(ConfigSource::file(path));
  // The unknown colour is gone and the absent sprint is not added, while the known settings keep
  // their values.
  EXPECT_EQ(read_text(path), "url: \"u\"\ntoken: \"t\"\nboard_name: \"B\"\n");
}

TEST_F(StoreTest, SaveToAnInstanceWritesThePrivateStore) {
  Config config;
  config.set_value("url", "https://acme.example");
  config.set_value("token", "perm:secret");
  config.save_to(ConfigSource::instance("acme"));
  const fs::path path = store_dir() / "config-acme.yml";
  EXPECT_EQ(mode_of(store_dir()), 0700u);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(Config::load(path), config);
  // A single entry means that no temporary file stays behind and that saving an instance does not
  // create the default pointer.
  EXPECT_THAT(entries_of(store_dir()), ElementsAre("config-acme.yml"));
}

TEST_F(StoreTest, SaveToAFileCreatesItsMissingDirectoryPrivately) {
  // Two directory levels are missing. The one that holds the file becomes private, while the level
  // above gets the ordinary mode 0755.
  const fs::path path = root() / "fresh" / "dir" / "c.yml";
  Config{}.save_to(ConfigSource::file(path));
  EXPECT_EQ(mode_of(root() / "fresh" / "dir"), 0700u);
  EXPECT_EQ(mode_of(root() / "fresh"), 0755u);
  EXPECT_EQ(mode_of(path), 0600u);
}

TEST_F(StoreTest, SaveToABareFileNameWritesTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is put back before the checks.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root());
  Config config;
  config.url = "u";
  config.save_to(ConfigSource::file("tix.yml"));
  fs::current_path(old_cwd);
  // Unlike sprint and board, url and token are written even when empty.
  EXPECT_EQ(read_text(root() / "tix.yml"), "url: \"u\"\ntoken: \"\"\n");
  EXPECT_FALSE(fs::exists(store_dir()));
}

TEST_F(StoreTest, SaveToAnInstanceRefusesAPathLikeName) {
  // This name fails on its first character. The next one starts with a valid letter, so the check
  // on the remaining characters has to catch the slash.
  auto chain = chain_of([] { Config{}.save_to(ConfigSource::instance("../x")); });
  EXPECT_THAT(chain, ElementsAre("instance name must start with a lowercase letter: '../x'"));
  chain = chain_of([] { Config{}.save_to(ConfigSource::instance("a/../../b")); });
  ASSERT_THAT(chain, SizeIs(1));
  EXPECT_THAT(chain[0], ::testing::StartsWith("instance name contains invalid character '/'"));
  EXPECT_FALSE(fs::exists(root() / "xdg" / "config-x.yml"));
  // Not even the store directory may appear, so the name has to be refused before anything is
  // created.
  EXPECT_FALSE(fs::exists(store_dir()));
}

// The expected value is a whole Config, so a change to a setting other than the named one fails
// the comparison too.
struct SetCase {
  std::string name;
  std::string key;
  std::string value;
  Config expected;
};

Config with(std::string url, std::string token, std::string sprint, std::string board) {
  Config c;
  c.url = std::move(url);
  c.token.assign(token);
  c.default_sprint = std::move(sprint);
  c.board_name = std::move(board);
  return c;
}

class SetValue : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetValue, ChangesOneSetting) {
  // The four start values differ and none is empty, so a value stored in the wrong field shows up.
  Config config = with("u0", "t0", "s0", "b0");
  config.set_value(GetParam().key, GetParam().value);
  EXPECT_EQ(config, GetParam().expected);
}

// The keys here are the short names: `board` sets board_name and `sprint` sets default_sprint.
// Values are stored untrimmed, as " S 1 " shows, and an empty value clears the setting.
INSTANTIATE_TEST_SUITE_P(
    Keys, SetValue,
    ::testing::Values(SetCase{"Url", "url", "https://n", with("https://n", "t0", "s0", "b0")},
                      SetCase{"Token", "token", "perm:new", with("u0", "perm:new", "s0", "b0")},
                      SetCase{"Board", "board", "Kanban", with("u0", "t0", "s0", "Kanban")},
                      SetCase{"Sprint", "sprint", " S 1 ", with("u0", "t0", " S 1 ", "b0")},
                      SetCase{"EmptyClearsBoard", "board", "", with("u0", "t0", "s0", "")},
                      SetCase{"EmptyClearsToken", "token", "", with("u0", "", "s0", "b0")}),
    [](const auto& info) { return info.param.name; });

class SetValueRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(SetValueRejects, UnknownKeys) {
  Config config = with("u0", "t0", "s0", "b0");
  EXPECT_THAT(
      chain_of([&] { config.set_value(GetParam(), "x"); }),
      ElementsAre("unknown config key: " + GetParam() + " (valid: url, token, sprint, board)"));
  // A refused key must leave the settings as they were.
  EXPECT_EQ(config, with("u0", "t0", "s0", "b0"));
}

// Keys match exactly, with regard to case and spaces. The names used in the file, board_name and
// default_sprint, are not accepted here.
INSTANTIATE_TEST_SUITE_P(Keys, SetValueRejects,
                         ::testing::Values("Board", "URL", "board_name", "default_sprint", "",
                                           " url"));

// Store layout for the load_active tests: instance "work" with a URL, default pointer to it.
class ActiveTest : public StoreTest {
 protected:
  // The two instances differ in URL and token, so a test can tell which of them was loaded.
  void SetUp() override {
    StoreTest::SetUp();
    write_file(store_dir() / "config-work.yml", "url: https://work.example\ntoken: w\n");
    write_file(store_dir() / "config-home.yml", "url: https://home.example\ntoken: h\n");
    write_file(store_dir() / "config.yml", "default: work\n");
  }
};

TEST_F(ActiveTest, ChoosesExplicitNameThenEnvironmentThenPointer) {
  auto active = Config::load_active(std::nullopt, std::nullopt);
  EXPECT_EQ(active.config.url, "https://work.example");
  EXPECT_EQ(active.source, ConfigSource::instance("work"));

  // The pointer still says work, so getting home shows that the environment goes first.
  env().set("TIXLINE_INSTANCE", "home");
  EXPECT_EQ(Config::load_active(std::nullopt, std::nullopt).source, ConfigSource::instance("home"));

  // No instance of this name exists, so consulting the variable would fail. The explicit name wins
  // and is trimmed before use.
  env().set("TIXLINE_INSTANCE", "nope");
  active = Config::load_active(std::nullopt, "  work ");
  EXPECT_EQ(active.source, ConfigSource::instance("work"));
  EXPECT_EQ(active.config.token.expose(), "w");
}

TEST_F(ActiveTest, ExplicitFileBypassesABrokenStore) {
  // The unclosed bracket makes any parse of the pointer file fail, which reveals whether the store
  // was read.
  write_file(store_dir() / "config.yml", "default: [broken\n");
  const fs::path path = root() / "elsewhere.yml";
  write_file(path, "url: https://file.example\n");
  // Both a path and an instance name are given, and the path wins. The file has no token, which
  // loading accepts.
  auto active = Config::load_active(path, "work");
  EXPECT_EQ(active.config.url, "https://file.example");
  EXPECT_EQ(active.source, ConfigSource::file(path));

  // Without a path the pointer file is parsed even though the instance is named explicitly, so its
  // error comes out.
  auto chain = chain_of([] { Config::load_active(std::nullopt, "work"); });
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain[0], "parse " + (store_dir() / "config.yml").string());
}

TEST_F(ActiveTest, MissingInstanceFileNamesInstanceAndPath) {
  fs::remove(store_dir() / "config-work.yml");
  const fs::path path = store_dir() / "config-work.yml";
  auto chain = chain_of([] { Config::load_active(std::nullopt, std::nullopt); });
  // Three layers: the instance being loaded, the missing file with its login hint, and the
  // underlying cause.
  ASSERT_THAT(chain, SizeIs(3));
  EXPECT_EQ(chain[0], "load instance 'work' from " + path.string());
  EXPECT_EQ(chain[1], not_found(path));
}

TEST_F(ActiveTest, NoInstanceAnywhereFails) {
  fs::remove(store_dir() / "config.yml");
  // A blank name counts as not given and falls through to the later choices, instead of being
  // refused as an invalid name.
  EXPECT_THAT(chain_of([] { Config::load_active(std::nullopt, " "); }),
              ElementsAre("no instance configured. Run `tix auth login --base-url <url>` to "
                          "create one."));
}

class ActiveRejects : public ActiveTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ActiveRejects, NamesThatAreNotInstanceNames) {
  // A readable file one level up must stay out of reach.
  write_file(root() / "xdg" / "config-x.yml", "url: https://outside.example\n");
  auto chain = chain_of([] { Config::load_active(std::nullopt, GetParam()); });
  // A single entry shows that the name itself was refused; a failed load would put "load instance"
  // in front.
  ASSERT_THAT(chain, SizeIs(1));
  EXPECT_THAT(chain[0], ::testing::StartsWith("instance name "));
}

// One name starts with a wrong character, one hides the way up behind a valid first letter, and
// one has an upper-case letter.
INSTANTIATE_TEST_SUITE_P(Names, ActiveRejects, ::testing::Values("../x", "w/../../x", "Work"));

TEST_F(ActiveTest, PointerToAPathLikeNameIsRejectedToo) {
  write_file(root() / "xdg" / "config-x.yml", "url: https://outside.example\n");
  // The name now comes from the pointer file, which has to meet the same rule as a name passed by
  // the caller.
  write_file(store_dir() / "config.yml", "default: ../x\n");
  EXPECT_THAT(chain_of([] { Config::load_active(std::nullopt, std::nullopt); }),
              ElementsAre("instance name must start with a lowercase letter: '../x'"));
}

}  // namespace
}  // namespace youtrack_config
