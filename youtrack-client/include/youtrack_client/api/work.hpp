#pragma once
// Comments and work items of an issue, the work check and the daily sync.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <youtrack_client/api/core.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/people.hpp>

namespace youtrack_client::api {

void add_comment(const client::Client& client, std::string_view issue_id, std::string_view text);
// Refuses 0 minutes, then an empty description, before sending.
void add_work_item(const client::Client& client, std::string_view issue_id, std::uint32_t minutes,
                   std::string_view description);
std::vector<models::WorkItemFull> list_work_items_full(const client::Client& client,
                                                       std::string_view issue_id);
void delete_work_item(const client::Client& client, std::string_view issue_id,
                      std::string_view work_item_id);
// Rows "ID: summary" of the for:me issues with no work item dated in [start, end).
// An issue whose work items cannot be read is skipped with a warning.
std::vector<std::string> check_work(const client::Client& client, std::int64_t start,
                                    std::int64_t end);

// An issue of the work check whose work items could not be read.
struct UncheckedIssue {
  std::string issue;  // readable id
  std::string error;  // the failure's text
  bool operator==(const UncheckedIssue&) const = default;
};

struct WorkCheck {
  std::vector<std::string> missing;       // the rows of check_work
  std::vector<UncheckedIssue> unchecked;  // skipped, in issue order
};

// check_work, also naming the issues it skipped (each still logged as a warning).
WorkCheck check_work_report(const client::Client& client, std::int64_t start, std::int64_t end);

struct DailySyncRequest {
  std::string comment;  // empty: none
  std::string state;    // empty: none
  std::string work;     // work description; empty: none
  std::uint32_t minutes = 0;
};

struct DailySyncOutcome {
  std::vector<std::string> completed;  // in the order done
  std::optional<ApiError> error;       // the step that failed, if any
};

// Work item, then comment, then state; stops at the first failed step.
DailySyncOutcome daily_sync(const client::Client& client, std::string_view issue_id,
                            const DailySyncRequest& request);

}  // namespace youtrack_client::api
