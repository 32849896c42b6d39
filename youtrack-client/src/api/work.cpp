/*
 * Writes comments and work items to issues, reports assigned issues without logged work, and
 * bundles a day's updates in daily_sync. The two larger operations treat trouble differently from
 * the simple calls: check_work_report notes an issue it could not read and goes on, and daily_sync
 * returns its error in the outcome together with the steps already done. Single writes discard the
 * server's answer.
 */
#include <youtrack_client/api/work.hpp>

#include <fmt/format.h>
#include <common/log.hpp>
#include <youtrack_client/api/issue_fields.hpp>

#include <youtrack_client/models/projections.hpp>
#include "api/request.hpp"

namespace youtrack_client::api {

namespace {
constexpr std::string_view k_target = "youtrack_client::api";
}  // namespace

void add_comment(const client::Client& client, std::string_view issue_id, std::string_view text) {
  nlohmann::ordered_json body;
  body["text"] = text;
  request::post_ignore(
      client, fmt::format("/api/issues/{}/comments?fields=id,text", path_id(issue_id)), body);
}

// Both checks run before the request, so rejected input logs nothing. Zero is the only bad number
// to test for, as minutes is unsigned.
void add_work_item(const client::Client& client, std::string_view issue_id, std::uint32_t minutes,
                   std::string_view description) {
  if (minutes == 0) {
    invalid("minutes must be positive");
  }
  if (description.empty()) {
    invalid("description is required");
  }
  auto path = fmt::format(
      "/api/issues/{}/timeTracking/workItems?fields=date,duration(minutes),author(login),text",
      path_id(issue_id));
  nlohmann::ordered_json body;
  // The duration goes out as text, for example '90m' for 90 minutes, and is not split into hours.
  // No date is sent with it.
  body["duration"] = {{"presentation", fmt::format("{}m", minutes)}};
  body["text"] = description;
  request::post_ignore(client, path, body);
}

std::vector<models::WorkItemFull> list_work_items_full(const client::Client& client,
                                                       std::string_view issue_id) {
  return fetch_all_pages<models::WorkItemFull>(
      client, fmt::format("/api/issues/{}/timeTracking/workItems?fields=id,date,duration(minutes,"
                          "presentation),author(login,fullName),text",
                          path_id(issue_id)));
}

void delete_work_item(const client::Client& client, std::string_view issue_id,
                      std::string_view work_item_id) {
  request::delete_ignore(client, fmt::format("/api/issues/{}/timeTracking/workItems/{}",
                                             path_id(issue_id), path_id(work_item_id)));
}

// Gives just the missing list. Issues whose work items could not be read do not show up here;
// callers that need to know about them use check_work_report.
std::vector<std::string> check_work(const client::Client& client, std::int64_t start,
                                    std::int64_t end) {
  return check_work_report(client, start, end).missing;
}

// Covers the issues found by the 'for:me' query, with at least one further request for each.
WorkCheck check_work_report(const client::Client& client, std::int64_t start, std::int64_t end) {
  auto issues = fetch_all_pages<models::AssignedIssue>(
      client, "/api/issues?fields=idReadable,summary,updated&query=for:me");
  WorkCheck report;
  for (const auto& issue : issues) {
    std::vector<models::WorkItemDateOnly> items;
    try {
      items = fetch_all_pages<models::WorkItemDateOnly>(
          client, fmt::format("/api/issues/{}/timeTracking/workItems?fields=date",
                              path_id(issue.id_readable)));
    } catch (const std::exception& e) {
      common::log::warn(
          k_target, "could not fetch work items for issue; skipping",
          {{"issue", std::string_view(issue.id_readable)}, {"error", std::string_view(e.what())}});
      // A failed read says nothing about logged work, so the issue goes to unchecked with the
      // reason and must not be counted as missing.
      report.unchecked.push_back({issue.id_readable, e.what()});
      continue;
    }
    bool has_work = false;
    for (const auto& item : items) {
      // The range includes start and excludes end, so with adjoining ranges an item dated exactly
      // at the border belongs to the later one alone.
      if (item.date >= start && item.date < end) {
        has_work = true;
        break;
      }
    }
    if (!has_work) {
      report.missing.push_back(fmt::format("{}: {}", issue.id_readable, issue.summary));
    }
  }
  return report;
}

// Invalid requests are reported through outcome.error with nothing sent. A work text by itself is
// not enough to act on, because it is used only along with minutes.
DailySyncOutcome daily_sync(const client::Client& client, std::string_view issue_id,
                            const DailySyncRequest& request) {
  DailySyncOutcome outcome;
  if (request.minutes == 0 && request.comment.empty() && request.state.empty()) {
    outcome.error = ApiError::invalid("nothing to do: provide --minutes, --comment, or --state");
    return outcome;
  }
  // The comment stands in for a missing work text. With 30 minutes and only a comment, the same
  // text ends up in both the work item and the issue comment.
  std::string work_text = !request.work.empty() ? request.work : request.comment;
  if (request.minutes > 0 && work_text.empty()) {
    outcome.error =
        ApiError::invalid("work log requires --work or --comment when --minutes is set");
    return outcome;
  }
  // The steps run in a fixed order and each is recorded right after it succeeds. If the comment
  // fails, completed still holds the logged minutes, so the caller can tell what a second run
  // would repeat; the state is then not touched. Nothing is rolled back.
  try {
    if (request.minutes > 0) {
      add_work_item(client, issue_id, request.minutes, work_text);
      outcome.completed.push_back(fmt::format("logged {} minutes", request.minutes));
    }
    if (!request.comment.empty()) {
      add_comment(client, issue_id, request.comment);
      outcome.completed.push_back("added comment");
    }
    if (!request.state.empty()) {
      update_state(client, issue_id, request.state);
      outcome.completed.push_back(fmt::format("set state to {}", request.state));
    }
  } catch (const ApiError& e) {
    outcome.error = e;
  }
  return outcome;
}

}  // namespace youtrack_client::api
