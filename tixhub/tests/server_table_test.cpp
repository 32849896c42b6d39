// The server's identity, the tool table (order, lookup, descriptors) and the input schemas
// generated from argument records.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tixhub/config/config.hpp>
#include <tixhub/server/server.hpp>
#include <tixhub/server/tool.hpp>
#include <youtrack_client/json/schema.hpp>
#include "server_fixture.hpp"

namespace table_test {

// Every field kind an argument record uses.
struct KindsArgs {
  std::string id;
  std::vector<std::string> names;
  std::uint32_t minutes = 0;
  std::optional<std::string> query;
  std::optional<std::uint32_t> top;
  std::optional<std::int64_t> per_day;
  std::optional<std::vector<std::string>> ids;
  std::optional<bool> all;
  std::optional<bool> dry_run;
};

struct PlainArgs {
  std::string id;
  std::optional<bool> dry_run;

  std::string log_summary() const { return tixhub::tools::util::Summary().add("id", id).finish(); }
};

}  // namespace table_test

template <>
struct youtrack_client::json::Describe<table_test::KindsArgs> {
  using T = table_test::KindsArgs;
  static constexpr std::string_view name = "KindsArgs";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required, Write::Always, "The id.\nReadable or internal."),
      field("names", &T::names, Read::Required, Write::Always, "Names."),
      field("minutes", &T::minutes, Read::Required, Write::Always, "Minutes."),
      field("query", &T::query, Read::Optional, Write::Always, "A query."),
      field("top", &T::top, Read::Optional, Write::Always, "At most."),
      field("per_day", &T::per_day, Read::Optional, Write::Always, "Per day."),
      field("ids", &T::ids, Read::Optional, Write::Always, "Ids."),
      field("all", &T::all, Read::Optional),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<table_test::PlainArgs> {
  using T = table_test::PlainArgs;
  static constexpr std::string_view name = "PlainArgs";
  static constexpr auto fields = std::make_tuple(field("id", &T::id, Read::Required),
                                                 field("dry_run", &T::dry_run, Read::Optional));
};

namespace table_test {
namespace {

using server_test::Exchange;
using server_test::Json;
using ::testing::ElementsAre;
using tixhub::server::TixhubServer;
using tixhub::server::ToolEntry;
using tixhub::server::ToolTable;

std::string never_called(const tixhub::server::ToolContext&, PlainArgs) {
  return "{}";
}

ToolEntry plain(std::string_view name) {
  return tixhub::server::read_only<PlainArgs, &never_called>(name, "Does nothing.");
}

std::vector<std::string> names(const Json& listing) {
  std::vector<std::string> out;
  for (const auto& d : listing) {
    out.push_back(d["name"].get<std::string>());
  }
  return out;
}

TixhubServer stdio_server() {
  return TixhubServer(tixhub::config::Config("http://127.0.0.1:9/", common::SecretString("t")));
}

TEST(ServerIdentityTest, InitializeAnswerIsFixed) {
  TixhubServer server = stdio_server();
  const Json answer = server.initialize_result({});
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer["capabilities"].dump(), R"({"tools":{}})");
  EXPECT_EQ(answer["serverInfo"].dump(), R"({"name":"tixhub","version":"0.2.2"})");
  const std::string instructions = answer["instructions"].get<std::string>();
  EXPECT_THAT(instructions, ::testing::StartsWith("Tixhub server. Tools to search and manage "));
  EXPECT_THAT(instructions, ::testing::EndsWith(" Read-only tools reject `dry_run`. Configured via "
                                                "YOUTRACK_BASE_URL and YOUTRACK_TOKEN."));
}

struct VersionCase {
  std::string requested;
  std::string answered;
};

class ServerVersionNegotiationTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ServerVersionNegotiationTest, HandshakeAnswersWithAKnownVersion) {
  TixhubServer server = stdio_server();
  server_test::InlineExecutor executor;
  tixhub::mcp::Session session(server, executor);
  std::optional<std::string> reply;
  session.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")" +
                     GetParam().requested + R"(","capabilities":{}}})",
                 [&](std::optional<std::string> m) { reply = m; });
  ASSERT_TRUE(reply);
  const Json result = Json::parse(*reply)["result"];
  EXPECT_EQ(result["protocolVersion"], GetParam().answered);
  EXPECT_EQ(result["serverInfo"]["name"], "tixhub");
}

INSTANTIATE_TEST_SUITE_P(Server, ServerVersionNegotiationTest,
                         ::testing::Values(VersionCase{"2024-11-05", "2024-11-05"},
                                           VersionCase{"2025-06-18", "2025-06-18"},
                                           VersionCase{"1999-01-01", "2025-11-25"}));

TEST(ServerToolsTest, GetServerVersionDescriptorIsExact) {
  TixhubServer server = stdio_server();
  const Json expected = Json::parse(R"({
    "name": "get_server_version",
    "description": "Get the connected YouTrack server's own version and build number. Reports the server, not the `tix` client. The project team and role tools require a YouTrack 2026.1 or newer server, so check here first.",
    "inputSchema": {"$schema": "https://json-schema.org/draft/2020-12/schema", "type": "object"}
  })");
  const Json listing = server.list_tools({});
  ASSERT_TRUE(listing.is_array());
  const auto it = std::find_if(listing.begin(), listing.end(),
                               [](const Json& d) { return d["name"] == "get_server_version"; });
  ASSERT_NE(it, listing.end());
  EXPECT_EQ(*it, expected);
  const Json* found = server.get_tool("get_server_version");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, expected);
  EXPECT_EQ(server.get_tool("get_server_versio"), nullptr);
}

TEST(ServerToolsTest, EveryListedDescriptorHasOnlyNameDescriptionAndObjectSchema) {
  const Json& listing = TixhubServer::tool_router().listing();
  ASSERT_FALSE(listing.empty());
  for (const auto& d : listing) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : d.items()) {
      keys.push_back(k);
    }
    EXPECT_THAT(keys, ElementsAre("name", "description", "inputSchema"));
    EXPECT_EQ(tixhub::server::input_schema_problem(d["inputSchema"]), std::nullopt);
    EXPECT_FALSE(d["inputSchema"].contains("title"));
  }
}

TEST(ToolTableTest, ListsByteOrderAndFindsOnlyExactNames) {
  const std::vector<ToolEntry> rows = {
      plain("list_projects"), plain("get_issue_activities"), plain("list_project_vcs_processors"),
      plain("get_issue"),     plain("add_issue_tag"),        plain("add_issue_attachment")};
  const ToolTable table(rows);
  EXPECT_THAT(names(table.listing()),
              ElementsAre("add_issue_attachment", "add_issue_tag", "get_issue",
                          "get_issue_activities", "list_project_vcs_processors", "list_projects"));
  EXPECT_NE(table.find("get_issue"), nullptr);
  for (const std::string near : {"Get_issue", "get_issue ", "get", "", "get_issue_activitie"}) {
    EXPECT_EQ(table.find(near), nullptr) << near;
    EXPECT_EQ(table.descriptor(near), nullptr) << near;
  }
  // The listing's own descriptor, not a copy.
  EXPECT_EQ(table.descriptor("get_issue"), &table.listing()[2]);
}

TEST(ToolTableTest, JoinsTheRowsOfEveryModule) {
  const std::vector<ToolEntry> issues = {plain("get_issue"), plain("list_issue_links")};
  const std::vector<ToolEntry> users = {plain("get_user")};
  const std::vector<ToolEntry> none;
  const ToolTable table({issues, none, users});
  EXPECT_THAT(names(table.listing()), ElementsAre("get_issue", "get_user", "list_issue_links"));
  EXPECT_NE(table.find("get_user"), nullptr);

  const std::vector<ToolEntry> again = {plain("get_user")};
  EXPECT_THROW((ToolTable{issues, users, again}), std::logic_error);
}

TEST(ToolTableTest, ToolsSharingARecordShareOneSchemaObject) {
  const std::vector<ToolEntry> rows = {plain("a_tool"), plain("b_tool")};
  EXPECT_EQ(&rows[0].input_schema(), &rows[1].input_schema());
}

TEST(ToolTableTest, ADuplicateNameIsAProgrammingError) {
  const std::vector<ToolEntry> rows = {plain("same"), plain("same")};
  EXPECT_THROW(ToolTable{rows}, std::logic_error);
}

TEST(RecordSchemaTest, FieldKindsRequirednessAndNullableOptionals) {
  const Json expected = Json::parse(R"({
    "type": "object",
    "properties": {
      "id": {"type": "string", "description": "The id.\nReadable or internal."},
      "names": {"type": "array", "items": {"type": "string"}, "description": "Names."},
      "minutes": {"type": "integer", "format": "uint32", "minimum": 0, "description": "Minutes."},
      "query": {"type": ["string", "null"], "description": "A query.", "default": null},
      "top": {"type": ["integer", "null"], "format": "uint32", "minimum": 0,
              "description": "At most.", "default": null},
      "per_day": {"type": ["integer", "null"], "format": "int64", "description": "Per day.",
                  "default": null},
      "ids": {"type": ["array", "null"], "items": {"type": "string"}, "description": "Ids.",
              "default": null},
      "all": {"type": ["boolean", "null"], "default": null},
      "dry_run": {"type": ["boolean", "null"],
                  "description": "Preview only: when true the write is skipped and the call returns what\nit would have sent.",
                  "default": null}
    },
    "required": ["id", "names", "minutes"]
  })");
  EXPECT_EQ(youtrack_client::json::record_schema<KindsArgs>(), expected);
}

TEST(RecordSchemaTest, HiddenFieldsAndEmptyRecords) {
  EXPECT_EQ(youtrack_client::json::record_schema<PlainArgs>({"dry_run"}),
            Json::parse(R"({"type":"object","properties":{"id":{"type":"string"}},)"
                        R"("required":["id"]})"));
  EXPECT_EQ(youtrack_client::json::root_schema<PlainArgs>({"id", "dry_run"}).dump(),
            R"({"$schema":"https://json-schema.org/draft/2020-12/schema","type":"object"})");
}

TEST(RecordSchemaTest, ReadOnlyRowsHideDryRunAndMutationRowsShowIt) {
  const ToolEntry reader = tixhub::server::read_only<PlainArgs, &never_called>("r", "");
  const ToolEntry writer = tixhub::server::mutation<PlainArgs, &never_called>("w", "");
  EXPECT_FALSE(reader.input_schema()["properties"].contains("dry_run"));
  EXPECT_EQ(writer.input_schema()["properties"]["dry_run"],
            Json::parse(R"({"type":["boolean","null"],"default":null})"));
  EXPECT_EQ(writer.input_schema()["$schema"], "https://json-schema.org/draft/2020-12/schema");
}

struct ProblemCase {
  std::string schema;
  std::optional<std::string> problem;
};

class InputSchemaProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(InputSchemaProblemTest, RootMustBeAnObjectOfTypeObject) {
  EXPECT_EQ(tixhub::server::input_schema_problem(Json::parse(GetParam().schema)),
            GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    ToolTable, InputSchemaProblemTest,
    ::testing::Values(
        ProblemCase{R"({"type":"object"})", std::nullopt},
        ProblemCase{R"({"properties":{}})",
                    "Schema is missing 'type' field. MCP specification requires inputSchema to "
                    "have root type 'object'."},
        ProblemCase{R"({"type":"array"})",
                    "MCP specification requires tool inputSchema to have root type 'object', but "
                    "found 'array'."},
        ProblemCase{R"({"type":["object","null"]})",
                    "MCP specification requires tool inputSchema to have root type 'object', but "
                    "found [\"object\",\"null\"]; expected \"object\"."},
        ProblemCase{R"(true)",
                    "Schema serialization produced non-object value: expected JSON object but "
                    "got true"}));

}  // namespace
}  // namespace table_test
