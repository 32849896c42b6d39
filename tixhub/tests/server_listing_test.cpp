// tools/list answered from the listing written once: the same bytes as writing it each time.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tixhub/config/config.hpp>
#include <tixhub/mcp/rpc.hpp>
#include <tixhub/mcp/session.hpp>
#include <tixhub/server/server.hpp>
#include "mcp_fake_handler.hpp"
#include "server_fixture.hpp"

namespace {

using tixhub::mcp::dump_message;
using tixhub::mcp::dump_result;
using tixhub::mcp::Json;
using tixhub::mcp::make_result;

TEST(DumpResultTest, WritesWhatTheMessageBuilderWrites) {
  const Json result = Json::parse(R"({"tools":[{"name":"a","d":"x\"y\u00e9\n"}],"n":[1,2.5]})");
  const std::string written = dump_message(result);
  for (const Json& id :
       std::vector<Json>{Json(0), Json(-7), Json(9007199254740993), Json("req \"1\"\\\n"),
                         Json("\xc3\xa9"), Json("bad \xff utf-8")}) {
    EXPECT_EQ(dump_result(id, written), dump_message(make_result(id, result))) << id.dump();
  }
}

TEST(ServerListingTest, TheWrittenListingIsTheListing) {
  const auto& table = tixhub::server::TixhubServer::tool_router();
  Json result = Json::object();
  result["tools"] = table.listing();
  EXPECT_EQ(table.listing_result_text(), dump_message(result));
}

TEST(ServerListingTest, ToolsListAnswersWithTheListingForEachId) {
  tixhub::server::TixhubServer server(
      tixhub::config::Config("http://127.0.0.1:9", common::SecretString("tok")));
  server_test::Exchange exchange(server);
  for (const std::string id : {"1", R"("a\"b")", "-3"}) {
    const Json answer =
        exchange.send(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/list"})");
    EXPECT_EQ(answer["id"], Json::parse(id));
    EXPECT_EQ(answer["result"]["tools"], tixhub::server::TixhubServer::tool_router().listing());
  }
}

// A handler that keeps its listing written: the layer sends that text, not list_tools().
class WrittenListingHandler : public mcp_test::FakeHandler {
 public:
  Json list_tools(const tixhub::mcp::CallContext&) override {
    ADD_FAILURE() << "list_tools should not be asked";
    return Json::array();
  }
  const std::string* list_tools_result_text(const tixhub::mcp::CallContext&) override {
    return &m_text;
  }

 private:
  std::string m_text = R"({"tools":[{"name":"kept"}]})";
};

TEST(ServerListingTest, TheLayerSplicesAHandlersWrittenListing) {
  WrittenListingHandler handler;
  server_test::InlineExecutor executor;
  tixhub::mcp::Session session(handler, executor);
  std::vector<std::string> replies;
  auto sink = [&](std::optional<std::string> m) {
    if (m) {
      replies.push_back(*m);
    }
  };
  session.handle(
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
      sink);
  session.handle(R"({"jsonrpc":"2.0","id":"x","method":"tools/list"})", sink);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1], R"({"jsonrpc":"2.0","id":"x","result":{"tools":[{"name":"kept"}]}})");
}

}  // namespace
