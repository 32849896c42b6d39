/*
 * Walks an ordered JSON value recursively, once to feed a pretty printer and once to build a copy
 * with cleaned strings and keys. Both walks switch on the stored type and visit members in their
 * stored order, so the result keeps the order of the input. The recursion goes as deep as the
 * value is nested.
 */
#include <youtrack_client/json/write.hpp>

namespace youtrack_client::json::detail {

void PrettyWriter::value(const nlohmann::ordered_json& v) {
  using nlohmann::ordered_json;
  switch (v.type()) {
    case ordered_json::value_t::object:
      begin_object();
      for (const auto& [name, member] : v.get_ref<const ordered_json::object_t&>()) {
        key(name);
        value(member);
      }
      end_object();
      return;
    case ordered_json::value_t::array:
      begin_array();
      for (const auto& element : v.get_ref<const ordered_json::array_t&>()) {
        // The loop variable hides the method of the same name, so the call needs this->.
        this->element();
        value(element);
      }
      end_array();
      return;
    case ordered_json::value_t::string:
      text(v.get_ref<const std::string&>());
      return;
    case ordered_json::value_t::boolean:
      boolean(v.get<bool>());
      return;
    // Unsigned numbers have their own case because values above the signed 64-bit maximum would
    // not survive the signed one.
    case ordered_json::value_t::number_unsigned:
      unsigned_number(v.get<std::uint64_t>());
      return;
    case ordered_json::value_t::number_integer:
      signed_number(v.get<std::int64_t>());
      return;
    case ordered_json::value_t::number_float:
      float_number(v.get<double>());
      return;
    // Null lands here, and so does any type without a case above, such as binary.
    default:
      null();
      return;
  }
}

// A copy whose texts and keys are valid UTF-8, so that later dumps cannot fail on them.
nlohmann::ordered_json sanitized(const nlohmann::ordered_json& v) {
  using nlohmann::ordered_json;
  switch (v.type()) {
    case ordered_json::value_t::object: {
      ordered_json out = ordered_json::object();
      auto& members = out.get_ref<ordered_json::object_t&>();
      for (const auto& [name, member] : v.get_ref<const ordered_json::object_t&>()) {
        // emplace_back skips the key lookup, so two names that become equal after cleaning both
        // stay.
        members.emplace_back(common::text::utf8_lossy(name), sanitized(member));
      }
      return out;
    }
    case ordered_json::value_t::array: {
      ordered_json out = ordered_json::array();
      auto& elements = out.get_ref<ordered_json::array_t&>();
      for (const auto& element : v.get_ref<const ordered_json::array_t&>()) {
        elements.push_back(sanitized(element));
      }
      return out;
    }
    case ordered_json::value_t::string:
      return common::text::utf8_lossy(v.get_ref<const std::string&>());
    default:
      return v;
  }
}

}  // namespace youtrack_client::json::detail
