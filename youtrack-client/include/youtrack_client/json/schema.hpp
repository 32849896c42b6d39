#pragma once
// JSON Schema (draft 2020-12) of a described record's reading side, from the same field table
// the reader uses (describe.hpp): what a client may send, not what the writer emits.
//
//   {"type": "object",
//    "properties": {"<name>": {<type schema>, "description": doc, "default": null?}, ...},
//    "required": ["<name>", ...]}
//
// Properties follow the table order. Read::Required fields are listed under "required";
// Read::Optional fields admit null ({"type": [<type>, "null"]}) and carry "default": null.
// "properties" and "required" are left out when empty, and "description" when the doc is.
// Field kinds: text, bool, u32 ("format": "uint32", "minimum": 0), i64 ("format": "int64")
// and lists of those.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/json/describe.hpp>

namespace youtrack_client::json {

inline constexpr std::string_view k_schema_dialect = "https://json-schema.org/draft/2020-12/schema";

namespace detail {

template <typename T>
nlohmann::ordered_json type_schema(bool nullable) {
  using nlohmann::ordered_json;
  auto type_of = [nullable](std::string_view name) {
    return nullable ? ordered_json::array({name, "null"}) : ordered_json(name);
  };
  ordered_json out = ordered_json::object();
  if constexpr (std::is_same_v<T, std::string>) {
    out["type"] = type_of("string");
  } else if constexpr (std::is_same_v<T, bool>) {
    out["type"] = type_of("boolean");
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    out["type"] = type_of("integer");
    out["format"] = "uint32";
    out["minimum"] = 0;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    out["type"] = type_of("integer");
    out["format"] = "int64";
  } else if constexpr (IsVector<T>::value) {
    out["type"] = type_of("array");
    out["items"] = type_schema<typename T::value_type>(false);
  } else {
    static_assert(sizeof(T) == 0, "field kind has no schema");
  }
  return out;
}

template <typename F>
nlohmann::ordered_json property_schema(const F& f) {
  using M = typename F::member_type;
  const bool optional = f.read == Read::Optional;
  nlohmann::ordered_json out;
  if constexpr (IsOptional<M>::value) {
    out = type_schema<typename M::value_type>(optional);
  } else {
    out = type_schema<M>(optional);
  }
  if (!f.doc.empty()) {
    out["description"] = f.doc;
  }
  if (optional) {
    out["default"] = nullptr;
  }
  return out;
}

}  // namespace detail

// The record's own schema. `hidden` names fields that are read but not advertised.
// Only Read::Required and Read::Optional fields are supported here.
template <Record T>
nlohmann::ordered_json record_schema(std::initializer_list<std::string_view> hidden = {}) {
  using nlohmann::ordered_json;
  ordered_json properties = ordered_json::object();
  ordered_json required = ordered_json::array();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              for (const auto name : hidden) {
                if (name == f.name) {
                  return;
                }
              }
              if (f.read != Read::Required && f.read != Read::Optional) {
                throw std::logic_error("schema of field `" + std::string(f.name) +
                                       "` needs Read::Required or Read::Optional");
              }
              properties[std::string(f.name)] = detail::property_schema(f);
              if (f.read == Read::Required) {
                required.push_back(f.name);
              }
            }(),
            ...);
      },
      Describe<T>::fields);
  ordered_json out = ordered_json::object();
  out["type"] = "object";
  if (!properties.empty()) {
    out["properties"] = std::move(properties);
  }
  if (!required.empty()) {
    out["required"] = std::move(required);
  }
  return out;
}

// A root schema: "$schema" naming draft 2020-12, then the record's own schema.
template <Record T>
nlohmann::ordered_json root_schema(std::initializer_list<std::string_view> hidden = {}) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["$schema"] = k_schema_dialect;
  nlohmann::ordered_json own = record_schema<T>(hidden);
  for (auto& [key, value] : own.items()) {
    out[key] = std::move(value);
  }
  return out;
}

}  // namespace youtrack_client::json
