/*
 * Looks up visible tags and attaches, creates and detaches them over the REST API. Adding by name
 * has two stages: plan_add_issue_tag only reads and returns an AddTagPlan, while the writes are
 * separate calls, create_tag when the plan has no id yet and then add_issue_tag. For removal,
 * resolve_issue_tag turns an id or a name into an attached tag, and remove_issue_tag takes the id.
 * Bad input and unexpected server states leave through invalid, which does not return.
 */
#include <youtrack_client/api/tags.hpp>

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/text.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/issues.hpp>

#include "api/request.hpp"

namespace youtrack_client::api {

namespace {

// The pointers are borrowed from a tag list held by the caller; the ids are copied out for the
// ambiguity messages.
std::vector<std::string> ids_of(const std::vector<const models::Tag*>& tags) {
  std::vector<std::string> ids;
  for (const auto* tag : tags) {
    ids.push_back(tag->id);
  }
  return ids;
}

}  // namespace

std::string AddTagPlan::endpoint() const {
  return fmt::format("POST /api/issues/{}/tags", issue_id);
}

// A plan for a tag that is still to be created has an empty tag_id, so this body then carries an
// empty id; the real one is known only once create_tag has answered.
nlohmann::ordered_json AddTagPlan::body() const {
  return attach_tag_body(tag_id);
}

// Shared by the plan's body() and add_issue_tag, so the body a plan shows and the body that is
// sent keep the same shape.
nlohmann::ordered_json attach_tag_body(std::string_view tag_id) {
  nlohmann::ordered_json body;
  body["id"] = tag_id;
  return body;
}

std::string remove_tag_endpoint(std::string_view issue_id, std::string_view tag_id) {
  return fmt::format("DELETE /api/issues/{}/tags/{}", issue_id, tag_id);
}

std::vector<models::Tag> list_tags(const client::Client& client) {
  return fetch_all_pages<models::Tag>(client, fmt::format("/api/tags?fields={}", "id,name"));
}

// Names are compared exactly, case included. If only 'Bug' exists, asking for 'bug' finds nothing:
// with create set the plan is to make a new tag, otherwise the error offers 'Bug' as a near name.
// The create flag has no effect once an exact match exists.
AddTagPlan plan_add_issue_tag(const client::Client& client, std::string_view issue_id,
                              std::string_view tag_name, bool create) {
  auto name = std::string(common::text::trim(tag_name));
  if (name.empty()) {
    invalid("tag name is required");
  }
  auto tags = list_tags(client);
  // Holds pointers into tags, so tags must stay unchanged until the last use of matches.
  std::vector<const models::Tag*> matches;
  for (const auto& tag : tags) {
    if (tag.name == name) {
      matches.push_back(&tag);
    }
  }
  if (matches.size() >= 2) {
    invalid(
        "tag '{}' is ambiguous: {} visible tags share that name ({}); this command will not "
        "guess which one to attach",
        name, matches.size(), fmt::join(ids_of(matches), ", "));
  }
  if (matches.size() == 1) {
    return AddTagPlan{std::string(issue_id), name, matches.front()->id, false};
  }
  if (!create) {
    invalid("no tag named '{}' exists{}; pass --create (CLI) or `create: true` (MCP) to create it",
            name, suggestion(near_tag_names(name, tags)));
  }
  return AddTagPlan{std::string(issue_id), name, std::string(), true};
}

models::Tag create_tag(const client::Client& client, std::string_view name) {
  auto trimmed = common::text::trim(name);
  if (trimmed.empty()) {
    invalid("tag name is required");
  }
  nlohmann::ordered_json body;
  body["name"] = trimmed;
  return request::post<models::Tag>(client, fmt::format("/api/tags?fields={}", "id,name"), body);
}

models::Tag add_issue_tag(const client::Client& client, std::string_view issue_id,
                          std::string_view tag_id) {
  return request::post<models::Tag>(
      client, fmt::format("/api/issues/{}/tags?fields={}", path_id(issue_id), "id,name"),
      attach_tag_body(tag_id));
}

// Ids are tried over the whole list before names, so a tag that happens to be named like another
// tag's id cannot win over it. The result is a copy, since the list dies with this call.
models::Tag resolve_issue_tag(const client::Client& client, std::string_view issue_id,
                              std::string_view tag) {
  auto attached = list_issue_tags(client, issue_id);
  for (const auto& t : attached) {
    if (t.id == tag) {
      return t;
    }
  }
  std::vector<const models::Tag*> matches;
  for (const auto& t : attached) {
    if (t.name == tag) {
      matches.push_back(&t);
    }
  }
  if (matches.size() == 1) {
    return *matches.front();
  }
  if (matches.size() >= 2) {
    invalid(
        "tag '{}' is ambiguous on {}: {} attached tags share that name ({}); pass the tag id "
        "instead",
        tag, issue_id, matches.size(), fmt::join(ids_of(matches), ", "));
  }
  std::vector<std::string> names;
  for (const auto& t : attached) {
    names.push_back(t.name);
  }
  invalid("{} has no tag '{}'; attached tags: {}", issue_id, tag,
          names.empty() ? std::string("(none)") : fmt::format("{}", fmt::join(names, ", ")));
}

void remove_issue_tag(const client::Client& client, std::string_view issue_id,
                      std::string_view tag_id) {
  request::delete_ignore(client,
                         fmt::format("/api/issues/{}/tags/{}", path_id(issue_id), path_id(tag_id)));
  // An accepted delete is not taken as proof: the tags are read again, and the call fails if the
  // id is still there.
  auto attached = list_issue_tags(client, issue_id);
  for (const auto& t : attached) {
    if (t.id == tag_id) {
      invalid(
          "tag '{}' was not removed from {}; the API accepted the request but the tag is still "
          "attached",
          tag_id, issue_id);
    }
  }
}

// Two names are near if either contains the other, ignoring case: 'bug' finds 'Debugger', and
// 'bugs' finds 'Bug'. Results follow the order of tags, not closeness, and stop at five.
std::vector<std::string> near_tag_names(std::string_view wanted,
                                        const std::vector<models::Tag>& tags) {
  constexpr std::size_t k_max = 5;
  const auto wanted_lower = common::text::to_lower(wanted);
  std::vector<std::string> out;
  for (const auto& tag : tags) {
    if (out.size() >= k_max) {
      break;
    }
    auto lower = common::text::to_lower(tag.name);
    // An empty name would count as contained in any wanted name, so it is skipped, as are repeated
    // names.
    if (lower.empty() || std::find(out.begin(), out.end(), tag.name) != out.end()) {
      continue;
    }
    if (lower.find(wanted_lower) != std::string::npos ||
        wanted_lower.find(lower) != std::string::npos) {
      out.push_back(tag.name);
    }
  }
  return out;
}

// The leading space lets callers put the result straight after a word; with no names the message
// stays as it was.
std::string suggestion(const std::vector<std::string>& names) {
  if (names.empty()) {
    return {};
  }
  return fmt::format(" (did you mean: {})", fmt::join(names, ", "));
}

}  // namespace youtrack_client::api
