/*
 * Reads a flat YAML mapping from yaml-cpp parse events and writes single entries back as text. The
 * reader counts nesting depth, reduces each node directly inside the top mapping to one item, and
 * pairs the items up as key and value. A known key fills the slot with its own index in the
 * caller's list. Parser exceptions leave as common::Error with the position added.
 */
#include "yaml_map.hpp"

#include <map>
#include <sstream>

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>
#include <common/error.hpp>

#include <common/secret_string.hpp>

namespace youtrack_config::detail {

namespace {

std::string position(const YAML::Mark& mark) {
  if (mark.is_null()) {
    return "";
  }
  return fmt::format(" at line {} column {}", mark.line + 1, mark.column + 1);
}

// A scalar node as the mapping handler sees it.
struct Item {
  enum class Kind { Text, Null, Nested } kind = Kind::Null;
  std::string text;
  YAML::Mark mark;
};

// Collects the top-level entries of one document. Nested collections are skipped by depth;
// only scalar anchors are remembered, so an alias can stand for a text value.
class FlatMapHandler : public YAML::EventHandler {
 public:
  // Holds a view of the input and a reference to the key list, so both must outlive the handler.
  FlatMapHandler(std::string_view input, const std::vector<std::string_view>& keys)
      : m_input(input), m_keys(keys), m_values(keys.size()) {}

  ~FlatMapHandler() override {
    for (auto& v : m_values) {
      if (v) {
        common::wipe(*v);
      }
    }
    for (auto& [anchor, text] : m_anchors) {
      common::wipe(text);
    }
  }

  // Moving the slots out leaves the destructor nothing to wipe in m_values, so the caller's
  // strings stay intact.
  std::vector<std::optional<std::string>> take_values() { return std::move(m_values); }
  bool saw_document() const { return m_saw_document; }

  void OnDocumentStart(const YAML::Mark&) override {
    if (m_saw_document) {
      throw common::Error(
          "deserializing from YAML containing more than one document is not supported");
    }
    m_saw_document = true;
  }
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override {
    if (m_depth == 0) {
      // `---` with nothing after it is an empty document; `~` or `null` is a null scalar.
      if (is_explicit_null(mark)) {
        fail_at(mark, "invalid type: null, expected a mapping");
      }
      return;
    }
    item({Item::Kind::Null, "", mark});
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    if (m_depth == 0) {
      fail_at(mark, "invalid type: alias, expected a mapping");
    }
    auto found = m_anchors.find(anchor);
    if (found == m_anchors.end()) {
      // Collections and nulls are not recorded as anchors, so an alias to one counts as nested: an
      // error as the value of a known key, skipped elsewhere.
      item({Item::Kind::Nested, "", mark});
    } else {
      item({Item::Kind::Text, found->second, mark});
    }
  }

  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                const std::string& value) override {
    if (m_depth == 0) {
      fail_at(mark, "invalid type: scalar, expected a mapping");
    }
    // Recorded at any depth, even inside skipped collections: after `x: {a: &t abc}`, `token: *t`
    // reads as "abc".
    if (anchor != YAML::NullAnchor) {
      m_anchors[anchor] = value;
    }
    item({Item::Kind::Text, value, mark});
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    if (m_depth == 0) {
      fail_at(mark, "invalid type: sequence, expected a mapping");
    }
    open_nested(mark);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {
    if (m_depth == 0) {
      m_depth = 1;
      return;
    }
    open_nested(mark);
  }
  void OnMapEnd() override { close(); }

 private:
  [[noreturn]] static void fail_at(const YAML::Mark& mark, std::string_view message) {
    throw common::Error(fmt::format("{}{}", message, position(mark)));
  }

  bool is_explicit_null(const YAML::Mark& mark) const {
    if (mark.pos < 0 || static_cast<std::size_t>(mark.pos) >= m_input.size()) {
      return false;
    }
    auto rest = m_input.substr(static_cast<std::size_t>(mark.pos));
    return rest.starts_with("~") || rest.starts_with("null") || rest.starts_with("Null") ||
           rest.starts_with("NULL");
  }

  void open_nested(const YAML::Mark& mark) {
    // The closing events carry no position, so the start is kept here. Deeper collections must not
    // overwrite it.
    if (m_depth == 1) {
      // A collection directly in the top mapping: a complex key or a nested value.
      m_nested_mark = mark;
    }
    ++m_depth;
  }

  void close() {
    --m_depth;
    // For `url: [a, [b]]` the depth runs 1, 2, 3, 2, 1 and one item comes out. Falling from 1 to 0
    // ends the top mapping and adds no item.
    if (m_depth == 1) {
      item({Item::Kind::Nested, "", m_nested_mark});
    }
  }

  // One complete node directly inside the top mapping: alternately a key and its value.
  void item(Item node) {
    // Scalars inside nested collections also arrive here. Letting them through would upset the
    // alternation of key and value.
    if (m_depth != 1) {
      return;
    }
    if (!m_pending_key) {
      m_pending_key = std::move(node);
      return;
    }
    Item key = std::move(*m_pending_key);
    m_pending_key.reset();
    // The value is dropped along with its key, so the next item is again taken as a key.
    if (key.kind != Item::Kind::Text) {
      return;
    }
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
      if (key.text != m_keys[i]) {
        continue;
      }
      // An empty string also counts as set, so `url:` followed by `url: a` is a duplicate.
      if (m_values[i]) {
        fail_at(key.mark, fmt::format("duplicate field `{}`", key.text));
      }
      if (node.kind == Item::Kind::Nested) {
        fail_at(node.mark, fmt::format("invalid type: expected a string for field `{}`", key.text));
      }
      m_values[i] = std::move(node.text);
      common::wipe(node.text);
    }
  }

  std::string_view m_input;
  const std::vector<std::string_view>& m_keys;
  std::vector<std::optional<std::string>> m_values;
  std::map<YAML::anchor_t, std::string> m_anchors;
  std::optional<Item> m_pending_key;
  YAML::Mark m_nested_mark;
  int m_depth = 0;
  bool m_saw_document = false;
};

}  // namespace

std::vector<std::optional<std::string>> read_flat_mapping(
    std::string_view text, const std::vector<std::string_view>& keys) {
  std::istringstream in{std::string(text)};
  FlatMapHandler handler(text, keys);
  try {
    YAML::Parser parser(in);
    while (parser.HandleNextDocument(handler)) {
    }
  } catch (const YAML::Exception& e) {
    throw common::Error(fmt::format("{}{}", e.msg, position(e.mark)));
  }
  // The stream buffer held a copy of the text, which may carry the token.
  auto buffer = std::move(in).str();
  common::wipe(buffer);
  return handler.take_values();
}

// The key is written as it is, without quotes or escapes, so it must be a plain YAML scalar.
void append_entry(std::string& out, std::string_view key, std::string_view value) {
  out.append(key);
  out.append(": \"");
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\r':
        out.append("\\r");
        break;
      default:
        // Byte 0x01 becomes \x01. Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences
        // whole; with a signed char they would be negative and land in the escape branch.
        if (c < 0x20 || c == 0x7f) {
          out.append(fmt::format("\\x{:02x}", c));
        } else {
          out.push_back(ch);
        }
    }
  }
  out.append("\"\n");
}

}  // namespace youtrack_config::detail
