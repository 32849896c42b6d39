/*
 * Turns a list of command-line words into nested Matches by walking a Command grammar, and
 * separately checks a grammar for declarations that walk could not handle. Parser::run reads the
 * words from left to right and keeps parallel stacks for the chosen command path; a subcommand
 * word pushes a new level. Each argument goes through occur, which stores it on the deepest level
 * or in a map shared by the globals. After the last word, finish applies conflicts, fall-backs and
 * required checks in that order. Help, version output and refusals leave as a thrown ParseExit, so
 * parse returns only for an accepted command line.
 */
#include <tix/cli/grammar.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <set>
#include <type_traits>

#include <fmt/format.h>
#include <common/error.hpp>

#include <common/text.hpp>
#include "cli/render.hpp"

namespace tix::cli {

namespace {

// Builds the default placeholder from an id, so "base_url" becomes "BASE_URL". The cast to
// unsigned char is needed because std::toupper is undefined for negative char values.
std::string upper_id(std::string_view id) {
  std::string out(id);
  for (auto& c : out) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

Arg Arg::flag(std::string id, std::string long_name, std::string help) {
  Arg a;
  a.id = std::move(id);
  a.kind = ArgKind::Flag;
  a.long_name = std::move(long_name);
  a.help = std::move(help);
  return a;
}

Arg Arg::count(std::string id, std::string long_name, std::string help) {
  Arg a = flag(std::move(id), std::move(long_name), std::move(help));
  a.kind = ArgKind::Count;
  return a;
}

Arg Arg::option(std::string id, std::string long_name, std::string value_name, std::string help) {
  Arg a;
  a.kind = ArgKind::Option;
  // Has to come before id is moved away on the next line, since the fallback placeholder is built
  // from it.
  a.value_name = value_name.empty() ? upper_id(id) : std::move(value_name);
  a.id = std::move(id);
  a.long_name = std::move(long_name);
  a.help = std::move(help);
  return a;
}

Arg Arg::positional(std::string id, std::string value_name, std::string help) {
  Arg a;
  a.kind = ArgKind::Positional;
  a.value_name = value_name.empty() ? upper_id(id) : std::move(value_name);
  a.id = std::move(id);
  a.help = std::move(help);
  return a;
}

bool Command::answers_to(std::string_view word) const {
  return name == word || std::find(aliases.begin(), aliases.end(), word) != aliases.end();
}

// Returns the first match in declaration order, or null. The pointer leads into this command's own
// subcommands, so it goes stale if that container changes.
const Command* Command::find_subcommand(std::string_view n) const {
  for (const auto& c : subcommands) {
    if (c.answers_to(n)) {
      return &c;
    }
  }
  return nullptr;
}

// ---- Matches ------------------------------------------------------------------------------

bool Matches::contains(std::string_view id) const {
  // True for defaults and environment values too, because the parser stores them in the same map;
  // source() tells them apart.
  return m_args.find(id) != m_args.end();
}

// Looks at occurrences and not at values, so an option that holds a value still reads as false
// here.
bool Matches::flag(std::string_view id) const {
  auto it = m_args.find(id);
  return it != m_args.end() && it->second.occurrences > 0;
}

std::uint8_t Matches::count(std::string_view id) const {
  auto it = m_args.find(id);
  if (it == m_args.end()) {
    return 0;
  }
  // Capped before narrowing; without the cap, 256 occurrences would wrap to 0.
  return static_cast<std::uint8_t>(std::min(it->second.occurrences, 255u));
}

std::optional<std::string> Matches::value(std::string_view id) const {
  auto it = m_args.find(id);
  if (it == m_args.end() || it->second.values.empty()) {
    return std::nullopt;
  }
  // The last value wins when there are several; values() returns them all in the order given.
  return it->second.values.back();
}

std::vector<std::string> Matches::values(std::string_view id) const {
  auto it = m_args.find(id);
  if (it == m_args.end()) {
    return {};
  }
  return it->second.values;
}

namespace {

// The value of a number argument that the parser has already checked.
template <typename N>
std::optional<N> checked_number(const Matches& m, std::string_view id) {
  auto v = m.value(id);
  if (!v) {
    return std::nullopt;
  }
  std::string_view digits = *v;
  // std::from_chars does not accept a leading '+', which number_problem allows, so "+42" is
  // stripped to "42" first.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  N n = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The parser checked the text against the argument's declared type only. Calling number() on a
  // 64-bit argument that holds 4294967296 therefore still fails here.
  if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
    common::fail("'{}' is not a number", *v);
  }
  return n;
}

}  // namespace

std::optional<std::uint32_t> Matches::number(std::string_view id) const {
  return checked_number<std::uint32_t>(*this, id);
}

std::optional<std::uint64_t> Matches::number64(std::string_view id) const {
  return checked_number<std::uint64_t>(*this, id);
}

std::optional<std::int64_t> Matches::signed64(std::string_view id) const {
  return checked_number<std::int64_t>(*this, id);
}

std::optional<Source> Matches::source(std::string_view id) const {
  auto it = m_args.find(id);
  if (it == m_args.end()) {
    return std::nullopt;
  }
  return it->second.source;
}

// Throws when no subcommand was matched, so a reader whose command allows that must look at
// subcommand_name() first.
const Matches& Matches::subcommand() const {
  if (!m_sub) {
    throw common::Error("no subcommand was chosen");
  }
  return *m_sub;
}

// ---- Parser -------------------------------------------------------------------------------

namespace {

// Why a number did not parse, in the wording of the standard integer parser.
template <typename N>
std::optional<std::string> number_problem(std::string_view text) {
  if (text.empty()) {
    return "cannot parse integer from empty string";
  }
  std::string_view digits = text;
  // Only signed types treat '-' as a sign. For an unsigned type it stays among the digits, so "-5"
  // is reported as an invalid digit and not as too small.
  const bool negative = std::is_signed_v<N> && digits.front() == '-';
  if (digits.front() == '+' || negative) {
    digits.remove_prefix(1);
  }
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "invalid digit found in string";
  }
  N n = 0;
  // from_chars takes a '-' but no '+', so a negative number is parsed from the full text and any
  // other from the stripped part.
  const std::string_view signed_digits = negative ? text : digits;
  auto [ptr, ec] =
      std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), n);
  // For 32 bits, 4294967295 passes and 4294967296 gets the "too large" wording.
  if (ec == std::errc::result_out_of_range) {
    return negative ? "number too small to fit in target type"
                    : "number too large to fit in target type";
  }
  if (ec != std::errc() || ptr != signed_digits.data() + signed_digits.size()) {
    return "invalid digit found in string";
  }
  return std::nullopt;
}

std::optional<std::string> number_problem(ValueType type, std::string_view text) {
  switch (type) {
    case ValueType::Number:
      return number_problem<std::uint32_t>(text);
    case ValueType::Number64:
      return number_problem<std::uint64_t>(text);
    case ValueType::Signed64:
      return number_problem<std::int64_t>(text);
    case ValueType::Text:
    case ValueType::Path:
      break;
  }
  return std::nullopt;
}

// Good for one run: the stacks start empty, run() pushes the root onto them and gives the result
// away. The parser holds a reference to the root and pointers into its tree, so the grammar must
// stay alive and unchanged until run() returns.
class Parser {
 public:
  Parser(const Command& root, const ParseOptions& options) : m_root(root), m_options(options) {
    m_getenv = options.getenv ? options.getenv
                              : [](const char* n) -> const char* { return std::getenv(n); };
  }

  Matches run(const std::vector<std::string>& args) {
    auto top = std::make_unique<Matches>();
    m_levels.push_back(top.get());
    m_path.push_back(&m_root);
    m_names.push_back(m_root.name);
    m_positional_index.push_back(0);
    collect_globals(m_root);

    // An empty command line shows help if the root has any subcommands, even when it does not
    // require one. Deeper commands get this from finish, and there only if they require one.
    if (args.empty() && (m_root.subcommand_required || !m_root.subcommands.empty())) {
      missing_subcommand();
    }

    bool trailing = false;
    // The tests run from the most specific form to the least. "--" is swallowed and makes every
    // later word positional, while a lone "-" or an empty word fails the length tests and counts
    // as an ordinary word. The option handlers take i by reference because they may consume the
    // next word as a value.
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& tok = args[i];
      if (trailing) {
        positional_or_subcommand(tok, true);
      } else if (tok == "--") {
        trailing = true;
      } else if (tok.size() > 2 && tok.compare(0, 2, "--") == 0) {
        long_option(tok, args, i);
      } else if (tok.size() > 1 && tok[0] == '-') {
        short_cluster(tok, args, i);
      } else {
        positional_or_subcommand(tok, false);
      }
    }

    finish();
    // Global values are visible at every level.
    for (auto* level : m_levels) {
      // Has to happen before the move below, because the first entry of m_levels points at *top.
      for (const auto& [id, m] : m_globals) {
        level->m_args[id] = m;
      }
    }
    return std::move(*top);
  }

 private:
  std::size_t depth() const { return m_path.size() - 1; }
  const Command& current() const { return *m_path.back(); }

  // Called on entering a command, so a global is known from its declaring command downwards and
  // cannot be given before that command's name.
  void collect_globals(const Command& cmd) {
    for (const auto& a : cmd.args) {
      if (a.global) {
        m_global_args.push_back({&a, depth()});
        m_global_ids.insert(a.id);
      }
    }
  }

  [[noreturn]] void refuse(std::string message, bool with_usage) {
    throw ParseExit(
        2, render_parse_error(m_root, m_names, message, with_usage, Style{m_options.color_err}));
  }

  // Help shown because a subcommand is missing counts as an error: it exits with 2 and uses the
  // colour setting for error output. Requested help, below, exits with 0 and uses the setting for
  // normal output.
  [[noreturn]] void missing_subcommand() {
    throw ParseExit(2, render_help(m_root, m_names, false, Style{m_options.color_err}));
  }

  [[noreturn]] void help(bool long_help) {
    throw ParseExit(0, render_help(m_root, m_names, long_help, Style{m_options.color_out}));
  }

  // The argument a long name or short letter means here: the command's own arguments first,
  // then the global ones from the deepest command that declares them upwards.
  const Arg* find(std::string_view long_name, char short_name) const {
    const auto matches = [&](const Arg& a) {
      if (a.kind == ArgKind::Positional) {
        return false;
      }
      // An empty long name means a lookup by letter. The test for nonzero matters for a word such
      // as "--=x", which arrives with both names empty and would otherwise match an option that
      // has no short letter.
      return long_name.empty() ? (short_name != 0 && a.short_name == short_name)
                               : a.long_name == long_name;
    };
    for (const auto& a : current().args) {
      if (matches(a)) {
        return &a;
      }
    }
    for (auto it = m_global_args.rbegin(); it != m_global_args.rend(); ++it) {
      if (matches(*it->arg)) {
        return it->arg;
      }
    }
    return nullptr;
  }

  // Chooses by id and not by the global mark, so a local argument that repeats the id of a known
  // global shares its entry. The entry is created empty on first use.
  MatchedArg& slot(const Arg& a) {
    if (m_global_ids.count(a.id) != 0) {
      return m_globals[a.id];
    }
    return m_levels.back()->m_args[a.id];
  }

  // Returns only if the value fits; otherwise refuse throws. Command-line and environment values
  // come through here, defaults do not.
  void check_value(const Arg& a, const std::string& value) {
    const std::string shown = render::arg_display(a);
    // Paths are handed to the file system as given; everything else is read as text.
    if (a.type != ValueType::Path && !common::text::is_valid_utf8(value)) {
      refuse("invalid UTF-8 was detected in one or more arguments", true);
    }
    // An empty path is reported as a missing value, whereas empty text passes unless
    // possible_values rules it out.
    if (a.type == ValueType::Path && value.empty()) {
      refuse(fmt::format("a value is required for '{}' but none was supplied", shown), false);
    }
    if (a.type == ValueType::Number || a.type == ValueType::Number64 ||
        a.type == ValueType::Signed64) {
      if (auto problem = number_problem(a.type, value)) {
        refuse(fmt::format("invalid value '{}' for '{}': {}", value, shown, *problem), false);
      }
    }
    if (!a.possible_values.empty()) {
      const bool known = std::any_of(a.possible_values.begin(), a.possible_values.end(),
                                     [&](const PossibleValue& pv) { return pv.name == value; });
      if (!known) {
        std::vector<std::string> names;
        for (const auto& pv : a.possible_values) {
          names.push_back(render::styled_valid(pv.name, m_options.color_err));
        }
        refuse(fmt::format("invalid value '{}' for '{}'\n  [possible values: {}]",
                           render::styled_invalid(value, m_options.color_err), shown,
                           fmt::join(names, ", ")),
               false);
      }
    }
  }

  void occur(const Arg& a, std::optional<std::string> value) {
    MatchedArg& m = slot(a);
    // An entry is also fresh if a shallower level wrote it, so a global repeated after a
    // subcommand replaces the earlier use. For a global counter, one -v before the subcommand and
    // -vv after it give 2, not 3.
    const bool fresh = m.source != Source::CommandLine || m.depth < depth() ||
                       (m.occurrences == 0 && m.values.empty());
    if (fresh) {
      m = MatchedArg{};
      m.source = Source::CommandLine;
      m.depth = depth();
    } else if (a.kind == ArgKind::Flag || (a.kind == ArgKind::Option && !a.multiple)) {
      // Counters and repeatable options accumulate instead. A single-value positional does not
      // come here twice, because positional_or_subcommand moves past it.
      refuse(fmt::format("the argument '{}' cannot be used multiple times", render::arg_display(a)),
             true);
    }
    switch (a.kind) {
      case ArgKind::Flag:
        m.occurrences = 1;
        break;
      case ArgKind::Count:
        m.occurrences = std::min(m.occurrences + 1, 255u);
        break;
      case ArgKind::Option:
      case ArgKind::Positional:
        // Dereferenced without a test because the callers pass a value for each option and
        // positional, and nullopt only for flags and counters.
        check_value(a, *value);
        m.values.push_back(std::move(*value));
        break;
    }
    // Records command-line use only, which later separates a given argument from one filled in by
    // fall_back.
    m_given.insert({depth(), a.id});
  }

  bool is_help_long(std::string_view name) const { return name == "help"; }
  bool is_version_long(std::string_view name) const {
    return name == "version" && !current().version.empty();
  }

  [[noreturn]] void version() {
    throw ParseExit(0, fmt::format("{} {}\n", m_root.name, current().version));
  }

  // A lone "-" may serve as a value. "-5" may not, so a negative number has to be attached, as in
  // "--name=-5".
  static bool looks_like_option(const std::string& tok) { return tok.size() > 1 && tok[0] == '-'; }

  void long_option(const std::string& tok, const std::vector<std::string>& args, std::size_t& i) {
    std::string_view body = std::string_view(tok).substr(2);
    std::optional<std::string> inline_value;
    // Splits at the first '=' only: "--query=a=b" gives the value "a=b", and "--query=" gives an
    // empty value, which differs from none.
    if (auto eq = body.find('='); eq != std::string_view::npos) {
      inline_value = std::string(body.substr(eq + 1));
      body = body.substr(0, eq);
    }
    const Arg* a = find(body, 0);
    // Built-in help and version are tried after the declared arguments. They throw at once, so the
    // words behind them are not examined.
    if (a == nullptr) {
      if (is_help_long(body) && !inline_value) {
        help(true);
      }
      if (is_version_long(body) && !inline_value) {
        version();
      }
      refuse(fmt::format("unexpected argument '{}' found",
                         render::styled_invalid(tok, m_options.color_err)),
             true);
    }
    if (a->kind == ArgKind::Flag || a->kind == ArgKind::Count) {
      if (inline_value) {
        refuse(fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                           *inline_value, render::arg_display(*a)),
               true);
      }
      occur(*a, std::nullopt);
      return;
    }
    if (!inline_value) {
      if (i + 1 >= args.size() || looks_like_option(args[i + 1])) {
        refuse(fmt::format("a value is required for '{}' but none was supplied",
                           render::arg_display(*a)),
               false);
      }
      // Steps i past the value, or the loop in run would read it again as a word of its own.
      inline_value = args[++i];
    }
    occur(*a, std::move(inline_value));
  }

  // Reads letters until one needs a value, which then takes the rest of the word. With a flag -a
  // and an option -b, "-ab5", "-ab=5" and "-ab 5" all give b the value 5.
  void short_cluster(const std::string& tok, const std::vector<std::string>& args, std::size_t& i) {
    for (std::size_t k = 1; k < tok.size(); ++k) {
      const char c = tok[k];
      const Arg* a = find({}, c);
      if (a == nullptr) {
        if (c == 'h') {
          help(false);
        }
        if (c == 'V' && !current().version.empty()) {
          version();
        }
        refuse(fmt::format("unexpected argument '{}' found",
                           render::styled_invalid(fmt::format("-{}", c), m_options.color_err)),
               true);
      }
      if (a->kind == ArgKind::Flag || a->kind == ArgKind::Count) {
        occur(*a, std::nullopt);
        continue;
      }
      std::string rest = tok.substr(k + 1);
      // "-b=" ends up with an empty value and does not reach for the next word, because the branch
      // is chosen before the '=' is removed.
      if (!rest.empty() && rest.front() == '=') {
        rest.erase(0, 1);
      } else if (rest.empty()) {
        if (i + 1 >= args.size() || looks_like_option(args[i + 1])) {
          refuse(fmt::format("a value is required for '{}' but none was supplied",
                             render::arg_display(*a)),
                 false);
        }
        rest = args[++i];
      }
      occur(*a, std::move(rest));
      return;
    }
  }

  void positional_or_subcommand(const std::string& tok, bool trailing) {
    const Command& cmd = current();
    std::vector<const Arg*> positionals;
    for (const auto& a : cmd.args) {
      if (a.kind == ArgKind::Positional) {
        positionals.push_back(&a);
      }
    }
    // This refers into a vector that descend pushes to, which may invalidate it, so index must not
    // be used after that call.
    std::size_t& index = m_positional_index.back();
    // Once a single-value positional is filled, later words are no longer tried as subcommands.
    // The same holds after one of the command's own arguments if the grammar marks those as
    // conflicting with subcommands.
    const bool verb_allowed =
        index == 0 && !(cmd.args_conflict_with_subcommands && own_args_given());
    if (!trailing && !cmd.subcommands.empty() && verb_allowed) {
      if (const Command* sub = cmd.find_subcommand(tok)) {
        descend(*sub);
        return;
      }
      // If the command does have positionals, a word that names no subcommand falls through and
      // becomes a positional value.
      if (positionals.empty()) {
        refuse(fmt::format("unrecognized subcommand '{}'",
                           render::styled_invalid(tok, m_options.color_err)),
               true);
      }
    }
    if (index >= positionals.size()) {
      refuse(fmt::format("unexpected argument '{}' found",
                         render::styled_invalid(tok, m_options.color_err)),
             true);
    }
    const Arg& a = *positionals[index];
    occur(a, tok);
    // A repeatable positional keeps its index and so goes on taking words.
    if (!a.multiple) {
      ++index;
    }
  }

  // Pushes onto the four per-level stacks together, since depth() and finish rely on them being
  // equally long. The parent level takes ownership of the child; the raw pointer stays valid
  // because the object itself does not move.
  void descend(const Command& sub) {
    auto child = std::make_unique<Matches>();
    Matches* raw = child.get();
    m_levels.back()->m_sub_name = sub.name;
    m_levels.back()->m_sub = std::move(child);
    m_levels.push_back(raw);
    m_path.push_back(&sub);
    m_names.push_back(sub.name);
    m_positional_index.push_back(0);
    collect_globals(sub);
  }

  // Whether an argument of the current command itself (not a global one) was given.
  bool own_args_given() const {
    for (const auto& [level, id] : m_given) {
      if (level == depth() && m_global_ids.count(id) == 0) {
        return true;
      }
    }
    return false;
  }

  // For a global the level is ignored, so its use at any depth counts.
  bool given(std::size_t level, const Arg& a) const {
    if (m_global_ids.count(a.id) != 0) {
      auto it = m_globals.find(a.id);
      return it != m_globals.end() && it->second.source == Source::CommandLine;
    }
    return m_given.count({level, a.id}) != 0;
  }

  // The environment comes before the default. If neither applies, target stays untouched, which
  // the callers recognise by its having no values and no occurrences.
  void fall_back(MatchedArg& target, const Arg& a) {
    if (!a.env.empty()) {
      if (const char* v = m_getenv(a.env.c_str())) {
        std::string value(v);
        // For a flag or counter the variable's presence decides, whatever text it holds, and a
        // counter gets 1.
        if (a.kind == ArgKind::Flag || a.kind == ArgKind::Count) {
          target = MatchedArg{};
          target.source = Source::Environment;
          target.occurrences = 1;
          return;
        }
        check_value(a, value);
        target = MatchedArg{};
        target.source = Source::Environment;
        target.values.push_back(std::move(value));
        return;
      }
    }
    if (a.default_value) {
      target = MatchedArg{};
      target.source = Source::Default;
      target.values.push_back(*a.default_value);
    }
  }

  // The order matters: a bare group should show its help before any other complaint, and the
  // required checks come last so that an environment value or a default can satisfy them.
  void finish() {
    // A group named without the subcommand it requires shows its help.
    for (std::size_t level = 0; level < m_path.size(); ++level) {
      const Command& cmd = *m_path[level];
      if (cmd.subcommand_required && m_levels[level]->m_sub_name.empty()) {
        missing_subcommand();
      }
    }
    // Conflicts, among what was given on the command line at one level.
    for (std::size_t level = 0; level < m_path.size(); ++level) {
      const Command& cmd = *m_path[level];
      for (const auto& a : cmd.args) {
        if (!given(level, a)) {
          continue;
        }
        for (const auto& other_id : a.conflicts) {
          for (const auto& b : cmd.args) {
            // Every given argument takes a turn as the outer one, so a conflict declared on just
            // one side is still found.
            if (b.id == other_id && given(level, b)) {
              refuse(fmt::format("the argument '{}' cannot be used with '{}'",
                                 render::arg_display(a), render::arg_display(b)),
                     true);
            }
          }
        }
      }
    }
    // Environment fall-backs and defaults.
    for (const auto& g : m_global_args) {
      auto it = m_globals.find(g.arg->id);
      // When two commands on the path declare the same global id, the shallower one with a
      // fall-back fills the entry and the deeper one finds it taken.
      if (it == m_globals.end()) {
        MatchedArg m;
        fall_back(m, *g.arg);
        if (!m.values.empty() || m.occurrences > 0) {
          m_globals[g.arg->id] = std::move(m);
        }
      }
    }
    for (std::size_t level = 0; level < m_path.size(); ++level) {
      auto& args = m_levels[level]->m_args;
      for (const auto& a : m_path[level]->args) {
        if (a.global || m_global_ids.count(a.id) != 0 || args.count(a.id) != 0) {
          continue;
        }
        MatchedArg m;
        fall_back(m, a);
        if (!m.values.empty() || m.occurrences > 0) {
          args[a.id] = std::move(m);
        }
      }
    }
    // Required arguments.
    for (std::size_t level = 0; level < m_path.size(); ++level) {
      std::vector<std::string> missing;
      const auto present = [&](const std::string& id) {
        return m_global_ids.count(id) != 0 ? m_globals.count(id) != 0
                                           : m_levels[level]->m_args.count(id) != 0;
      };
      for (const auto& a : m_path[level]->args) {
        // Either marking makes the argument required, and a single present id in required_unless
        // lifts it, even one present through its default.
        if (!a.required && a.required_unless.empty()) {
          continue;
        }
        const bool excused = std::any_of(a.required_unless.begin(), a.required_unless.end(),
                                         [&](const std::string& id) { return present(id); });
        if (!present(a.id) && !excused) {
          missing.push_back("  " +
                            render::styled_valid(render::arg_display(a), m_options.color_err));
        }
      }
      if (!missing.empty()) {
        // Cuts the path back to the command that lacks the argument, so the usage text is about
        // that one and not a deeper subcommand.
        m_names.resize(level + 1);
        refuse(fmt::format("the following required arguments were not provided:\n{}",
                           fmt::join(missing, "\n")),
               true);
      }
    }
  }

  struct GlobalArg {
    const Arg* arg;
    std::size_t depth;
  };

  const Command& m_root;
  ParseOptions m_options;
  const char* (*m_getenv)(const char*);
  std::vector<const Command*> m_path;
  std::vector<std::string> m_names;
  std::vector<Matches*> m_levels;
  // For each level, the index of the positional that takes the next plain word.
  std::vector<std::size_t> m_positional_index;
  std::vector<GlobalArg> m_global_args;
  std::set<std::string, std::less<>> m_global_ids;
  std::map<std::string, MatchedArg, std::less<>> m_globals;
  std::set<std::pair<std::size_t, std::string>> m_given;
};

// Checks one command, then recurses into its subcommands, stopping at the first problem. The where
// text grows by one name per level, so a message shows which command is meant.
void check_command(const Command& cmd, std::vector<std::string> globals_long,
                   std::vector<char> globals_short, const std::string& where) {
  std::set<std::string> ids;
  std::set<std::string> longs;
  std::set<char> shorts;
  bool seen_multiple = false;
  for (const auto& a : cmd.args) {
    if (!ids.insert(a.id).second) {
      common::fail("{}: argument id '{}' declared twice", where, a.id);
    }
    if (a.kind == ArgKind::Positional) {
      if (seen_multiple) {
        common::fail("{}: positional '{}' follows a repeated one", where, a.id);
      }
      // A repeatable positional does not let the index advance, so one declared after it could
      // never be filled.
      seen_multiple = a.multiple;
      continue;
    }
    if (a.long_name.empty() && a.short_name == 0) {
      common::fail("{}: option '{}' has neither a long nor a short name", where, a.id);
    }
    // Declared arguments are looked up before the built-in ones and would hide them. The version
    // names are reserved only where the command has a version text.
    if (a.long_name == "help" || a.short_name == 'h' ||
        (a.long_name == "version" && !cmd.version.empty()) ||
        (a.short_name == 'V' && !cmd.version.empty())) {
      common::fail("{}: '{}' takes a name reserved for help or version", where, a.id);
    }
    if (!a.long_name.empty() && !longs.insert(a.long_name).second) {
      common::fail("{}: long name '--{}' declared twice", where, a.long_name);
    }
    if (a.short_name != 0 && !shorts.insert(a.short_name).second) {
      common::fail("{}: short name '-{}' declared twice", where, a.short_name);
    }
  }
  for (const auto& a : cmd.args) {
    for (const auto& c : a.conflicts) {
      // Only this command's own ids count, the same scope in which finish looks for conflicts.
      if (ids.count(c) == 0) {
        common::fail("{}: '{}' conflicts with unknown argument '{}'", where, a.id, c);
      }
    }
    for (const auto& c : a.required_unless) {
      if (ids.count(c) == 0) {
        common::fail("{}: '{}' is required unless unknown argument '{}'", where, a.id, c);
      }
    }
    if (a.global) {
      globals_long.push_back(a.long_name);
      globals_short.push_back(a.short_name);
    }
  }
  std::set<std::string> names;
  for (const auto& sub : cmd.subcommands) {
    for (const auto& a : sub.aliases) {
      if (a == "help") {
        common::fail("{}: '{}' takes the alias 'help'", where, sub.name);
      }
      // Names and aliases share one set because find_subcommand returns the first match, which
      // would leave a duplicate out of reach.
      if (!names.insert(a).second) {
        common::fail("{}: subcommand name or alias '{}' declared twice", where, a);
      }
    }
    if (sub.name == "help") {
      common::fail("{}: a subcommand may not be called 'help'", where);
    }
    if (!names.insert(sub.name).second) {
      common::fail("{}: subcommand '{}' declared twice", where, sub.name);
    }
    check_command(sub, globals_long, globals_short, where + " " + sub.name);
  }
}

}  // namespace

// Does not check the grammar itself; check_grammar does that as a separate call.
Matches parse(const Command& root, const std::vector<std::string>& args,
              const ParseOptions& options) {
  Parser p(root, options);
  return p.run(args);
}

void check_grammar(const Command& root) {
  check_command(root, {}, {}, root.name);
}

}  // namespace tix::cli
