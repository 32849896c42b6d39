/*
 * Checks what is read out of a SQLite URL, both as a parent directory and as connection options.
 * The two functions treat a bad URL differently: parent_dir_for_url answers with no directory,
 * while parse_url throws an exception whose exact text is compared. Three tables of cases drive
 * the parameterised tests, and a separate test covers the names given to in-memory databases.
 */
#include <gatekit/db/url.hpp>

#include <gtest/gtest.h>

namespace db = gatekit::db;

namespace {

struct DirCase {
  std::string url;
  // Empty when the URL gives no directory, be it a bare file name, an in-memory database or a URL
  // that is not accepted.
  std::optional<std::string> dir;
};

class ParentDir : public ::testing::TestWithParam<DirCase> {};

TEST_P(ParentDir, NamesOnlyARealParentDirectory) {
  auto dir = db::parent_dir_for_url(GetParam().url);
  // The result is converted to an optional string so that an absent directory and a wrong one are
  // both caught by one comparison.
  std::optional<std::string> got;
  if (dir) {
    got = dir->string();
  }
  EXPECT_EQ(got, GetParam().dir) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParentDir,
    ::testing::Values(DirCase{"sqlite://tixhub.db", std::nullopt},
                      DirCase{"sqlite:tixhub.db", std::nullopt},
                      DirCase{"sqlite://data/state/tixhub.db", "data/state"},
                      DirCase{"sqlite:///var/lib/tixhub/tixhub.db", "/var/lib/tixhub"},
                      DirCase{"sqlite://a%20b/x.db", "a b"},
                      DirCase{"sqlite://data/x.db?mode=rwc&cache=shared", "data"},
                      DirCase{"sqlite::memory:", std::nullopt},
                      DirCase{"sqlite://:memory:", std::nullopt},
                      DirCase{"sqlite://file::memory:", std::nullopt},
                      DirCase{"sqlite://data/x.db?mode=memory", std::nullopt},
                      DirCase{"sqlite://data/x.db?cache=shared&mode=memory", std::nullopt},
                      DirCase{"sqlite://data/x.db?foo=bar", std::nullopt},
                      DirCase{"postgres://data/x.db", std::nullopt}));

struct ParseCase {
  std::string url;
  std::string filename;  // "" for an in-memory database
  bool in_memory;
  bool read_only;
  bool create;
  bool immutable;
  // Three states: empty when the URL does not mention the cache, false for private, true for
  // shared.
  std::optional<bool> shared_cache;
};

class ParseUrl : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseUrl, ReadsPathAndParameters) {
  const auto& p = GetParam();
  db::ConnectOptions o = db::parse_url(p.url);
  // The name of an in-memory database differs from one parse to the next, so there is no fixed
  // value to compare.
  if (!p.in_memory) {
    EXPECT_EQ(o.filename, p.filename);
  }
  EXPECT_EQ(o.in_memory, p.in_memory);
  EXPECT_EQ(o.read_only, p.read_only);
  EXPECT_EQ(o.create_if_missing, p.create);
  EXPECT_EQ(o.immutable, p.immutable);
  EXPECT_EQ(o.shared_cache, p.shared_cache);
}

// Without a mode, both read_only and create are false, the same as for mode=rw; ro sets the first
// and rwc the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseUrl,
    ::testing::Values(
        ParseCase{"sqlite://tixhub.db", "tixhub.db", false, false, false, false, std::nullopt},
        ParseCase{"sqlite:///srv/x.db?mode=ro", "/srv/x.db", false, true, false, false,
                  std::nullopt},
        ParseCase{"sqlite://x.db?mode=rwc&immutable=true", "x.db", false, false, true, true,
                  std::nullopt},
        ParseCase{"sqlite://x.db?cache=private&mode=rw", "x.db", false, false, false, false, false},
        ParseCase{"sqlite::memory:", "", true, false, false, false, std::nullopt},
        ParseCase{"sqlite://x.db?mode=memory&cache=shared", "", true, false, false, false, true}));

TEST(ParseUrl, EveryInMemoryUrlIsAFreshDatabase) {
  EXPECT_NE(db::parse_url("sqlite::memory:").filename, db::parse_url("sqlite::memory:").filename);
}

struct BadUrl {
  std::string url;
  std::string message;
};

class ParseUrlRefuses : public ::testing::TestWithParam<BadUrl> {};

TEST_P(ParseUrlRefuses, SaysWhy) {
  try {
    db::parse_url(GetParam().url);
    // FAIL returns from the test body, so a URL that parses is reported here and does not reach
    // the catch block.
    FAIL() << "parsed " << GetParam().url;
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseUrlRefuses,
    ::testing::Values(BadUrl{"postgres://x", "a SQLite URL begins with \"sqlite:\""},
                      BadUrl{"sqlite://x.db?foo=bar", "unknown query parameter `foo`"},
                      BadUrl{"sqlite://x.db?mode=rwx", "unknown value \"rwx\" for `mode`"},
                      BadUrl{"sqlite://x.db?cache=none", "unknown value \"none\" for `cache`"},
                      BadUrl{"sqlite://x.db?immutable=yes",
                             "unknown value \"yes\" for `immutable`"},
                      BadUrl{"sqlite://", "the URL names no database file"}));

}  // namespace
