#pragma once
// The issue dossier: an issue with its comments, work items, sprints and links, and a
// warning for each part that could not be fetched. Written only.

#include <string>
#include <tuple>
#include <vector>

#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/issue.hpp>
#include <youtrack_client/models/links.hpp>
#include <youtrack_client/models/people.hpp>

namespace youtrack_client::models {

struct IssueInspect {
  Issue issue;
  std::vector<IssueComment> comments;
  std::vector<WorkItem> work_items;
  std::vector<Sprint> sprints;
  std::vector<IssueLink> links;
  std::vector<std::string> warnings;  // "comments: ...", "links: skipped entry N: ..."

  bool operator==(const IssueInspect&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

template <>
struct Describe<models::IssueInspect> {
  using T = models::IssueInspect;
  static constexpr std::string_view name = "IssueInspect";
  static constexpr auto fields =
      std::make_tuple(field("issue", &T::issue), field("comments", &T::comments),
                      field("workItems", &T::work_items), field("sprints", &T::sprints),
                      field("links", &T::links), field("warnings", &T::warnings));
};

}  // namespace youtrack_client::json
