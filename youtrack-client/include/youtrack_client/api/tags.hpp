#pragma once
// Issue tags: listing, the attach plan (resolved before anything is written), creation,
// attaching, and detaching with a check that the tag is really gone.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/issue.hpp>

namespace youtrack_client::api {

struct AddTagPlan {
  std::string issue_id;  // as the caller gave it
  std::string tag_name;  // trimmed
  std::string tag_id;    // empty while the tag is still to be created
  bool create = false;

  // "POST /api/issues/<issue id>/tags", the id shown raw.
  std::string endpoint() const;
  // {"id": tag_id}
  nlohmann::ordered_json body() const;
};

std::vector<models::Tag> list_tags(const client::Client& client);
// Exact (case-sensitive) name match among the visible tags; a miss without `create` is refused
// with up to five near names.
AddTagPlan plan_add_issue_tag(const client::Client& client, std::string_view issue_id,
                              std::string_view tag_name, bool create);
models::Tag create_tag(const client::Client& client, std::string_view name);
models::Tag add_issue_tag(const client::Client& client, std::string_view issue_id,
                          std::string_view tag_id);
// The attached tag with that id, else the one attached tag with that name.
models::Tag resolve_issue_tag(const client::Client& client, std::string_view issue_id,
                              std::string_view tag);
// DELETE, then re-read the issue's tags; fails when the tag is still attached.
void remove_issue_tag(const client::Client& client, std::string_view issue_id,
                      std::string_view tag_id);

nlohmann::ordered_json attach_tag_body(std::string_view tag_id);
// "DELETE /api/issues/<issue id>/tags/<tag id>", ids shown raw.
std::string remove_tag_endpoint(std::string_view issue_id, std::string_view tag_id);
// At most five tag names near `wanted` (substring either way, Unicode lower-cased), in order.
std::vector<std::string> near_tag_names(std::string_view wanted,
                                        const std::vector<models::Tag>& tags);
// "" for no names, else " (did you mean: a, b)".
std::string suggestion(const std::vector<std::string>& names);

}  // namespace youtrack_client::api
