/*
 * Models the people, comments, spent time and attachments around an issue, and tells the JSON
 * layer which key belongs to which member. Author is nested by value in comments, work items and
 * attachments, and WorkDuration in both work item types, so a change to either mapping alters the
 * JSON of every record that holds it. The structs carry data and equality only; they check no
 * values themselves.
 */
#pragma once
// Users, authors, comments, work items and attachments.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include <youtrack_client/json/describe.hpp>

namespace youtrack_client::models {

// Carries the account details that Author leaves out: the id, the email and the banned flag. The
// project records use it for leaders and team members.
struct User {
  std::string id;
  std::string login;
  std::string full_name;
  std::string email;
  bool banned = false;

  bool operator==(const User&) const = default;
};

// The person behind a comment, work item, attachment, activity or article.
struct Author {
  std::string login;
  std::string full_name;

  bool operator==(const Author&) const = default;
};

struct IssueComment {
  std::string id;
  std::optional<std::int64_t> created;  // epoch milliseconds
  // Epoch milliseconds, like created; empty is distinct from 0.
  std::optional<std::int64_t> updated;
  std::string text;
  Author author;

  bool operator==(const IssueComment&) const = default;
};

// Nothing here derives one member from the other: changing minutes from 90 to 120 leaves the old
// presentation text in place, so set both together.
struct WorkDuration {
  std::int64_t minutes = 0;
  std::string presentation;

  bool operator==(const WorkDuration&) const = default;
};

// A spent-time entry without its id (the issue dossier's form).
struct WorkItem {
  std::int64_t date = 0;  // epoch milliseconds
  WorkDuration duration;
  Author author;
  std::string text;

  bool operator==(const WorkItem&) const = default;
};

// WorkItem with an id added. The two types are unrelated to the compiler, so a change to their
// common members must be made in both structs and both mappings.
struct WorkItemFull {
  std::string id;
  std::int64_t date = 0;
  WorkDuration duration;
  Author author;
  std::string text;

  bool operator==(const WorkItemFull&) const = default;
};

struct Attachment {
  std::string id;
  std::string name;
  std::string url;  // as YouTrack gives it; may be relative to the instance
  std::int64_t size = 0;
  std::string mime_type;
  // Epoch milliseconds. Unlike a comment's created it is not optional, so an unset time cannot be
  // told from 0.
  std::int64_t created = 0;
  Author author;

  bool operator==(const Attachment&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

template <>
struct Describe<models::User> {
  using T = models::User;
  static constexpr std::string_view name = "User";
  // A null in one of the four text keys becomes an empty string, after which it can no longer be
  // told from text that was empty to begin with.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("login", &T::login, Read::NullAsEmpty),
      field("fullName", &T::full_name, Read::NullAsEmpty),
      field("email", &T::email, Read::NullAsEmpty), field("banned", &T::banned));
};

template <>
struct Describe<models::Author> {
  using T = models::Author;
  static constexpr std::string_view name = "Author";
  static constexpr auto fields =
      std::make_tuple(field("login", &T::login, Read::NullAsEmpty),
                      field("fullName", &T::full_name, Read::NullAsEmpty));
};

template <>
struct Describe<models::IssueComment> {
  using T = models::IssueComment;
  static constexpr std::string_view name = "IssueComment";
  // Only the id is required. The two times have no omit flag, unlike an issue's resolved time.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required), field("created", &T::created, Read::Optional),
      field("updated", &T::updated, Read::Optional), field("text", &T::text, Read::NullAsEmpty),
      field("author", &T::author));
};

template <>
struct Describe<models::WorkDuration> {
  using T = models::WorkDuration;
  static constexpr std::string_view name = "WorkDuration";
  static constexpr auto fields =
      std::make_tuple(field("minutes", &T::minutes), field("presentation", &T::presentation));
};

template <>
struct Describe<models::WorkItem> {
  using T = models::WorkItem;
  static constexpr std::string_view name = "WorkItem";
  static constexpr auto fields =
      std::make_tuple(field("date", &T::date), field("duration", &T::duration),
                      field("author", &T::author), field("text", &T::text));
};

template <>
struct Describe<models::WorkItemFull> {
  using T = models::WorkItemFull;
  static constexpr std::string_view name = "WorkItemFull";
  // No key is marked Required, not even the id, so code that needs the id should check that it is
  // not empty.
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id), field("date", &T::date), field("duration", &T::duration),
                      field("author", &T::author), field("text", &T::text));
};

template <>
struct Describe<models::Attachment> {
  using T = models::Attachment;
  static constexpr std::string_view name = "Attachment";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required), field("name", &T::name), field("url", &T::url),
      field("size", &T::size), field("mimeType", &T::mime_type), field("created", &T::created),
      field("author", &T::author));
};

}  // namespace youtrack_client::json
