/*
 * Models an article as a value struct whose parent, project and tags are small reference records,
 * each with a field table for the JSON reader and writer. The tables fix the key names and their
 * order; the structs hold only data and memberwise equality.
 */
#pragma once
// Knowledge-base articles with their parent, project and tags.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/people.hpp>

namespace youtrack_client::models {

// A separate, flat type for the parent: Article could not hold an optional of itself, being
// incomplete at that point, and this form also ends the chain after one level.
struct ArticleRef {
  std::string id;
  std::string id_readable;
  std::string summary;

  bool operator==(const ArticleRef&) const = default;
};

struct ArticleProjectRef {
  std::string id;
  std::string short_name;
  std::string name;

  bool operator==(const ArticleProjectRef&) const = default;
};

struct ArticleTag {
  std::string id;
  std::string name;

  bool operator==(const ArticleTag&) const = default;
};

struct Article {
  std::string id;
  std::string id_readable;
  std::string summary;
  std::string content;       // Markdown
  // Needs 64 bits, as 2^31 milliseconds is only about 25 days. Being a plain integer it has no
  // unset state: an untouched value is written as 0, not omitted.
  std::int64_t updated = 0;  // epoch milliseconds
  std::int64_t created = 0;
  // Only a flag; the record keeps no list of the children themselves.
  bool has_children = false;
  std::optional<ArticleRef> parent_article;
  std::optional<ArticleProjectRef> project;
  std::vector<ArticleTag> tags;
  // Kept as ordered JSON without a typed model, so its keys are written back in the order held.
  std::optional<nlohmann::ordered_json> visibility;  // as YouTrack sent it
  std::optional<Author> reporter;

  bool operator==(const Article&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

template <>
struct Describe<models::ArticleRef> {
  using T = models::ArticleRef;
  static constexpr std::string_view name = "ArticleRef";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                      field("idReadable", &T::id_readable, Read::NullAsEmpty),
                      field("summary", &T::summary, Read::NullAsEmpty));
};

template <>
struct Describe<models::ArticleProjectRef> {
  using T = models::ArticleProjectRef;
  static constexpr std::string_view name = "ArticleProjectRef";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("shortName", &T::short_name, Read::NullAsEmpty),
      field("name", &T::name, Read::NullAsEmpty));
};

template <>
struct Describe<models::ArticleTag> {
  using T = models::ArticleTag;
  static constexpr std::string_view name = "ArticleTag";
  static constexpr auto fields = std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                                                 field("name", &T::name, Read::NullAsEmpty));
};

template <>
struct Describe<models::Article> {
  using T = models::Article;
  static constexpr std::string_view name = "Article";
  // The four optional members name no Write mode, so field()'s default decides how an empty one is
  // written. tags uses NullAsEmpty although it is a list, not a string.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty),
      field("idReadable", &T::id_readable, Read::NullAsEmpty),
      field("summary", &T::summary, Read::NullAsEmpty),
      field("content", &T::content, Read::NullAsEmpty), field("updated", &T::updated),
      field("created", &T::created), field("hasChildren", &T::has_children),
      field("parentArticle", &T::parent_article, Read::Optional),
      field("project", &T::project, Read::Optional), field("tags", &T::tags, Read::NullAsEmpty),
      field("visibility", &T::visibility, Read::Optional),
      field("reporter", &T::reporter, Read::Optional));
};

}  // namespace youtrack_client::json
