/*
 * Pins the requests built for users and knowledge base articles, and the refusals that happen
 * before any request. Ids and logins are percent-encoded into the path, while search text goes
 * into the query parameter. Article reads and writes share one detailed field list, and listings
 * use a shorter one. Creating an article first resolves the project's short name to its id. The
 * refusal table checks that bad arguments stop a call while the request log is still empty.
 */
#include <youtrack_client/api/articles.hpp>
#include <youtrack_client/api/users.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view k_user =
    R"({"id":"1-1","login":"j d","fullName":"J","email":"j@x","banned":false})";

using UserTest = ApiTest;

// The slash in "j d/x" must become %2F, or it would split the login into two path segments. An
// empty query is treated like an absent one and left out, while a limit of 0 is still sent as
// $top=0. The routes match by path, so the order and encoding of the parameters are checked in the
// log.
TEST_F(UserTest, ReadsEncodeLoginAndQuery) {
  server.on("GET", "/api/users/me", Answer::json(200, std::string(k_user)));
  server.on("GET", "/api/users/j%20d%2Fx", Answer::json(200, std::string(k_user)));
  server.on("GET", "/api/users", Answer::json(200, "[]"));
  EXPECT_EQ(get_user_me(client).login, "j d");
  get_user(client, "j d/x");
  list_users(client, std::string(""), 0);
  list_users(client, std::string("Ann B"), 20);
  list_users(client, std::nullopt, 5);
  EXPECT_THAT(
      sent(),
      ElementsAre("GET /api/users/me?fields=id,login,fullName,email,banned",
                  "GET /api/users/j%20d%2Fx?fields=id,login,fullName,email,banned",
                  "GET /api/users?fields=id,login,fullName,email,banned&$top=0",
                  "GET /api/users?fields=id,login,fullName,email,banned&$top=20&query=Ann%20B",
                  "GET /api/users?fields=id,login,fullName,email,banned&$top=5"));
}

// An unknown login has no special handling: the 404 reaches the caller with its status, as a
// client error.
TEST_F(UserTest, UnknownLoginIsYouTracksOwnError) {
  server.on("GET", "/api/users/ghost", Answer::json(404, R"({"error":"Not Found"})"));
  auto error = api_error_of([&] { get_user(client, "ghost"); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Client);
  EXPECT_EQ(error.http_status(), 404);
}

constexpr std::string_view k_article_fields =
    "id,idReadable,summary,content,updated,created,hasChildren,parentArticle(id,idReadable,"
    "summary),project(id,shortName,name),tags(id,name),visibility,reporter(login,fullName)";
// Leaves out content, tags and the other details that k_article_fields asks for when a single
// article is read or written.
constexpr std::string_view k_list_fields =
    "id,idReadable,summary,updated,parentArticle(id,idReadable,summary),project(id,shortName,name)";

struct ListCase {
  std::string name;
  std::optional<std::string> project;
  std::optional<std::string> query;
  std::optional<std::uint32_t> top;
  // What follows the field list in the request target, already percent-encoded.
  std::string suffix;
};

class ListArticlesTest : public ApiTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListArticlesTest, BuildsSearchTextAndPaging) {
  // One item is a short page, so the cases without a limit also finish after a single read.
  server.on("GET", "/api/articles", Answer::json(200, R"([{"id":"a","idReadable":"KB-A-1"}])"));
  list_articles(client, GetParam().project, GetParam().query, GetParam().top);
  EXPECT_THAT(sent(), ElementsAre(fmt::format("GET /api/articles?fields={}{}", k_list_fields,
                                              GetParam().suffix)));
}

// The first suffix decodes to "project: {ABC} onboarding": the project filter comes first and its
// name is wrapped in braces. A blank query adds nothing after the filter, but a query with real
// text is sent with its spaces intact. With a limit there is one read with that $top and no $skip;
// without one the listing pages from 0 in steps of 100.
INSTANTIATE_TEST_SUITE_P(
    Table, ListArticlesTest,
    ::testing::Values(
        ListCase{"ProjectAndQuery", "ABC", "onboarding", std::nullopt,
                 "&query=project%3A%20%7BABC%7D%20onboarding&$top=100&$skip=0"},
        ListCase{"BlankQuery", "ABC", "   ", 10, "&query=project%3A%20%7BABC%7D&$top=10"},
        ListCase{"QueryOnlyUntrimmed", std::nullopt, " x ", 3, "&query=%20x%20&$top=3"},
        ListCase{"Neither", std::nullopt, std::nullopt, std::nullopt, "&$top=100&$skip=0"}),
    [](const auto& info) { return info.param.name; });

using ArticleTest = ApiTest;

// The body carries the id 0-4 found for "KB", not the short name. The summary must not be blank
// but is otherwise sent untrimmed, and empty content is still sent as an empty string. The
// parentArticle member appears only when a parent is given, and its id is the readable one, passed
// on without a lookup.
TEST_F(ArticleTest, CreateResolvesProjectAndSendsBody) {
  server.on("GET", "/api/admin/projects", Answer::json(200, R"([{"id":"0-4","shortName":"KB"}])"));
  server.on("POST", "/api/articles", Answer::json(200, R"({"id":"n","idReadable":"KB-A-2"})"));
  create_article(client, "KB", " Title ", "", std::nullopt);
  create_article(client, "KB", "T", "body", std::string("KB-A-1"));
  auto posts = server.requests_to("POST", "/api/articles");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].target, fmt::format("/api/articles?fields={}", k_article_fields));
  EXPECT_EQ(posts[0].body, R"({"project":{"id":"0-4"},"summary":" Title ","content":""})");
  EXPECT_EQ(
      posts[1].body,
      R"({"project":{"id":"0-4"},"summary":"T","content":"body","parentArticle":{"id":"KB-A-1"}})");
}

// Each case holds its call as a function, so create, update, get, delete and list share one test
// body.
struct ArticleRefusal {
  std::string name;
  std::function<void(const client::Client&)> call;
  std::string error;
};

class ArticleRefusalTest : public ApiTest, public ::testing::WithParamInterface<ArticleRefusal> {};

TEST_P(ArticleRefusalTest, RefusedBeforeAnyRequest) {
  EXPECT_EQ(api_error_of([&] { GetParam().call(client); }).message(), GetParam().error);
  EXPECT_TRUE(server.requests().empty());
}

// BlankProject passes a blank summary too, which fixes the order: the project is checked first.
// "." and ".." are refused because percent-encoding leaves dots unchanged and such a segment would
// point to a different path. An empty id would leave only the collection path.
INSTANTIATE_TEST_SUITE_P(
    Table, ArticleRefusalTest,
    ::testing::Values(
        ArticleRefusal{"BlankProject",
                       [](const auto& c) { create_article(c, " ", " ", "", std::nullopt); },
                       "project short name is required"},
        ArticleRefusal{"BlankSummary",
                       [](const auto& c) { create_article(c, "KB", "  ", "", std::nullopt); },
                       "article summary is required"},
        ArticleRefusal{
            "NothingToUpdate",
            [](const auto& c) { update_article(c, "KB-A-1", std::nullopt, std::nullopt); },
            "nothing to update: pass at least one of summary, content"},
        ArticleRefusal{
            "DotDotId",
            [](const auto& c) { update_article(c, "..", std::string("s"), std::nullopt); },
            "id '..' cannot be used in a request path"},
        ArticleRefusal{"EmptyId", [](const auto& c) { get_article(c, ""); },
                       "an empty id cannot be used in a request path"},
        ArticleRefusal{"DotIdOnDelete", [](const auto& c) { delete_article(c, "."); },
                       "id '.' cannot be used in a request path"},
        ArticleRefusal{"ProjectClosingTheBraces",
                       [](const auto& c) {
                         // The name is placed between braces, so this one would read "project:
                         // {KB} or project: {X}" and widen the search to a second project.
                         list_articles(c, std::string("KB} or project: {X"), std::nullopt, 5);
                       },
                       "project name 'KB} or project: {X' cannot contain '{' or '}'"},
        ArticleRefusal{"ProjectOpeningBrace",
                       [](const auto& c) {
                         list_articles(c, std::string("{"), std::string("q"), std::nullopt);
                       },
                       "project name '{' cannot contain '{' or '}'"}),
    [](const auto& info) { return info.param.name; });

// An update sends only the fields that were given: with no summary the body holds content alone,
// so the stored summary is not overwritten.
TEST_F(ArticleTest, GetAndUpdateEncodeTheId) {
  server.on("GET", "/api/articles/KB-A-1",
            Answer::json(200, R"({"id":"x","idReadable":"KB-A-1"})"));
  server.on("POST", "/api/articles/KB%2FA",
            Answer::json(200, R"({"id":"x","idReadable":"KB-A-1"})"));
  get_article(client, "KB-A-1");
  update_article(client, "KB/A", std::nullopt, std::string("new"));
  EXPECT_EQ(only("GET", "/api/articles/KB-A-1").target,
            fmt::format("/api/articles/KB-A-1?fields={}", k_article_fields));
  auto update = only("POST", "/api/articles/KB%2FA");
  EXPECT_EQ(update.target, fmt::format("/api/articles/KB%2FA?fields={}", k_article_fields));
  EXPECT_EQ(update.body, R"({"content":"new"})");
}

// The answer is deliberately not JSON, which proves that the body of a successful delete is never
// parsed.
TEST_F(ArticleTest, DeleteEncodesTheIdAndReadsNothing) {
  server.on("DELETE", "/api/articles/KB%2FA%201", Answer::text(200, "not json"));
  delete_article(client, "KB/A 1");
  EXPECT_THAT(sent(), ElementsAre("DELETE /api/articles/KB%2FA%201"));
}

// A delete that fails must throw, since success has no return value that could tell the caller
// otherwise.
TEST_F(ArticleTest, FailedDeleteIsTheClientError) {
  server.on("DELETE", "/api/articles/KB-A-9", Answer::json(404, R"({"error":"Not Found"})"));
  auto error = api_error_of([&] { delete_article(client, "KB-A-9"); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Client);
  EXPECT_EQ(error.http_status(), 404);
}

}  // namespace
}  // namespace youtrack_client::api::testing
