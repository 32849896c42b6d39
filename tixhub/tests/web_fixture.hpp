#pragma once
// The web side's fixtures: an application state over a fresh, migrated database file, accounts
// with browser sessions and access tokens minted through the storage layer, stored instances,
// and handlers run to their answer without a socket.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <gatekit/crypto.hpp>
#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/session.hpp>
#include <tix_test/env.hpp>
#include <tixhub/db/instances.hpp>
#include <tixhub/db/open.hpp>
#include <tixhub/web/instances.hpp>
#include <youtrack_client/client.hpp>

namespace web_test {

namespace gweb = gatekit::web;
namespace gdb = gatekit::db;

inline constexpr std::string_view k_master_key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

template <typename T>
T run_blocking(boost::asio::awaitable<T> work) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, std::move(work), boost::asio::use_future);
  io.run();
  return future.get();
}

inline gweb::Response call(const gweb::Handler& handler, gweb::Request request) {
  return run_blocking(handler(std::move(request)));
}

inline gweb::Request request_with(gweb::http::verb method, std::string_view target,
                                  std::vector<std::pair<std::string, std::string>> headers = {},
                                  std::string body = {}) {
  gweb::Request request = gweb::make_request(method, target, std::move(body));
  for (const auto& [name, value] : headers) {
    request.message.insert(name, value);
  }
  return request;
}

class WebState {
 public:
  explicit WebState(std::string public_base_url = "https://mcp.example.com/")
      : m_pool(tixhub::db::open_pool("sqlite://" + (m_dir.path() / "tixhub.db").string())),
        state(std::make_shared<const gweb::AppState>(gweb::AppState{
            m_pool,
            gatekit::crypto::Crypto(gatekit::crypto::decode_master_key(k_master_key).view()),
            gweb::HttpConfig("127.0.0.1:0", "sqlite::memory:", std::move(public_base_url),
                             std::nullopt),
            gweb::session::SessionSigner(std::vector<std::uint8_t>(32, 7)),
            std::make_shared<const tixhub::web::YouTrackInstances>()})) {
    // curl's global set-up on this thread rather than on the first worker that builds a
    // client: OpenSSL's state of a thread that ran it outlives the workers otherwise.
    youtrack_client::client::Client warm("http://127.0.0.1:1", "warm-up");
  }

  const gdb::Pool& pool() const { return state->pool; }
  void exec(const std::string& sql) const { pool().acquire()->execute_script(sql); }

  std::int64_t account(const std::string& email) const {
    return gdb::create_account(pool(), email, "phc", false).id;
  }
  // "gatekit_session=..." signed in as the account.
  std::string cookie(std::int64_t account_id, std::int64_t epoch = 0) const {
    gweb::session::BrowserSession session;
    session.account_id = account_id;
    session.session_epoch = epoch;
    return "gatekit_session=" + session.seal(state->signer);
  }
  // A live access token of the account, stored in its hashed form.
  std::string token(std::int64_t account_id) const {
    if (!m_client) {
      gdb::insert_oauth_client(pool(), "client-1", std::nullopt, R"(["http://localhost/cb"])",
                               std::nullopt, std::nullopt);
      m_client = true;
    }
    std::string token = gatekit::crypto::generate_token();
    gdb::insert_access_token(pool(), gatekit::crypto::sha256_hex(token), "client-1", account_id,
                             std::nullopt, gdb::now_unix() + 3600);
    return token;
  }
  void store_instance(std::int64_t account_id, const std::string& base_url,
                      const std::string& token) const {
    tixhub::db::upsert_youtrack_instance(pool(), account_id, base_url, state->crypto.encrypt(token),
                                         std::nullopt);
  }

 private:
  tix_test::TempDir m_dir{"tixhub-web"};
  gdb::Pool m_pool;
  mutable bool m_client = false;

 public:
  std::shared_ptr<const gweb::AppState> state;
};

}  // namespace web_test
