#pragma once
// A scripted MCP handler for the layer's tests. Tools:
//   echo         answers with the arguments' JSON text
//   gate         waits until the test opens gate `arguments.gate`, or until cancelled
//   fail         throws RpcError{arguments.code, arguments.message, arguments.data?}
//   boom         throws a std::runtime_error("boom")

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <common/cancellation.hpp>
#include <tixhub/mcp/handler.hpp>

namespace mcp_test {

using tixhub::mcp::Json;

struct SeenCall {
  std::string name;
  Json arguments;
  Json request_id;
  std::string protocol_version;
  bool token_current = false;  // the call's token was current on the worker thread
  bool cancelled = false;      // the token was cancelled when the body returned
  std::string transport;       // std::string attached by the transport, if any
};

class FakeHandler : public tixhub::mcp::Handler {
 public:
  // Every wait is bounded so a broken layer fails the test instead of hanging it.
  static constexpr std::chrono::seconds k_guard{20};

  Json initialize_result(const tixhub::mcp::InitializeParams& params) override {
    std::lock_guard lock(m_mutex);
    m_init = params;
    return Json::parse(R"({"protocolVersion":"bogus","capabilities":{"tools":{}},)"
                       R"("serverInfo":{"name":"fake","version":"1.0"},"instructions":"be kind"})");
  }

  Json list_tools(const tixhub::mcp::CallContext&) override { return tools(); }

  const Json* get_tool(std::string_view name) override {
    static const Json k_tools = tools();
    for (const auto& tool : k_tools) {
      if (tool["name"] == name) {
        return &tool;
      }
    }
    return nullptr;
  }

  tixhub::mcp::ToolResult call_tool(const std::string& name, Json arguments,
                                    const tixhub::mcp::CallContext& context) override {
    SeenCall seen;
    seen.name = name;
    seen.arguments = arguments;
    seen.request_id = context.request_id;
    seen.protocol_version = context.session ? context.session->protocol_version : "";
    if (const auto* text = std::any_cast<std::string>(&context.transport)) {
      seen.transport = *text;
    }
    const auto* current = common::CancellationScope::current();
    seen.token_current = current != nullptr;
    auto record = [&] {
      seen.cancelled = context.cancellation.is_cancelled();
      std::lock_guard lock(m_mutex);
      m_calls.push_back(seen);
      m_changed.notify_all();
    };

    if (name == "gate") {
      const std::string gate = arguments.at("gate").get<std::string>();
      std::unique_lock lock(m_mutex);
      m_started.insert(gate);
      m_changed.notify_all();
      const auto deadline = std::chrono::steady_clock::now() + k_guard;
      // The token has no wake-up of its own, so cancellation is noticed on a short poll.
      while (!m_open.contains(gate) && !(current && current->is_cancelled()) &&
             std::chrono::steady_clock::now() < deadline) {
        m_changed.wait_for(lock, std::chrono::milliseconds(2));
      }
      lock.unlock();
      record();
      return tixhub::mcp::ToolResult::text("gate " + gate);
    }
    record();
    if (name == "echo") {
      return tixhub::mcp::ToolResult::text(arguments.dump());
    }
    if (name == "fail") {
      std::optional<Json> data;
      if (arguments.contains("data")) {
        data = arguments["data"];
      }
      throw tixhub::mcp::RpcError(arguments.at("code").get<int>(),
                                  arguments.at("message").get<std::string>(), data);
    }
    throw std::runtime_error("boom");
  }

  static Json tools() {
    Json list = Json::array();
    for (const char* name : {"boom", "echo", "fail", "gate"}) {
      Json tool = Json::object();
      tool["name"] = name;
      tool["description"] = std::string("the ") + name + " tool";
      tool["inputSchema"] = Json::parse(R"({"type":"object"})");
      list.push_back(std::move(tool));
    }
    return list;
  }

  void open(const std::string& gate) {
    std::lock_guard lock(m_mutex);
    m_open.insert(gate);
    m_changed.notify_all();
  }

  bool wait_started(const std::set<std::string>& gates) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, k_guard, [&] {
      for (const auto& gate : gates) {
        if (!m_started.contains(gate)) {
          return false;
        }
      }
      return true;
    });
  }

  std::vector<SeenCall> calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

  std::optional<tixhub::mcp::InitializeParams> init() {
    std::lock_guard lock(m_mutex);
    return m_init;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::set<std::string> m_started;
  std::set<std::string> m_open;
  std::vector<SeenCall> m_calls;
  std::optional<tixhub::mcp::InitializeParams> m_init;
};

}  // namespace mcp_test
