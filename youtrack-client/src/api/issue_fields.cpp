/*
 * Writes single custom fields of an issue. The server expects the concrete type of the field in
 * "$type", so each update function supplies a first guess and a callback that builds the body for
 * a given type. post_with_type_retry sends the guess and, after a 400, derives the type from the
 * project's field settings and tries once more. The callback can run twice, so it must not use up
 * what it captures.
 */
#include <youtrack_client/api/issue_fields.hpp>

#include <fmt/format.h>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/output.hpp>

#include "api/request.hpp"

namespace youtrack_client::api {

namespace {

constexpr std::string_view k_name_value_path =
    "/api/issues/{}?fields=idReadable,customFields(name,value(name))";
constexpr std::string_view k_project_suffix = "ProjectCustomField";

// Wraps one field in a one-element customFields array. The value may be an object, a number or
// null, depending on the caller.
nlohmann::ordered_json field_body(std::string_view name, std::string_view type,
                                  nlohmann::ordered_json value) {
  nlohmann::ordered_json field;
  field["name"] = name;
  field["$type"] = type;
  field["value"] = std::move(value);
  nlohmann::ordered_json body;
  body["customFields"] = nlohmann::ordered_json::array({std::move(field)});
  return body;
}

nlohmann::ordered_json name_value(std::string_view name) {
  nlohmann::ordered_json value;
  value["name"] = name;
  return value;
}

std::string issue_path(std::string_view templ, std::string_view issue_id) {
  // The template arrives as a run-time value, so fmt cannot check it at compile time. It must hold
  // one "{}" for the encoded issue id.
  return fmt::format(fmt::runtime(templ), path_id(issue_id));
}

}  // namespace

void post_with_type_retry(const client::Client& client, std::string_view path,
                          const FieldBodyBuilder& build_body, std::string_view issue_id,
                          std::string_view field_name, std::string_view first_guess) {
  try {
    request::post_ignore(client, path, build_body(first_guess));
    return;
  } catch (const ApiError& first) {
    // Only a 400 suggests a wrong type. Other failures, such as a 403 or a 404, are passed on
    // without a lookup.
    if (first.http_status() != std::optional<std::uint16_t>(400)) {
      throw;
    }
    auto discovered = discover_issue_field_type(client, issue_id, field_name);
    // Sending the same type again would repeat the same request, so the original error is
    // rethrown, as it is when no type was found.
    if (!discovered || *discovered == first_guess) {
      throw;
    }
    // An error from this second attempt goes to the caller in place of the first; there is no
    // third try.
    request::post_ignore(client, path, build_body(*discovered));
  }
}

// Derives the project from the issue id, lists that project's fields and converts the type of the
// named field. For "ABC-12" it looks in project "ABC", where "PeriodProjectCustomField" becomes
// "PeriodIssueCustomField". It returns nothing whenever a step does not work out.
std::optional<std::string> discover_issue_field_type(const client::Client& client,
                                                     std::string_view issue_id,
                                                     std::string_view field_name) {
  auto short_name = project_short_from_issue_id(issue_id);
  if (!short_name) {
    return std::nullopt;
  }
  std::vector<nlohmann::ordered_json> fields;
  try {
    auto project = get_project(client, *short_name);
    fields = fetch_all_pages<nlohmann::ordered_json>(
        client, fmt::format("/api/admin/projects/{}/customFields?fields=$type,field(name)",
                            path_id(project.id)));
  } catch (const std::exception&) {
    // A lookup that fails only means the first error stands.
    return std::nullopt;
  }
  for (const auto& element : fields) {
    // The first field with the name decides; a missing or unexpected type on it ends the search.
    if (nested_str(element, "field", "name") != field_name) {
      continue;
    }
    auto type = element.is_object() ? element.find("$type") : element.end();
    if (type == element.end() || !type->is_string()) {
      return std::nullopt;
    }
    auto text = type->get<std::string>();
    if (text.size() < k_project_suffix.size() || !text.ends_with(k_project_suffix)) {
      return std::nullopt;
    }
    // Cuts the suffix and keeps the prefix: "StateProjectCustomField" leaves "State" and gives
    // "StateIssueCustomField".
    return fmt::format("{}IssueCustomField", text.substr(0, text.size() - k_project_suffix.size()));
  }
  return std::nullopt;
}

// The field name "State" is fixed here, so a project that calls its state field something else
// needs update_enum_field with that name.
void update_state(const client::Client& client, std::string_view issue_id, std::string_view state) {
  std::string value(state);
  post_with_type_retry(
      client, issue_path(k_name_value_path, issue_id),
      [&](std::string_view type) { return field_body("State", type, name_value(value)); }, issue_id,
      "State", "StateIssueCustomField");
}

void update_enum_field(const client::Client& client, std::string_view issue_id,
                       std::string_view field_name, std::string_view value) {
  post_with_type_retry(
      client, issue_path(k_name_value_path, issue_id),
      [&](std::string_view type) { return field_body(field_name, type, name_value(value)); },
      issue_id, field_name, "SingleEnumIssueCustomField");
}

void update_estimation(const client::Client& client, std::string_view issue_id,
                       std::uint32_t minutes) {
  // The duration is sent as a text in minutes, so 90 becomes "90m" with no conversion to hours.
  auto presentation = fmt::format("{}m", minutes);
  post_with_type_retry(
      client,
      issue_path("/api/issues/{}?fields=idReadable,customFields(name,value(presentation))",
                 issue_id),
      [&](std::string_view type) {
        nlohmann::ordered_json value;
        value["presentation"] = presentation;
        value["$type"] = "PeriodValue";
        return field_body("Estimation", type, std::move(value));
      },
      issue_id, "Estimation", "PeriodIssueCustomField");
}

// Clears by sending null as the value. The enum type is just a starting guess for any field; other
// types depend on the retry to find their own.
void clear_custom_field(const client::Client& client, std::string_view issue_id,
                        std::string_view field_name) {
  post_with_type_retry(
      client, issue_path(k_name_value_path, issue_id),
      [&](std::string_view type) { return field_body(field_name, type, nullptr); }, issue_id,
      field_name, "SingleEnumIssueCustomField");
}

void set_date_field(const client::Client& client, std::string_view issue_id,
                    std::string_view field_name, std::string_view date_text) {
  std::int64_t ms = 0;
  try {
    // The date is parsed before anything is sent, and a parse failure becomes an Invalid error
    // with the parser's text.
    ms = output::parse_ymd_to_ms_utc(date_text);
  } catch (const std::exception& e) {
    throw ApiError::invalid(e.what());
  }
  post_with_type_retry(
      client, issue_path("/api/issues/{}?fields=idReadable,customFields(name,value)", issue_id),
      [&](std::string_view type) { return field_body(field_name, type, ms); }, issue_id, field_name,
      "DateIssueCustomField");
}

}  // namespace youtrack_client::api
