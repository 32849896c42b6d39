#include <common/url.hpp>

#include <string>

#include <gtest/gtest.h>

namespace {

struct RedactCase {
  std::string name;
  std::string input;
  std::string shown;
};

class Redact : public testing::TestWithParam<RedactCase> {};

TEST_P(Redact, HidesTheUserinfoAndNothingElse) {
  EXPECT_EQ(common::url::redact(GetParam().input), GetParam().shown);
  // A URL alone reads the same through the free-text routine.
  EXPECT_EQ(common::url::redact_in(GetParam().input), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, Redact,
    testing::Values(
        RedactCase{"UserAndPassword", "https://user:pass@host/api?q=1#f",
                   "https://***@host/api?q=1#f"},
        RedactCase{"UserOnly", "http://user@host", "http://***@host"},
        RedactCase{"EmptyUserinfo", "http://@host/", "http://***@host/"},
        RedactCase{"LastAtEndsIt", "http://a@b:c@host:8080/x", "http://***@host:8080/x"},
        RedactCase{"Ipv6Host", "http://u:p@[::1]:8080/", "http://***@[::1]:8080/"},
        RedactCase{"UpperCaseScheme", "HTTPS://u:p@h", "HTTPS://***@h"},
        RedactCase{"NoUserinfo", "https://host:8443/youtrack", "https://host:8443/youtrack"},
        RedactCase{"AtInThePath", "http://host/a@b", "http://host/a@b"},
        RedactCase{"AtInTheQuery", "http://host?to=a@b", "http://host?to=a@b"},
        RedactCase{"AtInTheFragment", "http://host#a@b", "http://host#a@b"},
        RedactCase{"NoScheme", "user:pass@host", "user:pass@host"}, RedactCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST(RedactIn, HidesEveryUrlOfAText) {
  struct Case {
    std::string input;
    std::string shown;
  };
  const Case cases[] = {
      {"HTTP 404 from http://u:p@h/api/x: see https://a:b@docs/page",
       "HTTP 404 from http://***@h/api/x: see https://***@docs/page"},
      {"transport error to https://u:secret@h:1/api: Could not resolve host: h",
       "transport error to https://***@h:1/api: Could not resolve host: h"},
      // A URL in free text ends at white space or a quote.
      {"'http://h' then mail a@b", "'http://h' then mail a@b"},
      {"\"http://u:p@h\"@x", "\"http://***@h\"@x"},
      {"(git+ssh://u:p@h/r)", "(git+ssh://***@h/r)"},
      {"://u:p@h and 1://x@y", "://u:p@h and 1://x@y"},
      {"no address at all", "no address at all"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::url::redact_in(c.input), c.shown) << c.input;
  }
}

}  // namespace
