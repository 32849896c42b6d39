// The user and article tools in-process against the fake YouTrack: the exact requests, the
// result texts, and the refusals made before any request.

#include <string>

#include <gtest/gtest.h>

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

const std::string k_user_fields = "?fields=id,login,fullName,email,banned";
const std::string k_users = "/api/users" + k_user_fields;
const std::string k_jdoe =
    R"({"id":"1-1","login":"jdoe","fullName":"J Doe","email":null,"banned":true,"extra":1})";
const std::string k_jdoe_written =
    R"({"id":"1-1","login":"jdoe","fullName":"J Doe","email":"","banned":true})";

std::string read_only_refusal(const std::string& tool) {
  return "`" + tool +
         "` is a read-only tool and never writes to YouTrack, so `dry_run` does not apply to it; "
         "call it without `dry_run` to get the same result. Pass `dry_run: true` to a mutating "
         "tool (e.g. `apply_command`, `update_issue`, `delete_issue`) to preview a write.";
}

using UserToolTest = ToolCaseTest;
TEST_P(UserToolTest, Call) {
  run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Users, UserToolTest,
    ::testing::Values(
        Case{"CurrentUser",
             "get_current_user",
             "{}",
             {get("/api/users/me" + k_user_fields, k_jdoe)},
             {sent_get("/api/users/me" + k_user_fields)},
             ok(k_jdoe_written)},
        Case{"ListDefaultsToAHundred",
             "list_users",
             "{}",
             {get(k_users + "&$top=100", "[]")},
             {sent_get(k_users + "&$top=100")},
             ok("[]")},
        Case{"ListQueryAfterThePageSize",
             "list_users",
             R"({"query":"john doe","top":5})",
             {get(k_users + "&$top=5&query=john%20doe", "[" + k_jdoe + "]")},
             {sent_get(k_users + "&$top=5&query=john%20doe")},
             ok("[" + k_jdoe_written + "]")},
        Case{"ListEmptyQuerySendsNone",
             "list_users",
             R"({"query":"","top":0})",
             {get(k_users + "&$top=0", "[]")},
             {sent_get(k_users + "&$top=0")},
             ok("[]")},
        Case{"ListBlankQueryIsSent",
             "list_users",
             R"({"query":"  ","top":1000})",
             {get(k_users + "&$top=1000&query=%20%20", "[]")},
             {sent_get(k_users + "&$top=1000&query=%20%20")},
             ok("[]")},
        Case{"ListNegativeTop",
             "list_users",
             R"({"top":-1})",
             {},
             {},
             bad_arguments(
                 "failed to deserialize parameters: invalid value: integer `-1`, expected u32")},
        Case{"ListTopTooLarge",
             "list_users",
             R"({"top":4294967296})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: invalid value: integer "
                           "`4294967296`, expected u32")},
        Case{"ListRefusesDryRun",
             "list_users",
             R"({"dry_run":true})",
             {},
             {},
             rpc(-32602, read_only_refusal("list_users"))},
        Case{"GetEncodesTheLogin",
             "get_user",
             R"({"login":"a b/c"})",
             {get("/api/users/a%20b%2Fc" + k_user_fields, k_jdoe)},
             {sent_get("/api/users/a%20b%2Fc" + k_user_fields)},
             ok(k_jdoe_written)},
        Case{"GetUnknownIsYouTracksAnswer",
             "get_user",
             R"({"login":"ghost"})",
             {fail("GET", "/api/users/ghost" + k_user_fields, 404, "no user")},
             {sent_get("/api/users/ghost" + k_user_fields)},
             rpc(-32603, "HTTP 404 from {base}/api/users/ghost" + k_user_fields + ": no user")},
        Case{"GetEmptyLogin",
             "get_user",
             R"({"login":""})",
             {},
             {},
             rpc(-32602, "invalid login: an empty id cannot be used in a request path")},
        Case{"GetDotDotLogin",
             "get_user",
             R"({"login":".."})",
             {},
             {},
             rpc(-32602, "invalid login: id '..' cannot be used in a request path")},
        Case{"GetWithoutLogin",
             "get_user",
             "{}",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `login`")},
        Case{
            "GetUndecodableAnswer",
            "get_user",
            R"({"login":"jdoe"})",
            {get("/api/users/jdoe" + k_user_fields, R"({"login":5})")},
            {sent_get("/api/users/jdoe" + k_user_fields)},
            rpc(-32603, "decode response from {base}/api/users/jdoe" + k_user_fields +
                            ": invalid type: integer `5`, expected a string at line 1 column 10")}),
    case_name);

const std::string k_full =
    "?fields=id,idReadable,summary,content,updated,created,hasChildren,parentArticle(id,"
    "idReadable,summary),project(id,shortName,name),tags(id,name),visibility,reporter(login,"
    "fullName)";
const std::string k_list =
    "/api/articles?fields=id,idReadable,summary,updated,parentArticle(id,idReadable,summary),"
    "project(id,shortName,name)";
const std::string k_projects =
    "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,"
    "email,banned)&$top=100&$skip=0";
const std::string k_article = R"({"id":"226-1","idReadable":"PROJ-A-1","summary":"Guide",
  "content":"# Hi","updated":1700000000000,"created":1690000000000,"hasChildren":false,
  "parentArticle":{"id":"226-0","idReadable":"PROJ-A-0","summary":"Root"},
  "project":{"id":"0-1","shortName":"PROJ","name":"Project"},"tags":[{"id":"t","name":"kb"}],
  "visibility":{"$type":"UnlimitedVisibility"},"reporter":{"login":"jdoe","fullName":"J"}})";
const std::string k_listed = R"({"id":"226-2","idReadable":"PROJ-A-2","summary":"Listed",
  "updated":5,"project":{"id":"0-1","shortName":"PROJ","name":"Project"}})";
const std::string k_listed_written = R"({"id":"226-2","idReadable":"PROJ-A-2","summary":"Listed",
  "content":"","updated":5,"created":0,"hasChildren":false,"parentArticle":null,
  "project":{"id":"0-1","shortName":"PROJ","name":"Project"},"tags":[],"visibility":null,
  "reporter":null})";

using ArticleReadTest = ToolCaseTest;
TEST_P(ArticleReadTest, Call) {
  run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ArticleReadTest,
    ::testing::Values(
        Case{"ListEveryPage",
             "list_articles",
             "{}",
             {get(k_list + "&$top=100&$skip=0", "[" + k_listed + "]")},
             {sent_get(k_list + "&$top=100&$skip=0")},
             ok("[" + k_listed_written + "]")},
        Case{"ListProjectAndQueryWithTop",
             "list_articles",
             R"({"project_short_name":"PROJ","query":"#Unresolved","top":10})",
             {get(k_list + "&query=project%3A%20%7BPROJ%7D%20%23Unresolved&$top=10", "[]")},
             {sent_get(k_list + "&query=project%3A%20%7BPROJ%7D%20%23Unresolved&$top=10")},
             ok("[]")},
        Case{"ListProjectWithBlankQuery",
             "list_articles",
             R"({"project_short_name":"PROJ","query":"   ","top":0})",
             {get(k_list + "&query=project%3A%20%7BPROJ%7D&$top=0", "[]")},
             {sent_get(k_list + "&query=project%3A%20%7BPROJ%7D&$top=0")},
             ok("[]")},
        Case{"ListEmptyProjectCounts",
             "list_articles",
             R"({"project_short_name":""})",
             {get(k_list + "&query=project%3A%20%7B%7D&$top=100&$skip=0", "[]")},
             {sent_get(k_list + "&query=project%3A%20%7B%7D&$top=100&$skip=0")},
             ok("[]")},
        Case{"ListBlankQueryAloneIsSent",
             "list_articles",
             R"({"query":"   ","top":5})",
             {get(k_list + "&query=%20%20%20&$top=5", "[]")},
             {sent_get(k_list + "&query=%20%20%20&$top=5")},
             ok("[]")},
        // A brace would close "project: {...}" early and run the rest as query words.
        Case{"ListProjectWithABraceIsRefused",
             "list_articles",
             R"({"project_short_name":"PROJ} or project: {OTHER"})",
             {},
             {},
             rpc(-32603, "project name 'PROJ} or project: {OTHER' cannot contain '{' or '}'")},
        Case{"ListFailedPage",
             "list_articles",
             "{}",
             {fail("GET", k_list + "&$top=100&$skip=0", 400, "bad query")},
             {sent_get(k_list + "&$top=100&$skip=0")},
             rpc(-32603, "HTTP 400 from {base}" + k_list + "&$top=100&$skip=0: bad query")},
        Case{"ListRefusesDryRun",
             "list_articles",
             R"({"dry_run":true})",
             {},
             {},
             rpc(-32602, read_only_refusal("list_articles"))},
        Case{"GetWithContent",
             "get_article",
             R"({"id":"PROJ-A-1"})",
             {get("/api/articles/PROJ-A-1" + k_full, k_article)},
             {sent_get("/api/articles/PROJ-A-1" + k_full)},
             ok(R"({"id":"226-1","idReadable":"PROJ-A-1","summary":"Guide","content":"# Hi",
                    "updated":1700000000000,"created":1690000000000,"hasChildren":false,
                    "parentArticle":{"id":"226-0","idReadable":"PROJ-A-0","summary":"Root"},
                    "project":{"id":"0-1","shortName":"PROJ","name":"Project"},
                    "tags":[{"id":"t","name":"kb"}],"visibility":{"$type":"UnlimitedVisibility"},
                    "reporter":{"login":"jdoe","fullName":"J"}})")},
        Case{"GetEncodesTheId",
             "get_article",
             R"({"id":"a/b c"})",
             {get("/api/articles/a%2Fb%20c" + k_full, k_article)},
             {sent_get("/api/articles/a%2Fb%20c" + k_full)},
             ok(R"({"id":"226-1","idReadable":"PROJ-A-1","summary":"Guide","content":"# Hi",
                    "updated":1700000000000,"created":1690000000000,"hasChildren":false,
                    "parentArticle":{"id":"226-0","idReadable":"PROJ-A-0","summary":"Root"},
                    "project":{"id":"0-1","shortName":"PROJ","name":"Project"},
                    "tags":[{"id":"t","name":"kb"}],"visibility":{"$type":"UnlimitedVisibility"},
                    "reporter":{"login":"jdoe","fullName":"J"}})")},
        Case{"GetUnknown",
             "get_article",
             R"({"id":"PROJ-A-9"})",
             {fail("GET", "/api/articles/PROJ-A-9" + k_full, 404, "gone")},
             {sent_get("/api/articles/PROJ-A-9" + k_full)},
             rpc(-32603, "HTTP 404 from {base}/api/articles/PROJ-A-9" + k_full + ": gone")},
        Case{"GetEmptyId",
             "get_article",
             R"({"id":""})",
             {},
             {},
             rpc(-32602, "invalid id: an empty id cannot be used in a request path")},
        Case{"GetDotId",
             "get_article",
             R"({"id":"."})",
             {},
             {},
             rpc(-32602, "invalid id: id '.' cannot be used in a request path")},
        Case{"GetWithoutId",
             "get_article",
             R"({"dry_run":false})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `id`")},
        Case{"GetRefusesDryRun",
             "get_article",
             R"({"id":"PROJ-A-1","dry_run":true})",
             {},
             {},
             rpc(-32602, read_only_refusal("get_article"))}),
    case_name);

const std::string k_project_list = R"([{"id":"0-1","shortName":"PROJ","name":"Project"}])";
const std::string k_create = "/api/articles" + k_full;
const std::string k_article_written = R"({"id":"226-1","idReadable":"PROJ-A-1","summary":"Guide",
  "content":"# Hi","updated":1700000000000,"created":1690000000000,"hasChildren":false,
  "parentArticle":{"id":"226-0","idReadable":"PROJ-A-0","summary":"Root"},
  "project":{"id":"0-1","shortName":"PROJ","name":"Project"},"tags":[{"id":"t","name":"kb"}],
  "visibility":{"$type":"UnlimitedVisibility"},"reporter":{"login":"jdoe","fullName":"J"}})";

using ArticleWriteTest = ToolCaseTest;
TEST_P(ArticleWriteTest, Call) {
  run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ArticleWriteTest,
    ::testing::Values(
        Case{
            "CreateUnderAParent",
            "create_article",
            R"({"project_short_name":"PROJ","summary":" Guide ","content":"# Hi","parent_id":"PROJ-A-0"})",
            {get(k_projects, k_project_list), post(k_create, k_article)},
            {sent_get(k_projects),
             sent_post(k_create, R"({"project":{"id":"0-1"},"summary":" Guide ","content":"# Hi",
                                      "parentArticle":{"id":"PROJ-A-0"}})")},
            ok(k_article_written)},
        Case{"CreateWithoutContentSendsEmptyAndNoEmptyParent",
             "create_article",
             R"({"project_short_name":"PROJ","summary":"Guide","parent_id":""})",
             {get(k_projects, k_project_list), post(k_create, k_article)},
             {sent_get(k_projects),
              sent_post(k_create, R"({"project":{"id":"0-1"},"summary":"Guide","content":""})")},
             ok(k_article_written)},
        Case{"CreateBlankProject",
             "create_article",
             R"({"project_short_name":"  ","summary":"Guide"})",
             {},
             {},
             rpc(-32603, "project short name is required")},
        Case{"CreateBlankSummary",
             "create_article",
             R"({"project_short_name":"PROJ","summary":" \t"})",
             {},
             {},
             rpc(-32603, "article summary is required")},
        Case{"CreatePaddedProjectIsNotFound",
             "create_article",
             R"({"project_short_name":" PROJ ","summary":"Guide"})",
             {get(k_projects, k_project_list)},
             {sent_get(k_projects)},
             rpc(-32603, "project ' PROJ ' not found")},
        Case{"CreateRefusedByYouTrack",
             "create_article",
             R"({"project_short_name":"PROJ","summary":"Guide","parent_id":"NOPE"})",
             {get(k_projects, k_project_list), fail("POST", k_create, 400, "bad parent")},
             {sent_get(k_projects),
              sent_post(k_create, R"({"project":{"id":"0-1"},"summary":"Guide","content":"",
                                      "parentArticle":{"id":"NOPE"}})")},
             rpc(-32603, "HTTP 400 from {base}" + k_create + ": bad parent")},
        Case{
            "CreateDryRunSendsNothing",
            "create_article",
            R"({"project_short_name":"PROJ","summary":"  ","parent_id":"PROJ-A-0","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"create_article",
                    "args":"project=PROJ parent_id=PROJ-A-0 has_content=false"})")},
        Case{"CreateWithoutSummary",
             "create_article",
             R"({"project_short_name":"PROJ"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `summary`")},
        Case{"UpdateSummaryOnly",
             "update_article",
             R"({"id":"PROJ-A-1","summary":""})",
             {post("/api/articles/PROJ-A-1" + k_full, k_article)},
             {sent_post("/api/articles/PROJ-A-1" + k_full, R"({"summary":""})")},
             ok(k_article_written)},
        Case{"UpdateEncodesTheId",
             "update_article",
             R"({"id":"KB/1","summary":"S","content":"C"})",
             {post("/api/articles/KB%2F1" + k_full, k_article)},
             {sent_post("/api/articles/KB%2F1" + k_full, R"({"summary":"S","content":"C"})")},
             ok(k_article_written)},
        Case{"UpdateNothing",
             "update_article",
             R"({"id":"PROJ-A-1","summary":null})",
             {},
             {},
             rpc(-32603, "nothing to update: pass at least one of summary, content")},
        Case{"UpdateDotDotId",
             "update_article",
             R"({"id":"..","content":"x"})",
             {},
             {},
             rpc(-32602, "invalid id: id '..' cannot be used in a request path")},
        Case{"UpdateDryRun",
             "update_article",
             R"({"id":"PROJ-A-1","content":"","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"update_article",
                    "args":"article_id=PROJ-A-1 has_summary=false has_content=true"})")},
        Case{"DeleteEchoesTheIdAsGiven",
             "delete_article",
             R"({"id":"KB/1"})",
             {del("/api/articles/KB%2F1")},
             {sent_delete("/api/articles/KB%2F1")},
             ok(R"({"ok":true,"deleted_article_id":"KB/1"})")},
        Case{"DeleteRefused",
             "delete_article",
             R"({"id":"PROJ-A-1"})",
             {del("/api/articles/PROJ-A-1", 403, "not yours")},
             {sent_delete("/api/articles/PROJ-A-1")},
             rpc(-32603, "HTTP 403 from {base}/api/articles/PROJ-A-1: not yours")},
        Case{"DeleteEmptyId",
             "delete_article",
             R"({"id":""})",
             {},
             {},
             rpc(-32602, "invalid id: an empty id cannot be used in a request path")},
        Case{"DeleteDryRun",
             "delete_article",
             R"({"id":"PROJ-A-1","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"delete_article",
                    "args":"article_id=PROJ-A-1"})")}),
    case_name);

}  // namespace
