/*
 * Attaches an instance-level custom field to a project in two stages: a plan is worked out first,
 * then carried out. Planning finds the project, the field and its bundle, and refuses anything
 * ambiguous, so that the plan holds every choice before the field is created or attached. Carrying
 * it out creates the field when the plan asks for that, then posts the body built from the plan.
 * Value types tie the steps together: they select the project field type and decide whether a
 * bundle is required.
 */
#include <youtrack_client/api/attach_field.hpp>

#include <array>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/project_fields.hpp>
#include <youtrack_client/api/projects.hpp>

#include "api/admin.hpp"
#include "api/request.hpp"

namespace youtrack_client::api {

using admin::str_at;

namespace {

// Pairs a value type with the "$type" sent for the project field; the last five share one type.
// Keys are compared exactly, so "Enum" finds nothing. Keep the array size equal to the number of
// rows: spare elements would be empty pairs, and an empty value type would then match one instead
// of being refused.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> k_project_field_types = {{
    {"enum", "EnumProjectCustomField"},
    {"user", "UserProjectCustomField"},
    {"text", "TextProjectCustomField"},
    {"state", "StateProjectCustomField"},
    {"build", "BuildProjectCustomField"},
    {"group", "GroupProjectCustomField"},
    {"period", "PeriodProjectCustomField"},
    {"version", "VersionProjectCustomField"},
    {"ownedField", "OwnedProjectCustomField"},
    {"date", "SimpleProjectCustomField"},
    {"date and time", "SimpleProjectCustomField"},
    {"float", "SimpleProjectCustomField"},
    {"integer", "SimpleProjectCustomField"},
    {"string", "SimpleProjectCustomField"},
}};

// These words serve twice: membership means that a field of this type needs a bundle, and the word
// itself becomes the path segment under which its bundles are listed.
constexpr std::array<std::string_view, 6> k_bundled_value_types = {
    "enum", "user", "state", "build", "version", "ownedField"};

}  // namespace

std::string AttachFieldPlan::endpoint() const {
  // Text for showing the plan: the project stands in angle brackets as the user named it, whereas
  // the real request puts project_id into the path.
  return fmt::format("POST /api/admin/projects/<{}>/customFields", project);
}

// Read at the moment of sending, so field_id must be filled in by then. An empty bundle_id means a
// field without a bundle, and the "bundle" key is then left out.
nlohmann::ordered_json AttachFieldPlan::body() const {
  nlohmann::ordered_json body;
  body["$type"] = project_field_type;
  body["field"] = {{"id", field_id}};
  body["canBeEmpty"] = can_be_empty;
  if (!bundle_id.empty()) {
    body["bundle"] = {{"id", bundle_id}, {"$type", bundle_type}};
  }
  return body;
}

// Cuts at the first '[': "enum[1]" gives "enum". Without a bracket, find returns npos and substr
// keeps the whole text, so "date and time" comes back unchanged.
std::string value_type_of(std::string_view field_type) {
  return std::string(field_type.substr(0, field_type.find('[')));
}

std::optional<std::string> project_custom_field_type(std::string_view value_type) {
  for (const auto& [value, type] : k_project_field_types) {
    if (value == value_type) {
      return std::string(type);
    }
  }
  return std::nullopt;
}

// An empty result tells callers that the value type has no bundles; the planner uses it as that
// test as well as for the path.
std::optional<std::string> bundle_path_segment(std::string_view value_type) {
  for (auto bundled : k_bundled_value_types) {
    if (bundled == value_type) {
      return std::string(bundled);
    }
  }
  return std::nullopt;
}

std::vector<models::CustomFieldInstance> list_custom_field_instances(const client::Client& client,
                                                                     std::string_view field_id) {
  auto values = fetch_all_pages<nlohmann::ordered_json>(
      client, fmt::format("/api/admin/customFieldSettings/customFields/{}/instances?fields={}",
                          path_id(field_id), "id,$type,project(shortName),bundle(id,name,$type)"));
  std::vector<models::CustomFieldInstance> out;
  out.reserve(values.size());
  for (const auto& v : values) {
    // Members are read leniently: an instance without a bundle gets an empty bundle id, which
    // bundle_from_instances skips.
    out.push_back({str_at(v, {"id"}), str_at(v, {"$type"}), str_at(v, {"project", "shortName"}),
                   str_at(v, {"bundle", "id"}), str_at(v, {"bundle", "name"})});
  }
  return out;
}

std::vector<models::FieldBundle> list_field_bundles(const client::Client& client,
                                                    std::string_view segment) {
  return fetch_all_pages<models::FieldBundle>(
      client, fmt::format("/api/admin/customFieldSettings/bundles/{}?fields={}",
                          percent_encode(segment), "id,name,$type"));
}

models::FieldBundle resolve_field_bundle(const client::Client& client, std::string_view value_type,
                                         std::string_view bundle) {
  auto segment = bundle_path_segment(value_type);
  if (!segment) {
    invalid("value type '{}' has no bundles", value_type);
  }
  auto bundles = list_field_bundles(client, *segment);
  // Ids are tried over the whole list before any name, so a bundle whose id matches wins even if
  // another bundle bears that text as its name.
  for (const auto& b : bundles) {
    if (b.id == bundle) {
      return b;
    }
  }
  // Holds pointers into `bundles`, which must stay unchanged while they are used. Collecting all
  // matches, rather than stopping at the first, is what lets a shared name be refused with the ids
  // to choose from.
  std::vector<const models::FieldBundle*> named;
  for (const auto& b : bundles) {
    if (b.name == bundle) {
      named.push_back(&b);
    }
  }
  if (named.size() == 1) {
    return *named.front();
  }
  if (named.size() > 1) {
    std::vector<std::string> ids;
    for (const auto* b : named) {
      ids.push_back(b->id);
    }
    invalid(
        "bundle name '{}' is ambiguous: {} '{}' bundles share it ({}); pass the bundle id "
        "instead",
        bundle, named.size(), value_type, fmt::join(ids, ", "));
  }
  std::vector<std::string> names;
  for (const auto& b : bundles) {
    names.push_back(b.name);
  }
  invalid("bundle '{}' not found among the '{}' bundles; available: {}", bundle, value_type,
          fmt::join(names, ", "));
}

// Infers the bundle from the projects that already use the field, and succeeds only if they agree
// on one. Bundles are told apart by id, not by name: instances with bundle ids 7, 7 and 9 leave
// two entries in `seen` and are refused, while 7, 7 and an empty id leave one and give 7.
models::FieldBundle bundle_from_instances(
    std::string_view field_name, const std::vector<models::CustomFieldInstance>& instances) {
  std::vector<const models::CustomFieldInstance*> seen;
  for (const auto& instance : instances) {
    if (instance.bundle_id.empty()) {
      continue;
    }
    bool known = false;
    for (const auto* s : seen) {
      known = known || s->bundle_id == instance.bundle_id;
    }
    if (!known) {
      seen.push_back(&instance);
    }
  }
  if (seen.empty()) {
    invalid(
        "custom field '{}' is not attached to any project yet, so its bundle cannot be inferred; "
        "pass --bundle <NAME_OR_ID>",
        field_name);
  }
  if (seen.size() > 1) {
    std::vector<std::string> bundles;
    for (const auto* s : seen) {
      bundles.push_back(fmt::format("{} ({})", s->bundle_name, s->bundle_id));
    }
    invalid(
        "custom field '{}' is attached elsewhere with {} different bundles ({}); pass --bundle "
        "<NAME_OR_ID>",
        field_name, seen.size(), fmt::join(bundles, ", "));
  }
  return {seen.front()->bundle_id, seen.front()->bundle_name, std::string()};
}

// Works out everything the attachment needs and throws on the first obstacle. The order matters:
// the project id is needed to look for an existing attachment, the field id to list instances, and
// the value type to settle the project field type and the bundle. Creating and attaching are left
// to attach_project_custom_field.
AttachFieldPlan plan_attach_project_custom_field(const client::Client& client,
                                                 std::string_view project,
                                                 std::string_view field_name,
                                                 const std::optional<std::string>& bundle,
                                                 const std::optional<std::string>& create_type,
                                                 bool can_be_empty) {
  AttachFieldPlan plan;
  plan.project = project;
  plan.field_name = field_name;
  plan.can_be_empty = can_be_empty;
  plan.project_id = get_project(client, project).id;

  for (const auto& attached : project_custom_fields_by_id(client, plan.project_id, project)) {
    if (attached.name == field_name) {
      invalid("field '{}' is already attached to '{}' (bundle '{}')", field_name, project,
              attached.bundle_name.empty() ? std::string("none") : attached.bundle_name);
    }
  }

  // Field names need not be unique at the instance level, so all exact matches are gathered and
  // more than one is refused.
  std::vector<models::CustomFieldPrototype> prototypes;
  for (auto& p : list_custom_field_prototypes(client)) {
    if (p.name == field_name) {
      prototypes.push_back(std::move(p));
    }
  }
  if (prototypes.size() > 1) {
    std::vector<std::string> matches;
    for (const auto& p : prototypes) {
      matches.push_back(fmt::format("{} ({})", p.id, p.field_type_id));
    }
    invalid(
        "custom field '{}' is ambiguous: {} instance-level fields share that name ({}); this "
        "command will not guess which one to attach",
        field_name, prototypes.size(), fmt::join(matches, ", "));
  }
  // An existing field takes precedence: create_type is then ignored and stays unset in the plan,
  // so nothing is created later.
  if (prototypes.size() == 1) {
    plan.field_id = prototypes.front().id;
    plan.value_type = prototypes.front().value_type;
  } else if (!create_type) {
    invalid(
        "custom field '{}' is not defined at the instance level; pass --create-type <FIELD_TYPE> "
        "(e.g. enum[1]) to create the prototype first",
        field_name);
  } else {
    // field_id stays empty for a field still to be created, so no instances are fetched below. For
    // "enum[1]" the value type is "enum", which needs a bundle, and with no instances to infer one
    // from, the caller must name it.
    plan.value_type = value_type_of(*create_type);
    plan.create_type = *create_type;
  }

  std::vector<models::CustomFieldInstance> instances;
  if (!plan.field_id.empty()) {
    instances = list_custom_field_instances(client, plan.field_id);
  }

  // The type already used by an instance is preferred to the table, so a field whose value type
  // the table lacks can still be attached if some project uses it.
  for (const auto& instance : instances) {
    if (!instance.type.empty()) {
      plan.project_field_type = instance.type;
      break;
    }
  }
  if (plan.project_field_type.empty()) {
    auto type = project_custom_field_type(plan.value_type);
    if (!type) {
      invalid("custom field '{}' has the unsupported value type '{}'", field_name, plan.value_type);
    }
    plan.project_field_type = *type;
  }

  const bool has_bundles = bundle_path_segment(plan.value_type).has_value();
  if (has_bundles) {
    // A bundle named by the caller is looked up and overrides inference; only without one do the
    // instances decide.
    auto chosen = bundle ? resolve_field_bundle(client, plan.value_type, *bundle)
                         : bundle_from_instances(field_name, instances);
    plan.bundle_id = chosen.id;
    plan.bundle_name = chosen.name;
    plan.bundle_type = chosen.type;
  } else if (bundle) {
    invalid("custom field '{}' is a '{}' field, which has no bundle; drop --bundle", field_name,
            plan.value_type);
  }
  return plan;
}

models::CustomFieldPrototype create_custom_field_prototype(const client::Client& client,
                                                           std::string_view field_name,
                                                           std::string_view field_type) {
  nlohmann::ordered_json body;
  body["name"] = field_name;
  // Sends the full field type, such as "enum[1]"; the part in brackets is dropped only for the
  // plan's value type.
  body["fieldType"] = {{"id", field_type}};
  auto answer =
      admin::needing("Update Project",
                     fmt::format("creating the instance-level custom field '{}'", field_name), [&] {
                       return request::post<nlohmann::ordered_json>(
                           client,
                           fmt::format("/api/admin/customFieldSettings/customFields?fields={}",
                                       k_prototype_fields),
                           body);
                     });
  return admin::prototype_from_json(answer);
}

models::ProjectCustomField attach_project_custom_field(const client::Client& client,
                                                       const AttachFieldPlan& plan) {
  // Works on a copy because the plan is const and the id of a newly created field must be put in
  // before body() is called.
  auto run = plan;
  if (run.create_type) {
    auto created = create_custom_field_prototype(client, run.field_name, *run.create_type);
    // The id is read leniently, so an answer without one arrives as an empty string. It is stopped
    // here, since the attaching request would otherwise refer to a field with an empty id.
    if (created.id.empty()) {
      invalid("YouTrack accepted the creation of custom field '{}' but returned no id",
              run.field_name);
    }
    run.field_id = created.id;
    run.create_type.reset();
  }
  // If this step fails after a creation, the new field remains at the instance level; a fresh plan
  // then finds it by name and only attaches it.
  auto answer = admin::needing(
      "Update Project", fmt::format("attaching a custom field to project '{}'", run.project), [&] {
        return request::post<nlohmann::ordered_json>(
            client,
            fmt::format("/api/admin/projects/{}/customFields?fields={}", path_id(run.project_id),
                        k_project_field_fields),
            run.body());
      });
  return parse_project_custom_field(answer);
}

}  // namespace youtrack_client::api
