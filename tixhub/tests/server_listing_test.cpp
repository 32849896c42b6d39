// tools/list answers with the listing the table renders once; the text is exactly what the
// session would write from the descriptors themselves.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <tixhub/config/config.hpp>
#include <tixhub/mcp/session.hpp>
#include <tixhub/server/server.hpp>
#include "server_fixture.hpp"

namespace {

using server_test::Json;
using tixhub::mcp::dump_message;
using tixhub::mcp::make_result;

class ListingTextTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ListingTextTest, IsTheRenderedDescriptors) {
  tixhub::server::TixhubServer server(
      tixhub::config::Config("http://127.0.0.1:1", common::SecretString("tok")));
  server_test::InlineExecutor executor;
  tixhub::mcp::Session session(server, executor);
  auto handle = [&](const std::string& text) {
    std::optional<std::string> answer;
    session.handle(text, [&](std::optional<std::string> m) { answer = std::move(m); });
    return answer.value_or("");
  };
  handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":)"
         R"("2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");

  const std::string id = GetParam();
  const std::string answer =
      handle(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/list"})");
  Json result = Json::object();
  result["tools"] = server.list_tools({});
  EXPECT_EQ(answer, dump_message(make_result(Json::parse(id), result)));
  EXPECT_FALSE(Json::parse(answer)["result"]["tools"].empty());
}

// A fractional id is refused (it could not be echoed as sent); the widest integer is echoed.
INSTANTIATE_TEST_SUITE_P(Server, ListingTextTest,
                         ::testing::Values("7", R"("req-\u00e9")", "-3", "18446744073709551615"));

}  // namespace
