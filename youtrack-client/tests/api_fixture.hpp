#pragma once
// Shared set-up of the REST operation tests: a fake YouTrack on loopback, a client for it,
// and a capture of the log events the operations emit.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <common/log.hpp>
#include <nlohmann/json.hpp>
#include <tix_test/fake_server.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/client.hpp>

namespace youtrack_client::api::testing {

using tix_test::Answer;
using tix_test::RecordedRequest;
using Json = nlohmann::ordered_json;

class ApiTest : public ::testing::Test {
 protected:
  ApiTest() {
    common::log::Settings settings;
    settings.filter = common::log::Filter().set_default(common::log::Level::Info);
    settings.format = common::log::Format::Json;
    settings.writer = [this](std::string_view line) {
      std::lock_guard lock(m_log_mutex);
      m_log.emplace_back(line);
    };
    common::log::reinstall_for_tests(std::move(settings));
  }
  ~ApiTest() override { common::log::reinstall_for_tests(std::nullopt); }

  // "METHOD target" of every request, in arrival order.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
      out.push_back(r.method + " " + r.target);
    }
    return out;
  }
  RecordedRequest only(std::string_view method, std::string_view path) const {
    auto all = server.requests_to(method, path);
    EXPECT_EQ(all.size(), 1u) << method << " " << path;
    return all.empty() ? RecordedRequest{} : all.front();
  }
  static Json body_of(const RecordedRequest& r) { return Json::parse(r.body); }

  // Log events (parsed JSON lines) with that message.
  std::vector<Json> events(std::string_view message) const {
    std::lock_guard lock(m_log_mutex);
    std::vector<Json> out;
    for (const auto& line : m_log) {
      auto event = Json::parse(line);
      if (event.dump().find(std::string(message)) != std::string::npos) {
        out.push_back(std::move(event));
      }
    }
    return out;
  }

  // A JSON array of n objects made by `make(i)`.
  template <typename F>
  static std::string array_of(std::size_t n, F make) {
    Json a = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
      a.push_back(make(i));
    }
    return a.dump();
  }

  tix_test::FakeServer server;
  client::Client client{server.base_url(), "secret-token"};

 private:
  mutable std::mutex m_log_mutex;
  std::vector<std::string> m_log;
};

// Runs f and returns the ApiError it throws; fails the test when it returns normally.
template <typename F>
ApiError api_error_of(F&& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e;
  }
  ADD_FAILURE() << "no ApiError thrown";
  return ApiError::invalid("<none>");
}

}  // namespace youtrack_client::api::testing
