/*
 * Lists, reads, creates, changes and deletes articles through the REST API. Article ids pass
 * through path_id before they enter a path, and search text through percent_encode. Create and
 * update check their arguments before sending the article, and creation first turns the project
 * name into the id its body needs.
 */
#include <youtrack_client/api/articles.hpp>

#include <fmt/format.h>
#include <common/text.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/projects.hpp>

#include "api/request.hpp"

namespace youtrack_client::api {

models::Article get_article(const client::Client& client, std::string_view article_id) {
  return request::get<models::Article>(
      client, fmt::format("/api/articles/{}?fields={}", path_id(article_id), k_article_fields));
}

std::vector<models::Article> list_articles(const client::Client& client,
                                           const std::optional<std::string>& project,
                                           const std::optional<std::string>& query,
                                           std::optional<std::uint32_t> top) {
  auto path = fmt::format("/api/articles?fields={}", k_article_list_fields);
  std::string search;
  if (project) {
    // The name is wrapped in braces so that one with spaces stays a single search value; a brace
    // inside it would end that value early. Project "Demo Docs" with query "setup" gives "project:
    // {Demo Docs} setup", encoded only once the whole text is built.
    if (project->find_first_of("{}") != std::string::npos) {
      invalid("project name '{}' cannot contain '{{' or '}}'", *project);
    }
    search = fmt::format("project: {{{}}}", *project);
    if (query && !common::text::trim(*query).empty()) {
      search += " " + *query;
    }
  } else if (query) {
    search = *query;
  }
  if (!search.empty()) {
    path += fmt::format("&query={}", percent_encode(search));
  }
  // A given top means one request with that limit; without it, fetch_all_pages collects the list.
  if (top) {
    return request::get<std::vector<models::Article>>(client,
                                                      fmt::format("{}&$top={}", path, *top));
  }
  return fetch_all_pages<models::Article>(client, path);
}

models::Article create_article(const client::Client& client, std::string_view project,
                               std::string_view summary, std::string_view content,
                               const std::optional<std::string>& parent_id) {
  if (common::text::trim(project).empty()) {
    invalid("project short name is required");
  }
  if (common::text::trim(summary).empty()) {
    invalid("article summary is required");
  }
  auto project_id = resolve_project_id(client, project);
  nlohmann::ordered_json body;
  body["project"] = {{"id", project_id}};
  body["summary"] = summary;
  body["content"] = content;
  // An empty parent id counts as none, so the key is left out of the body instead of being sent
  // blank.
  if (parent_id && !parent_id->empty()) {
    body["parentArticle"] = {{"id", *parent_id}};
  }
  return request::post<models::Article>(
      client, fmt::format("/api/articles?fields={}", k_article_fields), body);
}

models::Article update_article(const client::Client& client, std::string_view article_id,
                               const std::optional<std::string>& summary,
                               const std::optional<std::string>& content) {
  if (!summary && !content) {
    invalid("nothing to update: pass at least one of summary, content");
  }
  auto path = fmt::format("/api/articles/{}?fields={}", path_id(article_id), k_article_fields);
  // Only given members enter the body. An empty string counts as given and is sent, while an
  // absent option leaves its key out. The check above guarantees at least one key.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  if (summary) {
    body["summary"] = *summary;
  }
  if (content) {
    body["content"] = *content;
  }
  return request::post<models::Article>(client, path, body);
}

void delete_article(const client::Client& client, std::string_view article_id) {
  request::delete_ignore(client, fmt::format("/api/articles/{}", path_id(article_id)));
}

}  // namespace youtrack_client::api
