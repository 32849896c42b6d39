/*
 * Holds the records for projects and the administration around them, and maps those that cross the
 * JSON boundary to their keys. Records nest by value: an AssignedRole holds a Role, a RoleHolder
 * and a RoleScope, the scope may hold a Project, and the project may hold a User as its leader. A
 * nested record follows its own Describe rules wherever it appears. CustomFieldPrototype and
 * CustomFieldInstance have no Describe and live in memory only. The "$type" discriminator is kept
 * as plain text, so callers compare strings to tell kinds apart.
 */
#pragma once
// Projects and their administration: custom fields and bundles, VCS processors and
// servers, roles and their assignments, groups, teams, saved searches, the server version.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/people.hpp>

namespace youtrack_client::models {

struct Project {
  // Both id and short_name identify the project and both are required on reading, but they are
  // separate strings and must not be swapped.
  std::string id;
  std::string short_name;
  std::string name;
  std::string description;
  bool archived = false;
  // Empty when no leader is known, which differs from a leader whose members are all empty
  // strings.
  std::optional<User> leader;

  bool operator==(const Project&) const = default;
};

// A custom field as attached to a project; built by the REST operations, written only.
struct ProjectCustomField {
  std::string id;
  std::string type;  // "$type"
  std::string name;
  std::string field_id;
  std::string value_type;
  std::string bundle_id;    // empty when the field has no bundle
  std::string bundle_name;  // empty when none
  // Starts as false, so whoever builds the record must set it for a field that may be left empty.
  bool can_be_empty = false;
  std::string empty_field_text;

  bool operator==(const ProjectCustomField&) const = default;
};

// One value of a field's bundle (such as a state).
struct BundleValue {
  std::string name;
  std::string description;
  // Starts as false: a value counts as unresolved unless the flag is set.
  bool is_resolved = false;

  bool operator==(const BundleValue&) const = default;
};

// A custom-field bundle; read only.
struct FieldBundle {
  std::string id;
  std::string name;
  std::string type;  // "$type"

  bool operator==(const FieldBundle&) const = default;
};

// An instance-wide custom field; built by the REST operations, never read or written.
struct CustomFieldPrototype {
  std::string id;
  std::string name;
  std::string value_type;
  std::string field_type_id;

  bool operator==(const CustomFieldPrototype&) const = default;
};

// One project's use of an instance-wide custom field; never read or written.
struct CustomFieldInstance {
  std::string id;
  std::string type;  // "$type"
  // The project is held by its short name alone, so two instances are matched to projects by that
  // text and not by a project id.
  std::string project_short_name;
  std::string bundle_id;
  std::string bundle_name;

  bool operator==(const CustomFieldInstance&) const = default;
};

// A project's VCS integration; built by the REST operations, written only.
struct VcsProcessor {
  std::string id;
  std::string type;  // "$type"
  bool enabled = false;
  std::string path;
  std::string branch_specification;
  // One string, not a list; nothing here splits or checks it.
  std::string committers;
  std::string server_url;
  std::string server_id;

  bool operator==(const VcsProcessor&) const = default;
};

// A VCS server known to the instance; read only.
struct VcsServer {
  std::string id;
  std::string url;

  bool operator==(const VcsServer&) const = default;
};

// Both parts are optional, so a server that leaves one out can be told from one that sends empty
// text.
struct ServerConfig {
  std::optional<std::string> version;
  std::optional<std::string> build;

  bool operator==(const ServerConfig&) const = default;
};

struct Role {
  std::string id;
  std::string name;
  std::string description;

  bool operator==(const Role&) const = default;
};

// Whoever holds a role: a user, a group or a project team ("$type" tells which).
struct RoleHolder {
  std::string id;
  std::string type;  // "$type"
  // One struct serves all three kinds of holder, so a member that does not apply to a kind stays
  // empty. Look at type before relying on login or full_name.
  std::string name;
  std::string login;
  std::string full_name;

  bool operator==(const RoleHolder&) const = default;
};

// Where an assigned role applies. The project is optional because a scope need not name one; test
// it before use.
struct RoleScope {
  std::string id;
  std::string type;  // "$type"
  std::optional<Project> project;

  bool operator==(const RoleScope&) const = default;
};

// Joins the three sides of an assignment: what is granted, to whom and where. Each side is a copy
// held inside the record, so editing the role here changes no other assignment.
struct AssignedRole {
  std::string id;
  Role role;
  RoleHolder holder;
  RoleScope scope;

  bool operator==(const AssignedRole&) const = default;
};

struct UserGroup {
  std::string id;
  std::string name;
  std::string type;  // "$type"
  std::string ring_id;

  bool operator==(const UserGroup&) const = default;
};

// The three lists are independent, and nothing here removes a user who appears in both users and
// own_users. Equality compares the lists in order, so the same users in another order make two
// teams unequal.
struct ProjectTeam {
  std::string id;
  std::string name;
  std::string ring_id;
  // Stored separately from users and not kept in step with it: a count of 12 may stand beside an
  // empty list. It is unsigned, so subtracting past 0 wraps to a huge number.
  std::uint32_t users_count = 0;
  std::vector<User> users;
  std::vector<User> own_users;
  std::vector<UserGroup> groups;

  bool operator==(const ProjectTeam&) const = default;
};

// The query is kept as text; nothing here parses it.
struct SavedQuery {
  std::string id;
  std::string name;
  std::string query;

  bool operator==(const SavedQuery&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

template <>
struct Describe<models::Project> {
  using T = models::Project;
  static constexpr std::string_view name = "Project";
  // A project is also read inside a role scope, where the same rules hold: a request that asks for
  // the scope's project must ask for both id and shortName, or the required keys will be lacking.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required), field("shortName", &T::short_name, Read::Required),
      field("name", &T::name, Read::NullAsEmpty),
      field("description", &T::description, Read::NullAsEmpty), field("archived", &T::archived),
      field("leader", &T::leader, Read::Optional));
};

template <>
struct Describe<models::ProjectCustomField> {
  using T = models::ProjectCustomField;
  static constexpr std::string_view name = "ProjectCustomField";
  // Only an empty "$type" is left out on writing. A field without a bundle still gets bundleId and
  // bundleName, as empty strings.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("$type", &T::type, Read::Defaulted, Write::OmitEmpty),
      field("name", &T::name), field("fieldId", &T::field_id), field("valueType", &T::value_type),
      field("bundleId", &T::bundle_id), field("bundleName", &T::bundle_name),
      field("canBeEmpty", &T::can_be_empty), field("emptyFieldText", &T::empty_field_text));
};

template <>
struct Describe<models::BundleValue> {
  using T = models::BundleValue;
  static constexpr std::string_view name = "BundleValue";
  // A null description becomes empty text, while isResolved has no such mark and takes the default
  // reading.
  static constexpr auto fields =
      std::make_tuple(field("name", &T::name, Read::NullAsEmpty),
                      field("description", &T::description, Read::NullAsEmpty),
                      field("isResolved", &T::is_resolved));
};

template <>
struct Describe<models::FieldBundle> {
  using T = models::FieldBundle;
  static constexpr std::string_view name = "FieldBundle";
  // The "$type" key carries no omit flag here, unlike in the records that are written, since this
  // one is only read.
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                      field("name", &T::name, Read::NullAsEmpty), field("$type", &T::type));
};

template <>
struct Describe<models::VcsProcessor> {
  using T = models::VcsProcessor;
  static constexpr std::string_view name = "VcsProcessor";
  // An empty serverId is left out on writing, but an empty serverUrl is still written, so a reader
  // of the output can find one key without the other.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("$type", &T::type, Read::Defaulted, Write::OmitEmpty),
      field("enabled", &T::enabled), field("path", &T::path),
      field("branchSpecification", &T::branch_specification), field("committers", &T::committers),
      field("serverUrl", &T::server_url),
      field("serverId", &T::server_id, Read::Defaulted, Write::OmitEmpty));
};

template <>
struct Describe<models::VcsServer> {
  using T = models::VcsServer;
  static constexpr std::string_view name = "VcsServer";
  static constexpr auto fields = std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                                                 field("url", &T::url, Read::NullAsEmpty));
};

template <>
struct Describe<models::ServerConfig> {
  using T = models::ServerConfig;
  static constexpr std::string_view name = "ServerConfig";
  static constexpr auto fields = std::make_tuple(field("version", &T::version, Read::Optional),
                                                 field("build", &T::build, Read::Optional));
};

template <>
struct Describe<models::Role> {
  using T = models::Role;
  static constexpr std::string_view name = "Role";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("name", &T::name, Read::NullAsEmpty),
      field("description", &T::description, Read::NullAsEmpty));
};

template <>
struct Describe<models::RoleHolder> {
  using T = models::RoleHolder;
  static constexpr std::string_view name = "RoleHolder";
  // The null marks on name, login and fullName let one mapping read every kind of holder,
  // whichever of these keys come as null.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty),
      field("$type", &T::type, Read::Defaulted, Write::OmitEmpty),
      field("name", &T::name, Read::NullAsEmpty), field("login", &T::login, Read::NullAsEmpty),
      field("fullName", &T::full_name, Read::NullAsEmpty));
};

template <>
struct Describe<models::RoleScope> {
  using T = models::RoleScope;
  static constexpr std::string_view name = "RoleScope";
  // A scope without a project is written with no project key at all, not with a null.
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                      field("$type", &T::type, Read::Defaulted, Write::OmitEmpty),
                      field("project", &T::project, Read::Optional, Write::OmitNone));
};

template <>
struct Describe<models::AssignedRole> {
  using T = models::AssignedRole;
  static constexpr std::string_view name = "AssignedRole";
  // The three nested records carry no marks of their own; how strict the reading is inside them is
  // set by their own mappings.
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty), field("role", &T::role),
                      field("holder", &T::holder), field("scope", &T::scope));
};

template <>
struct Describe<models::UserGroup> {
  using T = models::UserGroup;
  static constexpr std::string_view name = "UserGroup";
  // The group's "$type" may be absent on reading and is left out on writing when empty, so an
  // empty type means unknown, not a kind of group.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("name", &T::name, Read::NullAsEmpty),
      field("$type", &T::type, Read::Defaulted, Write::OmitEmpty),
      field("ringId", &T::ring_id, Read::NullAsEmpty));
};

template <>
struct Describe<models::ProjectTeam> {
  using T = models::ProjectTeam;
  static constexpr std::string_view name = "ProjectTeam";
  // A null usersCount is taken as 0 and a null ownUsers or groups as an empty list, so 0 may mean
  // that no count was given. The users key has no such mark.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("name", &T::name, Read::NullAsEmpty),
      field("ringId", &T::ring_id, Read::NullAsEmpty),
      field("usersCount", &T::users_count, Read::NullAsEmpty), field("users", &T::users),
      field("ownUsers", &T::own_users, Read::NullAsEmpty),
      field("groups", &T::groups, Read::NullAsEmpty));
};

template <>
struct Describe<models::SavedQuery> {
  using T = models::SavedQuery;
  static constexpr std::string_view name = "SavedQuery";
  // Nulls become empty text in all three keys, so a saved search may come back with an empty
  // query.
  static constexpr auto fields = std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                                                 field("name", &T::name, Read::NullAsEmpty),
                                                 field("query", &T::query, Read::NullAsEmpty));
};

}  // namespace youtrack_client::json
