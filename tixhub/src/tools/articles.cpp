/*
 * Exposes knowledge base articles as tools: each handler passes its arguments to one YouTrack
 * client call and returns JSON text. Handlers that address an existing article run its id through
 * util::path_argument first. rows() binds the handlers to tool names for the server's table.
 */
#include <tixhub/tools/articles.hpp>

#include <array>

#include <tixhub/mcp/rpc.hpp>
#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/articles.hpp>

namespace tixhub::tools::articles {

namespace api = youtrack_client::api;

std::string list_articles(const tixhub::server::ToolContext& context, ListArticlesArgs args) {
  return util::json(
      api::list_articles(context.client, args.project_short_name, args.query, args.top));
}

std::string get_article(const tixhub::server::ToolContext& context, ArticleIdArgs args) {
  return util::json(api::get_article(context.client, util::path_argument("id", args.id)));
}

// Missing content is sent as an empty string, so an article can be created from a project and a
// summary alone. The parent id is passed on without a default.
std::string create_article(const tixhub::server::ToolContext& context, CreateArticleArgs args) {
  return util::json(api::create_article(context.client, args.project_short_name, args.summary,
                                        args.content.value_or(""), args.parent_id));
}

// Unlike in create_article, content gets no empty-string default here. Adding one would make a
// call that changes just the summary look like a request to blank the text.
std::string update_article(const tixhub::server::ToolContext& context, UpdateArticleArgs args) {
  return util::json(api::update_article(context.client, util::path_argument("id", args.id),
                                        args.summary, args.content));
}

std::string delete_article(const tixhub::server::ToolContext& context, DeleteArticleArgs args) {
  api::delete_article(context.client, util::path_argument("id", args.id));
  mcp::Json out = mcp::Json::object();
  out["ok"] = true;
  // The delete call's result is not used, so the reply echoes the id the caller sent.
  out["deleted_article_id"] = args.id;
  return util::json(out);
}

tixhub::server::ToolRows rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<ListArticlesArgs, &list_articles>(
          "list_articles",
          "List knowledge base articles, optionally filtered by project short name and/or a "
          "search query."),
      read_only<ArticleIdArgs, &get_article>(
          "get_article", "Get a single knowledge base article by ID, including its content."),
      mutation<CreateArticleArgs, &create_article>(
          "create_article",
          "Create a new knowledge base article. Requires the project short name and a summary; "
          "content and a parent article ID are optional."),
      mutation<UpdateArticleArgs, &update_article>(
          "update_article", "Update an existing article's summary and/or content."),
      mutation<DeleteArticleArgs, &delete_article>("delete_article",
                                                   "Delete a knowledge base article by ID."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::articles
