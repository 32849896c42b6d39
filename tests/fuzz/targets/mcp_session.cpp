// The whole MCP server behind one session, as `tix mcp stdio` runs it: every line of the input
// is one message, after a handshake that is already done, so the fuzzer spends its time on
// requests and tool arguments. YouTrack is a script that answers every request with an empty
// object. Every message handed in gets at most one answer, and each answer is a JSON-RPC
// message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tixhub/mcp/session.hpp>
#include <tixhub/mcp/worker_pool.hpp>
#include <tixhub/server/server.hpp>
#include <youtrack_client/client.hpp>

namespace mcp = tixhub::mcp;
namespace client = youtrack_client::client;

namespace {

class EmptyYouTrack final : public client::Exchanger {
 public:
  client::Outcome exchange(const client::Request&) override {
    client::Outcome outcome;
    outcome.answered = true;
    outcome.status = 200;
    outcome.body_complete = true;
    outcome.body = "{}";
    outcome.content_type = "application/json";
    return outcome;
  }
};

tixhub::server::TixhubServer& server() {
  static tixhub::server::TixhubServer k_server(
      std::make_unique<tixhub::server::ClientSource::Single>(std::make_shared<client::Client>(
          "http://youtrack.invalid", std::make_shared<EmptyYouTrack>())),
      tixhub::server::TixhubServer::tool_router());
  return k_server;
}

void check_answer(const std::optional<std::string>& message) {
  if (!message) {
    return;
  }
  const auto json = mcp::Json::parse(*message, nullptr, false);
  if (json.is_discarded() || !json.is_object() || json.value("jsonrpc", "") != "2.0") {
    std::abort();
  }
}

constexpr std::string_view k_initialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
    R"("capabilities":{},"clientInfo":{"name":"fuzz","version":"1"}}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mcp::WorkerPool pool(4);
  mcp::Session session(server(), pool);
  session.handle(k_initialize, check_answer);
  session.handle(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", [](auto) {});
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    session.handle(line, check_answer);
  }
  session.wait_idle();
  return 0;
}
