/*
 * Checks how a transfer walks through redirects, along with the decisions around it: which URLs
 * are allowed, which hops are refused and which proxy the environment names. The decisions are
 * tested as plain functions over tables. PerformTest runs whole transfers on a real curl handle
 * against fake servers: a test registers its answers, performs the transfer, then looks at the
 * result and at the requests the servers recorded. Both fixtures that depend on the environment
 * clear the proxy variables first, so settings of the machine cannot change a result.
 */
#include <youtrack_client/curl_transfer.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tix_test/env.hpp>
#include <tix_test/fake_server.hpp>
#include <youtrack_client/curl_api.hpp>

namespace {

namespace curl = youtrack_client::curl;
using tix_test::Answer;
using tix_test::FakeServer;

// REQUEST_METHOD is no proxy setting, but its presence makes HTTP_PROXY ignored, so it has to be
// cleared with the others.
const char* const k_proxy_variables[] = {"http_proxy",  "HTTP_PROXY",     "https_proxy",
                                         "HTTPS_PROXY", "all_proxy",      "ALL_PROXY",
                                         "no_proxy",    "REQUEST_METHOD", "NO_PROXY"};

// The status is not checked, so tests can also pair a Location with codes such as 300 or 304.
Answer redirect(unsigned status, std::string location, std::string body = "") {
  Answer a = Answer::text(status, std::move(body));
  a.headers.emplace_back("Location", std::move(location));
  return a;
}

struct UrlCase {
  std::string url;
  std::optional<std::string> problem;
};

class CheckUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(CheckUrl, OnlyAbsoluteHttpAndHttps) {
  EXPECT_EQ(curl::check_url(GetParam().url), GetParam().problem);
}

// No value means the URL is allowed. The scheme is compared without regard to case and reported in
// lower case, so "Gopher" is named as "gopher". An empty scheme, or one with a space in it, counts
// as no scheme at all, which gives the relative URL message.
INSTANTIATE_TEST_SUITE_P(
    Urls, CheckUrl,
    testing::Values(UrlCase{"http://h/x", std::nullopt}, UrlCase{"HTTPS://h", std::nullopt},
                    UrlCase{"ftp://h/x", "URL scheme \"ftp\" is not allowed"},
                    UrlCase{"Gopher://h", "URL scheme \"gopher\" is not allowed"},
                    UrlCase{"h/x", "relative URL without a base"},
                    UrlCase{"://h", "relative URL without a base"},
                    UrlCase{"ht tp://h", "relative URL without a base"}));

struct RefusalCase {
  std::string from;
  std::string to;
  bool keep_https;
  std::optional<std::string> refusal;
};

class RedirectRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RedirectRefusal, SchemeRulesOfTheWalk) {
  const auto& c = GetParam();
  EXPECT_EQ(curl::redirect_refusal(c.from, c.to, c.keep_https), c.refusal);
}

// keep_https bars only the step from https down to http; going up from http is fine with it set.
// The scheme check wins over the downgrade check: https to ftp with keep_https set still names the
// scheme.
INSTANTIATE_TEST_SUITE_P(
    Hops, RedirectRefusal,
    testing::Values(
        RefusalCase{"http://a/", "https://b/", true, std::nullopt},
        RefusalCase{"https://a/", "HTTPS://b/", true, std::nullopt},
        RefusalCase{"https://a/", "http://a/", false, std::nullopt},
        RefusalCase{"https://a/", "http://a/", true, "redirect from https to http"},
        RefusalCase{"http://a/", "ftp://a/", false, "URL scheme \"ftp\" is not allowed"},
        RefusalCase{"https://a/", "ftp://a/", true, "URL scheme \"ftp\" is not allowed"}));

struct ProxyCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> env;
  std::string url;
  std::string proxy;
};

class ProxyFor : public testing::TestWithParam<ProxyCase> {
 protected:
  // Each row then sees only the variables it lists. A variable set to an empty string is a
  // separate matter, covered by the EmptyIsUnset row.
  void SetUp() override {
    for (const char* v : k_proxy_variables) {
      m_env.set(v, std::nullopt);
    }
  }
  tix_test::EnvGuard m_env;
};

TEST_P(ProxyFor, LowerCaseFirstThenUpperThenAll) {
  for (const auto& [k, v] : GetParam().env) {
    m_env.set(k, v);
  }
  EXPECT_EQ(curl::proxy_for(GetParam().url), GetParam().proxy);
}

// The variable for the URL's own scheme is tried first, then the all_proxy pair, lower case before
// upper in both. With REQUEST_METHOD set, HTTP_PROXY is passed over, since CGI gives that name to
// a client's Proxy header; that row falls through to all_proxy and yields "z". An empty value
// falls through in the same way.
INSTANTIATE_TEST_SUITE_P(
    Environments, ProxyFor,
    testing::Values(
        ProxyCase{"None", {}, "http://h/", ""},
        ProxyCase{"HttpsLower", {{"https_proxy", "a"}, {"HTTPS_PROXY", "b"}}, "https://h/", "a"},
        ProxyCase{"HttpsUpper", {{"HTTPS_PROXY", "b"}, {"http_proxy", "c"}}, "HTTPS://h/", "b"},
        ProxyCase{"HttpLower", {{"http_proxy", "a"}, {"HTTP_PROXY", "b"}}, "http://h/", "a"},
        ProxyCase{"HttpUpper", {{"HTTP_PROXY", "b"}}, "http://h/", "b"},
        ProxyCase{"HttpUpperNotUnderCgi",
                  {{"HTTP_PROXY", "b"}, {"REQUEST_METHOD", "GET"}, {"all_proxy", "z"}},
                  "http://h/",
                  "z"},
        ProxyCase{"EmptyIsUnset", {{"http_proxy", ""}, {"ALL_PROXY", "Z"}}, "http://h/", "Z"},
        ProxyCase{"AllLowerFirst", {{"all_proxy", "z"}, {"ALL_PROXY", "Z"}}, "https://h/", "z"}),
    [](const auto& info) { return info.param.name; });

// The walk over a real handle, against the fake server.
class PerformTest : public testing::Test {
 protected:
  // The variables go first so that requests reach the fake server directly. A failed assertion
  // here keeps the test body from running with a null handle.
  void SetUp() override {
    for (const char* v : k_proxy_variables) {
      m_env.set(v, std::nullopt);
    }
    curl::global_init();
    m_handle.reset(curl::easy_init());
    ASSERT_NE(m_handle, nullptr);
  }

  curl::Result perform(const curl::Transfer& transfer) {
    return curl::perform(m_handle.get(), transfer);
  }
  std::string url(const std::string& path) const { return server.base_url() + path; }

  // Built anew for each test, so the recorded requests start out empty.
  FakeServer server;

 private:
  struct Cleanup {
    void operator()(CURL* h) const { curl::easy_cleanup(h); }
  };
  tix_test::EnvGuard m_env;
  // Declared last and so destroyed first: the handle and its connections are gone before the
  // environment guard and the server.
  std::unique_ptr<CURL, Cleanup> m_handle;
};

// The walk is POST /start, then GET /away on the other server, then GET /back on the first one.
// The 303 turns the POST into a GET without a body. Once the walk has left the first origin the
// credentials stay dropped, even when it returns there.
TEST_F(PerformTest, CredentialsStayWithTheFirstOriginAndOtherHeadersGoEverywhere) {
  FakeServer other;
  server.on("POST", "/start", redirect(303, other.base_url() + "/away", "redirect body"));
  other.on("GET", "/away", redirect(302, url("/back")));
  server.on("GET", "/back", Answer::text(200, "landed"));

  curl::Transfer t;
  t.method = "POST";
  t.url = url("/start");
  t.body = "payload";
  // The flag marks a header as a credential; a header without it is sent on every hop.
  t.headers = {{"Authorization: Bearer secret", true}, {"Accept: text/plain"}};
  const auto r = perform(t);

  EXPECT_EQ(r.stop, curl::Result::Stop::Done);
  EXPECT_EQ(r.code, CURLE_OK);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "landed");  // nothing of the redirect's own body
  EXPECT_TRUE(r.body_arrived);
  // Fatal because the lines below index both requests.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer secret");
  EXPECT_EQ(server.requests()[0].body, "payload");
  const auto away = other.requests().at(0);
  EXPECT_EQ(away.method, "GET");
  EXPECT_EQ(away.body, "");
  EXPECT_FALSE(away.has_header("Authorization"));
  EXPECT_EQ(away.header("Accept"), "text/plain");
  const auto back = server.requests()[1];
  EXPECT_FALSE(back.has_header("Authorization"));
  EXPECT_EQ(back.header("Accept"), "text/plain");
}

struct FollowCase {
  curl::Follow follow;
  unsigned status;
  bool followed;
};

// PerformTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PerformFollow : public PerformTest, public testing::WithParamInterface<FollowCase> {};

TEST_P(PerformFollow, WhichStatusesAreFollowed) {
  const auto& c = GetParam();
  server.on("GET", "/from", redirect(c.status, "/to"));
  if (c.followed) {
    server.on("GET", "/to", Answer::text(200, "to"));
  }
  curl::Transfer t;
  t.url = url("/from");
  t.follow = c.follow;
  const auto r = perform(t);
  EXPECT_EQ(r.status, c.followed ? 200 : static_cast<long>(c.status));
  EXPECT_EQ(server.requests().size(), c.followed ? 2u : 1u);
}

// Every answer carries a Location, so the status alone decides. Standard leaves 300 and 304 as
// final results, while AnyWithTarget follows 300 and even 305.
INSTANTIATE_TEST_SUITE_P(Statuses, PerformFollow,
                         testing::Values(FollowCase{curl::Follow::Standard, 301, true},
                                         FollowCase{curl::Follow::Standard, 308, true},
                                         FollowCase{curl::Follow::Standard, 300, false},
                                         FollowCase{curl::Follow::Standard, 304, false},
                                         FollowCase{curl::Follow::AnyWithTarget, 300, true},
                                         FollowCase{curl::Follow::AnyWithTarget, 305, true},
                                         FollowCase{curl::Follow::AnyWithTarget, 307, true}));

// A limit of 3 allows the first request plus three followed redirects, hence four requests. The
// fourth answer redirects again, and that ends the walk.
TEST_F(PerformTest, StopsOneHopAfterTheLimit) {
  server.on("GET", "/loop", redirect(302, "/loop"));
  curl::Transfer t;
  t.url = url("/loop");
  t.max_redirects = 3;
  const auto r = perform(t);
  EXPECT_EQ(r.stop, curl::Result::Stop::TooManyRedirects);
  EXPECT_EQ(server.requests().size(), 4u);
}

// refused_url is the target from the Location header, not the URL that sent it.
TEST_F(PerformTest, RefusedRedirectNamesItsTarget) {
  server.on("GET", "/ftp", redirect(301, "ftp://127.0.0.1/x"));
  curl::Transfer t;
  t.url = url("/ftp");
  const auto r = perform(t);
  EXPECT_EQ(r.stop, curl::Result::Stop::RedirectRefused);
  EXPECT_EQ(r.refused_url, "ftp://127.0.0.1/x");
  EXPECT_EQ(r.refusal, "URL scheme \"ftp\" is not allowed");
}

// The deadline is already over when the walk begins, so it has to be checked before the first
// request goes out.
TEST_F(PerformTest, PassedDeadlineSendsNothing) {
  curl::Transfer t;
  t.url = url("/x");
  t.deadline = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
  EXPECT_EQ(perform(t).stop, curl::Result::Stop::TimedOut);
  EXPECT_TRUE(server.requests().empty());
}

// The stop reason is still Done, because it describes the walk and not the last transfer. Callers
// must look at the code as well: here it reports the failure while the status, the headers and the
// arrived flag are kept. Header lines keep their CRLF.
TEST_F(PerformTest, BodyCutShortKeepsTheStatusAndLibcurlsWords) {
  Answer stall = Answer::json(200, R"({"value": "a long enough body"})");
  stall.mode = Answer::Mode::StallInBody;
  stall.delay = std::chrono::milliseconds(1);
  server.on("GET", "/stall", stall);
  curl::Transfer t;
  t.url = url("/stall");
  const auto r = perform(t);
  EXPECT_EQ(r.stop, curl::Result::Stop::Done);
  EXPECT_NE(r.code, CURLE_OK);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body_arrived);
  EXPECT_THAT(r.header_lines, testing::Contains("Content-Type: application/json\r\n"));
}

}  // namespace
