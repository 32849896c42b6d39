#pragma once
// Knowledge-base articles: read, list, create, update, delete.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <youtrack_client/client.hpp>
#include <youtrack_client/models/article.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_article_fields =
    "id,idReadable,summary,content,updated,created,hasChildren,parentArticle(id,idReadable,"
    "summary),project(id,shortName,name),tags(id,name),visibility,reporter(login,fullName)";
inline constexpr std::string_view k_article_list_fields =
    "id,idReadable,summary,updated,parentArticle(id,idReadable,summary),project(id,shortName,name)";

models::Article get_article(const client::Client& client, std::string_view article_id);
// With `top` one read of that many; without it every page. A project name holding '{' or '}'
// is refused: it would end the braces of "project: {...}" early and run on as query words.
std::vector<models::Article> list_articles(const client::Client& client,
                                           const std::optional<std::string>& project,
                                           const std::optional<std::string>& query,
                                           std::optional<std::uint32_t> top);
// Refuses a blank project, then a blank summary, before any request.
models::Article create_article(const client::Client& client, std::string_view project,
                               std::string_view summary, std::string_view content,
                               const std::optional<std::string>& parent_id);
// Refuses when neither summary nor content is given.
models::Article update_article(const client::Client& client, std::string_view article_id,
                               const std::optional<std::string>& summary,
                               const std::optional<std::string>& content);
// One DELETE; any 2xx answer is success and nothing is read back.
void delete_article(const client::Client& client, std::string_view article_id);

}  // namespace youtrack_client::api
