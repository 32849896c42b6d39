// `tix mcp serve` as a process: start-up refusals with nothing created, then a start that
// migrates a fresh file, answers /healthz, sweeps at once and exits 0 on SIGTERM while clients
// still hold connections open.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <tix_test/env.hpp>
#include <tix_test/process.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tcp = asio::ip::tcp;
using ::testing::HasSubstr;

using tix_test::Process;

std::string tix_bin() {
  const char* bin = std::getenv("TIX_BIN");
  return bin != nullptr ? bin : "build/tix";
}

// 32 bytes in standard base64.
constexpr const char* k_key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

// A port nobody listens on right now.
std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

class McpServe : public ::testing::Test {
 protected:
  fs::path database() const { return m_home.root() / "state" / "tixhub.db"; }
  std::string database_url() const { return "sqlite://" + database().string(); }

  tix_test::Env env(const tix_test::Env& extra = {}) const {
    tix_test::Env e = m_home.variables();
    e.insert({{"TIX_LOG", std::nullopt},
              {"LOG_FORMAT", std::nullopt},
              {"NO_COLOR", "1"},
              {"TIXHUB_BIND_ADDR", std::nullopt},
              {"TIXHUB_PUBLIC_BASE_URL", std::nullopt},
              {"TIXHUB_DATABASE_URL", std::nullopt},
              {"TIXHUB_ADMIN_EMAIL", std::nullopt},
              {"TIXHUB_MASTER_KEY", k_key},
              {"TIXHUB_SESSION_KEY", k_key}});
    for (const auto& [k, v] : extra) {
      e[k] = v;
    }
    return e;
  }

  std::vector<std::string> serve_argv(std::uint16_t port) const {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    return {tix_bin(),
            "mcp",
            "serve",
            "--bind-addr",
            address,
            "--public-base-url",
            "http://" + address + "/",
            "--database-url",
            database_url()};
  }

  tix_test::TempHome m_home{"tix-mcp-serve"};
};

struct RefusalCase {
  std::string name;
  std::vector<std::string> args;
  tix_test::Env env;
  std::string err;
};

class McpServeRefusals : public McpServe, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(McpServeRefusals, EndWithStatus1AndCreateNothing) {
  const auto& c = GetParam();
  std::vector<std::string> argv = {tix_bin(), "mcp", "serve", "--database-url", database_url()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const auto ended = tix_test::run_process(argv, {.env = env(c.env)});
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err, c.err);
  EXPECT_FALSE(fs::exists(database().parent_path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, McpServeRefusals,
    ::testing::Values(
        RefusalCase{"NoPublicUrl",
                    {},
                    {},
                    "Error: public base URL is required (pass --public-base-url or set "
                    "TIXHUB_PUBLIC_BASE_URL)\n"},
        RefusalCase{"PublicUrlNotAUrl",
                    {"--public-base-url", "not a url"},
                    {{"TIXHUB_PUBLIC_BASE_URL", "https://ignored.example"}},
                    "Error: public base URL is not a valid URL: not a url\n\nCaused by:\n    "
                    "mismatch\n"},
        RefusalCase{"NoMasterKey",
                    {},
                    {{"TIXHUB_PUBLIC_BASE_URL", "https://mcp.example.com"},
                     {"TIXHUB_MASTER_KEY", std::nullopt},
                     {"TIXHUB_SESSION_KEY", std::nullopt}},
                    "Error: TIXHUB_MASTER_KEY is required and is not generated; mint one with "
                    "`openssl rand -base64 32` and set it in the environment\n\nCaused by:\n    "
                    "environment variable not found\n"},
        RefusalCase{"ShortMasterKey",
                    {"--public-base-url", "https://mcp.example.com"},
                    {{"TIXHUB_MASTER_KEY", "AAECAwQFBgcICQoLDA0ODw=="}},
                    "Error: master key must decode to 32 bytes, got 16\n"},
        RefusalCase{"SessionKeyNotBase64",
                    {"--public-base-url", "https://mcp.example.com"},
                    {{"TIXHUB_SESSION_KEY", "not base64 at all"}},
                    "Error: GATEKIT_SESSION_KEY is not valid base64\n\nCaused by:\n    invalid "
                    "character at offset 3\n"}),
    [](const auto& info) { return info.param.name; });

// A client connection to the service.
struct Client {
  asio::io_context io;
  tcp::socket socket{io};
  beast::flat_buffer buffer;

  bool connect(std::uint16_t port) {
    boost::system::error_code ec;
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    return !ec;
  }
  beast::http::response<beast::http::string_body> get(const std::string& target) {
    beast::http::request<beast::http::empty_body> request(beast::http::verb::get, target, 11);
    request.set(beast::http::field::host, "127.0.0.1");
    beast::http::write(socket, request);
    beast::http::response<beast::http::string_body> response;
    beast::http::read(socket, buffer, response);
    return response;
  }
};

// Waits until the service accepts connections (at most 30 s).
bool wait_for_listener(std::uint16_t port, Process& child) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    Client probe;
    if (probe.connect(port)) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  child.signal(SIGKILL);
  return false;
}

TEST_F(McpServe, ServesHealthzAndExitsZeroOnSigtermWhileClientsHoldConnections) {
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "fresh file" : "second start on the same file");
    const std::uint16_t port = free_port();
    Process child(serve_argv(port),
                  {.env = env({{"TIX_LOG", "gatekit::web=info,gatekit::db=debug"}})});
    ASSERT_TRUE(wait_for_listener(port, child)) << child.wait(1s).err;

    Client idle;
    ASSERT_TRUE(idle.connect(port));
    const auto health = idle.get("/healthz");
    EXPECT_EQ(health.result(), beast::http::status::ok);
    EXPECT_EQ(health.body(), "ok");
    EXPECT_EQ(health[beast::http::field::content_type], "text/plain; charset=utf-8");
    EXPECT_TRUE(health.keep_alive());
    EXPECT_EQ(idle.get("/nowhere").result(), beast::http::status::not_found);
    Client half;
    ASSERT_TRUE(half.connect(port));
    asio::write(half.socket, asio::buffer(std::string_view("GET /healthz HTTP/1.1\r\nHo")));
    std::this_thread::sleep_for(200ms);

    const auto signalled = std::chrono::steady_clock::now();
    child.signal(SIGTERM);
    const auto ended = child.wait(20s);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
    EXPECT_FALSE(ended.timed_out);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(ended.out, "");
    EXPECT_THAT(
        ended.err,
        HasSubstr("opened SQLite pool and ran migrations database_url=" + database_url() + "\n"));
    EXPECT_THAT(ended.err, HasSubstr("serving MCP web service over HTTP bind_addr=127.0.0.1:" +
                                     std::to_string(port) +
                                     " public=http://127.0.0.1:" + std::to_string(port) + "\n"));
    // The first sweep runs at start-up, not an hour later.
    EXPECT_THAT(ended.err, HasSubstr("db: sweep found nothing to remove\n"));
    EXPECT_THAT(ended.err, HasSubstr("handled request status=404"));
    EXPECT_THAT(ended.err, ::testing::Not(HasSubstr("Error")));
    EXPECT_TRUE(fs::exists(database()));
  }
}

TEST_F(McpServe, ABoundPortFailsAfterTheDatabaseIsReady) {
  asio::io_context io;
  tcp::acceptor taken(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const std::uint16_t port = taken.local_endpoint().port();
  const auto ended = tix_test::run_process(serve_argv(port), {.env = env()});
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "Error: binding HTTP listener on 127.0.0.1:" + std::to_string(port) +
                           "\n\nCaused by:\n    Address already in use\n");
  // The migrations stay applied.
  EXPECT_TRUE(fs::exists(database()));
}

}  // namespace
