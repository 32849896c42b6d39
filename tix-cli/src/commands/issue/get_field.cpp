/*
 * Reads one custom field of an issue and prints its value. `run` fetches the issue's custom
 * fields, picks the one with the requested name, and prints either the bare presentation text or a
 * JSON object that adds the raw value and its type, taken from `value_type`.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/output.hpp>

#include "shared.hpp"

namespace tix::commands::issue::get_field {

using Args = IssueGetFieldArgs;

cli::Row row() {
  return cli::leaf<Args>("get-field", "Read a single custom field's current value", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::positional(&Args::field, "FIELD",
                           "Custom field name (case-sensitive, quote when it contains spaces, "
                           "e.g. \"AI Agent\")")
               .required_())
      .arg(cli::flag(
          &Args::json, "json",
          "Emit JSON `{\"field\",\"value\",\"raw\",\"type\"}` instead of the bare value"));
}

// Reads the "$type" member of an object value. Null, scalars, arrays, and objects whose "$type" is
// missing or not a string give an empty string, so the caller can store the result without
// checking.
std::string value_type(const nlohmann::ordered_json& value) {
  if (value.is_object()) {
    const auto it = value.find("$type");
    if (it != value.end() && it->is_string()) {
      return it->get<std::string>();
    }
  }
  return "";
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto fields = common::with_context("fetch custom fields", [&] {
    return youtrack_client::api::list_issue_custom_fields(client, args.issue_id);
  });
  // Points into `fields`, so that list must outlive each use of `found` below.
  const youtrack_client::models::CustomField* found = nullptr;
  for (const auto& field : fields) {
    // An exact comparison: "state" does not find "State". The first field with the name wins.
    if (field.name == args.field) {
      found = &field;
      break;
    }
  }
  // A field the issue lacks is an error, which keeps it distinct from a field that exists but has
  // a null value.
  if (found == nullptr) {
    common::fail("custom field '{}' not found on {}", args.field, args.issue_id);
  }
  const std::string text = youtrack_client::output::custom_field_value_presentation(*found);
  if (!args.json) {
    context.out << text << '\n';
    return;
  }
  output::Json doc = output::Json::object();
  doc["field"] = found->name;
  // An unset field is written as JSON null rather than as its presentation text, so a script can
  // tell "no value" from real text.
  doc["value"] = found->value.is_null() ? output::Json(nullptr) : output::Json(text);
  doc["type"] = value_type(found->value);
  doc["raw"] = found->value;
  output::print_json(doc, context.out);
}

}  // namespace tix::commands::issue::get_field
