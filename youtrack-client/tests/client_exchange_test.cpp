// The client over a scripted exchanger: its own rules (retries, errors, where the token goes)
// without a socket.

#include <youtrack_client/client.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;
using youtrack_client::client::Client;
using youtrack_client::client::ClientError;
using youtrack_client::client::ClientErrorKind;
using youtrack_client::client::Exchanger;
using youtrack_client::client::Outcome;
using youtrack_client::client::Request;

Outcome answer(unsigned status, std::string body,
               std::optional<std::string> content_type = "application/json") {
  Outcome o;
  o.answered = true;
  o.status = status;
  o.body_complete = true;
  o.body = std::move(body);
  o.content_type = std::move(content_type);
  return o;
}

Outcome unanswered(std::string error) {
  Outcome o;
  o.error = std::move(error);
  return o;
}

// Answers each exchange with the next scripted outcome (the last one repeats) and keeps the
// requests; a request with nothing scripted fails the test.
class ScriptedExchanger final : public Exchanger {
 public:
  explicit ScriptedExchanger(std::vector<Outcome> outcomes) : m_outcomes(std::move(outcomes)) {}

  Outcome exchange(const Request& request) override {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    m_requests.back().cancel = nullptr;
    if (m_outcomes.empty()) {
      ADD_FAILURE() << "nothing scripted for " << request.method << " " << request.url;
      return unanswered("nothing scripted");
    }
    return m_outcomes[std::min(m_requests.size(), m_outcomes.size()) - 1];
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Outcome> m_outcomes;
  std::vector<Request> m_requests;
};

struct Scripted {
  explicit Scripted(std::vector<Outcome> outcomes)
      : exchanger(std::make_shared<ScriptedExchanger>(std::move(outcomes))),
        client("https://yt.example/", exchanger) {}
  std::shared_ptr<ScriptedExchanger> exchanger;
  Client client;
};

template <typename F>
ClientError client_error(F&& f) {
  try {
    f();
  } catch (const ClientError& e) {
    return e;
  }
  ADD_FAILURE() << "no ClientError thrown";
  return ClientError::transport("", "");
}

TEST(ClientOverExchanger, GetRetriesUnansweredAndServerErrorsThenReads) {
  Scripted s({unanswered("connection reset"), answer(502, "busy"), answer(200, R"({"n":1})")});
  EXPECT_EQ(s.client.get_json<ordered_json>("/api/x?fields=n")["n"], 1);
  const auto sent = s.exchanger->requests();
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& r : sent) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, "https://yt.example/api/x?fields=n");
    EXPECT_EQ(r.accept, "application/json");
    EXPECT_FALSE(r.body.has_value());
    EXPECT_TRUE(r.with_token);
  }
}

TEST(ClientOverExchanger, WritesGoOnceAndCarryTheirBody) {
  Scripted s({answer(503, "down \xFF")});
  auto e = client_error([&] { s.client.post_ignore("/api/commands", {{"query", "x"}}); });
  EXPECT_EQ(e.kind(), ClientErrorKind::Status);
  EXPECT_EQ(e.status(), 503);
  EXPECT_EQ(e.body(), "down \xEF\xBF\xBD");
  const auto sent = s.exchanger->requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, R"({"query":"x"})");
  EXPECT_EQ(sent[0].content_type, "application/json");
}

struct FailureCase {
  std::string name;
  Outcome outcome;
  ClientErrorKind kind;
  std::string what;
};

class ClientOverExchangerFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ClientOverExchangerFailure, BecomesTheClientsError) {
  Scripted s({GetParam().outcome});
  auto e = client_error([&] { s.client.delete_ignore("/api/x"); });
  EXPECT_EQ(e.kind(), GetParam().kind);
  EXPECT_EQ(std::string(e.what()), GetParam().what);
}

Outcome cut_short() {
  Outcome o = answer(200, "");
  o.body_complete = false;
  o.error = "transfer closed";
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ClientOverExchangerFailure,
    testing::Values(FailureCase{"Unanswered", unanswered("no answer"), ClientErrorKind::Transport,
                                "transport error to https://yt.example/api/x: no answer"},
                    FailureCase{"CutShort", cut_short(), ClientErrorKind::Transport,
                                "transport error to https://yt.example/api/x: transfer closed"},
                    FailureCase{"NotFound", answer(404, "gone"), ClientErrorKind::Status,
                                "HTTP 404 from https://yt.example/api/x: gone"}),
    [](const auto& info) { return info.param.name; });

TEST(ClientOverExchanger, DownloadsElsewhereGoWithoutTheToken) {
  Scripted s({answer(200, "bytes", "image/png")});
  auto here = s.client.download("/api/files/1?sign=x");
  auto there = s.client.download("https://cdn.example/f");
  EXPECT_EQ(here.url, "https://yt.example/api/files/1?sign=x");
  EXPECT_EQ(here.content_type, "image/png");
  EXPECT_EQ(there.bytes, "bytes");
  const auto sent = s.exchanger->requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].accept, "*/*");
  EXPECT_TRUE(sent[0].with_token);
  EXPECT_FALSE(sent[1].with_token);
}

}  // namespace
