#pragma once
// Table-driven tool calls against the fake YouTrack: each case scripts the routes it needs,
// makes one tools/call through the real table and driver, and names the exact requests
// YouTrack must receive and the exact answer. The fake is strict: every scripted route must be
// used and every request must match one.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix_test/fake_server.hpp>
#include <tixhub/config/config.hpp>
#include <tixhub/server/server.hpp>
#include "server_fixture.hpp"

namespace tool_cases {

using server_test::Json;
using tix_test::Answer;

struct Route {
  std::string method;
  std::string target;  // with its query, matched exactly
  std::vector<Answer> answers;
};

inline Route get(std::string target, std::string json, unsigned status = 200) {
  return {"GET", std::move(target), {Answer::json(status, std::move(json))}};
}
inline Route post(std::string target, std::string json, unsigned status = 200) {
  return {"POST", std::move(target), {Answer::json(status, std::move(json))}};
}
inline Route del(std::string target, unsigned status = 200, std::string body = "") {
  return {"DELETE", std::move(target), {Answer::text(status, std::move(body))}};
}
inline Route fail(std::string method, std::string target, unsigned status, std::string body) {
  return {std::move(method), std::move(target), {Answer::text(status, std::move(body))}};
}

struct Sent {
  std::string method;
  std::string target;
  std::optional<std::string> body;  // compared as JSON, key order included, when given
};

inline Sent sent_get(std::string target) {
  return {"GET", std::move(target), std::nullopt};
}
inline Sent sent_post(std::string target, std::string body) {
  return {"POST", std::move(target), std::move(body)};
}
inline Sent sent_delete(std::string target) {
  return {"DELETE", std::move(target), std::nullopt};
}

// What the call answers: a result text (the pretty form of `json`), an error result with that
// text, or a JSON-RPC error. "{base}" in a text stands for the fake's base URL.
struct Outcome {
  enum class Kind { Result, ErrorResult, Rpc } kind = Kind::Result;
  std::string text;
  int code = 0;
};

inline Outcome ok(std::string json) {
  return {Outcome::Kind::Result, std::move(json), 0};
}
inline Outcome bad_arguments(std::string text) {
  return {Outcome::Kind::ErrorResult, std::move(text), 0};
}
inline Outcome rpc(int code, std::string message) {
  return {Outcome::Kind::Rpc, std::move(message), code};
}

struct Case {
  std::string name;
  std::string tool;
  std::string arguments;  // JSON text, sent as written
  std::vector<Route> routes;
  std::vector<Sent> sent;
  Outcome outcome;
};

inline void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class ToolCaseTest : public ::testing::TestWithParam<Case> {
 protected:
  std::string expand(const std::string& text) const {
    return replace_all(text, "{base}", youtrack.base_url());
  }

  // Makes the call of `c` and checks everything it names.
  void run(const Case& c) {
    for (const auto& r : c.routes) {
      youtrack.on(r.method, r.target, r.answers);
    }
    const Json answer = exchange.call(c.tool, c.arguments);
    switch (c.outcome.kind) {
      case Outcome::Kind::Result: {
        ASSERT_TRUE(answer.contains("result")) << answer.dump();
        EXPECT_EQ(answer["result"]["isError"], false) << answer.dump();
        const Json expected = Json::parse(expand(c.outcome.text));
        EXPECT_EQ(answer["result"]["content"][0]["text"], expected.dump(2));
        break;
      }
      case Outcome::Kind::ErrorResult:
        ASSERT_TRUE(answer.contains("result")) << answer.dump();
        EXPECT_EQ(answer["result"]["isError"], true);
        EXPECT_EQ(answer["result"]["content"][0]["text"], expand(c.outcome.text));
        break;
      case Outcome::Kind::Rpc:
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        EXPECT_EQ(answer["error"]["code"], c.outcome.code);
        EXPECT_EQ(answer["error"]["message"], expand(c.outcome.text));
        EXPECT_FALSE(answer["error"].contains("data"));
        break;
    }

    const auto requests = youtrack.requests();
    std::vector<std::string> got;
    for (const auto& r : requests) {
      got.push_back(r.method + " " + r.target);
      EXPECT_EQ(r.header("Authorization"), "Bearer tok") << r.target;
    }
    std::vector<std::string> want;
    for (const auto& s : c.sent) {
      want.push_back(s.method + " " + s.target);
    }
    EXPECT_EQ(got, want);
    for (std::size_t i = 0; i < c.sent.size() && i < requests.size(); ++i) {
      if (c.sent[i].body) {
        EXPECT_EQ(Json::parse(requests[i].body), Json::parse(*c.sent[i].body)) << want[i];
      }
    }
    // Unmatched requests and unused routes are the strict fake's to report.
  }

  tix_test::FakeServer youtrack;
  tixhub::server::TixhubServer server{
      tixhub::config::Config(youtrack.base_url(), common::SecretString("tok"))};
  server_test::Exchange exchange{server};
};

inline std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace tool_cases
