/*
 * Creates, changes, searches and inspects issues. Writes check their input where needed, build a
 * JSON body and post it; create and update ask for the changed issue in the same answer. Searches
 * share search_path and then add sprints through a separate request per issue. Supplementary data,
 * such as sprints in a search or comments in an inspection, does not fail the call: its errors end
 * up in the log or in the result's warnings.
 */
#include <youtrack_client/api/issues.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/log.hpp>
#include <common/text.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/models/projections.hpp>

#include "api/request.hpp"

namespace youtrack_client::api {

namespace {

constexpr std::string_view k_target = "youtrack_client::api";
// Limits what the server returns after a create or an update. A member that a caller needs from
// that answer has to be named here.
constexpr std::string_view k_issue_answer_fields =
    "idReadable,summary,customFields(name,value(login,fullName,presentation,name))";
constexpr std::string_view k_inspect_fields =
    "idReadable,summary,description,tags(id,name),"
    "customFields(name,value(login,fullName,presentation,name,minutes))";
constexpr std::string_view k_custom_field_fields =
    "customFields(name,value($type,name,presentation,fullName,login,minutes,text))";
constexpr std::string_view k_activity_fields =
    "id,timestamp,author(login,fullName),category(id),field(name,customField(name)),"
    "added(name,id,localizedName,shortName,text),removed(name,id,localizedName,shortName,text)";

// Puts one command and all its target issues into one body. Applying and previewing share it, so a
// preview describes the same request that would be applied.
nlohmann::ordered_json command_body(const std::vector<std::string>& issue_ids,
                                    std::string_view command) {
  nlohmann::ordered_json issues = nlohmann::ordered_json::array();
  for (const auto& id : issue_ids) {
    nlohmann::ordered_json ref;
    ref["idReadable"] = id;
    issues.push_back(std::move(ref));
  }
  nlohmann::ordered_json body;
  body["query"] = command;
  body["issues"] = std::move(issues);
  return body;
}

// Sends at least one request per issue, so the cost grows with the size of the result. A failure
// affects just that issue, which keeps an empty sprint list, and the loop goes on.
void fill_sprints(const client::Client& client, std::vector<models::Issue>& issues) {
  for (auto& issue : issues) {
    try {
      issue.sprints = fetch_all_pages<models::Sprint>(
          client, fmt::format("/api/issues/{}/sprints?fields=id,name", path_id(issue.id_readable)));
    } catch (const std::exception& e) {
      issue.sprints.clear();
      common::log::warn(
          k_target, "could not fetch sprints for issue; continuing",
          {{"issue", std::string_view(issue.id_readable)}, {"error", std::string_view(e.what())}});
    }
  }
}

std::string search_path(std::string_view query) {
  // The query is encoded as a whole, so characters such as '&', '#' and spaces stay part of the
  // search text and do not split the URL.
  return fmt::format("/api/issues?fields={}&query={}", k_search_fields, percent_encode(query));
}

}  // namespace

// Builds the optional Type and Assignee entries. A missing or blank value adds no entry, so "  "
// behaves like no value and is not sent as an empty name.
std::vector<nlohmann::ordered_json> build_create_custom_fields(const CreateIssueRequest& request) {
  std::vector<nlohmann::ordered_json> fields;
  if (request.issue_type) {
    auto type = common::text::trim(*request.issue_type);
    if (!type.empty()) {
      nlohmann::ordered_json field;
      field["name"] = "Type";
      field["$type"] = "SingleEnumIssueCustomField";
      field["value"] = {{"name", type}};
      fields.push_back(std::move(field));
    }
  }
  if (request.assignee) {
    auto login = common::text::trim(*request.assignee);
    if (!login.empty()) {
      nlohmann::ordered_json field;
      field["name"] = "Assignee";
      field["$type"] = "SingleUserIssueCustomField";
      // A user value is identified by login, whereas the enum value above is identified by name.
      field["value"] = {{"login", login}};
      fields.push_back(std::move(field));
    }
  }
  return fields;
}

models::Issue create_issue(const client::Client& client, const CreateIssueRequest& request) {
  // Trimming serves only this check; the summary is sent exactly as it was given. Both checks run
  // before the project lookup, so blank input costs no request.
  if (common::text::trim(request.summary).empty()) {
    invalid("summary is required");
  }
  if (common::text::trim(request.project).empty()) {
    invalid("project short name is required");
  }
  auto project_id = resolve_project_id(client, request.project);
  nlohmann::ordered_json body;
  body["project"] = {{"id", project_id}};
  body["summary"] = request.summary;
  if (!request.description.empty()) {
    body["description"] = request.description;
  }
  auto fields = build_create_custom_fields(request);
  // An empty list leaves the key out, so the body carries customFields only when there is
  // something to set.
  if (!fields.empty()) {
    body["customFields"] = fields;
  }
  return request::post<models::Issue>(
      client, fmt::format("/api/issues?fields={}", k_issue_answer_fields), body);
}

// An absent value leaves the key out of the body, while a present but empty string is sent as "".
// That makes it possible to empty a description and still leave the summary untouched.
models::Issue update_summary_description(const client::Client& client, std::string_view issue_id,
                                         const std::optional<std::string>& summary,
                                         const std::optional<std::string>& description) {
  auto path = fmt::format("/api/issues/{}?fields={}", path_id(issue_id), k_issue_answer_fields);
  // Starts as an object so that a call without changes posts "{}"; a default-constructed value
  // would be sent as null.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  if (summary) {
    body["summary"] = *summary;
  }
  if (description) {
    body["description"] = *description;
  }
  return request::post<models::Issue>(client, path, body);
}

void delete_issue(const client::Client& client, std::string_view issue_id) {
  request::delete_ignore(client, fmt::format("/api/issues/{}", path_id(issue_id)));
}

void apply_command(const client::Client& client, const std::vector<std::string>& issue_ids,
                   std::string_view command) {
  request::post_ignore(client, "/api/commands", command_body(issue_ids, command));
}

void apply_command_one(const client::Client& client, std::string_view issue_id,
                       std::string_view command) {
  apply_command(client, {std::string(issue_id)}, command);
}

// Posts the same body as apply_command to the assist endpoint and returns the parsed command
// descriptions and errors. An empty issue list is refused before the request.
models::CommandAssist preview_command(const client::Client& client,
                                      const std::vector<std::string>& issue_ids,
                                      std::string_view command) {
  if (issue_ids.empty()) {
    invalid("at least one issue id is required");
  }
  return request::post<models::CommandAssist>(
      client, "/api/commands/assist?fields=commands(description,error,delete),comment",
      command_body(issue_ids, command));
}

// Fetches one window of the search. An absent top or skip leaves the parameter out, and the
// server's default then applies.
std::vector<models::Issue> fetch_issues_page(const client::Client& client, std::string_view query,
                                             std::optional<std::uint32_t> top,
                                             std::optional<std::uint32_t> skip) {
  auto path = search_path(query);
  if (top) {
    path += fmt::format("&$top={}", *top);
  }
  if (skip) {
    path += fmt::format("&$skip={}", *skip);
  }
  auto issues = request::get<std::vector<models::Issue>>(client, path);
  fill_sprints(client, issues);
  return issues;
}

std::vector<models::Issue> fetch_issues(const client::Client& client, std::string_view query) {
  auto issues = fetch_all_pages<models::Issue>(client, search_path(query));
  fill_sprints(client, issues);
  return issues;
}

// Repeats fetch_issues_page until a page comes back short. With a page size of 50 and 120 matches,
// the skips are 0, 50 and 100 and the pages hold 50, 50 and 20, so the third ends the loop. With
// exactly 100 matches, a third, empty page is needed to see the end.
std::vector<models::Issue> fetch_issues_all(const client::Client& client, std::string_view query,
                                            std::uint32_t page_size) {
  // With a size of 0 the stop test below could never hold, since no count is less than zero.
  if (page_size == 0) {
    invalid("page size must be positive");
  }
  std::vector<models::Issue> all;
  std::uint64_t skip = 0;
  while (true) {
    auto page = fetch_issues_page(client, query, page_size, static_cast<std::uint32_t>(skip));
    common::log::info(k_target, "fetched issue page",
                      {{"skip", skip}, {"page_size", page_size}, {"page_len", page.size()}});
    const auto count = page.size();
    for (auto& issue : page) {
      all.push_back(std::move(issue));
    }
    // Returns from inside the loop; a full page says nothing about whether more follow.
    if (count < page_size) {
      common::log::info(k_target, "issue search complete", {{"total", all.size()}});
      return all;
    }
    skip += page_size;
  }
}

std::vector<models::Sprint> list_issue_sprints(const client::Client& client,
                                               std::string_view issue_id) {
  return fetch_all_pages<models::Sprint>(
      client, fmt::format("/api/issues/{}/sprints?fields=id,name,isCurrent,start,finish,archived",
                          path_id(issue_id)));
}

std::vector<models::Tag> list_issue_tags(const client::Client& client, std::string_view issue_id) {
  return fetch_all_pages<models::Tag>(
      client, fmt::format("/api/issues/{}/tags?fields={}", path_id(issue_id), "id,name"));
}

std::vector<models::CustomField> list_issue_custom_fields(const client::Client& client,
                                                          std::string_view issue_id) {
  // Reads the fields as part of the issue, so they arrive in one answer without paging.
  auto answer = request::get<models::CustomFieldsOnly>(
      client, fmt::format("/api/issues/{}?fields={}", path_id(issue_id), k_custom_field_fields));
  return std::move(answer.custom_fields);
}

// Collects activities page by page until a short page arrives or the limit is reached, then cuts
// off the surplus. A limit of 0 still sends one request and returns an empty list.
std::vector<models::Activity> list_issue_activities(const client::Client& client,
                                                    std::string_view issue_id,
                                                    const std::vector<std::string>& categories,
                                                    std::optional<std::int64_t> start,
                                                    std::optional<std::int64_t> end,
                                                    std::size_t limit) {
  auto path =
      fmt::format("/api/issues/{}/activities?fields={}", path_id(issue_id), k_activity_fields);
  if (!categories.empty()) {
    // The categories are joined before encoding, so "A" and "B" go out as "A%2CB" in a single
    // parameter.
    path += "&categories=" + percent_encode(fmt::format("{}", fmt::join(categories, ",")));
  }
  if (start) {
    path += fmt::format("&start={}", *start);
  }
  if (end) {
    path += fmt::format("&end={}", *end);
  }
  std::vector<models::Activity> all;
  std::uint64_t offset = 0;
  while (true) {
    // path already contains a query string, so the paging parameters can be appended with '&' on
    // every round.
    auto page = request::get<std::vector<models::Activity>>(
        client, fmt::format("{}&$top={}&$skip={}", path, k_page_size, offset));
    const auto count = page.size();
    for (auto& activity : page) {
      all.push_back(std::move(activity));
    }
    if (count < k_page_size || all.size() >= limit) {
      break;
    }
    offset += k_page_size;
  }
  // Pages are fetched whole, so the last one may carry the total past the limit.
  if (all.size() > limit) {
    all.resize(limit);
  }
  return all;
}

// Gathers an issue with its comments, work items, sprints and links. The issue itself is required,
// so its failure ends the call. Each other part has its own handler: a failure adds a warning and
// leaves that part empty, and the remaining parts are still read.
models::IssueInspect inspect_issue(const client::Client& client, std::string_view issue_id) {
  const auto id = path_id(issue_id);
  models::IssueInspect out;
  out.issue = request::get<models::Issue>(
      client, fmt::format("/api/issues/{}?fields={}", id, k_inspect_fields));
  try {
    out.comments = fetch_all_pages<models::IssueComment>(
        client,
        fmt::format("/api/issues/{}/comments?fields=id,created,updated,text,author(login,fullName)",
                    id));
  } catch (const std::exception& e) {
    out.warnings.push_back(fmt::format("comments: {}", e.what()));
  }
  try {
    out.work_items = fetch_all_pages<models::WorkItem>(
        client, fmt::format("/api/issues/{}/timeTracking/workItems?fields=date,duration(minutes,"
                            "presentation),author(login,fullName),text",
                            id));
  } catch (const std::exception& e) {
    out.warnings.push_back(fmt::format("work items: {}", e.what()));
  }
  try {
    // Takes the raw issue_id because list_issue_sprints encodes it; the id prepared above is for
    // the paths built here.
    out.sprints = list_issue_sprints(client, issue_id);
  } catch (const std::exception& e) {
    out.warnings.push_back(fmt::format("sprints: {}", e.what()));
  }
  // Links are fetched as plain JSON and converted one by one below. Converting them during the
  // fetch would let one malformed entry cost the whole list.
  std::vector<nlohmann::ordered_json> raw_links;
  try {
    raw_links = fetch_all_pages<nlohmann::ordered_json>(
        client, fmt::format("/api/issues/{}/links?fields=direction,linkType(name,localizedName,"
                            "sourceToTarget,targetToSource,directed),issues(idReadable,summary,"
                            "resolved)",
                            id));
  } catch (const std::exception& e) {
    out.warnings.push_back(fmt::format("links: {}", e.what()));
  }
  for (std::size_t i = 0; i < raw_links.size(); ++i) {
    try {
      auto link = json::from_value<models::IssueLink>(raw_links[i]);
      // The default has to be in place before resolve_verb runs, so that the verb is worked out
      // from a link with a direction.
      if (!link.direction) {
        link.direction = "OUTWARD";
      }
      link.verb = link.resolve_verb();
      out.links.push_back(std::move(link));
    } catch (const json::ReadError& e) {
      // The number is the zero-based position in the server's answer, so it need not match
      // positions in out.links once an entry has been skipped.
      out.warnings.push_back(fmt::format("links: skipped entry {}: {}", i, e.what()));
    }
  }
  return out;
}

}  // namespace youtrack_client::api
