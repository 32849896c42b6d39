// The start-up of the web service: each refusal in the order the checks run, with nothing
// created; then a start on a fresh file that answers /healthz and stops; and the upstream
// directory the generic service is given.

#include <tixhub/web/run_http.hpp>

#include <filesystem>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <common/error.hpp>
#include <gatekit/db/open.hpp>
#include <tix_test/env.hpp>
#include <tixhub/db/open.hpp>
#include <tixhub/web/instances.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the web service's start-up coroutine, run_http, on an io_context and watches how it ends.
// The refusal table runs it on the test's own thread and compares the chain of error messages,
// while the full start runs it on a second thread so that the test can act as a blocking HTTP
// client. In both, a shutdown callable returns the awaitable whose completion ends the service,
// and a future carries the result or the exception back. The last test calls YouTrackInstances
// directly on a pool.
const std::string k_key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

asio::awaitable<void> sleep_for(std::chrono::milliseconds after) {
  asio::steady_timer timer(co_await asio::this_coro::executor, after);
  co_await timer.async_wait(asio::use_awaitable);
}

// A std::shared_future cannot be awaited, so this polls it every 10 ms. wait_for(0s) returns at
// once and leaves the io thread free to serve between polls. The future is taken by value, so the
// coroutine holds its own handle across suspensions.
asio::awaitable<void> wait_until(std::shared_future<void> stopped) {
  asio::steady_timer poll(co_await asio::this_coro::executor);
  while (stopped.wait_for(0s) != std::future_status::ready) {
    poll.expires_after(10ms);
    co_await poll.async_wait(asio::use_awaitable);
  }
}

// Runs run_http to its end on a private io_context; the shutdown completes after `after`.
std::vector<std::string> run_to_end(tixhub::config::HttpOverrides overrides,
                                    std::chrono::milliseconds after = 0ms,
                                    gatekit::web::ServeOptions options = {}) {
  asio::io_context io;
  auto shutdown = [after] { return sleep_for(after); };
  // use_future stores an exception from run_http in done instead of letting it escape from
  // io.run().
  auto done = asio::co_spawn(io, tixhub::web::run_http(std::move(overrides), shutdown, options),
                             asio::use_future);
  // Returns when no work is left, so the result is already there for done.get(), which rethrows a
  // stored exception. A run without an error gives an empty chain.
  io.run();
  try {
    done.get();
  } catch (const std::exception& e) {
    return common::error_chain(e);
  }
  return {};
}

struct RefusalCase {
  std::string name;
  tix_test::Env env;
  std::vector<std::string> chain_start;  // the outermost messages
};

class StartUpRefusals : public ::testing::TestWithParam<RefusalCase> {
 protected:
  tix_test::TempDir m_dir{"tixhub-start"};
};

const std::string k_master_missing =
    "TIXHUB_MASTER_KEY is required and is not generated; mint one with `openssl rand -base64 32` "
    "and set it in the environment";
const std::string k_session_missing =
    "TIXHUB_SESSION_KEY is required and is not generated; mint one with `openssl rand -base64 "
    "32` and set it in the environment";

TEST_P(StartUpRefusals, ComeInCheckOrderAndCreateNothing) {
  const auto& c = GetParam();
  // The data directory does not exist beforehand, so its absence at the end proves that a refused
  // start made neither the directory nor the database in it.
  const fs::path db = m_dir.path() / "data" / "tixhub.db";
  // A complete, valid setup. Each case then replaces just the variables it names, so its error can
  // be put down to them. std::nullopt stands for an unset variable, which differs from an empty
  // one: an empty master key is found and decodes to 0 bytes.
  tix_test::Env env = {{"TIXHUB_PUBLIC_BASE_URL", "https://mcp.example.com"},
                       {"TIXHUB_MASTER_KEY", k_key},
                       {"TIXHUB_SESSION_KEY", k_key},
                       {"TIXHUB_DATABASE_URL", "sqlite://" + db.string()},
                       {"TIXHUB_BIND_ADDR", "127.0.0.1:0"},
                       {"TIXHUB_ADMIN_EMAIL", std::nullopt}};
  for (const auto& [k, v] : c.env) {
    env[k] = v;
  }
  tix_test::EnvGuard guard;
  guard.set(env);
  // No overrides are given, so the settings come from the environment prepared above.
  const auto chain = run_to_end({});
  // Keeps the iterator range below within bounds. The chain may be longer than the case lists,
  // since deeper messages are not compared.
  ASSERT_GE(chain.size(), c.chain_start.size());
  EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.begin() + c.chain_start.size()),
            c.chain_start);
  EXPECT_FALSE(fs::exists(db.parent_path()));
}

// Cases with two values missing fix the order of the checks: public URL, then master key, then
// session key. The byte counts follow from base64, where 4 characters make 3 bytes less the
// padding: 48 letters give 36, and 24 characters with two '=' give 16. Cutting k_key to 43
// characters removes its '=', which fails as bad base64 before the length matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpRefusals,
    ::testing::Values(
        RefusalCase{"NoPublicUrlBeforeAnyKey",
                    {{"TIXHUB_PUBLIC_BASE_URL", std::nullopt}, {"TIXHUB_MASTER_KEY", std::nullopt}},
                    {"public base URL is required (pass --public-base-url or set "
                     "TIXHUB_PUBLIC_BASE_URL)"}},
        RefusalCase{"BadPublicUrl",
                    {{"TIXHUB_PUBLIC_BASE_URL", "not a url"}},
                    {"public base URL is not a valid URL: not a url"}},
        RefusalCase{"BothKeysMissingNamesTheMasterKey",
                    {{"TIXHUB_MASTER_KEY", std::nullopt}, {"TIXHUB_SESSION_KEY", std::nullopt}},
                    {k_master_missing, "environment variable not found"}},
        RefusalCase{"EmptyMasterKeyIsShort",
                    {{"TIXHUB_MASTER_KEY", ""}},
                    {"master key must decode to 32 bytes, got 0"}},
        RefusalCase{"MasterKeyUnpadded",
                    {{"TIXHUB_MASTER_KEY", k_key.substr(0, 43)}},
                    {"GATEKIT_MASTER_KEY is not valid base64"}},
        RefusalCase{"MasterKeyShort",
                    {{"TIXHUB_MASTER_KEY", "AAECAwQFBgcICQoLDA0ODw=="}},
                    {"master key must decode to 32 bytes, got 16"}},
        RefusalCase{"SessionKeyMissing",
                    {{"TIXHUB_SESSION_KEY", std::nullopt}},
                    {k_session_missing, "environment variable not found"}},
        RefusalCase{"SessionKeyNotBase64",
                    {{"TIXHUB_SESSION_KEY", "%%%%"}},
                    {"GATEKIT_SESSION_KEY is not valid base64"}},
        RefusalCase{"SessionKeyLong",
                    {{"TIXHUB_SESSION_KEY", std::string(48, 'A')}},
                    {"session key must decode to 32 bytes, got 36"}}),
    [](const auto& info) { return info.param.name; });

TEST(StartUp, OpensMigratesServesAndStopsOnItsShutdownWait) {
  tix_test::TempDir dir("tixhub-start");
  // Two directory levels are missing, so the start has to create both before it can open the file.
  const fs::path db = dir.path() / "nested" / "dir" / "tixhub.db";
  tix_test::EnvGuard guard;
  // The blanks and the newline around the master key must be dropped when it is read, as a key
  // from a file or shell often ends in a newline.
  guard.set({{"TIXHUB_MASTER_KEY", "  " + k_key + "\n"}, {"TIXHUB_SESSION_KEY", k_key}});

  asio::io_context io;
  std::promise<void> stop;
  std::shared_future<void> stopped = stop.get_future().share();
  auto shutdown = [stopped] { return wait_until(stopped); };
  std::promise<std::uint16_t> port;
  gatekit::web::ServeOptions options;
  // With port 0 the system picks a free port, so the real one is known only once the service
  // listens. The callback runs on the runner thread and hands it over through the promise, which
  // it captures by reference and which must therefore outlive the service.
  options.on_listening = [&port](const asio::ip::tcp::endpoint& e) { port.set_value(e.port()); };
  auto done = asio::co_spawn(
      io,
      tixhub::web::run_http({"127.0.0.1:0", "http://localhost:1/", "sqlite://" + db.string()},
                            shutdown, options),
      asio::use_future);
  // Started after co_spawn, so that run() finds work and does not return at once. The service
  // needs its own thread because the client calls below block.
  std::thread runner([&io] { io.run(); });

  // The client uses blocking calls alone, so this context is never run.
  asio::io_context client;
  asio::ip::tcp::socket socket(client);
  // Waits for the port from on_listening, which keeps the connect from coming before the service
  // accepts connections.
  socket.connect({asio::ip::make_address("127.0.0.1"), port.get_future().get()});
  beast::http::request<beast::http::empty_body> request(beast::http::verb::get, "/healthz", 11);
  request.set(beast::http::field::host, "localhost");
  beast::http::write(socket, request);
  beast::flat_buffer buffer;
  beast::http::response<beast::http::string_body> response;
  beast::http::read(socket, buffer, response);
  EXPECT_EQ(response.result(), beast::http::status::ok);
  EXPECT_EQ(response.body(), "ok");

  stop.set_value();  // the keep-alive connection is still open
  // The limit turns a shutdown that waits for the idle client into a failure instead of a hang.
  // Once done is ready, join waits for run() to return.
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  runner.join();
  EXPECT_NO_THROW(done.get());
  EXPECT_TRUE(fs::exists(db));
  // Opens the file again with the same migrations after the service has ended. The count must be 2
  // afterwards, so a migration recorded a second time on reopening would show up here.
  const auto pool =
      gatekit::db::open_with("sqlite://" + db.string(), tixhub::db::instance_migrations());
  EXPECT_EQ(pool.acquire()
                ->query_optional("SELECT count(*) AS n FROM _gatekit_migrations",
                                 [](const gatekit::db::Row& r) { return r.get<std::int64_t>("n"); })
                .value(),
            2);
}

TEST(YouTrackInstances, AnswersFromTheTableAtEveryCall) {
  tix_test::TempDir dir("tixhub-upstream");
  const auto pool = tixhub::db::open_pool("sqlite://" + (dir.path() / "t.db").string());
  const tixhub::web::YouTrackInstances upstream;
  EXPECT_FALSE(upstream.is_connected(pool, 1));
  EXPECT_TRUE(upstream.connected_account_ids(pool).empty());
  // The accounts go in before the instance row that refers to one of them. Account 1 gets no
  // instance and account 2 does. A single byte serves as token_enc, so being connected depends on
  // the row and not on a token that can be opened.
  pool.acquire()->execute_script(
      "INSERT INTO accounts (id, email, password_hash, created_at) VALUES (1, 'a', 'h', 0), "
      "(2, 'b', 'h', 0);"
      "INSERT INTO youtrack_instances (account_id, base_url, token_enc, created_at, updated_at) "
      "VALUES (2, 'https://yt', x'00', 0, 0);");
  // The same upstream object as before the insert now reports account 2, so it keeps no earlier
  // answer.
  EXPECT_FALSE(upstream.is_connected(pool, 1));
  EXPECT_TRUE(upstream.is_connected(pool, 2));
  EXPECT_EQ(upstream.connected_account_ids(pool), (std::unordered_set<std::int64_t>{2}));
  EXPECT_EQ(upstream.settings_path(), "/instance");
  // The URL passed in appears in the text, which is the same message a tool call gives for an
  // account without an instance.
  EXPECT_EQ(upstream.not_configured_message("https://mcp.example.com/instance"),
            "This account has no YouTrack instance yet, so there is nothing to call. Add one "
            "(base URL + permanent token) at https://mcp.example.com/instance, then try again.");
}

}  // namespace
