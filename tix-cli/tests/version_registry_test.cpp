/*
 * Pins how a registry base URL is turned into download, release and version-list URLs, which
 * default base and train apply, how the version-list JSON is read, and which bases an update
 * accepts. The functions under test are called directly with literal input, so no server is
 * involved. Table cases travel through small structs or plain strings into parameterized suites.
 * Error texts are compared in full where the user has to recognise the URL they typed.
 */
#include <tix/commands/version/registry.hpp>
#include <tix/commands/version/update.hpp>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tix/build_info.hpp>

namespace tix::commands::version {
namespace {

using ::testing::HasSubstr;

const std::string k_base = "https://git.example.org/api/packages/acme/generic/tixline";

TEST(RegistryUrls, TrailingSlashesAreDropped) {
  // Zero, one and three trailing slashes must give identical URLs, so the builders strip the whole
  // run and not just one character.
  for (const std::string& base : {k_base, k_base + "/", k_base + "///"}) {
    EXPECT_EQ(build_download_url(base, k_asset_name), k_base + "/latest/tix-linux-x86_64");
    // The tag gets a "v" prefix, and the "+" of the build metadata goes into the path as it is,
    // without percent-encoding.
    EXPECT_EQ(build_release_url(base, *SemVer::parse("1.3.0-rc.1+b7"), k_asset_name),
              k_base + "/v1.3.0-rc.1+b7/tix-linux-x86_64");
    // The list lives under another API root: "/api/packages/" becomes "/api/v1/packages/", the
    // owner stays in the path, and the type and package name move into the query.
    EXPECT_EQ(build_version_list_url(base),
              "https://git.example.org/api/v1/packages/acme?type=generic&q=tixline");
  }
}

struct ListUrlError {
  const char* base;
  const char* message;
};

class VersionListUrlErrors : public ::testing::TestWithParam<ListUrlError> {};

TEST_P(VersionListUrlErrors, NameTheBaseAsGiven) {
  try {
    build_version_list_url(GetParam().base);
    // FAIL records the failure and returns from the test body. It is not thrown as a
    // common::Error, so the handler below cannot swallow it.
    FAIL() << "no error for " << GetParam().base;
  } catch (const common::Error& e) {
    // The text repeats the base exactly as passed in; in the first row that includes the trailing
    // slash which the URL builders would drop.
    EXPECT_EQ(e.message(), GetParam().message);
  }
}

// The first row lacks the "/api/packages/" marker and gets its own message. The others have the
// marker but the wrong shape after it: an extra segment, a type other than generic, an empty
// owner, and no package name.
INSTANTIATE_TEST_SUITE_P(
    Bases, VersionListUrlErrors,
    ::testing::Values(
        ListUrlError{"https://h/packages/acme/generic/tixline/",
                     "update base https://h/packages/acme/generic/tixline/ is not a Generic "
                     "Package URL (missing /api/packages/)"},
        ListUrlError{"https://h/api/packages/acme/generic/tixline/extra",
                     "update base https://h/api/packages/acme/generic/tixline/extra is not of the "
                     "form https://<host>/api/packages/<owner>/generic/<name>"},
        ListUrlError{"https://h/api/packages/acme/npm/tixline",
                     "update base https://h/api/packages/acme/npm/tixline is not of the form "
                     "https://<host>/api/packages/<owner>/generic/<name>"},
        ListUrlError{"https://h/api/packages//generic/tixline",
                     "update base https://h/api/packages//generic/tixline is not of the form "
                     "https://<host>/api/packages/<owner>/generic/<name>"},
        ListUrlError{"https://h/api/packages/acme/generic",
                     "update base https://h/api/packages/acme/generic is not of the form "
                     "https://<host>/api/packages/<owner>/generic/<name>"}));

TEST(ResolveBase, TrimsTheGivenUrl) {
  EXPECT_EQ(resolve_base(std::string("  \t" + k_base + " \n")), k_base);
  // Trimming goes beyond ASCII: a no-break space and an ideographic space, as can come along with
  // pasted text, are removed too.
  EXPECT_EQ(resolve_base(std::string("\u00a0" + k_base + "\u3000")), k_base);
}

TEST(ResolveBase, BlankUrlMeansTheBuildTimeBase) {
  for (const std::optional<std::string>& url :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"   "}}) {
    // The expected result depends on how the tests were built. With no URL compiled in, a blank
    // argument is an error that must mention the option; otherwise it falls back to the
    // compiled-in URL.
    if (std::string(build_info::k_update_url).empty()) {
      try {
        resolve_base(url);
        FAIL() << "a build without a registry URL needs --url";
      } catch (const common::Error& e) {
        EXPECT_THAT(e.message(), HasSubstr("`--url"));
      }
    } else {
      EXPECT_EQ(resolve_base(url), build_info::k_update_url);
    }
  }
}

TEST(ResolveTrain, DefaultsToTheBuildTrain) {
  EXPECT_EQ(resolve_train(std::nullopt), Train::Latest);
  EXPECT_EQ(resolve_train(Train::Release), Train::Release);
}

TEST(VersionList, ReadsNameAndVersionIgnoringOtherKeys) {
  auto entries = parse_version_list(
      R"([{"id":1,"name":"tixline","version":"v1.2.0","type":"generic"},{"name":"x","version":"2"}])");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "tixline");
  // The version text is kept verbatim, "v" included, and the second entry's "2" is accepted
  // although it is no semantic version. Judging versions is left to parse_published_version.
  EXPECT_EQ(entries[0].version, "v1.2.0");
  EXPECT_EQ(entries[1].name, "x");
}

class VersionListUnreadable : public ::testing::TestWithParam<const char*> {};

TEST_P(VersionListUnreadable, Throws) {
  EXPECT_THROW(parse_version_list(GetParam()), common::Error);
}

// One bad entry fails the whole list instead of being skipped. The rows cover a body that is not
// JSON, an object at the top level, a missing version, a numeric version, a null name and an
// element that is no object.
INSTANTIATE_TEST_SUITE_P(Bodies, VersionListUnreadable,
                         ::testing::Values("not json", R"({"name":"tixline"})",
                                           R"([{"name":"tixline"}])",
                                           R"([{"name":"tixline","version":3}])",
                                           R"([{"name":null,"version":"v1.0.0"}])", R"([1])"));

struct TrustCase {
  const char* base;
  bool trusted;
};

class TrustedBase : public ::testing::TestWithParam<TrustCase> {};

TEST_P(TrustedBase, PlainHttpOnlyToLoopback) {
  if (GetParam().trusted) {
    EXPECT_NO_THROW(update::require_trusted_base(GetParam().base));
  } else {
    EXPECT_THROW(update::require_trusted_base(GetParam().base), common::Error);
  }
}

// Scheme and host are matched without regard to case, and a port does not matter. Loopback means
// the whole 127 block, the IPv6 loopback or exactly "localhost", so 128.x and a name merely
// starting with "localhost." are refused. A loopback host does not rescue another scheme such as
// ftp.
INSTANTIATE_TEST_SUITE_P(
    Bases, TrustedBase,
    ::testing::Values(TrustCase{"https://git.example.org/api/packages/a/generic/tixline", true},
                      TrustCase{"HTTPS://git.example.org/api/packages/a/generic/tixline", true},
                      TrustCase{"http://127.0.0.1:8080/api/packages/a/generic/tixline", true},
                      TrustCase{"http://127.10.0.3/api/packages/a/generic/tixline", true},
                      TrustCase{"http://[::1]:9/api/packages/a/generic/tixline", true},
                      TrustCase{"http://LocalHost:9/api/packages/a/generic/tixline", true},
                      TrustCase{"http://git.example.org/api/packages/a/generic/tixline", false},
                      TrustCase{"http://128.0.0.1/api/packages/a/generic/tixline", false},
                      TrustCase{"http://localhost.example.org/api/packages/a/generic/t", false},
                      TrustCase{"http://[::ffff:8.8.8.8]/api/packages/a/generic/t", false},
                      TrustCase{"ftp://127.0.0.1/api/packages/a/generic/tixline", false},
                      TrustCase{"file:///tmp/tixline", false}, TrustCase{"not a url", false}));

}  // namespace
}  // namespace tix::commands::version
