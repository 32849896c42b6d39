// The discovery documents, client registration and the shared error answers, through the
// application over a real database file.

#include <gatekit/web/oauth_as/registration.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/ip/address.hpp>

#include <gatekit/web/oauth_as/answers.hpp>
#include <gatekit/web/oauth_as/metadata.hpp>

#include "web_oauth_support.hpp"

namespace web = gatekit::web;
namespace oauth_as = gatekit::web::oauth_as;
using gatekit_test::call;
using gatekit_test::LogCapture;
using gatekit_test::request_with;
using web::http::status;

namespace {

// One row of the discovery table. base is the text given to HttpConfig; resource is expected as
// the resource and the issuer, and authorization_server as the prefix of the three endpoint URLs.
// The last two agree in the rows below but are compared in separate places.
struct MetadataCase {
  std::string name;
  std::string base;
  std::string resource;
  std::string authorization_server;
};

class Metadata : public ::testing::TestWithParam<MetadataCase> {};

// The bodies are compared as whole strings, so a reordered, added or dropped key fails the test,
// not just a wrong value.
TEST_P(Metadata, NamesTheEndpointsUnderTheBaseURLInTableOrder) {
  gatekit_test::TestDb db;
  // The state is put together by hand because the base URL has to come from the row and is fixed
  // once HttpConfig is built. Each row gets its own database directory.
  const auto state = std::make_shared<const web::AppState>(
      web::AppState{db.pool,
                    gatekit::crypto::Crypto(
                        gatekit::crypto::decode_master_key(gatekit_test::k_master_key_text).view()),
                    web::HttpConfig("127.0.0.1:0", db.dir.url(), GetParam().base, std::nullopt),
                    web::session::SessionSigner(gatekit_test::k_session_key),
                    std::make_shared<gatekit_test::NoUpstream>()});
  const auto app = web::build_router(state, {}, {});
  const std::string& r = GetParam().resource;

  const auto resource =
      call(app, request_with(web::http::verb::get, "/.well-known/oauth-protected-resource"));
  EXPECT_EQ(resource.status(), status::ok);
  EXPECT_EQ(resource.header("Content-Type").value_or(""), "application/json");
  // The discovery answers carry no Cache-Control, unlike the registration answers, which are sent
  // with no-store.
  EXPECT_EQ(resource.header("Cache-Control"), std::nullopt);
  // The same URL appears as the resource and as the single authorization server: the service is
  // its own issuer.
  EXPECT_EQ(
      resource.message.body(),
      R"({"resource":")" + r + R"(","authorization_servers":[")" + r +
          R"("],"bearer_methods_supported":["header"],"scopes_supported":["offline_access"]})");

  const auto server =
      call(app, request_with(web::http::verb::get, "/.well-known/oauth-authorization-server"));
  EXPECT_EQ(server.status(), status::ok);
  EXPECT_EQ(server.header("Content-Type").value_or(""), "application/json");
  const std::string& a = GetParam().authorization_server;
  // For the sub_path row the issuer ends in /tix and the token endpoint in /tix/token, so the
  // endpoints hang below the configured path and not below the host's root.
  EXPECT_EQ(server.message.body(),
            R"({"issuer":")" + r + R"(","authorization_endpoint":")" + a +
                R"(/authorize","token_endpoint":")" + a + R"(/token","registration_endpoint":")" +
                a +
                R"(/register","response_types_supported":["code"],"grant_types_supported":)"
                R"(["authorization_code","refresh_token"],"code_challenge_methods_supported":)"
                R"(["S256"],"token_endpoint_auth_methods_supported":["none"],)"
                R"("scopes_supported":["offline_access"]})");

  // No variant with the resource's path appended.
  EXPECT_EQ(
      call(app, request_with(web::http::verb::get, "/.well-known/oauth-protected-resource/mcp"))
          .status(),
      status::not_found);
}

// A base with two trailing slashes loses both, and the sub-path row loses the slash after /tix but
// keeps the path. Without this, joining "/token" would give a double slash. The lambda uses name
// as the test's suffix, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Metadata,
    ::testing::Values(MetadataCase{"plain", "https://mcp.example.com", "https://mcp.example.com",
                                   "https://mcp.example.com"},
                      MetadataCase{"trailing_slashes", "https://mcp.example.com//",
                                   "https://mcp.example.com", "https://mcp.example.com"},
                      MetadataCase{"sub_path", "https://h.example/tix/", "https://h.example/tix",
                                   "https://h.example/tix"}),
    [](const auto& info) { return info.param.name; });

struct AllowCase {
  std::string uri;
  bool allowed;
};

class AllowList : public ::testing::TestWithParam<AllowCase> {};

// The URI is added to the failure message because this suite has no name generator, and a failing
// row would otherwise show up by its index.
TEST_P(AllowList, AdmitsTheFixedCallbacksAndPlainHttpLoopbackOnly) {
  EXPECT_EQ(oauth_as::is_allowed_redirect(GetParam().uri), GetParam().allowed) << GetParam().uri;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllowList,
    ::testing::Values(
        AllowCase{"https://claude.ai/api/mcp/auth_callback", true},
        AllowCase{"https://claude.com/api/mcp/auth_callback", true},
        AllowCase{"https://claude.ai/api/mcp/auth_callback/", false},
        AllowCase{"https://claude.ai/api/mcp/auth_callback?x=1", false},
        AllowCase{"http://localhost/cb", true},
        AllowCase{"http://localhost:33418/oauth/callback", true},
        AllowCase{"http://LocalHost:8080/cb", true}, AllowCase{"HTTP://localhost/cb", true},
        AllowCase{"http://127.0.0.1:9000/cb?x=1#f", true}, AllowCase{"http://127.1/cb", true},
        AllowCase{"http://0x7f.0.0.1/", true}, AllowCase{"http://[::1]:8080/cb", true},
        AllowCase{"http://user@localhost/cb", true}, AllowCase{"https://localhost/cb", false},
        AllowCase{"http://localhost2/cb", false}, AllowCase{"http://localhost.evil.com/cb", false},
        AllowCase{"http://localhost@evil.com/cb", false}, AllowCase{"http://127.0.0.2/cb", false},
        AllowCase{"http://0.0.0.0/cb", false}, AllowCase{"http://1.2.3.4.5/cb", false},
        AllowCase{"http://[::2]/cb", false}, AllowCase{"localhost/cb", false},
        AllowCase{"http:localhost", false}, AllowCase{"", false},
        AllowCase{"javascript:alert(1)", false}));

TEST(ClientRegisteredRedirect, MatchesOneStoredEntryByteForByte) {
  const std::string stored = R"(["http://localhost:3000/cb"])";
  EXPECT_TRUE(oauth_as::client_registered_redirect(stored, "http://localhost:3000/cb"));
  EXPECT_FALSE(oauth_as::client_registered_redirect(stored, "http://localhost:3000/cb/"));
  EXPECT_FALSE(oauth_as::client_registered_redirect(stored, "http://127.0.0.1:3000/cb"));
  EXPECT_FALSE(oauth_as::client_registered_redirect("not json", "http://localhost:3000/cb"));
  EXPECT_FALSE(oauth_as::client_registered_redirect(R"({"a":1})", "http://localhost:3000/cb"));
}

// GoogleTest builds a new fixture for each test, so each starts with an empty client table and a
// newly built router; the counts below rely on that.
class Registration : public ::testing::Test {
 public:
  // The peer is set by hand because the hourly allowance is counted per address and no socket
  // supplies one here. It must be a literal IP address, since make_address throws on other text.
  web::Response post(std::string body, std::string content_type = "application/json",
                     std::string peer = "192.0.2.1") const {
    web::Request request = request_with(web::http::verb::post, "/register",
                                        {{"Content-Type", content_type}}, std::move(body));
    request.peer = boost::asio::ip::make_address(peer);
    return call(app, std::move(request));
  }
  std::int64_t clients() const { return t.db.scalar("SELECT count(*) AS v FROM oauth_clients"); }

  // t must stay declared before app: members are initialized in declaration order, and building
  // the router reads t.state.
  gatekit_test::TestState t;
  web::Handler app = web::build_router(t.state, {}, {});
};

TEST_F(Registration, StoresAPublicClientAndEchoesItsMetadata) {
  LogCapture logs;
  // The request holds a repeated URI, an authentication method that needs a secret, and a scope.
  // The answer keeps the repeat and the order of the URIs, replaces the method with "none" and
  // leaves the scope out.
  const auto response = post(
      R"({"redirect_uris":["http://localhost:9/b","http://127.0.0.1/a","http://localhost:9/b"],)"
      R"("client_name":"Inspector","token_endpoint_auth_method":"client_secret_basic","scope":"x"})");
  ASSERT_EQ(response.status(), status::created) << response.message.body();
  EXPECT_EQ(response.header("Cache-Control").value_or(""), "no-store");
  EXPECT_EQ(response.header("Content-Type").value_or(""), "application/json");
  const auto body = nlohmann::ordered_json::parse(response.message.body());
  const std::string id = body["client_id"];
  // 43 characters is the length of 32 bytes in unpadded base64url: 256 bits at 6 bits a character
  // is 42.7, rounded up.
  EXPECT_EQ(id.size(), 43u);
  // The id differs from run to run, so it is read from the answer first and then placed into the
  // expected text.
  EXPECT_EQ(response.message.body(),
            R"({"client_id":")" + id +
                R"(","redirect_uris":["http://localhost:9/b","http://127.0.0.1/a",)"
                R"("http://localhost:9/b"],"client_name":"Inspector",)"
                R"("token_endpoint_auth_method":"none","grant_types":["authorization_code",)"
                R"("refresh_token"],"response_types":["code"]})");
  // The row is read back to show what was kept: the URI list as JSON text, no secret hash, and
  // null metadata even though the request carried fields the service does not use.
  const auto row = gatekit::db::get_oauth_client(t.db.pool, id);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->redirect_uris,
            R"(["http://localhost:9/b","http://127.0.0.1/a","http://localhost:9/b"])");
  EXPECT_EQ(row->client_name, "Inspector");
  EXPECT_EQ(row->client_secret_hash, std::nullopt);
  EXPECT_EQ(row->metadata, std::nullopt);
  const auto event = logs.only("registered oauth client");
  EXPECT_EQ(event["fields"]["client_id"], id);
  EXPECT_EQ(event["fields"]["client_name"], "Inspector");

  // A name is optional and is answered as null when absent. A further registration from the same
  // address gets its own id and its own row, hence the count of 2.
  const auto again = post(R"({"redirect_uris":["http://localhost/cb"]})");
  ASSERT_EQ(again.status(), status::created);
  const auto second = nlohmann::json::parse(again.message.body());
  EXPECT_NE(second["client_id"], id);
  EXPECT_TRUE(second["client_name"].is_null());
  EXPECT_EQ(clients(), 2);
}

struct RefusalCase {
  std::string name;
  std::string body;
  std::string content_type;
  status code;
  std::string answer;  // exact body, or its beginning when it ends in "..."
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from Registration.
class RegistrationRefusals : public Registration,
                             public ::testing::WithParamInterface<RefusalCase> {};

// The zero count at the end depends on each row having its own fixture, and it shows that a
// refusal happens before the insert.
TEST_P(RegistrationRefusals, StoreNothingAndAreNeverCached) {
  const auto& c = GetParam();
  const auto response = post(c.body, c.content_type);
  EXPECT_EQ(response.status(), c.code);
  // The three dots mark an answer whose tail is not pinned down. They are cut off before
  // comparing: the 43 characters of "Failed to parse the request body as JSON..." leave a
  // 40-character beginning to match.
  if (c.answer.ends_with("...")) {
    EXPECT_THAT(response.message.body(),
                ::testing::StartsWith(c.answer.substr(0, c.answer.size() - 3)));
  } else {
    EXPECT_EQ(response.message.body(), c.answer);
  }
  EXPECT_EQ(response.header("Cache-Control").value_or(""), "no-store");
  EXPECT_EQ(clients(), 0);
}

// Eleven URIs, one above the limit of 10. Each is an allowed loopback URI, so the number of
// entries is the sole reason for the refusal.
const std::string k_eleven_uris = [] {
  std::string body = R"({"redirect_uris":[)";
  for (int i = 0; i < 11; ++i) {
    // The comma goes before each entry but the first, which keeps the array valid JSON.
    body += (i ? "," : "") + fmt::format(R"("http://localhost/{}")", i);
  }
  return body + "]}";
}();

// Errors about the metadata are OAuth JSON; errors from reading the body as JSON are plain text.
// Broken JSON answers 400, while well-formed JSON with a field of the wrong type answers 422. A
// single URI off the list refuses the whole request, even beside an allowed one. The too_large
// name of 70000 characters passes the 65536-byte limit by itself. The R"x( delimiter is needed
// because that text contains a parenthesis followed by a quote, which would end a plain raw string
// early.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationRefusals,
    ::testing::Values(
        RefusalCase{"only_a_name", R"({"client_name":"x"})", "application/json",
                    status::bad_request,
                    R"({"error":"invalid_redirect_uri","error_description":"at least one )"
                    R"(redirect_uri is required"})"},
        RefusalCase{"empty_list", R"({"redirect_uris":[]})", "application/json",
                    status::bad_request,
                    R"({"error":"invalid_redirect_uri","error_description":"at least one )"
                    R"(redirect_uri is required"})"},
        RefusalCase{"one_off_the_list",
                    R"({"redirect_uris":["http://localhost/a","https://evil.example/cb"]})",
                    "application/json", status::bad_request,
                    R"({"error":"invalid_redirect_uri","error_description":"redirect_uri is not )"
                    R"x(an allowed callback (Claude callback or loopback)"})x"},
        RefusalCase{"too_many_uris", k_eleven_uris, "application/json", status::bad_request,
                    R"({"error":"invalid_redirect_uri","error_description":"at most 10 )"
                    R"(redirect_uris may be registered"})"},
        RefusalCase{"too_large",
                    R"({"redirect_uris":["http://localhost/cb"],"client_name":")" +
                        std::string(70000, 'n') + "\"}",
                    "application/json", status::payload_too_large,
                    R"({"error":"invalid_client_metadata","error_description":"the registration )"
                    R"(request is larger than 65536 bytes"})"},
        RefusalCase{"not_json_content", R"({"redirect_uris":["http://localhost/cb"]})",
                    "text/plain", status::unsupported_media_type,
                    "Expected request with `Content-Type: application/json`"},
        RefusalCase{"malformed", "{", "application/json", status::bad_request,
                    "Failed to parse the request body as JSON..."},
        RefusalCase{"uris_not_an_array", R"({"redirect_uris":"http://localhost/cb"})",
                    "application/json", status::unprocessable_entity,
                    "Failed to deserialize the JSON body into the target type..."},
        RefusalCase{"name_not_text", R"({"redirect_uris":["http://localhost/cb"],"client_name":1})",
                    "application/json", status::unprocessable_entity,
                    "Failed to deserialize the JSON body into the target type..."}),
    [](const auto& info) { return info.param.name; });

TEST_F(Registration, AllowsTwentyRegistrationsPerAddressAndHour) {
  const std::string body = R"({"redirect_uris":["http://localhost/cb"]})";
  // ASSERT stops at the first refusal and prints its index, since the check of the 21st request
  // means nothing unless 20 were admitted.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(post(body).status(), status::created) << i;
  }
  const auto refused = post(body);
  EXPECT_EQ(refused.status(), status::too_many_requests);
  EXPECT_EQ(refused.message.body(),
            R"({"error":"temporarily_unavailable","error_description":"too many client )"
            R"(registrations from this address; try again later"})");
  // A missing header becomes "0", which fails the lower bound cleanly instead of making stoi
  // throw. The value is checked as a range because the window started with the first registration:
  // if the loop took 2 seconds, about 3598 remain.
  const int retry_after = std::stoi(std::string(refused.header("Retry-After").value_or("0")));
  EXPECT_GT(retry_after, 3500);
  EXPECT_LE(retry_after, 3600);
  // Another address has its own allowance, and refused requests count for nothing.
  EXPECT_EQ(post(body, "application/json", "192.0.2.2").status(), status::created);
  // 20 from the first address and 1 from the second; the refused request left no row.
  EXPECT_EQ(clients(), 21);
}

// The limiter takes the time in seconds as an argument, so an hour passes here without waiting. A
// result of 0 means admitted; another value is the number of seconds to wait.
TEST(RegistrationLimiter, OpensANewWindowAfterAnHour) {
  oauth_as::RegistrationLimiter limiter(2);
  EXPECT_EQ(limiter.try_acquire("a", 1000), 0);
  EXPECT_EQ(limiter.try_acquire("a", 1500), 0);
  // The window opened with the first call at 1000 and ends at 1000 + 3600 = 4600, so 3000 seconds
  // remain at 1600. The call at 1500 did not move its start.
  EXPECT_EQ(limiter.try_acquire("a", 1600), 3000);
  // Each key has its own count, so "b" is admitted while "a" is full.
  EXPECT_EQ(limiter.try_acquire("b", 1600), 0);
  // 4600 is exactly the end of the window and already belongs to the next one.
  EXPECT_EQ(limiter.try_acquire("a", 4600), 0);
}

TEST_F(Registration, AFailedInsertAnswers500WithoutDetails) {
  // With the table gone the request still passes validation and fails at the insert, which is the
  // path under test.
  t.db.exec(
      "DROP TABLE refresh_tokens; DROP TABLE access_tokens; "
      "DROP TABLE authorization_codes; DROP TABLE oauth_clients;");
  LogCapture logs;
  const auto response = post(R"({"redirect_uris":["http://localhost/cb"]})");
  EXPECT_EQ(response.status(), status::internal_server_error);
  EXPECT_EQ(response.message.body(), "Internal Server Error");
  // The cause goes to the log under the name of the failed step, while the client sees just the
  // status text.
  const auto event = logs.only("registering client");
  EXPECT_EQ(event["level"], "ERROR");
  EXPECT_THAT(event["fields"]["error"].get<std::string>(),
              ::testing::HasSubstr("inserting oauth client"));
}

// The helpers are called directly, without a router, so this covers what they return and log by
// themselves. One capture serves the three of them because the events are looked up by message.
TEST(OAuthAnswers, CarryTheirTextsAndLogThem) {
  LogCapture logs;
  const auto json =
      oauth_as::oauth_json_error(status::bad_request, "invalid_request", "missing grant_type");
  EXPECT_EQ(json.status(), status::bad_request);
  EXPECT_EQ(json.header("Content-Type").value_or(""), "application/json");
  EXPECT_EQ(json.message.body(),
            R"({"error":"invalid_request","error_description":"missing grant_type"})");
  const auto warned = logs.only("oauth error response");
  EXPECT_EQ(warned["level"], "WARN");
  EXPECT_EQ(warned["fields"]["error"], "invalid_request");
  EXPECT_EQ(warned["fields"]["description"], "missing grant_type");
  EXPECT_EQ(warned["fields"]["status"], 400);

  // Here the reason is shown to the caller as well as logged, and the answer is plain text and not
  // OAuth JSON.
  const auto bad = oauth_as::bad_request("unknown client_id");
  EXPECT_EQ(bad.status(), status::bad_request);
  EXPECT_EQ(bad.message.body(), "Bad Request: unknown client_id");
  EXPECT_EQ(logs.only("authorization-server request rejected (400)")["fields"]["reason"],
            "unknown client_id");

  // The first argument becomes the log message and the error's text its "error" field; neither
  // reaches the body.
  const auto internal = oauth_as::internal_error("loading client", common::Error("secret detail"));
  EXPECT_EQ(internal.status(), status::internal_server_error);
  EXPECT_EQ(internal.message.body(), "Internal Server Error");
  EXPECT_EQ(logs.only("loading client")["fields"]["error"], "secret detail");
}

}  // namespace
