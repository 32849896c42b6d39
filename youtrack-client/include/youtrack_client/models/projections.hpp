#pragma once
// Small records for answers requested with a narrow field projection, each read by one
// operation and never written.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/issue.hpp>

namespace youtrack_client::models {

// An issue assigned to the current user (the work check's `for:me` search).
struct AssignedIssue {
  std::string id_readable;
  std::string summary;

  bool operator==(const AssignedIssue&) const = default;
};

// A work item requested with `fields=date`.
struct WorkItemDateOnly {
  std::int64_t date = 0;  // epoch milliseconds

  bool operator==(const WorkItemDateOnly&) const = default;
};

// An issue requested with `fields=idReadable`.
struct IdOnly {
  std::string id_readable;

  bool operator==(const IdOnly&) const = default;
};

// An issue whose answer lists only its custom fields.
struct CustomFieldsOnly {
  std::vector<CustomField> custom_fields;

  bool operator==(const CustomFieldsOnly&) const = default;
};

// An issue requested with `fields=id,idReadable`.
struct IssueIdentity {
  std::string id;
  std::string id_readable;

  bool operator==(const IssueIdentity&) const = default;
};

// The current user, as the login check reads it.
struct Me {
  std::string login;
  std::optional<std::string> full_name;

  bool operator==(const Me&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

template <>
struct Describe<models::AssignedIssue> {
  using T = models::AssignedIssue;
  static constexpr std::string_view name = "AssignedIssue";
  static constexpr auto fields = std::make_tuple(
      field("idReadable", &T::id_readable, Read::Required), field("summary", &T::summary));
};

template <>
struct Describe<models::WorkItemDateOnly> {
  using T = models::WorkItemDateOnly;
  static constexpr std::string_view name = "WorkItemDateOnly";
  static constexpr auto fields = std::make_tuple(field("date", &T::date));
};

template <>
struct Describe<models::IdOnly> {
  using T = models::IdOnly;
  static constexpr std::string_view name = "IdOnly";
  static constexpr auto fields =
      std::make_tuple(field("idReadable", &T::id_readable, Read::Required));
};

template <>
struct Describe<models::CustomFieldsOnly> {
  using T = models::CustomFieldsOnly;
  static constexpr std::string_view name = "CustomFieldsOnly";
  static constexpr auto fields = std::make_tuple(field("customFields", &T::custom_fields));
};

template <>
struct Describe<models::IssueIdentity> {
  using T = models::IssueIdentity;
  static constexpr std::string_view name = "IssueIdentity";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required), field("idReadable", &T::id_readable, Read::Required));
};

template <>
struct Describe<models::Me> {
  using T = models::Me;
  static constexpr std::string_view name = "Me";
  static constexpr auto fields = std::make_tuple(field("login", &T::login, Read::Required),
                                                 field("fullName", &T::full_name, Read::Optional));
};

}  // namespace youtrack_client::json
