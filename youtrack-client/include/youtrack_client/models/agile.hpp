/*
 * Holds an agile board as plain value structs, each struct with members being paired with a table
 * that ties JSON keys to those members. The tables carry the behaviour: the writer walks them in
 * order, so key order and omission are changed there. A member missing from its table still
 * compiles but is silently left out of the output. AgileBoard is the root and owns everything
 * below it by value. The specialisations sit beside their types because an explicit specialisation
 * must be declared before the first use that would instantiate the template.
 */
#pragma once
// Agile boards: the board, its column, sprint, card, colour-coding and swimlane settings,
// and its health status. Swimlane settings and colour coding are `$type`-tagged choices.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/issue.hpp>
#include <youtrack_client/models/people.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::models {

// A custom field named by id and name.
struct AgileFieldRef {
  std::string id;
  std::string name;

  bool operator==(const AgileFieldRef&) const = default;
};

// Has the same three members as SwimlaneValue but is a separate type, so the two cannot be
// assigned to each other and each needs its own table.
struct AgileColumnFieldValue {
  std::string id;
  std::string name;
  std::string presentation;

  bool operator==(const AgileColumnFieldValue&) const = default;
};

struct WipLimit {
  std::string id;
  // The bounds are optional so that a limit of 0 stays distinct from no limit: an empty optional
  // does not compare equal to one holding 0.
  std::optional<std::int64_t> min;
  std::optional<std::int64_t> max;

  bool operator==(const WipLimit&) const = default;
};

struct AgileColumn {
  std::string id;
  std::string presentation;
  // Carried as data only. The writer does not sort by it; columns come out in the order of the
  // vector that holds them, whatever their ordinals say.
  std::int64_t ordinal = 0;
  bool is_resolved = false;
  std::optional<WipLimit> wip_limit;
  std::vector<AgileColumnFieldValue> field_values;

  bool operator==(const AgileColumn&) const = default;
};

struct AgileColumnSettings {
  std::string id;
  std::optional<AgileFieldRef> field;  // the field whose values become the columns
  std::vector<AgileColumn> columns;

  // Compares member by member, and vectors element by element in order, so settings with the same
  // columns in a different order are unequal.
  bool operator==(const AgileColumnSettings&) const = default;
};

struct SprintsSettings {
  std::string id;
  // The plain bools have no unset state. written() returns true for a bool under whichever Write
  // mode, so false goes out as false and does not drop the key.
  bool disable_sprints = false;
  bool is_explicit = false;
  // No query and an empty query differ: with no value the key is left out, while an empty string
  // is written as "".
  std::optional<std::string> explicit_query;
  bool card_on_several_sprints = false;
  bool hide_subtasks_of_cards = false;
  std::optional<Sprint> default_sprint;
  std::optional<AgileFieldRef> sprint_sync_field;

  bool operator==(const SprintsSettings&) const = default;
};

struct CardSettingsField {
  std::string id;
  // Empty when no field is attached; id and presentation are held beside it and do not depend on
  // it.
  std::optional<AgileFieldRef> field;
  std::string presentation;

  bool operator==(const CardSettingsField&) const = default;
};

struct AgileCardSettings {
  std::string id;
  std::vector<CardSettingsField> fields;

  bool operator==(const AgileCardSettings&) const = default;
};

struct FieldStyle {
  std::string id;
  std::string background;
  std::string foreground;

  bool operator==(const FieldStyle&) const = default;
};

struct ProjectColor {
  std::string id;
  std::optional<Project> project;
  // Project and colour are each optional on their own, so an entry can hold one without the other.
  std::optional<FieldStyle> color;

  bool operator==(const ProjectColor&) const = default;
};

struct SwimlaneValue {
  std::string id;
  std::string name;
  std::string presentation;

  bool operator==(const SwimlaneValue&) const = default;
};

// Differs from AttributeBasedSwimlanes by default_card_type. As variant alternatives the two share
// no base, so code that needs a common member such as enabled has to visit the variant.
struct IssueBasedSwimlanes {
  std::string id;
  bool enabled = false;
  std::optional<AgileFieldRef> field;
  std::vector<SwimlaneValue> values;
  std::optional<SwimlaneValue> default_card_type;

  bool operator==(const IssueBasedSwimlanes&) const = default;
};

// As the first alternative of SwimlaneSettings, this is what a default-constructed choice holds,
// not Unknown.
struct AttributeBasedSwimlanes {
  std::string id;
  bool enabled = false;
  std::optional<AgileFieldRef> field;
  std::vector<SwimlaneValue> values;

  bool operator==(const AttributeBasedSwimlanes&) const = default;
};

struct ProjectBasedColorCoding {
  std::string id;
  std::vector<ProjectColor> project_colors;

  bool operator==(const ProjectBasedColorCoding&) const = default;
};

// Likewise the first alternative of ColorCoding, and so its default-constructed state.
struct FieldBasedColorCoding {
  std::string id;
  std::optional<AgileFieldRef> prototype;

  bool operator==(const FieldBasedColorCoding&) const = default;
};

// The catch-all of a tagged choice: any other `$type`; keeps nothing, written "Unknown".
struct Unknown {
  // With no members, any two Unknown values are equal, so boards whose unrecognised settings came
  // from different tags compare equal in that part.
  bool operator==(const Unknown&) const = default;
};

// By "$type": "AttributeBasedSwimlaneSettings", "IssueBasedSwimlaneSettings", or Unknown.
using SwimlaneSettings = std::variant<AttributeBasedSwimlanes, IssueBasedSwimlanes, Unknown>;
// By "$type": "FieldBasedColorCoding", "ProjectBasedColorCoding", or Unknown.
using ColorCoding = std::variant<FieldBasedColorCoding, ProjectBasedColorCoding, Unknown>;

struct AgileStatus {
  std::string id;
  // Starts false, so a default-constructed status reads as not valid although its errors list is
  // empty. Code that builds one by hand has to set it.
  bool valid = false;
  bool has_jobs = false;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;

  bool operator==(const AgileStatus&) const = default;
};

// Nearly every part is an optional or a list, so a board can be held with only id and name filled
// in. It is an aggregate: a member inserted in the middle shifts any positional initialiser that
// follows.
struct AgileBoard {
  std::string id;
  std::string name;
  std::optional<User> owner;
  std::vector<Project> projects;
  std::vector<Sprint> sprints;
  std::optional<AgileColumnSettings> column_settings;
  // Two different states without usable settings: an empty optional leaves the key out, whereas a
  // held Unknown is written as an object whose "$type" is "Unknown".
  std::optional<SwimlaneSettings> swimlane_settings;
  std::optional<SprintsSettings> sprints_settings;
  std::optional<ColorCoding> color_coding;
  std::optional<AgileCardSettings> card_settings;
  std::optional<AgileFieldRef> estimation_field;
  std::optional<AgileFieldRef> original_estimation_field;
  std::optional<SavedQuery> backlog;
  // The optional flags have three states. No value omits the key, while true and false are both
  // written, so test has_value() before reading one: the optional itself converts to true even
  // when it holds false.
  std::optional<bool> orphans_at_the_top;
  std::optional<bool> hide_orphans_swimlane;
  std::optional<UserGroup> visible_for;
  std::optional<bool> visible_for_project_based;
  std::optional<UserGroup> updateable_by;
  std::optional<bool> updateable_by_project_based;
  std::optional<AgileStatus> status;

  bool operator==(const AgileBoard&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

// record_schema for this type throws std::logic_error at "id", since it accepts only
// Read::Required and Read::Optional fields. The table is for reading and writing records, not for
// advertising them.
template <>
struct Describe<models::AgileFieldRef> {
  using T = models::AgileFieldRef;
  static constexpr std::string_view name = "AgileFieldRef";
  static constexpr auto fields = std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                                                 field("name", &T::name, Read::NullAsEmpty));
};

template <>
struct Describe<models::AgileColumnFieldValue> {
  using T = models::AgileColumnFieldValue;
  static constexpr std::string_view name = "AgileColumnFieldValue";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("name", &T::name, Read::NullAsEmpty),
      field("presentation", &T::presentation, Read::NullAsEmpty));
};

template <>
struct Describe<models::WipLimit> {
  using T = models::WipLimit;
  static constexpr std::string_view name = "WipLimit";
  // min and max name no Write mode and so take field()'s default, unlike the optional members in
  // the other tables here, which ask for OmitNone.
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty), field("min", &T::min, Read::Optional),
                      field("max", &T::max, Read::Optional));
};

template <>
struct Describe<models::AgileColumn> {
  using T = models::AgileColumn;
  static constexpr std::string_view name = "AgileColumn";
  // A column without a limit has no "wipLimit" key at all; one with a limit gets a nested object
  // laid out by the WipLimit table.
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                      field("presentation", &T::presentation, Read::NullAsEmpty),
                      field("ordinal", &T::ordinal), field("isResolved", &T::is_resolved),
                      field("wipLimit", &T::wip_limit, Read::Optional, Write::OmitNone),
                      field("fieldValues", &T::field_values));
};

template <>
struct Describe<models::AgileColumnSettings> {
  using T = models::AgileColumnSettings;
  static constexpr std::string_view name = "AgileColumnSettings";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty),
      field("field", &T::field, Read::Optional, Write::OmitNone), field("columns", &T::columns));
};

template <>
struct Describe<models::SprintsSettings> {
  using T = models::SprintsSettings;
  static constexpr std::string_view name = "SprintsSettings";
  // The keys are camelCase spellings of the members and are matched by hand, so renaming a member
  // leaves the JSON untouched while editing a string here changes the wire format.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("disableSprints", &T::disable_sprints),
      field("isExplicit", &T::is_explicit),
      field("explicitQuery", &T::explicit_query, Read::Optional, Write::OmitNone),
      field("cardOnSeveralSprints", &T::card_on_several_sprints),
      field("hideSubtasksOfCards", &T::hide_subtasks_of_cards),
      field("defaultSprint", &T::default_sprint, Read::Optional, Write::OmitNone),
      field("sprintSyncField", &T::sprint_sync_field, Read::Optional, Write::OmitNone));
};

template <>
struct Describe<models::CardSettingsField> {
  using T = models::CardSettingsField;
  static constexpr std::string_view name = "CardSettingsField";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                      field("field", &T::field, Read::Optional, Write::OmitNone),
                      field("presentation", &T::presentation, Read::NullAsEmpty));
};

template <>
struct Describe<models::AgileCardSettings> {
  using T = models::AgileCardSettings;
  static constexpr std::string_view name = "AgileCardSettings";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty), field("fields", &T::fields));
};

template <>
struct Describe<models::FieldStyle> {
  using T = models::FieldStyle;
  static constexpr std::string_view name = "FieldStyle";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                      field("background", &T::background, Read::NullAsEmpty),
                      field("foreground", &T::foreground, Read::NullAsEmpty));
};

template <>
struct Describe<models::ProjectColor> {
  using T = models::ProjectColor;
  static constexpr std::string_view name = "ProjectColor";
  // Both nested records are dropped when empty, so an entry with neither writes no "project" or
  // "color" key, not two nulls.
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                      field("project", &T::project, Read::Optional, Write::OmitNone),
                      field("color", &T::color, Read::Optional, Write::OmitNone));
};

template <>
struct Describe<models::SwimlaneValue> {
  using T = models::SwimlaneValue;
  static constexpr std::string_view name = "SwimlaneValue";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("name", &T::name, Read::NullAsEmpty),
      field("presentation", &T::presentation, Read::NullAsEmpty));
};

// Inside a SwimlaneSettings value these fields follow "$type" in the same object, not in a nested
// one. No field may therefore be named "$type", as the writer would emit that key twice.
template <>
struct Describe<models::IssueBasedSwimlanes> {
  using T = models::IssueBasedSwimlanes;
  static constexpr std::string_view name = "IssueBasedSwimlanes";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("enabled", &T::enabled),
      field("field", &T::field, Read::Optional, Write::OmitNone), field("values", &T::values),
      field("defaultCardType", &T::default_card_type, Read::Optional, Write::OmitNone));
};

template <>
struct Describe<models::AttributeBasedSwimlanes> {
  using T = models::AttributeBasedSwimlanes;
  static constexpr std::string_view name = "AttributeBasedSwimlanes";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("enabled", &T::enabled),
      field("field", &T::field, Read::Optional, Write::OmitNone), field("values", &T::values));
};

template <>
struct Describe<models::ProjectBasedColorCoding> {
  using T = models::ProjectBasedColorCoding;
  static constexpr std::string_view name = "ProjectBasedColorCoding";
  // Each list element is written through the ProjectColor table, which in turn reaches FieldStyle,
  // so a change to either table shows up here.
  static constexpr auto fields = std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                                                 field("projectColors", &T::project_colors));
};

template <>
struct Describe<models::FieldBasedColorCoding> {
  using T = models::FieldBasedColorCoding;
  static constexpr std::string_view name = "FieldBasedColorCoding";
  // Without a prototype the "prototype" key is left out, and "$type" still tells which kind of
  // colour coding is held.
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                      field("prototype", &T::prototype, Read::Optional, Write::OmitNone));
};

template <>
struct DescribeTagged<models::SwimlaneSettings> {
  static constexpr std::string_view name = "SwimlaneSettings";
  // The order must match the alternatives of SwimlaneSettings, because the writer indexes this
  // array with variant::index(): 0 gives the attribute tag, 1 the issue tag, and 2 is past the end
  // and becomes "Unknown". These strings, not Describe's name, go out as "$type"; here the two
  // differ.
  static constexpr std::array<std::string_view, 2> tags = {"AttributeBasedSwimlaneSettings",
                                                           "IssueBasedSwimlaneSettings"};
};

template <>
struct DescribeTagged<models::ColorCoding> {
  static constexpr std::string_view name = "ColorCoding";
  // Position matters here as well: swapping the two entries would still compile but label each
  // kind with the other's tag. A new alternative belongs before Unknown in the variant, with its
  // tag at the same index here.
  static constexpr std::array<std::string_view, 2> tags = {"FieldBasedColorCoding",
                                                           "ProjectBasedColorCoding"};
};

template <>
struct Describe<models::AgileStatus> {
  using T = models::AgileStatus;
  static constexpr std::string_view name = "AgileStatus";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::NullAsEmpty), field("valid", &T::valid),
      field("hasJobs", &T::has_jobs), field("errors", &T::errors), field("warnings", &T::warnings));
};

template <>
struct Describe<models::AgileBoard> {
  using T = models::AgileBoard;
  static constexpr std::string_view name = "AgileBoard";
  // Only id and name are Read::Required, the only such fields in these tables. Everything else is
  // omitted when it holds nothing: the two lists through OmitEmpty, the optionals through
  // OmitNone. A board with id "1", name "A" and nothing more is written with just those two keys.
  // New optional members should name OmitNone as well, or that compact form depends on field()'s
  // default.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required), field("name", &T::name, Read::Required),
      field("owner", &T::owner, Read::Optional, Write::OmitNone),
      field("projects", &T::projects, Read::Defaulted, Write::OmitEmpty),
      field("sprints", &T::sprints, Read::Defaulted, Write::OmitEmpty),
      field("columnSettings", &T::column_settings, Read::Optional, Write::OmitNone),
      field("swimlaneSettings", &T::swimlane_settings, Read::Optional, Write::OmitNone),
      field("sprintsSettings", &T::sprints_settings, Read::Optional, Write::OmitNone),
      field("colorCoding", &T::color_coding, Read::Optional, Write::OmitNone),
      field("cardSettings", &T::card_settings, Read::Optional, Write::OmitNone),
      field("estimationField", &T::estimation_field, Read::Optional, Write::OmitNone),
      field("originalEstimationField", &T::original_estimation_field, Read::Optional,
            Write::OmitNone),
      field("backlog", &T::backlog, Read::Optional, Write::OmitNone),
      field("orphansAtTheTop", &T::orphans_at_the_top, Read::Optional, Write::OmitNone),
      field("hideOrphansSwimlane", &T::hide_orphans_swimlane, Read::Optional, Write::OmitNone),
      field("visibleFor", &T::visible_for, Read::Optional, Write::OmitNone),
      field("visibleForProjectBased", &T::visible_for_project_based, Read::Optional,
            Write::OmitNone),
      field("updateableBy", &T::updateable_by, Read::Optional, Write::OmitNone),
      field("updateableByProjectBased", &T::updateable_by_project_based, Read::Optional,
            Write::OmitNone),
      field("status", &T::status, Read::Optional, Write::OmitNone));
};

}  // namespace youtrack_client::json
