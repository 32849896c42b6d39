// The article file format: the exact text written, round trips of look-alike and multi-line
// values, the fences and bodies read back (CRLF included), and the refusals.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/article/frontmatter.hpp>

#include "cmd_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using tix::commands::article::frontmatter::ArticleFile;
using tix::commands::article::frontmatter::ArticleFrontmatter;
using tix::commands::article::frontmatter::read;
using tix::commands::article::frontmatter::sha256_hex;
using tix::commands::article::frontmatter::write;

// The SHA-256 of "hello", as the digest test below confirms. The other tests use it as a
// well-formed value.
const std::string k_digest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

// Leaves project, parent and tags at their defaults, so that a test sees how empty fields are
// written and sets only what it is about.
ArticleFrontmatter sample() {
  ArticleFrontmatter fm;
  fm.id = "226-0";
  fm.id_readable = "KB-A-1";
  fm.summary = "Release notes";
  fm.updated = 1700000000123;
  fm.content_sha256 = k_digest;
  return fm;
}

// Compares whole files, which fixes the order of the keys as well as their form. Empty fields are
// written too, as '' or [], and one empty line separates the closing fence from the body.
TEST(ArticleFrontmatterWrite, ExactTextWithoutAndWithTags) {
  ArticleFrontmatter fm = sample();
  EXPECT_EQ(write(fm, "# Body\n"),
            "---\n"
            "id: 226-0\n"
            "id_readable: KB-A-1\n"
            "summary: Release notes\n"
            "project: ''\n"
            "parent: ''\n"
            "tags: []\n"
            "updated: 1700000000123\n"
            "content_sha256: " +
                k_digest +
                "\n"
                "---\n"
                "\n"
                "# Body\n");
  // The second round fills the optional fields. The tag true must be quoted, or YAML would read it
  // as a boolean, while howto stays plain. A negative time is written as a bare integer.
  fm.project = "KB";
  fm.parent = "226-1";
  fm.tags = {"howto", "true"};
  fm.updated = -5;
  // Even an empty body gets the empty line after the fence, because read() takes one away again.
  EXPECT_EQ(write(fm, ""),
            "---\n"
            "id: 226-0\n"
            "id_readable: KB-A-1\n"
            "summary: Release notes\n"
            "project: KB\n"
            "parent: 226-1\n"
            "tags:\n"
            "- howto\n"
            "- 'true'\n"
            "updated: -5\n"
            "content_sha256: " +
                k_digest + "\n---\n\n");
}

struct ScalarCase {
  // Doubles as the test's name suffix, so it has to be unique and free of blanks and punctuation
  // other than the underscore.
  const char* name;
  std::string text;
  std::string written;  // the summary line(s) as written; empty: only the round trip is checked
};

std::ostream& operator<<(std::ostream& os, const ScalarCase& c) {
  return os << c.name;
}

class ArticleFrontmatterScalar : public ::testing::TestWithParam<ScalarCase> {};

// Every text comes back as it went in, as a summary and as a tag; the look-alikes of other
// types are single-quoted and multi-line texts are literal blocks.
TEST_P(ArticleFrontmatterScalar, ReadsBackTheSameText) {
  const auto& c = GetParam();
  ArticleFrontmatter fm = sample();
  fm.summary = c.text;
  // The same text goes into the key that follows the summary, so a scalar that ran on too far
  // would damage a second field and be noticed.
  fm.project = c.text;
  // The "x" behind the text shows that a multi-line tag ends where it should and the next entry is
  // still read as its own.
  fm.tags = {c.text, "x"};
  const std::string text = write(fm, "body");
  // Cases without an expected form leave the choice of quoting to the writer; only the text read
  // back counts for them.
  if (!c.written.empty()) {
    // The line feed in front and the next key behind pin the scalar from both ends, so a stray
    // quote or an extra line fails the match.
    EXPECT_THAT(text, HasSubstr("\nsummary: " + c.written + "\nproject: ")) << text;
  }
  const ArticleFile back = read(text);
  // Compares the complete record, so the copies in project and tags are checked here together with
  // the summary.
  EXPECT_EQ(back.front_matter, fm) << text;
  EXPECT_EQ(back.body, "body");
}

// The block headers carry the final line feeds: |- for none, | for one, |+ for more than one. Text
// that itself begins with blanks needs the indentation spelled out: "  code" under |2- is written
// with four blanks, two of them its own. A text is quoted when YAML could take it for another
// type: 1:30 can be a base-60 number, while 1.2.3 is no number and stays plain.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleFrontmatterScalar,
    ::testing::Values(
        ScalarCase{"plain", "Release notes 2024", "Release notes 2024"},
        ScalarCase{"empty", "", "''"}, ScalarCase{"yes", "yes", "'yes'"},
        ScalarCase{"No", "No", "'No'"}, ScalarCase{"y", "y", "'y'"},
        ScalarCase{"OFF", "OFF", "'OFF'"}, ScalarCase{"true", "true", "'true'"},
        ScalarCase{"FALSE", "FALSE", "'FALSE'"}, ScalarCase{"null", "null", "'null'"},
        ScalarCase{"tilde", "~", "'~'"}, ScalarCase{"integer", "123", "'123'"},
        ScalarCase{"leading_zero", "007", "'007'"}, ScalarCase{"signed_zero", "-007", "'-007'"},
        ScalarCase{"float", "12.5", "'12.5'"}, ScalarCase{"exponent", "1e3", "'1e3'"},
        ScalarCase{"infinity", "-.inf", "'-.inf'"}, ScalarCase{"hex", "0x1F", "'0x1F'"},
        ScalarCase{"base60", "1:30", "'1:30'"}, ScalarCase{"version", "1.2.3", "1.2.3"},
        ScalarCase{"apostrophe_lookalike", "n", "'n'"}, ScalarCase{"apostrophe", "it's", "it's"},
        ScalarCase{"colon_space", "Setup: step one", ""},
        ScalarCase{"leading_blank", " indented", ""}, ScalarCase{"trailing_blank", "end ", ""},
        ScalarCase{"hash", "# not a comment", ""}, ScalarCase{"inline_hash", "a #b", ""},
        ScalarCase{"dash", "- item", ""}, ScalarCase{"fence_text", "---", ""},
        ScalarCase{"dots", "...", ""}, ScalarCase{"flow", "[a, b]", ""},
        ScalarCase{"alias_lookalike", "*ref", ""}, ScalarCase{"anchor_lookalike", "&a", ""},
        ScalarCase{"tag_lookalike", "!important", ""}, ScalarCase{"quotes", "\"q\"", ""},
        ScalarCase{"tab", "a\tb", ""},
        ScalarCase{"unicode", "Überblick ✓ 日本", "Überblick ✓ 日本"},
        ScalarCase{"literal", "line one\nline two", "|-\n  line one\n  line two"},
        ScalarCase{"literal_final_lf", "one\ntwo\n", "|\n  one\n  two"},
        ScalarCase{"literal_kept_lfs", "one\n\n\n", "|+\n  one\n\n"},
        ScalarCase{"literal_indented", "  code\nnext", "|2-\n    code\n  next"},
        ScalarCase{"literal_empty_first_lines", "\n\nthird", "|-\n\n\n  third"},
        ScalarCase{"only_line_feeds", "\n\n", ""}, ScalarCase{"crlf", "a\r\nb", ""},
        ScalarCase{"control", "bell\x07", ""}, ScalarCase{"byte_order_mark", "\xef\xbb\xbfx", ""},
        ScalarCase{"fence_inside_literal", "a\n---\nb", "|-\n  a\n  ---\n  b"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
  const char* name;
  std::string text;
  // Empty braces in a case mean a record with every field at its default.
  ArticleFrontmatter front_matter;
  std::string body;
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << c.name;
}

// The expected record for files whose front matter sets nothing but the id that the reader keeps.
ArticleFrontmatter with_id(std::string id) {
  ArticleFrontmatter fm;
  fm.id = std::move(id);
  return fm;
}

class ArticleFrontmatterRead : public ::testing::TestWithParam<ReadCase> {};

// Checks both halves of the split, since a fence found in the wrong place would move text from one
// to the other.
TEST_P(ArticleFrontmatterRead, SplitsFrontMatterAndBody) {
  const auto& c = GetParam();
  const ArticleFile file = read(c.text);
  EXPECT_EQ(file.front_matter, c.front_matter);
  EXPECT_EQ(file.body, c.body);
}

// Expected from a file with CRLF line ends: no value may keep a carriage return, while the body
// keeps its own unchanged.
ArticleFrontmatter full_crlf() {
  ArticleFrontmatter fm;
  fm.id = "1-2";
  fm.summary = "Title";
  fm.tags = {"a", "b"};
  fm.updated = 42;
  return fm;
}

// Text fields take a scalar as it is spelled, without YAML's types: 123, ~, null and yes stay
// those characters, and a key without a value gives an empty text. Only updated is read as a
// number, so 0x1F becomes 31.
ArticleFrontmatter scalars_as_written() {
  ArticleFrontmatter fm;
  fm.id = "123";
  fm.id_readable = "~";
  fm.summary = "null";
  fm.project = "";
  fm.parent = "yes";
  fm.tags = {"1.5", "", "~"};
  fm.updated = 31;
  return fm;
}

// The front matter ends at the first later line that is exactly ---, so a `...` line does not end
// it and a --- in the body is left alone. At most one empty line after the closing fence belongs
// to the format: three of them leave "\n\n" at the start of the body. Unknown keys are skipped,
// and Extra with a capital letter counts as a key of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleFrontmatterRead,
    ::testing::Values(
        ReadCase{"only_fences", "---\n---\n", {}, ""},
        ReadCase{"fences_without_final_lf", "---\n---", {}, ""},
        ReadCase{"comments_only", "---\n# note\n\n---\n\nbody", {}, "body"},
        ReadCase{"crlf_throughout",
                 "---\r\nid: 1-2\r\nsummary: Title\r\ntags:\r\n- a\r\n- b\r\nupdated: 42\r\n"
                 "---\r\n\r\nline 1\r\nline 2\r\n",
                 full_crlf(), "line 1\r\nline 2\r\n"},
        ReadCase{"body_keeps_further_empty_lines", "---\nid: x\n---\n\n\n\nbody\n\n", with_id("x"),
                 "\n\nbody\n\n"},
        ReadCase{"body_without_separator_line", "---\nid: x\n---\nbody", with_id("x"), "body"},
        ReadCase{"fence_inside_body_stays", "---\nid: x\n---\n\na\n---\nb\n", with_id("x"),
                 "a\n---\nb\n"},
        ReadCase{"document_end_is_not_a_fence", "---\nid: x\n...\n---\n\nbody", with_id("x"),
                 "body"},
        ReadCase{"unknown_keys_skipped", "---\nid: x\nextra: [1, {a: b}]\nExtra: 2\n---\n",
                 with_id("x"), ""},
        ReadCase{"scalars_as_written",
                 "---\nid: 123\nid_readable: ~\nsummary: null\nproject:\nparent: yes\n"
                 "tags: [1.5, '', ~]\nupdated: 0x1F\n---\n",
                 scalars_as_written(), ""},
        ReadCase{"anchors_and_aliases", "---\nid: &a 7-1\nparent: *a\n---\n",
                 [] {
                   // The alias *a stands for the value anchored at id, so parent must come out as
                   // 7-1 too.
                   ArticleFrontmatter fm = with_id("7-1");
                   fm.parent = "7-1";
                   return fm;
                 }(),
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  std::string text;
  std::vector<std::string> chain;  // the chain's first messages; "*" matches any text
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) {
  return os << c.name;
}

class ArticleFrontmatterRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Holds the messages of the thrown error against the expected ones, from the general one down to
// its cause.
TEST_P(ArticleFrontmatterRefusal, FailsWithItsMessage) {
  const auto& c = GetParam();
  const auto chain = chain_of([&] { read(c.text); });
  // The lengths must agree, so an extra cause is a failure. ASSERT also keeps the loop from
  // indexing past the end of the shorter list.
  ASSERT_EQ(chain.size(), c.chain.size()) << (chain.empty() ? "" : chain.back());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // A substring is enough, so a case may leave out the position that follows a message.
    EXPECT_THAT(chain[i], HasSubstr(c.chain[i]));
  }
}

// Expected whenever the text does not begin with --- and a line end. A lone "---" without its line
// feed, a byte order mark or a blank in front are all enough for it.
const std::string k_no_opening =
    "missing opening `---` frontmatter fence; file was not produced by `tix article pull`";
// Expected when the file opens correctly but no later line is exactly ---. Blanks after the dashes
// already make a line something other than the closing fence.
const std::string k_no_closing = "missing closing `---` frontmatter fence";

INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleFrontmatterRefusal,
    ::testing::Values(
        RefusalCase{"empty", "", {k_no_opening}}, RefusalCase{"short", "---", {k_no_opening}},
        RefusalCase{"byte_order_mark", "\xef\xbb\xbf---\n---\n", {k_no_opening}},
        RefusalCase{"leading_blank", " ---\n---\n", {k_no_opening}},
        RefusalCase{"leading_empty_line", "\n---\n---\n", {k_no_opening}},
        RefusalCase{"opening_alone", "---\n", {k_no_closing}},
        RefusalCase{"closing_with_blanks", "---\nid: x\n---  \nbody", {k_no_closing}},
        RefusalCase{"duplicate_id",
                    "---\nid: a\nid: b\n---\n",
                    {"parse YAML frontmatter", "duplicate field `id` at line 3"}},
        RefusalCase{"not_a_mapping", "---\n- a\n---\n", {"parse YAML frontmatter", "sequence"}},
        RefusalCase{"explicit_null_document",
                    "---\n~\n---\n",
                    {"parse YAML frontmatter", "expected a mapping"}},
        RefusalCase{"tags_not_a_sequence",
                    "---\ntags: a\n---\n",
                    {"parse YAML frontmatter", "expected a sequence for `tags`"}},
        RefusalCase{"text_is_a_map",
                    "---\nsummary: {a: 1}\n---\n",
                    {"parse YAML frontmatter", "expected a string for `summary`"}},
        RefusalCase{"updated_quoted",
                    "---\nupdated: '12'\n---\n",
                    {"parse YAML frontmatter", "expected an integer for `updated`"}},
        RefusalCase{"updated_float",
                    "---\nupdated: 1.5\n---\n",
                    {"parse YAML frontmatter", "expected an integer for `updated`"}},
        RefusalCase{"updated_out_of_range",
                    "---\nupdated: 9223372036854775808\n---\n",
                    {"parse YAML frontmatter", "out of range"}},
        RefusalCase{"broken_yaml",
                    "---\nid: x\nsummary: a: b\n---\n",
                    {"parse YAML frontmatter", "illegal map value at line 3 column 11"}},
        // A fence with a blank after it is YAML's own document marker.
        RefusalCase{"blank_after_fence_is_not_one",
                    "---\nid: x\n--- \n---\n\nbody",
                    {"parse YAML frontmatter", "more than one YAML document"}},
        RefusalCase{"three_documents",
                    "---\nid: x\n--- \na: 1\n--- \nb: 2\n---\n",
                    {"parse YAML frontmatter", "more than one YAML document at line 4"}},
        // Once, each of these kept the reader busy forever.
        RefusalCase{"comma_alone",
                    "---\n,\n---\n",
                    {"parse YAML frontmatter", "unexpected `,` outside a flow collection"}},
        RefusalCase{"comma_after_mapping_line",
                    "---\n,id: 1:-2updated\nid_read: \"\"\n---\n\nBody",
                    {"parse YAML frontmatter", "unexpected `,` outside a flow collection"}},
        RefusalCase{"comma_after_sequence",
                    "---\n- a\n,\n---\n",
                    {"parse YAML frontmatter",
                     "unexpected `,` outside a flow collection at line 3 column 1"}},
        RefusalCase{"comma_after_flow_mapping",
                    "---\n{id: x}\n,\n---\n",
                    {"parse YAML frontmatter", "unexpected `,`"}},
        RefusalCase{"comma_after_anchor",
                    "---\n&a ,\n---\n",
                    {"parse YAML frontmatter", "unexpected `,`"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both ends of the signed 64-bit range must be read exactly. The lowest value is the harder one,
// since its digits without the sign no longer fit the type.
TEST(ArticleFrontmatterRead, IntegerLimitsOfUpdated) {
  EXPECT_EQ(read("---\nupdated: -9223372036854775808\n---\n").front_matter.updated,
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read("---\nupdated: 9223372036854775807\n---\n").front_matter.updated,
            std::numeric_limits<std::int64_t>::max());
}

// write() adds one empty line before the body and read() removes one, so bodies that begin with
// line feeds survive. A body that looks like a fence survives too, because the real closing fence
// comes before it.
TEST(ArticleFrontmatterRoundTrip, BodiesComeBackByteForByte) {
  for (const std::string body :
       {"", "\n", "\n\nstarts with two empty lines", "\r\nstarts with CRLF", "no final line feed",
        "---\nlooks like a fence\n---\n", "ends with empty lines\n\n\n"}) {
    const ArticleFile back = read(write(sample(), body));
    EXPECT_EQ(back.body, body);
    // The front matter must not change with the body, whatever the body begins with.
    EXPECT_EQ(back.front_matter, sample());
  }
}

// Known digests of the empty text and of "hello" pin the algorithm and the lower-case hex form.
// The second one also proves the constant that the other tests share.
TEST(ArticleFrontmatterDigest, StandardSha256InLowerCaseHex) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("hello"), k_digest);
}

TEST(ArticleFrontmatterFromArticle, TakesEveryFieldAndDigestsTheContent) {
  youtrack_client::models::Article a;
  a.id = "226-0";
  a.id_readable = "KB-A-1";
  a.summary = "S";
  a.content = "hello";
  a.updated = 9;
  // Of the three values only "KB" may end up in the front matter, not the id 0-1 and not the full
  // name.
  a.project = youtrack_client::models::ArticleProjectRef{"0-1", "KB", "Knowledge"};
  // The parent is kept by its id, 226-9, and not by its readable id KB-A-9.
  a.parent_article = youtrack_client::models::ArticleRef{"226-9", "KB-A-9", "Parent"};
  // Tags are carried over by name and in order; their ids are dropped.
  a.tags = {{"t1", "one"}, {"t2", "two"}};
  const auto fm = ArticleFrontmatter::from_article(a);
  EXPECT_EQ(fm.project, "KB");
  EXPECT_EQ(fm.parent, "226-9");
  EXPECT_THAT(fm.tags, ElementsAre("one", "two"));
  EXPECT_EQ(fm.updated, 9);
  // The digest covers the content alone: "hello" gives the shared constant although the summary is
  // "S".
  EXPECT_EQ(fm.content_sha256, k_digest);
  // An article without a project or a parent must give empty texts for both, the same values that
  // write() shows as ''.
  a.project.reset();
  a.parent_article.reset();
  const auto bare = ArticleFrontmatter::from_article(a);
  EXPECT_EQ(bare.project, "");
  EXPECT_EQ(bare.parent, "");
}

}  // namespace
}  // namespace tix_cmd_test
