/*
 * Turns authors and custom field values, which arrive as JSON of varying shape, into display text.
 * A field lookup picks a field by name and passes its value on: full names are tried first, then
 * the general presentation, which ends in compact JSON when no better text is found.
 */
#include <youtrack_client/output.hpp>

#include <fmt/format.h>

namespace youtrack_client::output {
namespace {

// The order of the preferred names decides, not the order of the fields. The first match ends the
// search even if its text is empty, and no match gives an empty string. The template serves both
// owned strings and views.
template <typename Name>
std::string first_preferred(std::span<const models::CustomField> fields,
                            std::span<const Name> preferred_names) {
  for (const auto& preferred : preferred_names) {
    for (const auto& field : fields) {
      if (field.name == preferred) {
        return custom_field_value_presentation(field);
      }
    }
  }
  return "";
}

// Compact JSON text; bytes that are not UTF-8 are replaced rather than failing the display.
std::string compact_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The pointer refers to text inside the object, so it is valid only while that object lives
// unchanged. A missing member and one that is not a string both give null.
const std::string* string_member(const nlohmann::ordered_json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    return nullptr;
  }
  return it->get_ptr<const std::string*>();
}

}  // namespace

std::string author_name(const models::Author& author) {
  if (!author.full_name.empty()) {
    return author.full_name;
  }
  if (!author.login.empty()) {
    return author.login;
  }
  return "unknown";
}

std::string presentation(const nlohmann::ordered_json& value) {
  if (value.is_null()) {
    return "";
  }
  if (value.is_string()) {
    return value.get<std::string>();
  }
  if (value.is_object()) {
    // An empty "presentation" falls through to "name", but an empty "name" is returned as it is.
    // An object with neither, like a number or an array, ends up as JSON text.
    if (const auto* text = string_member(value, "presentation"); text && !text->empty()) {
      return *text;
    }
    if (const auto* name = string_member(value, "name")) {
      return *name;
    }
  }
  return compact_text(value);
}

// Accepts a single user or an array of users. Entries that are not objects, or have no non-empty
// "fullName", are skipped, so the result can be shorter than the input.
std::vector<std::string> extract_assignee_names(const nlohmann::ordered_json& value) {
  std::vector<std::string> names;
  auto take = [&names](const nlohmann::ordered_json& user) {
    if (!user.is_object()) {
      return;
    }
    if (const auto* full_name = string_member(user, "fullName"); full_name && !full_name->empty()) {
      names.push_back(*full_name);
    }
  };
  if (value.is_array()) {
    for (const auto& element : value) {
      take(element);
    }
  } else {
    take(value);
  }
  return names;
}

std::string custom_field_value_presentation(const models::CustomField& field) {
  const auto names = extract_assignee_names(field.value);
  // Two users with the full names A and B give "A, B".
  if (!names.empty()) {
    return fmt::format("{}", fmt::join(names, ", "));
  }
  return presentation(field.value);
}

std::string custom_field_presentation(std::span<const models::CustomField> fields,
                                      std::span<const std::string_view> preferred_names) {
  return first_preferred(fields, preferred_names);
}

std::string custom_field_presentation(std::span<const models::CustomField> fields,
                                      std::initializer_list<std::string_view> preferred_names) {
  // The span only views the list's array, which lives until the caller's full expression ends,
  // long enough for this call.
  return first_preferred(
      fields, std::span<const std::string_view>(preferred_names.begin(), preferred_names.size()));
}

std::string custom_field_presentation(std::span<const models::CustomField> fields,
                                      std::span<const std::string> preferred_names) {
  return first_preferred(fields, preferred_names);
}

}  // namespace youtrack_client::output
