// The application as start-up builds it, driven without a socket: routes, the 404 and 405
// answers, the body limit, CORS and the request tracing.

#include <gatekit/web/app.hpp>

#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/detached.hpp>

#include <common/log.hpp>
#include <gatekit/web/layers.hpp>

#include "web_support.hpp"

namespace asio = boost::asio;
namespace web = gatekit::web;
using gatekit_test::call;
using gatekit_test::LogCapture;
using gatekit_test::request_with;
using ::testing::ElementsAre;
using web::http::field;
using web::http::status;
using web::http::verb;

namespace {

// The log line lets a test see whether the handler ran at all and in which request's span. The
// request is taken by value, so it lives in the coroutine's own frame.
asio::awaitable<web::Response> echo_size(web::Request request) {
  common::log::info("gatekit::web", "echo handler ran");
  co_return web::text_response(status::ok, std::to_string(request.message.body().size()));
}

// The application with one extra route, POST /echo, that answers the size of the body it got.
class App : public ::testing::Test {
 protected:
  // The extra route goes through build_router like the real ones, so /echo sits behind the same
  // body limit, CORS and tracing.
  App() {
    web::Router extra;
    extra.post("/echo", echo_size);
    app = web::build_router(t.state, web::Router(), std::move(extra));
  }
  web::Response send(web::Request request) { return call(app, std::move(request)); }

  // Declared before the handler built from its state, so it is destroyed after it.
  gatekit_test::TestState t;
  web::Handler app;
};

struct AnswerCase {
  std::string name;
  verb method;
  std::string target;
  status code;
  std::string body;
  // Empty means that the header must be absent, not that it is blank.
  std::optional<std::string> allow;
};

class Answers : public App, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, AreTheRoutesOwnOrTheServersBareOnes) {
  const auto& c = GetParam();
  const web::Response response = send(web::make_request(c.method, c.target));
  EXPECT_EQ(response.status(), c.code);
  EXPECT_EQ(response.message.body(), c.body);
  EXPECT_EQ(response.header("Allow"), c.allow);
  // Expected on the 404 and 405 answers too, and although the request names no origin.
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), "*");
}

// The query plays no part in matching, but a trailing slash makes a different path. A GET route
// also answers HEAD and so lists both in Allow. The HEAD case still expects the body "ok", since
// no connection is involved here to leave it out.
INSTANTIATE_TEST_SUITE_P(
    Routes, Answers,
    ::testing::Values(
        AnswerCase{"Healthz", verb::get, "/healthz", status::ok, "ok", std::nullopt},
        AnswerCase{"HealthzWithQuery", verb::get, "/healthz?probe=1", status::ok, "ok",
                   std::nullopt},
        AnswerCase{"HeadOfAGetRoute", verb::head, "/healthz", status::ok, "ok", std::nullopt},
        AnswerCase{"PostToAGetRoute", verb::post, "/healthz", status::method_not_allowed, "",
                   "GET,HEAD"},
        AnswerCase{"GetOfAPostRoute", verb::get, "/echo", status::method_not_allowed, "", "POST"},
        AnswerCase{"TrailingSlash", verb::get, "/healthz/", status::not_found, "", std::nullopt},
        AnswerCase{"UnknownPath", verb::get, "/nowhere", status::not_found, "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(App, HealthzIsPlainUtf8Text) {
  const web::Response response = send(web::make_request(verb::get, "/healthz"));
  EXPECT_EQ(response.header("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(App, BodiesUpToFourMebibytesReachTheHandlerAndLongerOnesGet413) {
  // The limit is inclusive: a body of exactly k_body_limit bytes passes and one byte more is
  // refused.
  for (const std::size_t size : {web::k_body_limit, web::k_body_limit + 1}) {
    SCOPED_TRACE(size);
    LogCapture logs;
    const web::Response response = send(request_with(
        verb::post, "/echo", {{"Content-Type", "text/plain"}}, std::string(size, 'x')));
    if (size <= web::k_body_limit) {
      EXPECT_EQ(response.status(), status::ok);
      // The echoed size shows that the handler got the whole body and not a shortened one.
      EXPECT_EQ(response.message.body(), std::to_string(size));
    } else {
      EXPECT_EQ(response.status(), status::payload_too_large);
      // The refusal has to come before the handler, not after it has worked on the body.
      EXPECT_TRUE(logs.named("echo handler ran").empty());
    }
  }
  // What the connection could not keep is refused the same way.
  web::Request cut = web::make_request(verb::post, "/echo");
  // The flag alone must be enough, as the body of this request is empty and well within the limit.
  cut.body_too_large = true;
  EXPECT_EQ(send(std::move(cut)).status(), status::payload_too_large);
}

TEST_F(App, AnswersEveryPreflightItselfAllowingAnyOrigin) {
  const web::Response response =
      send(request_with(verb::options, "/token",
                        {{"Origin", "https://client.example"},
                         {"Access-Control-Request-Method", "POST"},
                         {"Access-Control-Request-Headers", "authorization, content-type"}}));
  EXPECT_EQ(response.status(), status::ok);
  EXPECT_EQ(response.message.body(), "");
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(response.header("Access-Control-Allow-Methods"), "GET,POST,OPTIONS");
  // The requested names come back as a list without the blank after the comma.
  EXPECT_EQ(response.header("Access-Control-Allow-Headers"), "authorization,content-type");
  // Browsers do not accept credentials together with the origin "*", so the header is left out.
  EXPECT_EQ(response.header("Access-Control-Allow-Credentials"), std::nullopt);
  EXPECT_EQ(response.header("Access-Control-Max-Age"), std::nullopt);
}

TEST_F(App, TracesEveryRequestWithTheNextIdAndItsStatus) {
  // Debug is needed here because a successful health check is logged below INFO.
  LogCapture logs("gatekit::web=debug");
  // The counter is shared by the whole process and other tests advance it, so ids are compared
  // relative to its value just before the first request. It holds the id that the next request
  // will take.
  const std::uint64_t first = web::REQUEST_SEQ.load();
  send(web::make_request(verb::get, "/healthz?x=1"));
  send(web::make_request(verb::get, "/healthz/"));
  send(request_with(verb::post, "/echo?q=secret", {{"Content-Type", "text/plain"}}, "abc"));
  send(request_with(verb::options, "/token", {{"Origin", "https://o"}}));

  const auto handled = logs.named("handled request");
  ASSERT_EQ(handled.size(), 4u);
  using Seen = std::tuple<std::string, std::string, std::string, std::uint64_t>;
  std::vector<Seen> seen;
  for (std::size_t i = 0; i < handled.size(); ++i) {
    const auto& e = handled[i];
    // Exactly one span, so requests handled one after another do not nest in each other.
    EXPECT_EQ(e["spans"].size(), 1u);
    EXPECT_EQ(e["span"]["name"], "http_request");
    EXPECT_EQ(e["span"]["request_id"], first + i);
    EXPECT_TRUE(e["fields"]["latency_ms"].is_number_unsigned());
    seen.emplace_back(e["level"], e["span"]["method"], e["span"]["path"], e["fields"]["status"]);
  }
  // The paths carry no query: "/healthz?x=1" is logged as "/healthz" and "q=secret" is gone. Only
  // the successful health check drops to DEBUG; "/healthz/" is a 404 and stays at INFO.
  EXPECT_EQ(seen, (std::vector<Seen>{{"DEBUG", "GET", "/healthz", 200},
                                     {"INFO", "GET", "/healthz/", 404},
                                     {"INFO", "POST", "/echo", 200},
                                     {"INFO", "OPTIONS", "/token", 200}}));
  // What the handler logs stands in its request's span.
  const auto inner = logs.only("echo handler ran");
  EXPECT_EQ(inner["spans"].size(), 1u);
  // The echo request was the third one sent, hence the offset of 2.
  EXPECT_EQ(inner["span"]["request_id"], first + 2);
}

TEST_F(App, RequestIdsStayDistinctUnderConcurrentRequests) {
  LogCapture logs("gatekit::web=info");
  asio::io_context io;
  constexpr int k_requests = 64;
  for (int i = 0; i < k_requests; ++i) {
    // All requests are queued before a thread starts, so run() finds work at once and returns when
    // every request has finished.
    asio::co_spawn(io, app(web::make_request(verb::get, "/nowhere")), asio::detached);
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&io] { io.run(); });
  }
  for (auto& thread : threads) {
    // The log is read only after all threads have ended, when no request can still add to it.
    thread.join();
  }
  std::set<std::uint64_t> ids;
  for (const auto& e : logs.named("handled request")) {
    ids.insert(e["span"]["request_id"].get<std::uint64_t>());
  }
  // The set drops repeated ids, so reaching 64 means that every request was logged and no two
  // shared an id.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(k_requests));
}

TEST_F(App, TheGenericHttpTraceLogsNoQueryAndNoHeader) {
  // Selects the target of the generic trace, not the application's own request log.
  LogCapture logs("http=debug");
  // Marked values are put in the query, two headers and the body, so a leak from any of them shows
  // up in the search below.
  send(request_with(verb::post, "/echo?code=abc",
                    {{"Content-Type", "text/plain"},
                     {"Authorization", "Bearer sekrit"},
                     {"Cookie", "gatekit_session=sekrit"}},
                    "password=sekrit"));
  const auto events = logs.events();
  // Without events the loop would check nothing and the test would pass for no reason.
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) {
    // The whole event is searched as text, so its spans and fields are covered as well as its
    // message.
    EXPECT_EQ(e.dump().find("sekrit"), std::string::npos) << e.dump();
    EXPECT_EQ(e.dump().find("code=abc"), std::string::npos) << e.dump();
  }
  EXPECT_EQ(logs.only("finished processing request")["fields"]["status"], 200);
}

TEST_F(App, AServerErrorIsTracedAsAFailure) {
  web::Router extra;
  extra.get("/broken", web::sync_handler([](const web::Request&) {
              return web::text_response(status::internal_server_error, "Internal Server Error");
            }));
  // A second application on the same state, since the fixture's own has no route that fails.
  const web::Handler broken = web::build_router(t.state, web::Router(), std::move(extra));
  // At this level a failure logged any lower than an error would be missed.
  LogCapture logs("http=error");
  call(broken, web::make_request(verb::get, "/broken"));
  EXPECT_EQ(logs.only("response failed")["fields"]["classification"],
            "Status code: 500 Internal Server Error");
}

// Adds its tag once the inner handler has answered, so the tag ends up behind the handler's text.
// The tag is held by value because the coroutine may be suspended in between; next is only
// referred to and must outlive the call.
asio::awaitable<web::Response> append_to_body(std::string tag, web::Request request,
                                              const web::Handler& next) {
  web::Response response = co_await next(std::move(request));
  response.message.body() += tag;
  co_return response;
}

TEST(Router, MergesDisjointRoutersAndLayersOnlyTheRoutesBeforeIt) {
  // Makes a layer for a given tag. Each request passes a copy of the tag on, so the layer can be
  // used repeatedly.
  auto tagged = [](std::string tag) {
    return [tag](web::Request request, const web::Handler& next) {
      return append_to_body(tag, std::move(request), next);
    };
  };
  web::Router guarded;
  // Takes every method and answers with its name, so the body shows which one arrived.
  guarded.any("/mcp", web::sync_handler([](const web::Request& r) {
                return web::text_response(status::ok, std::string(r.message.method_string()));
              }));
  // Called once /mcp is registered and before the merge, so the layer wraps /mcp alone and /a
  // stays untagged.
  guarded.route_layer(tagged("+guard"));
  web::Router router;
  router.get("/a", web::sync_handler(
                       [](const web::Request&) { return web::text_response(status::ok, "a"); }));
  router.merge(std::move(guarded));
  const web::Handler handler = std::move(router).into_handler();

  // "DELETE" comes from the handler and "+guard" from the layer, so the layer survives the merge.
  EXPECT_EQ(call(handler, web::make_request(verb::delete_, "/mcp")).message.body(), "DELETE+guard");
  EXPECT_EQ(call(handler, web::make_request(verb::get, "/a")).message.body(), "a");
  EXPECT_EQ(call(handler, web::make_request(verb::get, "/b")).status(), status::not_found);

  web::Router clash;
  clash.get("/a", web::sync_handler([](const web::Request&) { return web::healthz(); }));
  web::Router other;
  other.post("/a", web::sync_handler([](const web::Request&) { return web::healthz(); }));
  // Sharing a path is already a clash on merging, even though one router has GET and the other
  // POST.
  EXPECT_THROW(clash.merge(std::move(other)), std::logic_error);
  // Registering the same method and path twice on one router is refused as well, instead of
  // replacing the first handler.
  EXPECT_THROW(
      clash.get("/a", web::sync_handler([](const web::Request&) { return web::healthz(); })),
      std::logic_error);
}

}  // namespace
