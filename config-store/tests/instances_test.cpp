/*
 * Checks how stored instances are located, listed, removed and chosen, and which names they may
 * carry. The StoreTest cases work on real files in a temporary home, and call on_disk() after the
 * fixture has set the environment that the store path comes from. Name resolution, validation and
 * derivation from a URL run from parameter tables without that fixture. Failures go through
 * chain_of, which turns an exception into its list of messages, outermost first, so a test can
 * tell the store's own wording from the cause beneath it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <youtrack_config/config.hpp>
#include <youtrack_config/instances.hpp>

#include "store_env.hpp"

namespace youtrack_config::instances {
namespace {

using testing::chain_of;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing::StoreTest;
namespace fs = std::filesystem;

TEST_F(StoreTest, StorePathsSitUnderTheConfigHome) {
  const auto store = Instances::on_disk();
  EXPECT_EQ(store.dir(), store_dir());
  EXPECT_EQ(store.instance_path("work"), store_dir() / "config-work.yml");
  EXPECT_EQ(store.default_pointer_path(), store_dir() / "config.yml");
  // Building the store and asking for its paths only computes them; the directory must not appear
  // until something is written.
  EXPECT_FALSE(fs::exists(store_dir()));
}

TEST_F(StoreTest, EmptyXdgUsesHomeAndNoHomeFailsEveryStoreOperation) {
  // An empty XDG_CONFIG_HOME counts as unset, so the base falls back to .config under HOME, which
  // is root() here.
  env().set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(Instances::on_disk().dir(), root() / ".config" / "tixline");

  // XDG_CONFIG_HOME is still empty at this point, so with HOME gone no base directory is left. The
  // single-element chains show that loading and saving pass this error on without adding context
  // of their own.
  env().set("HOME", std::nullopt);
  EXPECT_THAT(chain_of([] { Instances::on_disk(); }), ElementsAre("HOME not set"));
  EXPECT_THAT(chain_of([] { Config::load_active(std::nullopt, "work"); }),
              ElementsAre("HOME not set"));
  EXPECT_THAT(chain_of([] { Config{}.save_to(ConfigSource::instance("work")); }),
              ElementsAre("HOME not set"));
}

TEST_F(StoreTest, InstanceExistsFollowsTheFile) {
  const auto store = Instances::on_disk();
  EXPECT_FALSE(store.instance_exists("work"));
  // Empty content is enough: existence is judged by the path alone and nothing is parsed.
  write_file(store.instance_path("work"), "");
  EXPECT_TRUE(store.instance_exists("work"));
}

// The name is what stands between "config-" and ".yml", and it must be non-empty and valid UTF-8.
// Thus "config.yml" (the pointer), "config-.yml" and the name with byte 0xff are left out. Listing
// is looser than validation: "Work" appears although validate_instance_name would refuse it.
TEST_F(StoreTest, ListTakesOnlyConfigDashNameDotYml) {
  const auto store = Instances::on_disk();
  // The store directory does not exist yet, and that reads as an empty list, not as an error.
  EXPECT_THAT(store.list(), IsEmpty());
  for (const char* name :
       {"config-work.yml", "config-Work.yml", "config-a.yml", "config.yml", "config-.yml",
        "other-x.yml", "config-x.yaml", "config-b.yml.bak", "config-\xff.yml"}) {
    write_file(store_dir() / name, "");
  }
  // A directory with a matching name is listed too, because entries are picked by name and not by
  // type. The expected order is by byte value, which puts the capital "W" before "a".
  fs::create_directory(store_dir() / "config-dir.yml");
  EXPECT_THAT(store.list(), ElementsAre("Work", "a", "dir", "work"));
}

TEST_F(StoreTest, RemoveDeletesTheFileAndKeepsThePointer) {
  const auto store = Instances::on_disk();
  // The pointer can be written before its instance file exists; only the form of the name is
  // checked.
  store.write_default_pointer("work");
  write_file(store.instance_path("work"), "url: u\n");
  const std::string pointer_before = read_text(store.default_pointer_path());

  store.remove("work");
  EXPECT_FALSE(fs::exists(store.instance_path("work")));
  EXPECT_EQ(read_text(store.default_pointer_path()), pointer_before);
  // The pointer now names an instance that is gone, and reading it still succeeds. Callers must
  // not take a default name as proof that the file exists.
  EXPECT_EQ(store.read_default_pointer(), "work");

  EXPECT_THAT(chain_of([&] { store.remove("work"); }),
              ElementsAre("instance 'work' does not exist"));
}

TEST_F(StoreTest, RemoveRefusesNamesThatWouldLeaveTheStore) {
  write_file(root() / "xdg" / "config-x.yml", "outside");
  const auto store = Instances::on_disk();
  // With the store directory in place, the refusal below can only come from the name. It reports
  // the broken name rule instead of "does not exist", so validation runs before the file is looked
  // up.
  fs::create_directories(store_dir());
  auto chain = chain_of([&] { store.remove("../x"); });
  EXPECT_THAT(chain, ElementsAre("instance name must start with a lowercase letter: '../x'"));
  EXPECT_TRUE(fs::exists(root() / "xdg" / "config-x.yml"));
}

TEST_F(StoreTest, RemoveReportsAFileItCannotRemove) {
  const auto store = Instances::on_disk();
  // Writing a file below the instance path turns that path into a non-empty directory. It passes
  // the existence check, but the removal itself fails.
  write_file(store.instance_path("work") / "inside", "");
  auto chain = chain_of([&] { store.remove("work"); });
  // Two messages are expected, the store's "remove <path>" over the system's reason. Only the
  // first is compared, since the wording of the second belongs to the platform.
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], "remove " + store.instance_path("work").string());
}

TEST_F(StoreTest, DefaultPointerIsWrittenPrivatelyAndReadTrimmed) {
  const auto store = Instances::on_disk();
  EXPECT_EQ(store.read_default_pointer(), std::nullopt);
  store.write_default_pointer("work-2");
  // The fixture sets the umask to 022, under which default creation would give 0755 and 0644.
  // Seeing 0700 and 0600 therefore shows that the store narrows the modes itself.
  EXPECT_EQ(mode_of(store_dir()), 0700u);
  EXPECT_EQ(mode_of(store.default_pointer_path()), 0600u);
  EXPECT_EQ(store.read_default_pointer(), "work-2");

  // The quotes make YAML keep the surrounding spaces, so the trimming seen here happens after the
  // parse.
  write_file(store.default_pointer_path(), "default: \"  spaced \"\n");
  EXPECT_EQ(store.read_default_pointer(), "spaced");
}

// The name becomes the suffix of the generated test, so it must be unique within its table and use
// only characters GoogleTest accepts there.
struct PointerCase {
  std::string name;
  std::string text;
};

// StoreTest is already a Test, so the parameter comes in through WithParamInterface; TestWithParam
// would add a second Test base.
class BlankPointer : public StoreTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(BlankPointer, MeansNoDefault) {
  const auto store = Instances::on_disk();
  write_file(store.default_pointer_path(), GetParam().text);
  EXPECT_EQ(store.read_default_pointer(), std::nullopt);
}

// Blankness is met at two levels: the whole file, as in "WhiteSpace", and the value under the key,
// as in "SpacesValue". U+3000 and U+00A0 are not white space to YAML and would read as a scalar
// document, so the text has to be checked for blankness before it is parsed.
INSTANTIATE_TEST_SUITE_P(Texts, BlankPointer,
                         ::testing::Values(PointerCase{"Empty", ""},
                                           PointerCase{"WhiteSpace", " \n\t\n"},
                                           PointerCase{"UnicodeWhiteSpace", "\u3000\u00a0\n"},
                                           PointerCase{"EmptyValue", "default:\n"},
                                           PointerCase{"SpacesValue", "default: \"   \"\n"},
                                           PointerCase{"OtherKeyOnly", "other: x\n"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(StoreTest, UnreadableOrUnparseablePointerFails) {
  const auto store = Instances::on_disk();
  // A sequence is well-formed YAML but not a mapping, so the failure is reported under "parse"
  // with the type error as its cause.
  write_file(store.default_pointer_path(), "- a\n");
  auto chain = chain_of([&] { store.read_default_pointer(); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], "parse " + store.default_pointer_path().string());

  fs::remove(store.default_pointer_path());
  // A directory in the pointer's place exists but cannot be read as a file, which separates the
  // "read" context from the "parse" one above. It also shows that only a missing pointer means no
  // default; other read failures are errors.
  fs::create_directory(store.default_pointer_path());
  chain = chain_of([&] { store.read_default_pointer(); });
  ASSERT_THAT(chain, SizeIs(2));
  EXPECT_EQ(chain[0], "read " + store.default_pointer_path().string());
}

TEST_F(StoreTest, WriteDefaultPointerValidatesTheName) {
  const auto store = Instances::on_disk();
  EXPECT_THAT(chain_of([&] { store.write_default_pointer("Work"); }),
              ElementsAre("instance name must start with a lowercase letter: 'Work'"));
  // The name is checked before anything is created, so a refused write leaves no empty store
  // directory behind.
  EXPECT_FALSE(fs::exists(store_dir()));
}

// In the three candidates nullopt means not given, while a blank string means given but empty;
// both are passed over. A nullopt in expected means that no candidate was left.
struct ResolveCase {
  std::string name;
  std::optional<std::string> explicit_name;
  std::optional<std::string> env_value;
  std::optional<std::string> pointer;
  std::optional<std::string> expected;
};

class ResolveName : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveName, TakesTheFirstNonBlankCandidateTrimmed) {
  const auto& c = GetParam();
  // The views point into the strings of the test parameter, which outlives the call. The helper
  // takes its argument by reference because a view into a copy would dangle.
  auto view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  EXPECT_EQ(resolve_instance_name(view(c.explicit_name), view(c.env_value), view(c.pointer)),
            c.expected);
}

// In "BlankEnvFallsToPointer" the explicit "   " and the environment's newline both trim to
// nothing, so " c " is taken and returned as "c". "InnerSpacesKept" returns "a b", which is no
// valid instance name: this function chooses and trims but does not validate.
INSTANTIATE_TEST_SUITE_P(
    Candidates, ResolveName,
    ::testing::Values(
        ResolveCase{"ExplicitWins", "a", "b", "c", "a"},
        ResolveCase{"ExplicitTrimmed", "  a \t", "b", "c", "a"},
        ResolveCase{"BlankExplicitFallsToEnv", "   ", "b", "c", "b"},
        ResolveCase{"BlankEnvFallsToPointer", "   ", "\n", " c ", "c"},
        ResolveCase{"UnicodeSpacesTrimmed", "\u2003a\u3000", std::nullopt, std::nullopt, "a"},
        ResolveCase{"InnerSpacesKept", " a b ", std::nullopt, std::nullopt, "a b"},
        ResolveCase{"NoneGiven", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"AllBlank", "", " ", "\t", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(StoreTest, ResolveReadsEnvironmentAndPointerInOrder) {
  const auto store = Instances::on_disk();
  // The fixture has unset TIXLINE_INSTANCE and no pointer file exists, so all three sources are
  // empty.
  EXPECT_THAT(chain_of([&] { store.resolve(std::nullopt); }),
              ElementsAre("no instance configured. Run `tix auth login --base-url <url>` to "
                          "create one."));
  // The sources are added from weakest to strongest and stay in place, so each new answer shows
  // that the added source outranks those before it.
  store.write_default_pointer("from-pointer");
  EXPECT_EQ(store.resolve(std::nullopt), "from-pointer");
  env().set("TIXLINE_INSTANCE", " from-env ");
  EXPECT_EQ(store.resolve(std::nullopt), "from-env");
  EXPECT_EQ(store.resolve(" given "), "given");
  // A value that is not valid UTF-8 is treated as if the variable were unset: resolution moves on
  // to the pointer instead of failing.
  env().set("TIXLINE_INSTANCE", "bad-\xff");
  EXPECT_EQ(store.resolve(std::nullopt), "from-pointer");
}

TEST_F(StoreTest, ResolveFailsOnABrokenPointerEvenWithAName) {
  const auto store = Instances::on_disk();
  write_file(store.default_pointer_path(), "default: [x]\n");
  // The explicit name would win, yet the call fails, because the pointer is read before the
  // candidates are compared. A damaged pointer file thus blocks resolution until it is repaired or
  // removed.
  auto chain = chain_of([&] { store.resolve("work"); });
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain[0], "parse " + store.default_pointer_path().string());
}

struct NameCase {
  std::string name;
  std::string input;
  std::string error;  // empty: valid
};

class ValidateName : public ::testing::TestWithParam<NameCase> {};

// The rules run in order: not empty, then the first character, then the characters after it.
// "../x" breaks the last two and is reported for its first character, so the order decides which
// message the user sees.
TEST_P(ValidateName, AppliesTheFirstBrokenRule) {
  auto chain = chain_of([&] { validate_instance_name(GetParam().input); });
  if (GetParam().error.empty()) {
    EXPECT_THAT(chain, IsEmpty());
  } else {
    EXPECT_THAT(chain, ElementsAre(GetParam().error));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ValidateName,
    ::testing::Values(
        NameCase{"Simple", "work", ""}, NameCase{"DigitsAndDashes", "a1-b-2-", ""},
        NameCase{"OneLetter", "z", ""}, NameCase{"Empty", "", "instance name cannot be empty"},
        NameCase{"Capital", "Work", "instance name must start with a lowercase letter: 'Work'"},
        NameCase{"Digit", "1a", "instance name must start with a lowercase letter: '1a'"},
        NameCase{"Dash", "-a", "instance name must start with a lowercase letter: '-a'"},
        NameCase{"ParentDir", "../x", "instance name must start with a lowercase letter: '../x'"},
        NameCase{"NonAsciiFirst", "\u00e9t\u00e9",
                 "instance name must start with a lowercase letter: '\u00e9t\u00e9'"},
        NameCase{"Slash", "a/b",
                 "instance name contains invalid character '/': only lowercase letters, digits, "
                 "and '-' allowed"},
        NameCase{"Dots", "a..",
                 "instance name contains invalid character '.': only lowercase letters, digits, "
                 "and '-' allowed"},
        NameCase{"LaterCapital", "aB",
                 "instance name contains invalid character 'B': only lowercase letters, digits, "
                 "and '-' allowed"},
        NameCase{"Underscore", "my_team",
                 "instance name contains invalid character '_': only lowercase letters, digits, "
                 "and '-' allowed"},
        NameCase{"NonAsciiIsOneCharacter", "caf\u00e9x",
                 "instance name contains invalid character '\u00e9': only lowercase letters, "
                 "digits, and '-' allowed"}),
    [](const auto& info) { return info.param.name; });

struct DeriveCase {
  std::string name;
  std::string url;
  // In an error case the first element is the outer message only when the second is empty;
  // otherwise it is an unused "" that keeps the size above one, and the expected chain starts at
  // the second.
  std::vector<std::string> result;  // one element: the name; more: the error chain
};

class DeriveName : public ::testing::TestWithParam<DeriveCase> {};

TEST_P(DeriveName, FromTheFirstLabel) {
  const auto& c = GetParam();
  if (c.result.size() == 1) {
    EXPECT_EQ(derive_instance_from_url(c.url), c.result[0]);
    return;
  }
  auto chain = chain_of([&] { derive_instance_from_url(c.url); });
  if (c.result.size() == 2 && c.result[1].empty()) {
    // Only the outer message is ours; the cause is the URL parser's wording.
    ASSERT_THAT(chain, SizeIs(2));
    EXPECT_EQ(chain[0], c.result[0]);
  } else {
    // Skips the leading placeholder: {"", "URL has no host: ..."} is compared as a chain of
    // exactly one message.
    EXPECT_EQ(chain, std::vector<std::string>(c.result.begin() + 1, c.result.end()));
  }
}

// The innermost message of both underscore cases, beneath the "subdomain ... is not a valid
// instance name" context.
const char* const k_underscore =
    "instance name contains invalid character '_': only lowercase letters, digits, and '-' "
    "allowed";

INSTANTIATE_TEST_SUITE_P(
    Urls, DeriveName,
    ::testing::Values(
        DeriveCase{"ThreeLabels", "https://acme.youtrack.cloud", {"acme"}},
        DeriveCase{"PathPortUser", "https://me@acme.example.com:8443/youtrack/?q#f", {"acme"}},
        DeriveCase{"Capitals", "https://ACME.Example.COM/", {"acme"}},
        DeriveCase{"OpaqueHostCapitals", "foo://Team.example", {"team"}},
        DeriveCase{"TrailingDot", "https://acme.", {"acme"}},
        DeriveCase{"Punycode", "https://b\u00fccher.example.com", {"xn--bcher-kva"}},
        DeriveCase{"NoScheme", "acme.youtrack.cloud", {"parse URL acme.youtrack.cloud", ""}},
        DeriveCase{"BadPort",
                   "https://acme.example.com:99999",
                   {"parse URL https://acme.example.com:99999", ""}},
        DeriveCase{"NoHost",
                   "mailto:me@acme.example.com",
                   {"", "URL has no host: mailto:me@acme.example.com"}},
        DeriveCase{"FileNoHost", "file:///etc/hosts", {"", "URL has no host: file:///etc/hosts"}},
        DeriveCase{"Ipv4",
                   "https://10.0.0.7:8080/",
                   {"",
                    "cannot derive instance name from IP address 10.0.0.7; pass --instance "
                    "<name>"}},
        DeriveCase{"Ipv4ShortForm",
                   "http://127.1/",
                   {"",
                    "cannot derive instance name from IP address 127.0.0.1; pass --instance "
                    "<name>"}},
        DeriveCase{"Ipv6",
                   "http://[::1]:8080/",
                   {"",
                    "cannot derive instance name from IP address [::1]; pass --instance "
                    "<name>"}},
        DeriveCase{"SingleLabel",
                   "http://youtrack:8080/",
                   {"",
                    "cannot derive instance name from single-label host youtrack; pass "
                    "--instance <name>"}},
        DeriveCase{"LeadingDot",
                   "http://.example.com/",
                   {"",
                    "cannot derive instance name from single-label host .example.com; pass "
                    "--instance <name>"}},
        DeriveCase{"Underscore",
                   "https://my_team.example.com",
                   {"", "subdomain my_team is not a valid instance name", k_underscore}},
        DeriveCase{"OpaqueUnderscoreKeepsCase",
                   "foo://My_Team.example",
                   {"", "subdomain My_Team is not a valid instance name", k_underscore}},
        DeriveCase{"DigitFirst",
                   "https://1password.example.com",
                   {"", "subdomain 1password is not a valid instance name",
                    "instance name must start with a lowercase letter: '1password'"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace youtrack_config::instances
