#pragma once
// Helpers for the server's tests: a session that answers on the calling thread, and a log
// capture that keeps every event as its JSON line.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <common/log.hpp>
#include <tixhub/mcp/session.hpp>

namespace server_test {

using tixhub::mcp::Json;

// Runs each task at once, so a tools/call is answered before handle() returns.
class InlineExecutor final : public tixhub::mcp::Executor {
 public:
  void post(std::function<void()> task) override { task(); }
};

class LogCapture {
 public:
  explicit LogCapture(std::string filter = "tixhub::server=debug",
                      common::log::Format format = common::log::Format::Json) {
    common::log::Settings settings;
    settings.filter = *common::log::Filter::parse(filter);
    settings.format = format;
    settings.writer = [this, format](std::string_view line) {
      std::lock_guard lock(m_mutex);
      m_lines.emplace_back(line);
      if (format == common::log::Format::Json) {
        m_events.push_back(Json::parse(line));
      }
    };
    common::log::reinstall_for_tests(std::move(settings));
  }
  ~LogCapture() { common::log::reinstall_for_tests(std::nullopt); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Json> events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : events()) {
      out.push_back(e["fields"]["message"].get<std::string>());
    }
    return out;
  }
  // The first event with this message, or null.
  Json event(std::string_view message) const {
    for (const auto& e : events()) {
      if (e["fields"]["message"] == message) {
        return e;
      }
    }
    return nullptr;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
  std::vector<Json> m_events;
};

// One MCP session over a handler, initialized, answering synchronously.
class Exchange {
 public:
  explicit Exchange(tixhub::mcp::Handler& handler) : m_session(handler, m_executor) {
    send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":)"
         R"("2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})");
  }

  // The answer to one request, parsed.
  Json send(const std::string& text) {
    std::optional<std::string> answer;
    const bool replied =
        m_session.handle(text, [&](std::optional<std::string> message) { answer = message; });
    EXPECT_TRUE(replied) << text;
    return answer ? Json::parse(*answer) : Json();
  }

  // `arguments_json` goes on the wire as written.
  Json call(const std::string& name, const std::string& arguments_json) {
    return send(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":)" +
                Json(name).dump() + R"(,"arguments":)" + arguments_json + "}}");
  }

 private:
  InlineExecutor m_executor;
  tixhub::mcp::Session m_session;
};

}  // namespace server_test
