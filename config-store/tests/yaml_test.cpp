/*
 * Checks the YAML form of Config and of the default pointer in both directions. Values are written
 * with to_yaml and read back with from_yaml, the exact output text is compared, and handwritten
 * documents show what the reader accepts, ignores and refuses. The tests work on strings alone and
 * need neither the store fixture nor any files; from the shared helpers they use only chain_of, to
 * look at error messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <youtrack_config/config.hpp>
#include <youtrack_config/instances.hpp>

#include "store_env.hpp"

namespace youtrack_config {
namespace {

using testing::chain_of;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// All four parameters are strings, so swapped arguments would still compile; the order is url,
// token, sprint, board. The token is not a plain string: it is filled through assign() and read
// back through expose().
Config make_config(std::string url, std::string token, std::string sprint, std::string board) {
  Config c;
  c.url = std::move(url);
  c.token.assign(token);
  c.default_sprint = std::move(sprint);
  c.board_name = std::move(board);
  return c;
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

// One value goes through all four fields and the pointer, so a field that skipped the quoting or
// escaping used by the others would show up here.
TEST_P(RoundTrip, EveryFieldReadsBackAsWritten) {
  const std::string value = GetParam();
  const Config original = make_config(value, value, value, value);
  const Config back = Config::from_yaml(original.to_yaml());
  EXPECT_EQ(back.url, value);
  EXPECT_EQ(back.token.expose(), value);
  EXPECT_EQ(back.default_sprint, value);
  EXPECT_EQ(back.board_name, value);

  const instances::DefaultPointer pointer{value};
  EXPECT_EQ(instances::DefaultPointer::from_yaml(pointer.to_yaml()), pointer);
}

// Left unquoted, many of these would change meaning in YAML: "~" is null, "# not a comment" is a
// comment, "*alias" is a reference. The NUL case passes its length of 5 because construction from
// a plain literal would stop at the NUL and test only "nul".
INSTANTIATE_TEST_SUITE_P(
    TrickyTexts, RoundTrip,
    ::testing::Values("true", "123", "~", "null", "perm:a.b==", "  leading spaces", "trailing  ",
                      "# not a comment", "a: b", "- item", "'single'", "\"double\"", "back\\slash",
                      "line\nbreak", "tab\there", "[1, 2]", "{x: y}", "&anchor", "*alias", "!tag",
                      "%percent", "@at", "`tick", "0x1F", "1e3", ".inf", "yes", "Sprint 1 — März",
                      std::string("nul\0x", 5), "\x7f\x01", "é"));

// Exact text is compared, which fixes the key order and the double quotes. An empty sprint or
// board leaves out its whole line, whereas an empty url or token is still written as "".
TEST(ConfigYaml, WritesUrlAndTokenAlwaysAndTheRestOnlyWhenSet) {
  EXPECT_EQ(make_config("", "", "", "").to_yaml(), "url: \"\"\ntoken: \"\"\n");
  EXPECT_EQ(make_config("https://a.example", "perm:x", "", "").to_yaml(),
            "url: \"https://a.example\"\ntoken: \"perm:x\"\n");
  EXPECT_EQ(make_config("u", "t", "S1", "B").to_yaml(),
            "url: \"u\"\ntoken: \"t\"\ndefault_sprint: \"S1\"\nboard_name: \"B\"\n");
  EXPECT_EQ(make_config("u", "t", "", "B").to_yaml(),
            "url: \"u\"\ntoken: \"t\"\nboard_name: \"B\"\n");
  EXPECT_EQ(instances::DefaultPointer{"work"}.to_yaml(), "default: \"work\"\n");
}

struct ReadCase {
  std::string name;
  std::string text;
  Config expected;
};

class ConfigRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConfigRead, Reads) {
  EXPECT_EQ(Config::from_yaml(GetParam().text), GetParam().expected);
}

// Text without any content gives a default Config. Scalars are taken as written, so 123 and true
// become the strings "123" and "true", while a null value becomes an empty string. Unknown keys
// are skipped with everything below them: the token inside "nested" does not reach the real field.
INSTANTIATE_TEST_SUITE_P(
    Documents, ConfigRead,
    ::testing::Values(
        ReadCase{"Empty", "", {}}, ReadCase{"OnlyComments", "# nothing here\n\n", {}},
        ReadCase{"EmptyExplicitDocument", "---\n", {}}, ReadCase{"EmptyFlowMapping", "{}", {}},
        ReadCase{"UrlAndTokenOnly", "url: https://x.example\ntoken: perm:abc\n",
                 make_config("https://x.example", "perm:abc", "", "")},
        ReadCase{"AllFourPlain", "board_name: B\ndefault_sprint: S\ntoken: t\nurl: u\n",
                 make_config("u", "t", "S", "B")},
        ReadCase{"UnknownKeysSkipped",
                 "url: u\nextra: [1, {a: b}]\nnested: {token: no}\ntoken: t\nmore: x\n",
                 make_config("u", "t", "", "")},
        ReadCase{"PlainScalarsAreText", "url: 123\ntoken: true\n",
                 make_config("123", "true", "", "")},
        ReadCase{"NullValuesAreEmpty", "url:\ntoken: ~\nboard_name: null\n",
                 make_config("", "", "", "")},
        ReadCase{"AliasOfScalar", "url: &u https://x\nboard_name: *u\n",
                 make_config("https://x", "", "", "https://x")},
        ReadCase{"FlowMapping", "{url: u, token: t}", make_config("u", "t", "", "")}),
    [](const auto& info) { return info.param.name; });

struct BadCase {
  std::string name;
  std::string text;
  // A prefix of the outermost message. An empty one matches any text, so those cases only require
  // that reading fails; the syntax error's wording is left open.
  std::string message_start;
};

class ConfigReadFails : public ::testing::TestWithParam<BadCase> {};

TEST_P(ConfigReadFails, WithMessage) {
  auto chain = chain_of([&] { Config::from_yaml(GetParam().text); });
  ASSERT_FALSE(chain.empty()) << "no error";
  EXPECT_THAT(chain.front(), StartsWith(GetParam().message_start));
}

// An explicit null document such as "~" is refused, although empty text is accepted. A repeated
// key is an error even when its first value was null, so duplicates are tracked by key and not by
// whether the field is already filled.
INSTANTIATE_TEST_SUITE_P(
    Documents, ConfigReadFails,
    ::testing::Values(BadCase{"DuplicateToken", "url: u\ntoken: a\ntoken: b\n",
                              "duplicate field `token`"},
                      BadCase{"DuplicateUrlWithNull", "url:\nurl: x\n", "duplicate field `url`"},
                      BadCase{"TildeDocument", "~\n", "invalid type: null"},
                      BadCase{"NullWordDocument", "null", "invalid type: null"},
                      BadCase{"Sequence", "- url\n- token\n", "invalid type: sequence"},
                      BadCase{"Scalar", "just text", "invalid type: scalar"},
                      BadCase{"NestedKnownValue", "url: [a]\n", "invalid type: expected a string"},
                      BadCase{"TwoDocuments", "url: a\n---\nurl: b\n", "deserializing from YAML"},
                      BadCase{"UnclosedFlow", "{url: a\n", ""},
                      BadCase{"MixedBlock", "url: a\n- b\n", ""},
                      BadCase{"BadIndent", "url: a\n  token: b\n", ""}),
    [](const auto& info) { return info.param.name; });

// A missing key gives an empty name and no error, so telling "no default" from a real name is left
// to the caller. Duplicates and documents that are not mappings fail as they do for Config, each
// with a single message.
TEST(DefaultPointerYaml, ReadsTheDefaultKeyOnly) {
  EXPECT_EQ(instances::DefaultPointer::from_yaml("default: work\nother: x\n").default_name, "work");
  EXPECT_EQ(instances::DefaultPointer::from_yaml("other: x\n").default_name, "");
  EXPECT_EQ(instances::DefaultPointer::from_yaml("").default_name, "");
  EXPECT_THAT(chain_of([] { instances::DefaultPointer::from_yaml("default: a\ndefault: b\n"); }),
              ::testing::ElementsAre(StartsWith("duplicate field `default`")));
  EXPECT_THAT(chain_of([] { instances::DefaultPointer::from_yaml("[work]"); }),
              ::testing::ElementsAre(HasSubstr("invalid type")));
}

}  // namespace
}  // namespace youtrack_config
