/*
 * Runs the plain HTTP `get` against a FakeServer and checks which outcomes come back as a response
 * and which are thrown as TransportError. A test first scripts answers for paths on the server,
 * then sends a request, and finally reads the response or the error, in some cases along with the
 * requests the server recorded. The parameterised suites share a fixture that clears the proxy
 * variables before the request, and vary the answer, the options and the expected reason. In their
 * cases a failure before the final answer has stage Request and status 0, while one inside the
 * body has stage Body and keeps the received status.
 */
#include <tix/http_plain.hpp>

#include <chrono>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix_test/env.hpp>
#include <tix_test/fake_server.hpp>

namespace tix::http {
namespace {

using tix_test::Answer;
using tix_test::FakeServer;

// libcurl takes proxies from the environment and knows most of these names in both cases, so a
// setting on the developer's machine could send the test requests elsewhere.
const char* const k_proxy_variables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                         "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

struct StatusCase {
  long status;
  std::string text;
};

class DescribeStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(DescribeStatus, NumberAndStandardPhrase) {
  EXPECT_EQ(describe_status(GetParam().status), GetParam().text);
}

// The last four have no standard phrase and come out as the bare number; 0, -1 and 1200 show that
// values outside the three-digit range are formatted too, not rejected.
INSTANTIATE_TEST_SUITE_P(Statuses, DescribeStatus,
                         testing::Values(StatusCase{200, "200 OK"}, StatusCase{302, "302 Found"},
                                         StatusCase{401, "401 Unauthorized"},
                                         StatusCase{404, "404 Not Found"},
                                         StatusCase{413, "413 Payload Too Large"},
                                         StatusCase{500, "500 Internal Server Error"},
                                         StatusCase{511, "511 Network Authentication Required"},
                                         StatusCase{299, "299"}, StatusCase{0, "0"},
                                         StatusCase{-1, "-1"}, StatusCase{1200, "1200"}));

Answer redirect(unsigned status, std::string location) {
  Answer a = Answer::text(status, "moved");
  a.headers.emplace_back("Location", std::move(location));
  return a;
}

// Runs `f` and returns the TransportError it throws; fails the test when it throws none.
template <typename F>
TransportError transport_error(F&& f) {
  try {
    f();
  } catch (const TransportError& e) {
    return e;
  }
  // ADD_FAILURE records the failure and goes on, which a function with a return value needs: FAIL
  // would return without one. The error built below only satisfies the return type.
  ADD_FAILURE() << "no TransportError thrown";
  return TransportError("", TransportError::Stage::Request, 0);
}

class PlainGet : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : k_proxy_variables) {
      m_env.set(v, std::nullopt);
    }
  }
  std::string url(const std::string& path) const { return server.base_url() + path; }

  FakeServer server;

 private:
  tix_test::EnvGuard m_env;
};

// Two hops separate the cases: /a to /b stays on one server through a relative Location, while /b
// to /c goes to a second server, which is another origin because its port differs.
TEST_F(PlainGet, FollowsRedirectsAndKeepsTheSensitiveHeaderAtItsOrigin) {
  FakeServer other;
  server.on("GET", "/a", redirect(302, "/b"));
  server.on("GET", "/b", redirect(300, other.base_url() + "/c"));
  other.on("GET", "/c", Answer::text(200, "done", "text/plain; charset=utf-8"));

  const auto response =
      get(url("/a"), {{"Authorization", "Bearer t", true}, {"Accept", "application/json"}});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "done");
  EXPECT_EQ(response.content_type, "text/plain; charset=utf-8");
  // This must be an ASSERT: with fewer than two requests, the index below would read past the end.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer t");
  const auto landed = other.requests().at(0);
  EXPECT_FALSE(landed.has_header("Authorization"));
  EXPECT_EQ(landed.header("Accept"), "application/json");
}

// A 404 is returned with its body and content type, so callers have to check the status
// themselves; TransportError is kept for requests that got no complete answer.
TEST_F(PlainGet, AnyStatusIsAnAnswer) {
  server.on("GET", "/missing", Answer::json(404, R"({"error":"no"})"));
  const auto response = get(url("/missing"));
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, R"({"error":"no"})");
  EXPECT_EQ(response.content_type, "application/json");
}

struct FailureCase {
  std::string name;
  Answer answer;
  std::string reason;  // prefix
  TransportError::Stage stage;
  long status;
};

// PlainGet already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PlainGetFailure : public PlainGet, public testing::WithParamInterface<FailureCase> {};

TEST_P(PlainGetFailure, ReasonStageAndStatus) {
  server.on("GET", "/x", GetParam().answer);
  const auto e = transport_error([&] { get(url("/x")); });
  EXPECT_THAT(e.chain().front(), testing::StartsWith(GetParam().reason));
  EXPECT_EQ(e.stage(), GetParam().stage);
  EXPECT_EQ(e.status(), GetParam().status);
}

Answer stall() {
  Answer a = Answer::text(200, "a body long enough to stall in");
  a.mode = Answer::Mode::StallInBody;
  a.delay = std::chrono::milliseconds(1);
  return a;
}

// In "Loop", /x redirects to itself until the limit of 10 is used up, and the status is 0, not the
// 302 of the last hop. "OtherScheme" sends the scheme in capitals and expects it in lower case in
// the reason.
INSTANTIATE_TEST_SUITE_P(
    Failures, PlainGetFailure,
    testing::Values(
        FailureCase{"Loop", redirect(302, "/x"),
                    "Number of redirects hit maximum amount: Maximum (10) redirects followed",
                    TransportError::Stage::Request, 0},
        FailureCase{"OtherScheme", redirect(301, "FTP://127.0.0.1/x"),
                    "Unsupported protocol: Protocol \"ftp\" not supported or disabled in libcurl",
                    TransportError::Stage::Request, 0},
        FailureCase{"NoAnswer", Answer{.mode = Answer::Mode::CloseWithoutAnswer},
                    "Server returned nothing", TransportError::Stage::Request, 0},
        FailureCase{"BodyCutShort", stall(), "", TransportError::Stage::Body, 200}),
    [](const auto& info) { return info.param.name; });

// --- limits: no server holds the plain client forever, nor fills its memory -----------------

Answer endless(unsigned status) {
  Answer a = Answer::text(status, "");
  a.mode = Answer::Mode::EndlessBody;
  return a;
}

Answer stall_for(std::chrono::milliseconds how_long) {
  Answer a = stall();
  a.delay = how_long;
  return a;
}

Answer late(std::chrono::milliseconds how_long) {
  Answer a = Answer::text(200, "late");
  a.delay = how_long;
  return a;
}

// Starts from the default options and applies one change, so a case can be written as an
// expression inside Values and keeps the other limits at their defaults.
GetOptions with(const std::function<void(GetOptions&)>& change) {
  GetOptions options;
  change(options);
  return options;
}

struct LimitCase {
  std::string name;
  Answer answer;
  GetOptions options;
  std::string reason;  // prefix; "URL" stands for the server's base URL
  TransportError::Stage stage;
  long status;
};

class PlainGetLimit : public PlainGet, public testing::WithParamInterface<LimitCase> {};

TEST_P(PlainGetLimit, EndsTheRequest) {
  const auto& c = GetParam();
  server.on("GET", "/x", c.answer);
  // /y gets an answer so that a redirect that was wrongly followed would succeed and be noticed,
  // instead of failing for some other reason.
  server.allow("GET", "/y", Answer::text(200, "elsewhere"));
  const auto e = transport_error([&] { get(url("/x"), {}, c.options); });
  // The cases are built before a server exists, so its address is filled in here: "URL/y" becomes
  // the base URL followed by "/y". The 3 is the length of "URL".
  std::string reason = c.reason;
  if (auto at = reason.find("URL"); at != std::string::npos) {
    reason.replace(at, 3, server.base_url());
  }
  EXPECT_THAT(e.chain().front(), testing::StartsWith(reason));
  EXPECT_EQ(e.stage(), c.stage);
  EXPECT_EQ(e.status(), c.status);
  EXPECT_TRUE(server.requests_to("GET", "/y").empty());
}

using namespace std::chrono_literals;

// The two endless bodies show that the 1 MiB cap (1024 * 1024 bytes) holds for a 404 as well as
// for a 200. The 20 s delays lie far beyond the 300 ms limit, so the limit has to end the request;
// whether the headers had arrived decides between Body with 200 and Request with 0.
INSTANTIATE_TEST_SUITE_P(
    Limits, PlainGetLimit,
    testing::Values(
        LimitCase{"EndlessBody", endless(200),
                  with([](GetOptions& o) { o.max_body_bytes = 1024 * 1024; }),
                  "response body is larger than the 1 MiB limit", TransportError::Stage::Body, 200},
        LimitCase{"EndlessErrorBody", endless(404),
                  with([](GetOptions& o) { o.max_body_bytes = 1024 * 1024; }),
                  "response body is larger than the 1 MiB limit", TransportError::Stage::Body, 404},
        LimitCase{"TimeLimitInTheBody", stall_for(20s),
                  with([](GetOptions& o) { o.time_limit = 300ms; }),
                  "Timeout was reached: ", TransportError::Stage::Body, 200},
        LimitCase{"TimeLimitBeforeTheAnswer", late(20s),
                  with([](GetOptions& o) { o.time_limit = 300ms; }),
                  "Timeout was reached: ", TransportError::Stage::Request, 0},
        LimitCase{"StalledBody", stall_for(20s), with([](GetOptions& o) {
                    // The delay of 20 s is well over the one-second period, so the stall limit
                    // ends this request while the overall time limit stays at its default.
                    o.stall_limit = {1, std::chrono::seconds(1)};
                  }),
                  "Timeout was reached: Operation too slow", TransportError::Stage::Body, 200},
        LimitCase{"RedirectRule", redirect(302, "/y"), with([](GetOptions& o) {
                    // The text a rule returns is the reason for refusing and ends up after the
                    // colon of the message.
                    o.redirect_rule = [](std::string_view) { return std::string("not there"); };
                  }),
                  "refusing the redirect to URL/y: not there", TransportError::Stage::Request, 0}),
    [](const auto& info) { return info.param.name; });

// Guards callers that pass no options: a default of zero would commonly mean "no limit" to
// libcurl. The redirect rule is the exception and starts out unset.
TEST(PlainGetDefaults, EveryRequestIsBounded) {
  const GetOptions options;
  EXPECT_EQ(options.time_limit, k_time_limit);
  EXPECT_EQ(options.connect_timeout, k_connect_timeout);
  EXPECT_EQ(options.max_body_bytes, youtrack_client::curl::k_max_body_bytes);
  EXPECT_GT(options.stall_limit.period.count(), 0);
  EXPECT_FALSE(options.redirect_rule);
}

TEST_F(PlainGet, OnlyHttpAndHttpsAreSent) {
  // No server is needed, because the scheme alone decides; the error still counts as one of the
  // Request stage.
  const auto e = transport_error([] { get("file:///etc/passwd"); });
  EXPECT_EQ(e.chain().front(),
            "unsupported URL file:///etc/passwd: only http and https are allowed");
  EXPECT_EQ(e.stage(), TransportError::Stage::Request);
}

}  // namespace
}  // namespace tix::http
