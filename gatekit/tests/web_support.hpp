#pragma once
// Fixtures of the web layer's tests: running a handler to its answer without a socket, an
// application state over a migrated test database, and requests with headers.

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/http/field.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>

#include "support.hpp"

namespace gatekit_test {

namespace web = gatekit::web;

// Runs an awaitable on a private io_context until it is done.
template <typename T>
T run_blocking(boost::asio::awaitable<T> work) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, std::move(work), boost::asio::use_future);
  io.run();
  return future.get();
}

inline web::Response call(const web::Handler& handler, web::Request request) {
  return run_blocking(handler(std::move(request)));
}

inline web::Request request_with(web::http::verb method, std::string_view target,
                                 std::vector<std::pair<std::string, std::string>> headers = {},
                                 std::string body = {}) {
  web::Request request = web::make_request(method, target, std::move(body));
  for (const auto& [name, value] : headers) {
    request.message.insert(name, value);
  }
  return request;
}

inline constexpr std::string_view k_master_key_text =
    "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
inline const std::vector<std::uint8_t> k_session_key(32, 7);

class NoUpstream final : public web::UpstreamDirectory {
 public:
  bool is_connected(const gatekit::db::Pool&, std::int64_t) const override { return false; }
  std::unordered_set<std::int64_t> connected_account_ids(const gatekit::db::Pool&) const override {
    return {};
  }
  std::string settings_path() const override { return "/upstream"; }
  std::string not_configured_message(std::string_view url) const override {
    return "none at " + std::string(url);
  }
};

// An application state over a fresh database file.
struct TestState {
  TestDb db;
  std::shared_ptr<const web::AppState> state = std::make_shared<const web::AppState>(web::AppState{
      db.pool,
      gatekit::crypto::Crypto(gatekit::crypto::decode_master_key(k_master_key_text).view()),
      web::HttpConfig("127.0.0.1:0", db.dir.url(), "https://mcp.example.com/", std::nullopt),
      web::session::SessionSigner(k_session_key), std::make_shared<NoUpstream>()});
};

}  // namespace gatekit_test
