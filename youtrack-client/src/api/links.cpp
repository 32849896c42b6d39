/*
 * Reads, creates and deletes issue links by working on an issue's link slots, where a slot pairs a
 * link type and direction with the issues linked that way. Both writes fetch the slots, turn the
 * caller's wording into one slot through resolve_link_slot, and address that slot's id. A wording
 * that fits no slot ends in an error listing the verbs that would have worked, before a write is
 * sent. Nothing is cached, so each call works on freshly read slots.
 */
#include <youtrack_client/api/links.hpp>

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <common/text.hpp>
#include <youtrack_client/models/projections.hpp>
#include "api/request.hpp"

namespace youtrack_client::api {

namespace {

// A slot without a direction counts as outward, as in list_issue_links. The result refers into the
// slot, so it is valid only while the slot lives.
const std::optional<std::string>& own_verb(const models::IssueLink& slot) {
  if (slot.direction && *slot.direction == "INWARD") {
    return slot.link_type.target_to_source;
  }
  return slot.link_type.source_to_target;
}

// Absent and empty verbs are refused first, so a type lacking one wording cannot be picked through
// it.
bool matches(const std::optional<std::string>& verb, std::string_view wanted) {
  return verb && !verb->empty() && common::text::ascii_iequals(*verb, wanted);
}

models::IssueLink resolve_or_refuse(const std::vector<models::IssueLink>& slots,
                                    std::string_view link) {
  auto slot = resolve_link_slot(slots, link);
  if (!slot) {
    throw link_slot_not_found(slots, link);
  }
  return std::move(*slot);
}

}  // namespace

std::vector<models::IssueLinkType> list_link_types(const client::Client& client) {
  return fetch_all_pages<models::IssueLinkType>(
      client, fmt::format("/api/issueLinkTypes?fields={}",
                          "name,localizedName,sourceToTarget,targetToSource,directed"));
}

std::vector<models::IssueLink> fetch_link_slots(const client::Client& client,
                                                std::string_view issue_id) {
  return fetch_all_pages<models::IssueLink>(
      client, fmt::format("/api/issues/{}/links?fields=id,direction,linkType(name,localizedName,"
                          "sourceToTarget,targetToSource,directed),issues(idReadable,summary)",
                          path_id(issue_id)));
}

std::vector<models::IssueLinkSummary> list_issue_links(const client::Client& client,
                                                       std::string_view issue_id) {
  std::vector<models::IssueLinkSummary> out;
  for (const auto& slot : fetch_link_slots(client, issue_id)) {
    // Slots exist even when nothing is linked through them; those carry no information for a
    // listing.
    if (slot.issues.empty()) {
      continue;
    }
    models::IssueLinkSummary summary;
    summary.link_type = slot.link_type.name;
    summary.direction = slot.direction.value_or("OUTWARD");
    summary.verb = summary.direction == "INWARD" ? slot.link_type.target_to_source
                                                 : slot.link_type.source_to_target;
    for (const auto& issue : slot.issues) {
      summary.targets.push_back(issue.id_readable);
    }
    out.push_back(std::move(summary));
  }
  return out;
}

// Runs three passes, from most to least specific, and the first hit wins. Suppose a type has the
// verbs "blocks" and "is blocked by", with its OUTWARD slot listed first. "is blocked by" must
// select the INWARD slot, which the first pass does; a merged loop would stop at the OUTWARD slot
// because its type carries that verb too.
std::optional<models::IssueLink> resolve_link_slot(const std::vector<models::IssueLink>& slots,
                                                   std::string_view link) {
  const auto wanted = common::text::trim(link);
  for (const auto& slot : slots) {
    if (matches(own_verb(slot), wanted)) {
      return slot;
    }
  }
  // Reached when no slot reads that way from its own side, so a verb of either direction is
  // accepted.
  for (const auto& slot : slots) {
    if (matches(slot.link_type.source_to_target, wanted) ||
        matches(slot.link_type.target_to_source, wanted)) {
      return slot;
    }
  }
  // A type name says nothing about direction, so with two slots of one type the earlier one is
  // taken.
  for (const auto& slot : slots) {
    if (matches(slot.link_type.name, wanted) || matches(slot.link_type.localized_name, wanted)) {
      return slot;
    }
  }
  return std::nullopt;
}

ApiError link_slot_not_found(const std::vector<models::IssueLink>& slots, std::string_view link) {
  std::vector<std::string> verbs;
  for (const auto& slot : slots) {
    for (const auto* verb : {&slot.link_type.source_to_target, &slot.link_type.target_to_source}) {
      if (*verb && !(*verb)->empty()) {
        verbs.push_back(**verb);
      }
    }
  }
  // std::unique drops only neighbouring duplicates, so sorting must come first. Two slots of one
  // type would otherwise list both verbs twice.
  std::sort(verbs.begin(), verbs.end());
  verbs.erase(std::unique(verbs.begin(), verbs.end()), verbs.end());
  auto list = verbs.empty() ? std::string("(none)") : fmt::format("{}", fmt::join(verbs, ", "));
  return ApiError::invalid(
      fmt::format("link type '{}' not found; available verbs: {}", link, list));
}

void create_link(const client::Client& client, std::string_view issue_id, std::string_view link,
                 std::string_view target_id) {
  const auto issue = path_id(issue_id);
  auto slot = resolve_or_refuse(fetch_link_slots(client, issue_id), link);
  nlohmann::ordered_json body;
  body["idReadable"] = target_id;
  request::post_ignore(
      client, fmt::format("/api/issues/{}/links/{}/issues", issue, path_id(slot.id)), body);
}

void delete_link(const client::Client& client, std::string_view issue_id, std::string_view link,
                 std::string_view target_id) {
  const auto issue = path_id(issue_id);
  // Converted ahead of the first request, so a failure here leaves nothing sent.
  const auto target = path_id(target_id);
  auto slot = resolve_or_refuse(fetch_link_slots(client, issue_id), link);
  // Asks the server for both forms of the target's id: the readable one is compared with the
  // slot's issues, and the database id goes into the delete path.
  auto identity = request::get<models::IssueIdentity>(
      client, fmt::format("/api/issues/{}?fields=id,idReadable", target));
  auto linked = std::any_of(slot.issues.begin(), slot.issues.end(), [&](const auto& i) {
    return common::text::ascii_iequals(i.id_readable, identity.id_readable);
  });
  if (!linked) {
    invalid("no '{}' link from {} to {}", common::text::trim(link), issue_id, identity.id_readable);
  }
  request::delete_ignore(client, fmt::format("/api/issues/{}/links/{}/issues/{}", issue,
                                             path_id(slot.id), path_id(identity.id)));
}

}  // namespace youtrack_client::api
