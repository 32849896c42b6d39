#pragma once
// Answers that belong to single operations and are never written.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/issue.hpp>

namespace youtrack_client::api {

// The work check's issues of the current user (the answer's `updated` is skipped).
struct AssignedIssue {
  std::string id_readable;
  std::string summary;
};

// A work item requested with fields=date.
struct WorkItemDateOnly {
  std::int64_t date = 0;
};

// An issue requested with fields=idReadable.
struct IdOnly {
  std::string id_readable;
};

// One issue's answer when only its custom fields are listed.
struct CustomFieldsOnly {
  std::vector<models::CustomField> custom_fields;
};

// An issue requested with fields=id,idReadable: its database id and readable id.
struct IssueIdentity {
  std::string id;
  std::string id_readable;
};

}  // namespace youtrack_client::api

namespace youtrack_client::json {

template <>
struct Describe<api::AssignedIssue> {
  static constexpr std::string_view name = "AssignedIssue";
  static constexpr auto fields =
      std::make_tuple(field("idReadable", &api::AssignedIssue::id_readable, Read::Required),
                      field("summary", &api::AssignedIssue::summary, Read::Defaulted));
};

template <>
struct Describe<api::WorkItemDateOnly> {
  static constexpr std::string_view name = "WorkItemDateOnly";
  static constexpr auto fields =
      std::make_tuple(field("date", &api::WorkItemDateOnly::date, Read::Defaulted));
};

template <>
struct Describe<api::IdOnly> {
  static constexpr std::string_view name = "IdOnly";
  static constexpr auto fields =
      std::make_tuple(field("idReadable", &api::IdOnly::id_readable, Read::Required));
};

template <>
struct Describe<api::CustomFieldsOnly> {
  static constexpr std::string_view name = "CustomFieldsOnly";
  static constexpr auto fields = std::make_tuple(
      field("customFields", &api::CustomFieldsOnly::custom_fields, Read::Defaulted));
};

template <>
struct Describe<api::IssueIdentity> {
  static constexpr std::string_view name = "IssueIdentity";
  static constexpr auto fields =
      std::make_tuple(field("id", &api::IssueIdentity::id, Read::Required),
                      field("idReadable", &api::IssueIdentity::id_readable, Read::Required));
};

}  // namespace youtrack_client::json
