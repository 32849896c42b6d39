#pragma once
// Issue operations: creation, update, deletion, YouTrack commands, searches and reads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/dossier.hpp>
#include <youtrack_client/models/issue.hpp>
#include <youtrack_client/models/links.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_search_fields =
    "idReadable,summary,customFields(name,value(login,fullName,presentation,name)),"
    "assignee(fullName,login)";

struct CreateIssueRequest {
  std::string project;  // short name
  std::string summary;
  std::string description;  // empty: none
  std::optional<std::string> issue_type;
  std::optional<std::string> assignee;  // login
};

// Refuses a blank summary, then a blank project, before any request.
models::Issue create_issue(const client::Client& client, const CreateIssueRequest& request);
// The Type and Assignee elements of a new issue's "customFields", each only when not blank.
std::vector<nlohmann::ordered_json> build_create_custom_fields(const CreateIssueRequest& request);
// Posts only the members given (an empty object when neither).
models::Issue update_summary_description(const client::Client& client, std::string_view issue_id,
                                         const std::optional<std::string>& summary,
                                         const std::optional<std::string>& description);
void delete_issue(const client::Client& client, std::string_view issue_id);
// Runs a YouTrack command on the issues; ids travel in the JSON body unchanged.
void apply_command(const client::Client& client, const std::vector<std::string>& issue_ids,
                   std::string_view command);
void apply_command_one(const client::Client& client, std::string_view issue_id,
                       std::string_view command);
// How YouTrack would read the command; changes nothing.
models::CommandAssist preview_command(const client::Client& client,
                                      const std::vector<std::string>& issue_ids,
                                      std::string_view command);

// One search page; each issue then gets its sprints (a failed sprint read only warns).
std::vector<models::Issue> fetch_issues_page(const client::Client& client, std::string_view query,
                                             std::optional<std::uint32_t> top,
                                             std::optional<std::uint32_t> skip);
// Every matching issue, pages of 100, with sprints.
std::vector<models::Issue> fetch_issues(const client::Client& client, std::string_view query);
// Every matching issue in pages of `page_size` (which must be positive), with sprints.
std::vector<models::Issue> fetch_issues_all(const client::Client& client, std::string_view query,
                                            std::uint32_t page_size);

std::vector<models::Sprint> list_issue_sprints(const client::Client& client,
                                               std::string_view issue_id);
std::vector<models::Tag> list_issue_tags(const client::Client& client, std::string_view issue_id);
std::vector<models::CustomField> list_issue_custom_fields(const client::Client& client,
                                                          std::string_view issue_id);
// At most `limit` activities in server order; empty categories sends no filter.
std::vector<models::Activity> list_issue_activities(const client::Client& client,
                                                    std::string_view issue_id,
                                                    const std::vector<std::string>& categories,
                                                    std::optional<std::int64_t> start,
                                                    std::optional<std::int64_t> end,
                                                    std::size_t limit);
// The issue with its comments, work items, sprints and links; only the issue read is fatal,
// the others degrade to empty lists with a warning text each.
models::IssueInspect inspect_issue(const client::Client& client, std::string_view issue_id);

}  // namespace youtrack_client::api
