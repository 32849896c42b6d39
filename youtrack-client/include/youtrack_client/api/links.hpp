#pragma once
// Issue links through YouTrack's link slots (one per link type and direction).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <youtrack_client/api/core.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/links.hpp>

namespace youtrack_client::api {

std::vector<models::IssueLinkType> list_link_types(const client::Client& client);
// Every slot of the issue, empty ones included.
std::vector<models::IssueLink> fetch_link_slots(const client::Client& client,
                                                std::string_view issue_id);
// The non-empty slots as type, direction ("OUTWARD" when absent), verb and targets.
std::vector<models::IssueLinkSummary> list_issue_links(const client::Client& client,
                                                       std::string_view issue_id);
// The slot a link text means: its own verb, then either verb, then the type's name or
// localized name (trimmed, ASCII case-insensitive); nothing when none matches.
std::optional<models::IssueLink> resolve_link_slot(const std::vector<models::IssueLink>& slots,
                                                   std::string_view link);
// Invalid "link type '<link>' not found; available verbs: ..." for these slots.
ApiError link_slot_not_found(const std::vector<models::IssueLink>& slots, std::string_view link);
void create_link(const client::Client& client, std::string_view issue_id, std::string_view link,
                 std::string_view target_id);
// Refuses when the target is not linked through the resolved slot.
void delete_link(const client::Client& client, std::string_view issue_id, std::string_view link,
                 std::string_view target_id);

}  // namespace youtrack_client::api
