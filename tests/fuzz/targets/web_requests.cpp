// A request as the bytes a client sends, read the way the connection reads it, then through the
// whole application of `tix mcp serve` (layers, router, readers, handlers) over an in-memory
// database. Whatever arrives, the application answers with a response that can be sent.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/write.hpp>

#include <gatekit/crypto.hpp>
#include <gatekit/web/app_state.hpp>
#include <gatekit/web/config.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/session.hpp>
#include <tixhub/db/open.hpp>
#include <tixhub/web/instances.hpp>
#include <tixhub/web/run_http.hpp>

namespace web = gatekit::web;
namespace http = boost::beast::http;

namespace {

// Equals 4,194,304 bytes; a larger body makes the parser report an error, and read_request then
// drops the input.
constexpr std::size_t k_body_limit = 4 * 1024 * 1024;

// Built on first use and kept for the whole process, so the state and its database pool are shared
// by successive inputs. A result can therefore depend on the inputs that ran before it.
const web::Handler& app() {
  static const web::Handler k_app = [] {
    auto state = std::make_shared<const web::AppState>(web::AppState{
        tixhub::db::open_pool("sqlite::memory:"),
        gatekit::crypto::Crypto(
            gatekit::crypto::decode_master_key("AQBPDPPGJosQGbeWIF8RUIWUAkTEOslSROadLV6rVfP=")
                .view()),
        web::HttpConfig("127.0.0.1:0", "sqlite::memory:", "https://mcp.example.com/",
                        "admin@example.com"),
        web::session::SessionSigner(std::vector<std::uint8_t>(32, 7)),
        std::make_shared<const tixhub::web::YouTrackInstances>()});
    return tixhub::web::build_router(std::move(state));
  }();
  return k_app;
}

// Gives a request only when the bytes hold one complete HTTP message; otherwise it gives nullopt
// and the input is skipped.
std::optional<web::Request> read_request(const std::uint8_t* data, std::size_t size) {
  http::request_parser<http::string_body> parser;
  parser.body_limit(k_body_limit);
  // Without eager mode, put() would stop after the header and leave the body unread.
  parser.eager(true);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  // Running out of bytes is not yet a failure. put_eof() replaces the error code: it clears it if
  // the message may end here, or sets one if it was cut short.
  if (ec && ec == http::error::need_more) {
    parser.put_eof(ec);
  }
  // The is_done() test catches a body shorter than its Content-Length, which can stop without an
  // error code.
  if (ec || !parser.is_done()) {
    return std::nullopt;
  }
  web::Request request;
  request.message = parser.release();
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto request = read_request(data, size);
  if (!request) {
    return 0;
  }
  boost::asio::io_context io;
  // The coroutine makes progress only inside io.run(), so get() has to come after it or it would
  // block forever. get() also rethrows whatever escaped the handler, which fails the run.
  auto answer = boost::asio::co_spawn(io, app()(std::move(*request)), boost::asio::use_future);
  io.run();
  web::Response response = answer.get();
  if (response.stream) {
    return 0;
  }
  std::ostringstream wire;
  // Sets the length or transfer headers from the body, so it must come before the message is
  // written.
  response.message.prepare_payload();
  wire << response.message;
  if (wire.str().empty()) {
    std::abort();
  }
  return 0;
}
