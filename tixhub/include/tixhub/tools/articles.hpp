/*
 * Gives the article tools their argument records, bodies and JSON descriptions. Incoming JSON
 * becomes a record by way of its Describe table, the driver logs the record's summary and applies
 * the dry-run rule, and the body then receives the record by value and returns JSON text.
 * Summaries report article text only as present or absent, while ids and project names appear as
 * given. The records keep nothing between calls, and rows() passes the tools on to the tool table.
 */
#pragma once
// Tools on knowledge-base articles: listing, reading, creating, updating and deleting.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::articles {

// list_articles.
struct ListArticlesArgs {
  std::optional<std::string> project_short_name;
  std::optional<std::string> query;
  // No value is not the same as a number: without it every page is fetched, while 50 means one
  // read of at most 50 articles. The type is unsigned, so a negative limit cannot be represented.
  std::optional<std::uint32_t> top;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary()
        .opt("project", project_short_name)
        .opt("query", query)
        .opt("top", top)
        .finish();
  }
};

// get_article. delete_article has a record of its own so that only its schema shows dry_run.
struct ArticleIdArgs {
  std::string id;
  // Kept so that the reader accepts the key and the driver can refuse a true value with -32602;
  // false or absent lets the read go ahead.
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("article_id", id).finish(); }
};

// create_article. The summary and content are free text and never logged.
struct CreateArticleArgs {
  std::string project_short_name;
  std::string summary;
  std::optional<std::string> content;
  std::optional<std::string> parent_id;
  std::optional<bool> dry_run;

  // The article's summary does not even get a flag: it is required, so a flag for its presence
  // would be true on every call. `content` is optional, and its flag tells the two cases apart.
  std::string log_summary() const {
    return util::Summary()
        .add("project", project_short_name)
        .opt("parent_id", parent_id)
        .flag("has_content", content.has_value())
        .finish();
  }
};

// update_article.
struct UpdateArticleArgs {
  std::string id;
  // Optional here although creation requires it, so a call can change the content alone.
  std::optional<std::string> summary;
  std::optional<std::string> content;
  std::optional<bool> dry_run;

  // The flags test presence, not length. A call with only `content` set to an empty string logs
  // `has_summary` as false and `has_content` as true, which keeps an emptied article distinct from
  // an untouched one in the log.
  std::string log_summary() const {
    return util::Summary()
        .add("article_id", id)
        .flag("has_summary", summary.has_value())
        .flag("has_content", content.has_value())
        .finish();
  }
};

// delete_article.
struct DeleteArticleArgs {
  std::string id;
  // On a mutation row, true ends the call in the driver with the envelope, before the body can
  // send the delete.
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("article_id", id).finish(); }
};

// Articles in YouTrack's order: one read of `top`, or every page without it.
std::string list_articles(const tixhub::server::ToolContext& context, ListArticlesArgs args);
// The article with its content. Ids that cannot be a path segment are -32602.
std::string get_article(const tixhub::server::ToolContext& context, ArticleIdArgs args);
// The article as YouTrack answers the write; nothing is read back.
std::string create_article(const tixhub::server::ToolContext& context, CreateArticleArgs args);
// Takes its record by value because the driver moves it in. The driver's summary is made before
// that move, so the body is free to move strings out of the record.
std::string update_article(const tixhub::server::ToolContext& context, UpdateArticleArgs args);
// {"ok": true, "deleted_article_id": the id as given}.
std::string delete_article(const tixhub::server::ToolContext& context, DeleteArticleArgs args);

// This module's rows of the tool table.
tixhub::server::ToolRows rows();

}  // namespace tixhub::tools::articles

// Must stay visible wherever this record is read or its schema is built; an explicit
// specialization declared after such a use is ill-formed.
template <>
struct youtrack_client::json::Describe<tixhub::tools::articles::ListArticlesArgs> {
  using T = tixhub::tools::articles::ListArticlesArgs;
  static constexpr std::string_view name = "ListArticlesArgs";
  // The keys are the wire names and differ from those in the log: `project_short_name` here is
  // logged as `project`.
  static constexpr auto fields = std::make_tuple(
      field("project_short_name", &T::project_short_name, Read::Optional, Write::Always,
            "Optional project short name to filter by (e.g. `PROJ`)."),
      field("query", &T::query, Read::Optional, Write::Always,
            "Optional YouTrack search query to filter articles."),
      field("top", &T::top, Read::Optional, Write::Always, "Maximum number of articles to return."),
      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::articles::ArticleIdArgs> {
  using T = tixhub::tools::articles::ArticleIdArgs;
  static constexpr std::string_view name = "ArticleIdArgs";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required, Write::Always,
            "Article ID, either the readable ID (e.g. `PROJ-A-1`) or the database ID."),
      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::articles::CreateArticleArgs> {
  using T = tixhub::tools::articles::CreateArticleArgs;
  static constexpr std::string_view name = "CreateArticleArgs";
  // Read::Required matches the plain string members and Read::Optional the std::optional ones.
  // Change both together, or the member can no longer tell a missing key from a given value.
  static constexpr auto fields = std::make_tuple(
      field("project_short_name", &T::project_short_name, Read::Required, Write::Always,
            "Project short name the article belongs to (e.g. `PROJ`)."),
      field("summary", &T::summary, Read::Required, Write::Always, "Article summary (title)."),
      field("content", &T::content, Read::Optional, Write::Always, "Article content (Markdown)."),
      field("parent_id", &T::parent_id, Read::Optional, Write::Always,
            "Optional parent article ID to nest this article under."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::articles::UpdateArticleArgs> {
  using T = tixhub::tools::articles::UpdateArticleArgs;
  static constexpr std::string_view name = "UpdateArticleArgs";
  // Only the id is required, so the reader also accepts a call that names no change at all.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required, Write::Always,
            "Article ID, either the readable ID or the database ID."),
      field("summary", &T::summary, Read::Optional, Write::Always, "New summary (title)."),
      field("content", &T::content, Read::Optional, Write::Always, "New content (Markdown)."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

// A table of its own, although the members equal those of ArticleIdArgs, because `dry_run` is
// described here for clients and left without a text there. Merging the two records would lose
// that difference.
template <>
struct youtrack_client::json::Describe<tixhub::tools::articles::DeleteArticleArgs> {
  using T = tixhub::tools::articles::DeleteArticleArgs;
  static constexpr std::string_view name = "DeleteArticleArgs";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required, Write::Always,
            "Article ID, either the readable ID (e.g. `PROJ-A-1`) or the database ID."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
