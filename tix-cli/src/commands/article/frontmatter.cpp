/*
 * Turns article metadata into a YAML block between two `---` fences above a Markdown body, and
 * back again. read locates the fences, hands the text between them to parse_yaml and returns the
 * rest as body; write produces the same layout from an ArticleFrontmatter. Both directions treat
 * text fields as raw text, so a summary of `null` or `12` survives. On the writing side scalar
 * proposes a YAML form, and read_back parses it with the reader's own text_value before it is
 * accepted. Changes to how text is read therefore affect what can be written.
 */
#include <tix/commands/article/frontmatter.hpp>

#include <openssl/evp.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <common/error.hpp>

#include <common/text.hpp>

namespace tix::commands::article::frontmatter {

namespace {

constexpr std::string_view k_missing_opening =
    "missing opening `---` frontmatter fence; file was not produced by `tix article pull`";
constexpr std::string_view k_missing_closing = "missing closing `---` frontmatter fence";

constexpr std::array<std::string_view, 4> k_null_words = {"null", "Null", "NULL", "~"};

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// ---- reading

// Positions count from the file's first line, the opening fence.
std::string position(const YAML::Mark& mark) {
  if (mark.is_null()) {
    return "";
  }
  return fmt::format(" at line {} column {}", mark.line + 2, mark.column + 1);
}

[[noreturn]] void fail_at(const YAML::Mark& mark, std::string_view message) {
  throw common::Error(fmt::format("{}{}", message, position(mark)));
}

std::string_view kind_of(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Sequence:
      return "sequence";
    case YAML::NodeType::Map:
      return "map";
    case YAML::NodeType::Null:
      return "null";
    default:
      return "string";
  }
}

// yaml-cpp turns a plain "~" or "null" into a null node and drops the word; a text field takes
// the scalar as written, so the word is recovered from the source at the node's position.
// An empty value ("key:" alone) has no word there and reads as empty text.
std::string null_text(std::string_view source, const YAML::Mark& mark) {
  // A null mark has a negative position, and an empty value at the end of the input can point just
  // past it; neither has a word to recover.
  if (mark.pos < 0 || static_cast<std::size_t>(mark.pos) >= source.size()) {
    return "";
  }
  std::string_view rest = source.substr(static_cast<std::size_t>(mark.pos));
  // An anchor stands before the value, as in `&a ~`, so it and the blanks after it are skipped to
  // reach the word.
  if (rest.starts_with('&')) {
    while (!rest.empty() && !is_blank(rest.front()) && rest.front() != '\n' &&
           rest.front() != '\r') {
      rest.remove_prefix(1);
    }
    while (!rest.empty() && is_blank(rest.front())) {
      rest.remove_prefix(1);
    }
  }
  for (std::string_view word : k_null_words) {
    if (!rest.starts_with(word)) {
      continue;
    }
    std::string_view after = rest.substr(word.size());
    bool spaced = false;
    while (!after.empty() && is_blank(after.front())) {
      after.remove_prefix(1);
      spaced = true;
    }
    // The word counts if the value ends right after it. `nullable` is rejected, `~, b` in a flow
    // sequence is accepted, and `#` opens a comment when a blank precedes it, so `null # none`
    // gives `null` but `null#x` does not.
    if (after.empty() || after.front() == '\n' || after.front() == '\r' || after.front() == ',' ||
        after.front() == ']' || after.front() == '}' || (spaced && after.front() == '#')) {
      return std::string(word);
    }
  }
  return "";
}

// Gives a field's text without applying YAML types: `12`, `true` and `1e5` come back exactly as
// the scalar holds them. Missing and empty values become empty text, while sequences and maps are
// refused with their position.
std::string text_value(const YAML::Node& node, std::string_view source, std::string_view what) {
  switch (node.Type()) {
    case YAML::NodeType::Scalar:
      return node.Scalar();
    case YAML::NodeType::Null:
      return null_text(source, node.Mark());
    case YAML::NodeType::Undefined:
      return "";
    default:
      fail_at(node.Mark(),
              fmt::format("invalid type: {}, expected a string for {}", kind_of(node), what));
  }
}

// Reads a decimal, 0x or 0o integer with an optional sign: `0x1F` is 31 and `-0o17` is -15. Text
// that is not an integer gives nullopt, leaving the message to the caller, whereas an integer
// beyond 64 signed bits throws.
std::optional<std::int64_t> yaml_integer(std::string_view text) {
  bool negative = false;
  std::string_view digits = text;
  if (digits.starts_with('-') || digits.starts_with('+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  if (digits.starts_with("0x")) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.starts_with("0o")) {
    base = 8;
    digits.remove_prefix(2);
  }
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // Tested before the range, because from_chars runs past all the digits even on overflow:
  // `99999999999999999999x` is not an integer, while the same digits alone are out of range.
  if (end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  constexpr auto k_max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further, so `-9223372036854775808` is accepted and
  // `9223372036854775808` is not.
  if (ec == std::errc::result_out_of_range || magnitude > k_max + (negative ? 1 : 0)) {
    throw common::Error(
        fmt::format("invalid value: integer `{}` is out of range for `updated`", text));
  }
  if (ec != std::errc()) {
    return std::nullopt;
  }
  if (negative) {
    // The minimum has no positive counterpart in int64_t, so it is returned directly; negating it
    // after the cast would overflow.
    return magnitude == k_max + 1 ? std::numeric_limits<std::int64_t>::min()
                                  : -static_cast<std::int64_t>(magnitude);
  }
  return static_cast<std::int64_t>(magnitude);
}

std::int64_t integer_value(const YAML::Node& node) {
  if (!node.IsScalar()) {
    fail_at(node.Mark(),
            fmt::format("invalid type: {}, expected an integer for `updated`", kind_of(node)));
  }
  // A quoted scalar is text even when it holds digits.
  const bool plain = node.Tag() == "?" || node.Tag() == "tag:yaml.org,2002:int";
  std::optional<std::int64_t> value;
  try {
    value = plain ? yaml_integer(node.Scalar()) : std::nullopt;
  } catch (const common::Error& e) {
    fail_at(node.Mark(), e.message());
  }
  if (!value) {
    fail_at(node.Mark(),
            fmt::format("invalid type: `{}`, expected an integer for `updated`", node.Scalar()));
  }
  return *value;
}

std::vector<std::string> tags_value(const YAML::Node& node, std::string_view source) {
  if (!node.IsSequence()) {
    fail_at(node.Mark(),
            fmt::format("invalid type: {}, expected a sequence for `tags`", kind_of(node)));
  }
  std::vector<std::string> tags;
  for (const auto& item : node) {
    tags.push_back(text_value(item, source, "an entry of `tags`"));
  }
  return tags;
}

// Where the root of each of the first documents begins. yaml-cpp's LoadAll never ends on a `,`
// outside a flow collection (",", "- a\n,", "[a]\n,"): the parser leaves the token where it is
// and yields one more empty document for it, forever. So the documents are counted by events,
// three at most, and a root that does not move means the parser is stuck.
class DocumentRoots final : public YAML::EventHandler {
 public:
  static constexpr std::size_t k_enough = 3;
  std::vector<YAML::Mark> roots;

  void OnDocumentStart(const YAML::Mark&) override { m_open = true; }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { root(mark); }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { root(mark); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                const std::string&) override {
    root(mark);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    root(mark);
  }
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {
    root(mark);
  }
  void OnMapEnd() override {}

 private:
  void root(const YAML::Mark& mark) {
    // The first node event after a document start is the root; clearing the flag keeps nested
    // nodes from adding marks of their own.
    if (m_open) {
      roots.push_back(mark);
      m_open = false;
    }
  }
  bool m_open = false;
};

ArticleFrontmatter parse_yaml(std::string_view yaml) {
  const std::string text(yaml);
  YAML::Node first;
  DocumentRoots documents;
  try {
    std::istringstream input(text);
    YAML::Parser parser(input);
    // This pass builds no nodes; it counts documents and stops at three. Two are enough to refuse
    // the input, and the third shows whether the parser has moved on.
    while (documents.roots.size() < DocumentRoots::k_enough &&
           parser.HandleNextDocument(documents)) {
    }
    if (!documents.roots.empty()) {
      // Load builds the first document alone, which is why the count above is needed to notice the
      // others.
      first = YAML::Load(text);
    }
  } catch (const YAML::Exception& e) {
    fail_at(e.mark, e.msg);
  }
  ArticleFrontmatter fm;
  if (documents.roots.empty()) {
    return fm;
  }
  if (documents.roots.size() > 1) {
    const auto& roots = documents.roots;
    const YAML::Mark& at = roots[1];
    const bool stuck = roots.size() > 2 && roots[2].pos == at.pos;
    // For `- a\n,` the second and third roots both lie at offset 4, where the comma is. Documents
    // that truly follow one another have different offsets and get the general message.
    if (stuck && at.pos >= 0 && static_cast<std::size_t>(at.pos) < text.size() &&
        text[static_cast<std::size_t>(at.pos)] == ',') {
      fail_at(at, "unexpected `,` outside a flow collection");
    }
    fail_at(at, "the frontmatter holds more than one YAML document");
  }
  const YAML::Node& doc = first;
  // A lone `null` or `~` is a written value, so it falls through to the mapping check and is
  // refused; YAML with nothing but blanks and comments gives default fields.
  if (doc.IsNull() && null_text(yaml, doc.Mark()).empty()) {
    return fm;  // only blank and comment lines
  }
  if (!doc.IsMap()) {
    fail_at(doc.Mark(), fmt::format("invalid type: {}, expected a mapping", kind_of(doc)));
  }
  // The order is tied to the case numbers of the switch below, with content_sha256 taking the
  // default branch. Inserting a key shifts the indices, so the cases must be changed with it.
  constexpr std::array<std::string_view, 8> k_keys = {
      "id", "id_readable", "summary", "project", "parent", "tags", "updated", "content_sha256"};
  std::array<bool, k_keys.size()> seen{};
  for (const auto& entry : doc) {
    const YAML::Node& key = entry.first;
    if (!key.IsScalar()) {
      continue;
    }
    std::size_t index = 0;
    while (index < k_keys.size() && k_keys[index] != key.Scalar()) {
      ++index;
    }
    // Unknown keys are ignored rather than refused, but they are not kept: write emits just the
    // known fields.
    if (index == k_keys.size()) {
      continue;
    }
    if (seen[index]) {
      fail_at(key.Mark(), fmt::format("duplicate field `{}`", key.Scalar()));
    }
    seen[index] = true;
    const YAML::Node& value = entry.second;
    const std::string what = fmt::format("`{}`", key.Scalar());
    switch (index) {
      case 0:
        fm.id = text_value(value, yaml, what);
        break;
      case 1:
        fm.id_readable = text_value(value, yaml, what);
        break;
      case 2:
        fm.summary = text_value(value, yaml, what);
        break;
      case 3:
        fm.project = text_value(value, yaml, what);
        break;
      case 4:
        fm.parent = text_value(value, yaml, what);
        break;
      case 5:
        fm.tags = tags_value(value, yaml);
        break;
      case 6:
        fm.updated = integer_value(value);
        break;
      default:
        fm.content_sha256 = text_value(value, yaml, what);
        break;
    }
  }
  return fm;
}

// ---- writing

bool all_of(std::string_view text, bool (*pred)(char)) {
  for (char c : text) {
    if (!pred(c)) {
      return false;
    }
  }
  // Empty text fails, which is what makes a bare `0x` or an exponent without digits count as not a
  // number.
  return !text.empty();
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_digit_or_underscore(char c) {
  return is_digit(c) || c == '_';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_octal(char c) {
  return c >= '0' && c <= '7';
}
bool is_binary(char c) {
  return c == '0' || c == '1';
}

std::string_view without_sign(std::string_view text) {
  if (text.starts_with('-') || text.starts_with('+')) {
    text.remove_prefix(1);
  }
  return text;
}

// Integers of YAML 1.1 and 1.2: decimal (leading zeros included), 0x, 0o, 0b, with underscores,
// and base 60 ("1:30").
bool reads_as_integer(std::string_view text) {
  // Accepts more forms than yaml_integer, such as `1_000` and `0b10`, since the result decides
  // what to quote for any YAML reader, not just this one.
  const std::string_view t = without_sign(text);
  if (t.starts_with("0x")) {
    return all_of(t.substr(2), is_hex);
  }
  if (t.starts_with("0o")) {
    return all_of(t.substr(2), is_octal);
  }
  if (t.starts_with("0b")) {
    return all_of(t.substr(2), is_binary);
  }
  if (t.empty() || !is_digit(t.front())) {
    return false;
  }
  std::string_view part = t;
  const auto colon = part.find(':');
  if (colon == std::string_view::npos) {
    return all_of(part, is_digit_or_underscore);
  }
  if (!all_of(part.substr(0, colon), is_digit_or_underscore)) {
    return false;
  }
  part.remove_prefix(colon + 1);
  while (true) {
    const auto next = part.find(':');
    const std::string_view group = part.substr(0, next);
    // Each group after a colon is one or two digits, so `1:30` and `1:30:05` match but `1:300` and
    // `1:` do not.
    if (group.empty() || group.size() > 2 || !all_of(group, is_digit)) {
      return false;
    }
    if (next == std::string_view::npos) {
      return true;
    }
    part.remove_prefix(next + 1);
  }
}

// Splits off the exponent at the first `e` or `E`, then divides the mantissa at its first dot.
// `1.5`, `.5`, `5.` and `1e5` qualify; `1.2.3` fails because the fraction still holds a dot, and
// `.` or `e5` because the mantissa has no digit.
bool reads_as_float(std::string_view text) {
  const std::string_view t = without_sign(text);
  if (t == ".inf" || t == ".Inf" || t == ".INF" || text == ".nan" || text == ".NaN" ||
      text == ".NAN") {
    return true;
  }
  std::string_view mantissa = t;
  const auto e = t.find_first_of("eE");
  if (e != std::string_view::npos) {
    mantissa = t.substr(0, e);
    const std::string_view exponent = without_sign(t.substr(e + 1));
    if (!all_of(exponent, is_digit)) {
      return false;
    }
  }
  const auto dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
  if (!whole.empty() && !(is_digit(whole.front()) && all_of(whole, is_digit_or_underscore))) {
    return false;
  }
  if (!fraction.empty() && !all_of(fraction, is_digit_or_underscore)) {
    return false;
  }
  const bool has_digit = !whole.empty() || (!fraction.empty() && is_digit(fraction.front()));
  return has_digit && (dot != std::string_view::npos || e != std::string_view::npos);
}

// Text a YAML reader would take for a null, a boolean or a number when written plain.
bool looks_like_another_type(std::string_view text) {
  // read_back cannot catch these words: text_value returns an unquoted `true` or `12` unchanged,
  // so this check is what keeps other YAML readers from converting them.
  static constexpr std::array<std::string_view, 22> k_booleans = {
      "y",  "Y",  "n",   "N",   "yes", "Yes",  "YES",  "no",   "No",    "NO",    "on",
      "On", "ON", "off", "Off", "OFF", "true", "True", "TRUE", "false", "False", "FALSE"};
  // Empty text is sent to quotes, since `key:` with nothing after it is a null in YAML.
  if (text.empty()) {
    return true;
  }
  for (std::string_view word : k_null_words) {
    if (text == word) {
      return true;
    }
  }
  for (std::string_view word : k_booleans) {
    if (text == word) {
      return true;
    }
  }
  return reads_as_integer(text) || reads_as_float(text);
}

// Printable text without carriage returns, byte-order marks or other characters a block scalar
// cannot hold as they are.
bool fits_literal_block(std::string_view text) {
  if (!common::text::is_valid_utf8(text)) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
      return false;
    }
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
      return false;  // C1 controls, NEL among them
    }
    // The last two are the line and paragraph separators, which some YAML readers treat as line
    // breaks.
    if (text.substr(i).starts_with("\xef\xbb\xbf") || text.substr(i).starts_with("\xe2\x80\xa8") ||
        text.substr(i).starts_with("\xe2\x80\xa9")) {
      return false;
    }
  }
  return true;
}

// "|", an indentation indicator when the first line starts with a blank, the chomping that
// keeps exactly the trailing line feeds, then the lines indented by two.
std::optional<std::string> literal_block(std::string_view text) {
  if (text.find('\n') == std::string_view::npos || !fits_literal_block(text)) {
    return std::nullopt;
  }
  std::size_t trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == '\n') {
    ++trailing;
  }
  const std::string_view core = text.substr(0, text.size() - trailing);
  // Nothing but line feeds leaves no line to carry the indentation, so such text is quoted
  // instead.
  if (core.empty()) {
    return std::nullopt;
  }
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0;;) {
    const auto nl = core.find('\n', pos);
    lines.push_back(core.substr(pos, nl == std::string_view::npos ? nl : nl - pos));
    if (nl == std::string_view::npos) {
      break;
    }
    pos = nl + 1;
  }
  std::string out = "|";
  for (std::string_view line : lines) {
    if (!line.empty()) {
      // Readers take the block's indentation from its first non-empty line, so leading spaces
      // there would be swallowed into it. The `2` states the indentation outright; empty lines
      // before that line are skipped in the search.
      if (line.front() == ' ') {
        out += '2';
      }
      break;
    }
  }
  // `-` drops the final line feed, no sign keeps one, `+` keeps all: `a\nb` gets `|-`, `a\nb\n`
  // gets `|`, and `a\nb\n\n` gets `|+`.
  out += trailing == 0 ? "-" : trailing == 1 ? "" : "+";
  for (std::string_view line : lines) {
    out += '\n';
    if (!line.empty()) {
      out += "  ";
      out += line;
    }
  }
  // The line feed that entry puts after the value supplies the last one, so with two trailing line
  // feeds just one is added here.
  out.append(trailing > 1 ? trailing - 1 : 0, '\n');
  return out;
}

enum class Quoting { Auto, Single, Double };

std::string emitted_scalar(std::string_view text, Quoting quoting) {
  YAML::Emitter emitter;
  emitter.SetOutputCharset(YAML::EmitNonAscii);
  if (quoting == Quoting::Single) {
    emitter << YAML::SingleQuoted;
  } else if (quoting == Quoting::Double) {
    emitter << YAML::DoubleQuoted;
  }
  emitter << std::string(text);
  if (!emitter.good()) {
    throw common::Error(emitter.GetLastError());
  }
  return emitter.c_str();
}

// Where a value is written: as the value of a key, or as an item of a sequence under a key.
enum class Place { MapValue, SequenceItem };

// The value as the reader will see it in its place.
std::optional<std::string> read_back(Place place, const std::string& value) {
  // Wraps the candidate just as entry and write do, so indentation and the final line feed act as
  // they will in the file.
  const std::string doc =
      place == Place::MapValue ? fmt::format("k: {}\n", value) : fmt::format("k:\n- {}\n", value);
  try {
    const YAML::Node root = YAML::Load(doc);
    // Text that spills out of its place, for instance by starting a second key, shows up as a
    // different size or type.
    if (!root.IsMap() || root.size() != 1) {
      return std::nullopt;
    }
    YAML::Node node = root.begin()->second;
    if (place == Place::SequenceItem) {
      if (!node.IsSequence() || node.size() != 1) {
        return std::nullopt;
      }
      node = node[0];
    } else if (!node.IsScalar() && !node.IsNull()) {
      return std::nullopt;
    }
    return text_value(node, doc, "a value");
  } catch (const std::exception&) {
    // Failure to parse is a normal answer here; nullopt equals no text, so scalar moves on to its
    // next candidate.
    return std::nullopt;
  }
}

// The YAML form of one text value in its place: the preferred form when it reads back as the
// same text, else double quotes with escapes. Sequence items are never block scalars.
std::string scalar(std::string_view text, Place place, std::string_view key) {
  std::vector<std::string> candidates;
  if (place == Place::MapValue) {
    if (auto block = literal_block(text)) {
      candidates.push_back(std::move(*block));
    }
  }
  if (candidates.empty()) {
    candidates.push_back(
        emitted_scalar(text, looks_like_another_type(text) ? Quoting::Single : Quoting::Auto));
  }
  candidates.push_back(emitted_scalar(text, Quoting::Double));
  for (const auto& candidate : candidates) {
    if (read_back(place, candidate) == text) {
      return candidate;
    }
  }
  // Reached when even the double-quoted form does not read back identically; writing stops rather
  // than storing altered text.
  throw common::Error(fmt::format("the text of `{}` cannot be written as YAML", key));
}

std::string entry(std::string_view key, std::string_view text) {
  return fmt::format("{}: {}\n", key, scalar(text, Place::MapValue, key));
}

}  // namespace

ArticleFrontmatter ArticleFrontmatter::from_article(const youtrack_client::models::Article& a) {
  ArticleFrontmatter fm;
  fm.id = a.id;
  fm.id_readable = a.id_readable;
  fm.summary = a.summary;
  fm.project = a.project ? a.project->short_name : "";
  // Takes id, not id_readable. Empty text means no parent, which is how resolve_parent in the
  // create command reads it too.
  fm.parent = a.parent_article ? a.parent_article->id : "";
  for (const auto& tag : a.tags) {
    fm.tags.push_back(tag.name);
  }
  fm.updated = a.updated;
  fm.content_sha256 = sha256_hex(a.content);
  return fm;
}

// Returns the digest as 64 lowercase hex characters, high half of each byte first: the byte 0xAF
// gives `af`. Empty input is valid and has a digest as well.
std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md.data(), &length, EVP_sha256(), nullptr) != 1) {
    throw common::Error("SHA-256 digest failed");
  }
  static constexpr std::string_view k_hex = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(k_hex[md[i] >> 4]);
    out.push_back(k_hex[md[i] & 0x0f]);
  }
  return out;
}

std::string write(const ArticleFrontmatter& fm, std::string_view body) {
  std::string yaml = common::with_context("serialize frontmatter", [&] {
    std::string out;
    out += entry("id", fm.id);
    out += entry("id_readable", fm.id_readable);
    out += entry("summary", fm.summary);
    out += entry("project", fm.project);
    out += entry("parent", fm.parent);
    if (fm.tags.empty()) {
      // A bare `tags:` would be a null, which tags_value refuses, so an empty list is spelled out.
      out += "tags: []\n";
    } else {
      out += "tags:\n";
      for (const auto& tag : fm.tags) {
        out += fmt::format("- {}\n", scalar(tag, Place::SequenceItem, "tags"));
      }
    }
    // Left unquoted because integer_value refuses a quoted number.
    out += fmt::format("updated: {}\n", fm.updated);
    out += entry("content_sha256", fm.content_sha256);
    return out;
  });
  std::string text;
  text.reserve(yaml.size() + body.size() + 10);
  text += "---\n";
  text += yaml;
  // read removes at most one line break after the closing fence, the one added here, so a body
  // that itself begins with blank lines comes back unchanged.
  text += "---\n\n";
  text += body;
  return text;
}

ArticleFile read(std::string_view text) {
  std::size_t start = 0;
  // The opening fence has to be the first bytes, ended by LF or CRLF; `---` followed by a blank is
  // not accepted.
  if (text.starts_with("---\r\n")) {
    start = 5;
  } else if (text.starts_with("---\n")) {
    start = 4;
  } else {
    throw common::Error(std::string(k_missing_opening));
  }
  std::optional<std::size_t> fence;
  std::size_t after = text.size();
  for (std::size_t pos = start; pos < text.size();) {
    const auto nl = text.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line = text.substr(pos, end - pos);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    // The whole line must match. A `---` line inside a multi-line summary is indented by two in
    // its literal block, so it does not end the frontmatter early.
    if (line == "---") {
      fence = pos;
      after = end;
      break;
    }
    pos = end;
  }
  if (!fence) {
    throw common::Error(std::string(k_missing_closing));
  }
  ArticleFile file;
  file.front_matter = common::with_context(
      "parse YAML frontmatter", [&] { return parse_yaml(text.substr(start, *fence - start)); });
  std::string_view body = text.substr(after);
  if (body.starts_with("\r\n")) {
    body.remove_prefix(2);
  } else if (body.starts_with('\n')) {
    body.remove_prefix(1);
  }
  file.body = std::string(body);
  return file;
}

}  // namespace tix::commands::article::frontmatter
