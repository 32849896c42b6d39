#pragma once
// Table-driven checks shared by the record tests: read a JSON text, write the record back.

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix_json_test {

// `expected` is the JSON the record is written as, or "error: <message at position>".
// `value_error` is the message when the same input is read as a parsed value: empty means
// the text message without its position; "-" skips that read (e.g. duplicate keys).
struct Case {
  std::string name;
  std::string input;
  std::string expected;
  std::string value_error = {};
};

inline std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

inline constexpr std::string_view k_error = "error: ";

template <typename T>
void check_case(const Case& c) {
  namespace json = youtrack_client::json;
  using nlohmann::ordered_json;
  if (std::string_view(c.expected).substr(0, k_error.size()) == k_error) {
    const std::string want = c.expected.substr(k_error.size());
    std::string text_message;
    try {
      json::from_text<T>(c.input);
      ADD_FAILURE() << "read succeeded, expected: " << want;
    } catch (const json::ReadError& e) {
      EXPECT_EQ(e.what(), want);
      text_message = e.message();
    }
    if (c.value_error == "-") {
      return;
    }
    const std::string value_want = c.value_error.empty() ? text_message : c.value_error;
    try {
      json::from_value<T>(ordered_json::parse(c.input));
      ADD_FAILURE() << "value read succeeded, expected: " << value_want;
    } catch (const json::ReadError& e) {
      EXPECT_EQ(e.what(), value_want);
      EXPECT_FALSE(e.has_position());
    }
    return;
  }
  const T record = json::from_text<T>(c.input);
  const ordered_json want = ordered_json::parse(c.expected);
  EXPECT_EQ(json::to_value(record), want) << json::to_value(record).dump();
  EXPECT_EQ(json::to_pretty(record), want.dump(2));
  if (c.value_error != "-") {
    EXPECT_EQ(json::from_value<T>(ordered_json::parse(c.input)), record);
  }
  // What was written reads back as the same output.
  EXPECT_EQ(json::to_value(json::from_text<T>(json::to_pretty(record))), want);
}

}  // namespace tix_json_test
