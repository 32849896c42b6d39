#include <youtrack_client/client.hpp>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <common/log.hpp>
#include <nlohmann/json.hpp>
#include <tix_test/env.hpp>
#include <tix_test/fake_server.hpp>

#include "client/http.hpp"

namespace {

using namespace std::chrono_literals;
using common::CancellationScope;
using common::CancellationToken;
using nlohmann::ordered_json;
using tix_test::Answer;
using tix_test::FakeServer;
using youtrack_client::client::Client;
using youtrack_client::client::ClientError;
using youtrack_client::client::ClientErrorKind;
using youtrack_client::client::MultipartFile;

constexpr const char* k_token = "perm:dGVzdA==.NDItMQ==.abc";

const char* const k_proxy_variables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                         "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Runs `f` and returns the ClientError it throws; fails the test when it does not throw one.
template <typename F>
ClientError client_error(F&& f) {
  try {
    f();
  } catch (const ClientError& e) {
    return e;
  }
  ADD_FAILURE() << "no ClientError thrown";
  return ClientError::transport("", "");
}

Answer stall(std::chrono::milliseconds how_long) {
  Answer a = Answer::json(200, R"({"value": "a long enough body"})");
  a.mode = Answer::Mode::StallInBody;
  a.delay = how_long;
  return a;
}

Answer close_without_answer() {
  Answer a;
  a.mode = Answer::Mode::CloseWithoutAnswer;
  return a;
}

Answer redirect(unsigned status, std::string location) {
  Answer a = Answer::text(status, "");
  a.headers.emplace_back("Location", std::move(location));
  return a;
}

class ClientTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : k_proxy_variables) {
      m_env.set(v, std::nullopt);
    }
    common::log::Settings settings;
    settings.filter.add("youtrack_client::client", common::log::Level::Debug);
    settings.format = common::log::Format::Json;
    settings.writer = [this](std::string_view line) {
      std::lock_guard lock(m_log_mutex);
      m_log.push_back(ordered_json::parse(line));
    };
    common::log::reinstall_for_tests(std::move(settings));
  }
  void TearDown() override { common::log::reinstall_for_tests(std::nullopt); }

  // The `attempt` fields of the "retrying GET" events, each checked for its url.
  std::vector<unsigned> retry_attempts(const std::string& url) {
    std::lock_guard lock(m_log_mutex);
    std::vector<unsigned> out;
    for (const auto& line : m_log) {
      EXPECT_EQ(line["level"], "DEBUG");
      EXPECT_EQ(line["fields"]["message"], "retrying GET");
      EXPECT_EQ(line["fields"]["url"], url);
      out.push_back(line["fields"]["attempt"].get<unsigned>());
    }
    return out;
  }

  std::string url(const std::string& path) const { return server.base_url() + path; }

  FakeServer server;
  Client client{server.base_url() + "/", k_token};

 private:
  // Proxy variables the tests set go back to what they were.
  tix_test::EnvGuard m_env;
  std::mutex m_log_mutex;
  std::vector<ordered_json> m_log;
};

// --- what every request carries ----------------------------------------------------------

struct OperationCase {
  std::string name;
  std::string method;
  std::string accept;
  std::string content_type_prefix;  // "" when no body is sent
  std::function<void(const Client&)> call;
};

class ClientOperations : public ClientTest, public testing::WithParamInterface<OperationCase> {};

TEST_P(ClientOperations, SendTokenOneAcceptAndNothingElseUnasked) {
  const auto& c = GetParam();
  server.on(c.method, "/api/x", Answer::json(200, R"({"ok":true})"));
  c.call(client);

  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 1u);
  const auto& r = recorded[0];
  EXPECT_EQ(r.method, c.method);
  EXPECT_EQ(r.target, "/api/x?fields=id,name&query=%23Unresolved");
  EXPECT_EQ(r.header("Authorization"), std::string("Bearer ") + k_token);
  EXPECT_EQ(r.header("Accept"), c.accept);
  EXPECT_EQ(std::count_if(r.headers.begin(), r.headers.end(),
                          [](const auto& h) { return h.first == "Accept"; }),
            1);
  EXPECT_FALSE(r.has_header("User-Agent"));
  EXPECT_FALSE(r.has_header("Accept-Encoding"));
  EXPECT_FALSE(r.has_header("Cookie"));
  EXPECT_FALSE(r.has_header("Expect"));
  if (c.content_type_prefix.empty()) {
    EXPECT_FALSE(r.has_header("Content-Type"));
    EXPECT_EQ(r.body, "");
  } else {
    EXPECT_THAT(r.header("Content-Type"), testing::StartsWith(c.content_type_prefix));
  }
}

const std::string k_path = "/api/x?fields=id,name&query=%23Unresolved";

INSTANTIATE_TEST_SUITE_P(
    All, ClientOperations,
    testing::Values(
        OperationCase{"get_json", "GET", "application/json", "",
                      [](const Client& c) { c.get_json<ordered_json>(k_path); }},
        OperationCase{"post_json", "POST", "application/json", "application/json",
                      [](const Client& c) {
                        c.post_json<ordered_json>(k_path, {{"a", 1}});
                      }},
        OperationCase{"post_ignore", "POST", "application/json", "application/json",
                      [](const Client& c) {
                        c.post_ignore(k_path, {{"a", 1}});
                      }},
        OperationCase{"delete_ignore", "DELETE", "application/json", "",
                      [](const Client& c) { c.delete_ignore(k_path); }},
        OperationCase{"post_multipart_json", "POST", "application/json",
                      "multipart/form-data; boundary=",
                      [](const Client& c) {
                        c.post_multipart_json<ordered_json>(k_path, MultipartFile{"f.txt", "x"});
                      }},
        OperationCase{"download", "GET", "*/*", "", [](const Client& c) { c.download(k_path); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(ClientTest, JsonBodyIsCompactInTheValuesKeyOrder) {
  server.on("POST", "/api/commands", Answer::json(200, "{}"));
  ordered_json body = {{"query", "State Fixed"}, {"issues", {{{"idReadable", "A-1"}}}}, {"a", 1}};
  client.post_ignore("/api/commands", body);
  EXPECT_EQ(server.requests().at(0).body,
            R"({"query":"State Fixed","issues":[{"idReadable":"A-1"}],"a":1})");
}

TEST_F(ClientTest, PathGoesOutByteForByte) {
  const std::string path = "/api/issues/A%2F1/../x/./y?fields=id,name&$top=5&q=a%20b";
  server.on("GET", "/api/issues/A%2F1/../x/./y", Answer::json(200, "[]"));
  client.get_json<ordered_json>(path);
  EXPECT_EQ(server.requests().at(0).target, path);
}

struct BaseCase {
  std::string suffix;
  std::string expected_base_suffix;
  std::string expected_target;
};

class ClientBaseUrl : public ClientTest, public testing::WithParamInterface<BaseCase> {};

TEST_P(ClientBaseUrl, TrailingSlashesOfTheBaseGo) {
  Client c(server.base_url() + GetParam().suffix, k_token);
  EXPECT_EQ(c.base_url(), server.base_url() + GetParam().expected_base_suffix);
  server.on("GET", GetParam().expected_target, Answer::json(200, "{}"));
  c.get_json<ordered_json>("/api/admin/projects");
  EXPECT_EQ(server.requests().at(0).target, GetParam().expected_target);
}

INSTANTIATE_TEST_SUITE_P(Suffixes, ClientBaseUrl,
                         testing::Values(BaseCase{"", "", "/api/admin/projects"},
                                         BaseCase{"/", "", "/api/admin/projects"},
                                         BaseCase{"/youtrack///", "/youtrack",
                                                  "/youtrack/api/admin/projects"}));

// --- retries ------------------------------------------------------------------------------

struct RetryCase {
  std::string name;
  std::vector<Answer> answers;
  std::size_t requests;
  std::vector<unsigned> logged_attempts;
  std::vector<std::chrono::milliseconds> min_gaps;
  std::string error;  // "" when the GET succeeds
  std::string body;   // the body returned on success
};

class ClientRetries : public ClientTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(ClientRetries, RetryOnlyTransportFailuresAndServerErrors) {
  const auto& c = GetParam();
  server.on("GET", "/api/x", c.answers);
  std::string error;
  std::string body;
  try {
    body = client.get_with_retry(url("/api/x"), "application/json").bytes;
  } catch (const ClientError& e) {
    error = e.what();
  }
  if (c.error == "transport") {
    EXPECT_THAT(error, testing::StartsWith("transport error to " + url("/api/x") + ": "));
  } else {
    auto expected = c.error;
    if (auto at = expected.find("URL"); at != std::string::npos) {
      expected.replace(at, 3, url("/api/x"));
    }
    EXPECT_EQ(error, expected);
  }
  EXPECT_EQ(body, c.body);
  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), c.requests);
  for (std::size_t i = 0; i < c.min_gaps.size(); ++i) {
    EXPECT_GE(recorded[i + 1].at - recorded[i].at, c.min_gaps[i]) << "gap " << i;
  }
  EXPECT_EQ(retry_attempts(url("/api/x")), c.logged_attempts);
}

// In `error`, "URL" stands for the request URL; "transport" for any Transport error.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ClientRetries,
    testing::Values(
        RetryCase{"ServerErrorThenSuccess",
                  {Answer::json(503, "busy"), Answer::json(200, R"({"id":"1"})")},
                  2,
                  {1},
                  {200ms},
                  "",
                  R"({"id":"1"})"},
        RetryCase{"ThreeServerErrors",
                  {Answer::json(502, "one"), Answer::json(502, "two"), Answer::json(502, "three")},
                  3,
                  {1, 2},
                  {200ms, 800ms},
                  "HTTP 502 from URL: three",
                  ""},
        RetryCase{"ClientErrorAtOnce",
                  {Answer::json(404, "nope")},
                  1,
                  {},
                  {},
                  "HTTP 404 from URL: nope",
                  ""},
        RetryCase{"NoAnswerThenClientError",
                  {close_without_answer(), Answer::json(404, "gone")},
                  2,
                  {1},
                  {200ms},
                  "HTTP 404 from URL: gone",
                  ""},
        RetryCase{"BrokenSuccessBodyAtOnce", {stall(30ms)}, 1, {}, {}, "transport", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(ClientTest, RetryErrorsNameTheRequestUrl) {
  server.on("GET", "/api/x",
            {Answer::json(502, "a"), Answer::json(502, "b"), Answer::json(502, "c")});
  auto e = client_error([&] { client.get_json<ordered_json>("/api/x"); });
  EXPECT_EQ(e.kind(), ClientErrorKind::Status);
  EXPECT_EQ(e.status(), 502);
  EXPECT_EQ(std::string(e.what()), "HTTP 502 from " + url("/api/x") + ": c");
  EXPECT_TRUE(e.causes().empty());
}

// --- single-attempt requests and answer decoding --------------------------------------------

struct OnceCase {
  std::string name;
  std::string method;
  Answer answer;
  ClientErrorKind kind;
  std::function<void(const Client&)> call;
};

class ClientSingleAttempt : public ClientTest, public testing::WithParamInterface<OnceCase> {};

TEST_P(ClientSingleAttempt, WritesAreSentOnce) {
  const auto& c = GetParam();
  server.on(c.method, "/api/x", c.answer);
  auto e = client_error([&] { c.call(client); });
  EXPECT_EQ(e.kind(), c.kind);
  EXPECT_EQ(e.url(), url("/api/x"));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(retry_attempts(url("/api/x")), std::vector<unsigned>{});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ClientSingleAttempt,
    testing::Values(
        OnceCase{"PostServerError", "POST", Answer::json(500, "boom"), ClientErrorKind::Status,
                 [](const Client& c) {
                   c.post_json<ordered_json>("/api/x", {{"a", 1}});
                 }},
        OnceCase{"PostNoAnswer", "POST", close_without_answer(), ClientErrorKind::Transport,
                 [](const Client& c) { c.post_ignore("/api/x", ordered_json::object()); }},
        OnceCase{"DeleteServerError", "DELETE", Answer::json(503, ""), ClientErrorKind::Status,
                 [](const Client& c) { c.delete_ignore("/api/x"); }},
        OnceCase{"PostJsonNoContent", "POST", Answer::json(204, ""), ClientErrorKind::Decode,
                 [](const Client& c) {
                   c.post_json<ordered_json>("/api/x", {{"a", 1}});
                 }},
        OnceCase{"GetTrailingGarbage", "GET", Answer::json(200, R"({"a":1} x)"),
                 ClientErrorKind::Decode,
                 [](const Client& c) { c.get_json<ordered_json>("/api/x"); }},
        OnceCase{"GetHtmlPage", "GET", Answer::text(200, "<html></html>", "text/html"),
                 ClientErrorKind::Decode,
                 [](const Client& c) { c.get_json<ordered_json>("/api/x"); }}),
    [](const auto& info) { return info.param.name; });

// --- limits: a response that never ends ------------------------------------------------------

Answer endless(unsigned status) {
  Answer a = Answer::text(status, "");
  a.mode = Answer::Mode::EndlessBody;
  return a;
}

struct EndlessCase {
  std::string name;
  std::string method;
  unsigned status;
};

class ClientBodyLimit : public ClientTest, public testing::WithParamInterface<EndlessCase> {};

// Whatever its status, an answer past the cap is a transport failure, and one is enough: asking
// again would only stream as much once more.
TEST_P(ClientBodyLimit, EndsAsATransportErrorWithoutRetry) {
  const auto& c = GetParam();
  constexpr std::size_t k_cap = 1024 * 1024;
  const Client capped(server.base_url(),
                      std::make_shared<youtrack_client::client::CurlExchanger>(k_token, k_cap));
  server.on(c.method, "/api/x", endless(c.status));
  auto e = client_error([&] {
    if (c.method == "GET") {
      capped.get_json<ordered_json>("/api/x");
    } else {
      capped.post_ignore("/api/x", {{"a", 1}});
    }
  });
  EXPECT_EQ(e.kind(), ClientErrorKind::Transport);
  EXPECT_EQ(std::string(e.what()), "transport error to " + url("/api/x") +
                                       ": response body is larger than the 1 MiB limit");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(retry_attempts(url("/api/x")), std::vector<unsigned>{});
}

INSTANTIATE_TEST_SUITE_P(Statuses, ClientBodyLimit,
                         testing::Values(EndlessCase{"GetOk", "GET", 200},
                                         EndlessCase{"GetNotFound", "GET", 404},
                                         EndlessCase{"GetServerError", "GET", 500},
                                         EndlessCase{"PostOk", "POST", 200}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ClientTest, EveryClientHasTheBodyCap) {
  server.on("GET", "/api/x", endless(200));
  auto e = client_error([&] { client.download("/api/x"); });
  EXPECT_EQ(std::string(e.what()), "transport error to " + url("/api/x") +
                                       ": response body is larger than the 256 MiB limit");
}

// --- a password in the base URL ------------------------------------------------------------------

TEST_F(ClientTest, UserinfoOfTheBaseUrlIsNeverShown) {
  const std::string shown = "http://***@127.0.0.1:" + std::to_string(server.port());
  std::string base = server.base_url();
  base.insert(base.find("://") + 3, "alice:s3cret@");
  const Client with_password(base, k_token);

  server.on("GET", "/api/x",
            {Answer::json(502, "a"), Answer::json(502, "b"), Answer::json(502, "c")});
  auto status = client_error([&] { with_password.get_json<ordered_json>("/api/x"); });
  EXPECT_EQ(std::string(status.what()), "HTTP 502 from " + shown + "/api/x: c");
  EXPECT_EQ(status.url(), shown + "/api/x");
  EXPECT_EQ(retry_attempts(shown + "/api/x"), (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer " + std::string(k_token));

  server.on("GET", "/api/bad", Answer::json(200, "not json"));
  auto decode = client_error([&] { with_password.get_json<ordered_json>("/api/bad"); });
  EXPECT_THAT(decode.what(), testing::StartsWith("decode response from " + shown + "/api/bad: "));

  // Nothing listens on port 1 of the loopback host.
  const Client unreachable("http://alice:s3cret@127.0.0.1:1", k_token);
  auto transport = client_error([&] { unreachable.post_ignore("/api/x", {{"a", 1}}); });
  EXPECT_THAT(transport.what(),
              testing::StartsWith("transport error to http://***@127.0.0.1:1/api/x: "));
  for (const auto& part : transport.chain()) {
    EXPECT_THAT(part, testing::Not(testing::HasSubstr("s3cret")));
  }
}

TEST_F(ClientTest, IgnoringWritesAcceptNoContentAndJsonMayEndInWhitespace) {
  server.on("POST", "/api/x", Answer::json(204, ""));
  server.on("DELETE", "/api/x", Answer::json(204, ""));
  server.on("GET", "/api/x", Answer::json(200, "{\"a\":[1,2]}\n"));
  EXPECT_NO_THROW(client.post_ignore("/api/x", {{"a", 1}}));
  EXPECT_NO_THROW(client.delete_ignore("/api/x"));
  EXPECT_EQ(client.get_json<ordered_json>("/api/x"), ordered_json::parse(R"({"a":[1,2]})"));
}

TEST_F(ClientTest, DecodeErrorCarriesTheReadersMessageAsCause) {
  server.on("GET", "/api/x", Answer::json(200, "{"));
  auto e = client_error([&] { client.get_json<ordered_json>("/api/x"); });
  EXPECT_EQ(e.kind(), ClientErrorKind::Decode);
  ASSERT_EQ(e.causes().size(), 1u);
  EXPECT_EQ(std::string(e.what()), "decode response from " + url("/api/x") + ": " + e.causes()[0]);
}

TEST_F(ClientTest, InvalidUtf8ErrorBodyIsCarriedWithReplacementCharacters) {
  server.on("POST", "/api/x", Answer::text(400, "bad \xFF\xFE value \xE2\x82", "text/plain"));
  auto e = client_error([&] { client.post_ignore("/api/x", {{"a", 1}}); });
  EXPECT_EQ(e.kind(), ClientErrorKind::Status);
  EXPECT_EQ(e.status(), 400);
  EXPECT_EQ(e.body(), "bad \xEF\xBF\xBD\xEF\xBF\xBD value \xEF\xBF\xBD");
}

TEST_F(ClientTest, MultipartBodyHoldsOneFilePartWithoutItsOwnContentType) {
  server.on("POST", "/api/issues/A-1/attachments", Answer::json(200, R"([{"id":"8-1"}])"));
  auto answer = client.post_multipart_json<ordered_json>(
      "/api/issues/A-1/attachments", MultipartFile{"notes \"v2\".txt", "line one\r\n--tricky"});
  EXPECT_EQ(answer[0]["id"], "8-1");
  const auto r = server.requests().at(0);
  const auto content_type = r.header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_THAT(content_type, testing::StartsWith(prefix));
  const auto boundary = content_type.substr(prefix.size());
  EXPECT_EQ(r.body, "--" + boundary +
                        "\r\nContent-Disposition: form-data; name=\"file\"; "
                        "filename=\"notes %22v2%22.txt\"\r\n\r\nline one\r\n--tricky\r\n--" +
                        boundary + "--\r\n");
}

// --- downloads ----------------------------------------------------------------------------

struct ContentTypeCase {
  std::string header;
  std::optional<std::string> expected;
};

class ClientDownloadContentType : public ClientTest,
                                  public testing::WithParamInterface<ContentTypeCase> {};

TEST_P(ClientDownloadContentType, KeptVerbatimOnlyWhenTabsAndPrintableAscii) {
  server.on("GET", "/api/files/7", Answer::text(200, "\x89PNG", GetParam().header));
  auto file = client.download("api/files/7?sign=x");
  EXPECT_EQ(file.url, url("/api/files/7?sign=x"));
  EXPECT_EQ(file.bytes, "\x89PNG");
  EXPECT_EQ(file.content_type, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Headers, ClientDownloadContentType,
                         testing::Values(ContentTypeCase{"image/png", "image/png"},
                                         ContentTypeCase{"text/plain; charset=UTF-8",
                                                         "text/plain; charset=UTF-8"},
                                         ContentTypeCase{"text/plain;\tq=1", "text/plain;\tq=1"},
                                         ContentTypeCase{"text/pl\xC3\xA4in", std::nullopt},
                                         ContentTypeCase{"text/\x7F", std::nullopt}));

TEST_F(ClientTest, DownloadSendsTheTokenOnlyToTheInstancesOrigin) {
  FakeServer files;
  files.on("GET", "/f/1", Answer::text(200, "elsewhere", "application/octet-stream"));
  server.on("GET", "/api/files/1", Answer::text(200, "here", "application/octet-stream"));

  EXPECT_EQ(client.download("/api/files/1").bytes, "here");
  auto other = client.download(files.base_url() + "/f/1");
  EXPECT_EQ(other.bytes, "elsewhere");
  EXPECT_EQ(other.url, files.base_url() + "/f/1");

  EXPECT_EQ(server.requests().at(0).header("Authorization"), std::string("Bearer ") + k_token);
  EXPECT_FALSE(files.requests().at(0).has_header("Authorization"));
}

// --- refusals before anything is sent -----------------------------------------------------

class ClientBadToken : public ClientTest, public testing::WithParamInterface<std::string> {};

TEST_P(ClientBadToken, NeverReachesTheServerAndGetStillCountsItsAttempts) {
  Client bad(server.base_url(), GetParam());

  auto get = client_error([&] { bad.get_json<ordered_json>("/api/x"); });
  auto post = client_error([&] { bad.post_ignore("/api/x", {{"a", 1}}); });

  EXPECT_EQ(get.kind(), ClientErrorKind::Transport);
  EXPECT_EQ(post.kind(), ClientErrorKind::Transport);
  EXPECT_THAT(std::string(get.what()), testing::StartsWith("transport error to " + url("/api/x")));
  EXPECT_EQ(std::string(get.what()).find(GetParam()), std::string::npos);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(retry_attempts(url("/api/x")), (std::vector<unsigned>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Tokens, ClientBadToken,
                         testing::Values("perm:abc\nX-Injected: 1", "perm:abc\r", "perm abc",
                                         "perm:\tabc", "perm:\x7F", "perm:\xC3\xA9"));

struct UrlCase {
  std::string base;
  std::string source;
};

class ClientBadUrl : public ClientTest, public testing::WithParamInterface<UrlCase> {};

TEST_P(ClientBadUrl, OnlyAbsoluteHttpUrlsAreSent) {
  Client c(GetParam().base, k_token);
  auto e = client_error([&] { c.delete_ignore("/api/x"); });
  EXPECT_EQ(e.kind(), ClientErrorKind::Transport);
  EXPECT_EQ(e.url(), GetParam().base + "/api/x");
  EXPECT_EQ(e.source(), GetParam().source);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ClientBadUrl,
    testing::Values(UrlCase{"", "relative URL without a base"},
                    UrlCase{"127.0.0.1:1", "relative URL without a base"},
                    UrlCase{"ftp://127.0.0.1:1", "URL scheme \"ftp\" is not allowed"},
                    UrlCase{"file:///etc", "URL scheme \"file\" is not allowed"}));

// --- redirects ----------------------------------------------------------------------------

TEST_F(ClientTest, RedirectWithinTheOriginKeepsTheToken) {
  server.on("GET", "/api/old", redirect(301, "/api/new"));
  server.on("GET", "/api/new", Answer::json(200, R"({"moved":true})"));
  EXPECT_EQ(client.get_json<ordered_json>("/api/old")["moved"], true);
  auto followed = server.requests_to("GET", "/api/new");
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0].header("Authorization"), std::string("Bearer ") + k_token);
}

class ClientRedirectElsewhere : public ClientTest, public testing::WithParamInterface<unsigned> {};

TEST_P(ClientRedirectElsewhere, ToAnotherPortDropsTheToken) {
  FakeServer other;
  other.on("GET", "/landing", Answer::json(200, "{}"));
  server.on("GET", "/api/x", redirect(GetParam(), other.base_url() + "/landing"));
  server.on("POST", "/api/x", redirect(GetParam(), other.base_url() + "/next"));

  client.get_json<ordered_json>("/api/x");
  auto landed = other.requests_to("GET", "/landing");
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_FALSE(landed[0].has_header("Authorization"));
  EXPECT_EQ(landed[0].header("Accept"), "application/json");

  // Once dropped, the token stays dropped, also back at the first origin.
  if (GetParam() == 307 || GetParam() == 308) {
    other.on("POST", "/next", Answer::json(404, "{}"));  // still a POST, so it fails here
    EXPECT_THROW(client.post_ignore("/api/x", {{"a", 1}}), ClientError);
  } else {
    other.on("GET", "/next", redirect(GetParam(), server.base_url() + "/back"));
    server.on("GET", "/back", Answer::json(200, "{}"));
    client.post_ignore("/api/x", {{"a", 1}});
    auto back = server.requests_to("GET", "/back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0].has_header("Authorization"));
    EXPECT_EQ(back[0].body, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, ClientRedirectElsewhere,
                         testing::Values(301u, 302u, 303u, 307u));

TEST_F(ClientTest, RedirectsAreBoundedAndStayOnHttp) {
  server.on("GET", "/loop", redirect(302, "/loop"));
  server.on("DELETE", "/loop", redirect(302, "/loop"));
  server.on("POST", "/ftp", redirect(302, "ftp://127.0.0.1/x"));
  auto loop = client_error([&] { client.delete_ignore("/loop"); });
  EXPECT_EQ(loop.kind(), ClientErrorKind::Transport);
  EXPECT_EQ(loop.url(), url("/loop"));
  EXPECT_EQ(loop.source(), "too many redirects");
  EXPECT_EQ(server.requests().size(), 11u);  // DELETE, then 10 followed hops as GET

  server.clear_requests();
  auto ftp = client_error([&] { client.post_ignore("/ftp", {{"a", 1}}); });
  EXPECT_EQ(ftp.kind(), ClientErrorKind::Transport);
  EXPECT_EQ(server.requests().size(), 1u);
}

// --- proxies ------------------------------------------------------------------------------

class ClientProxy : public ClientTest, public testing::WithParamInterface<std::string> {};

TEST_P(ClientProxy, TakenFromTheEnvironmentInEitherCase) {
  FakeServer proxy;
  proxy.on("GET", "http://youtrack.invalid/api/x", Answer::json(200, R"({"via":"proxy"})"));
  ::setenv(GetParam().c_str(), proxy.base_url().c_str(), 1);
  Client through("http://youtrack.invalid", k_token);
  EXPECT_EQ(through.get_json<ordered_json>("/api/x")["via"], "proxy");
  EXPECT_EQ(proxy.requests().at(0).target, "http://youtrack.invalid/api/x");
}

INSTANTIATE_TEST_SUITE_P(Variables, ClientProxy,
                         testing::Values("http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"));

TEST_F(ClientTest, NoProxyListGoesDirect) {
  FakeServer proxy;
  ::setenv("HTTP_PROXY", proxy.base_url().c_str(), 1);
  ::setenv("NO_PROXY", "127.0.0.1", 1);
  server.on("GET", "/api/x", Answer::json(200, "{}"));
  client.get_json<ordered_json>("/api/x");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(proxy.requests().empty());
}

// --- cancellation -------------------------------------------------------------------------

void wait_for_requests(const FakeServer& server, std::size_t n) {
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (server.requests().size() < n && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(5ms);
  }
}

struct CancelCase {
  std::string name;
  Answer answer;
};

class ClientCancellation : public ClientTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(ClientCancellation, CancelledTokenEndsTheGetWithTransport) {
  server.on("GET", "/api/x", GetParam().answer);
  CancellationToken token;
  std::optional<ClientError> error;
  std::thread worker([&] {
    CancellationScope scope(token);
    error = client_error([&] { client.get_json<ordered_json>("/api/x"); });
  });
  wait_for_requests(server, 1);
  token.cancel();
  worker.join();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), ClientErrorKind::Transport);
  EXPECT_EQ(error->source(), "request was cancelled");
  EXPECT_EQ(server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Moments, ClientCancellation,
                         testing::Values(CancelCase{"StalledBody", stall(60s)},
                                         CancelCase{"SlowAnswer",
                                                    [] {
                                                      Answer a = Answer::json(200, "{}");
                                                      a.delay = 60s;
                                                      return a;
                                                    }()},
                                         CancelCase{"RetryWait", Answer::json(503, "busy")}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ClientTest, AlreadyCancelledTokenSendsNothing) {
  CancellationToken token;
  token.cancel();
  CancellationScope scope(token);
  auto e = client_error([&] { client.post_ignore("/api/x", {{"a", 1}}); });
  EXPECT_EQ(e.source(), "request was cancelled");
  EXPECT_TRUE(server.requests().empty());
}

// --- sharing ------------------------------------------------------------------------------

TEST_F(ClientTest, CopiesServeConcurrentRequests) {
  server.on("GET", "/api/x", Answer::json(200, R"({"n":1})"));
  constexpr int k_threads = 8;
  constexpr int k_each = 10;
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < k_threads; ++t) {
    threads.emplace_back([copy = client, &ok] {
      for (int i = 0; i < k_each; ++i) {
        if (copy.get_json<ordered_json>("/api/x")["n"] == 1) {
          ++ok;
        }
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(ok.load(), k_threads * k_each);
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(k_threads * k_each));
}

TEST_F(ClientTest, RequestsReuseTheClientsKeepAliveConnection) {
  server.on("GET", "/api/x", Answer::json(200, "{}"));
  server.on("POST", "/api/x", Answer::json(200, "{}"));
  Client copy = client;
  client.get_json<ordered_json>("/api/x");
  copy.post_ignore("/api/x", {{"a", 1}});
  client.get_json<ordered_json>("/api/x");
  Client fresh(server.base_url(), k_token);
  fresh.get_json<ordered_json>("/api/x");

  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[1].connection, recorded[0].connection);
  EXPECT_EQ(recorded[2].connection, recorded[0].connection);
  EXPECT_NE(recorded[3].connection, recorded[0].connection);
}

TEST_F(ClientTest, HttpsIsVerifiedAgainstTheBuiltInRoots) {
  // The fake server speaks plain HTTP, so the TLS handshake cannot succeed.
  Client tls("https://127.0.0.1:" + std::to_string(server.port()), k_token);
  auto e = client_error([&] { tls.delete_ignore("/api/x"); });
  EXPECT_EQ(e.kind(), ClientErrorKind::Transport);
}

}  // namespace
