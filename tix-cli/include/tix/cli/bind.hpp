#pragma once
// Commands as rows: a subcommand's grammar bound to the members of its argument record, and its
// run. A leaf row names its record type, its arguments (each bound to one member, which also
// decides how the value is read) and the function that runs it; a group row is a table of rows.
// Reading a parse result walks the rows and yields the chosen command, its record filled in and
// bound to its run. See docs/architecture.md, "Adding a command group".
//
//   struct UseArgs {
//     std::string name;
//   };
//   void run(const UseArgs& args, commands::Context& context);
//
//   cli::Row row() {
//     return cli::leaf<UseArgs>("use", "Switch the default instance", run)
//         .arg(cli::positional(&UseArgs::name, "NAME", "").required_());
//   }

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <tix/cli/grammar.hpp>

namespace tix::commands {
class Context;
}  // namespace tix::commands

namespace tix::cli {

// The chosen command: its path below the root ({"auth", "login"}), its record and its run.
struct Commands {
  std::vector<std::string> path;
  std::any record;
  std::function<void(const std::any& record, commands::Context& context)> runner;

  // The record when it is of type Args, else nullptr.
  template <typename Args>
  const Args* args() const {
    return std::any_cast<Args>(&record);
  }
  void run(commands::Context& context) const { runner(record, context); }
};

// One value of a closed choice: its word on the command line, the value it stands for, and the
// help shown in long help.
template <typename E>
struct Choice {
  std::string name;
  E value;
  std::string help;
};

namespace detail {

// A member of Args, comparable with any other member pointer of Args.
template <typename Args>
class Member {
 public:
  template <typename T>
  Member(T Args::*member) : m_ptr(member), m_same(&same<T>) {}  // NOLINT: implicit on purpose

  bool operator==(const Member& other) const { return m_same(m_ptr, other.m_ptr); }

 private:
  template <typename T>
  static bool same(const std::any& a, const std::any& b) {
    const auto* x = std::any_cast<T Args::*>(&a);
    const auto* y = std::any_cast<T Args::*>(&b);
    return x != nullptr && y != nullptr && *x == *y;
  }

  std::any m_ptr;
  bool (*m_same)(const std::any&, const std::any&);
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};

// "include-resolved" -> "include_resolved"; "ISSUE_ID" -> "issue_id".
std::string id_from_name(std::string_view name);

template <typename E>
std::vector<PossibleValue> possible_values(const std::vector<Choice<E>>& choices) {
  std::vector<PossibleValue> out;
  out.reserve(choices.size());
  for (const auto& c : choices) {
    out.push_back({c.name, c.help});
  }
  return out;
}

template <typename E>
E chosen(const std::vector<Choice<E>>& choices, const std::string& word);

}  // namespace detail

// One argument bound to a member of Args. Made by flag, count, option and positional below;
// the modifiers mirror those of Arg.
template <typename Args>
class Bound {
 public:
  Bound(detail::Member<Args> member, Arg arg, std::function<void(const Matches&, Args&)> read)
      : m_member(std::move(member)), m_arg(std::move(arg)), m_read(std::move(read)) {}

  Bound&& short_(char c) && {
    m_arg.short_name = c;
    return std::move(*this);
  }
  Bound&& default_(std::string value) && {
    m_arg.default_value = std::move(value);
    return std::move(*this);
  }
  Bound&& env_(std::string name) && {
    m_arg.env = std::move(name);
    return std::move(*this);
  }
  Bound&& required_() && {
    m_arg.required = true;
    return std::move(*this);
  }
  Bound&& hidden_() && {
    m_arg.hidden = true;
    return std::move(*this);
  }
  // Plain texts offered as possible values; the member keeps the word given.
  Bound&& values(std::vector<PossibleValue> v) && {
    m_arg.possible_values = std::move(v);
    return std::move(*this);
  }
  // This argument may not be given together with the arguments bound to `members`; the
  // parser refuses the pair whichever side declares it.
  template <typename... Ts>
  Bound&& conflicts_with(Ts Args::*... members) && {
    (m_conflicts.emplace_back(members), ...);
    return std::move(*this);
  }

  // This argument is required unless one of the arguments bound to `members` is present.
  template <typename... Ts>
  Bound&& required_unless(Ts Args::*... members) && {
    (m_required_unless.emplace_back(members), ...);
    return std::move(*this);
  }

  const detail::Member<Args>& member() const { return m_member; }
  const std::vector<detail::Member<Args>>& conflicts() const { return m_conflicts; }
  const std::vector<detail::Member<Args>>& required_unless_members() const {
    return m_required_unless;
  }
  const Arg& arg() const { return m_arg; }
  Arg& arg() { return m_arg; }
  void read(const Matches& m, Args& args) const { m_read(m, args); }

 private:
  detail::Member<Args> m_member;
  Arg m_arg;
  std::function<void(const Matches&, Args&)> m_read;
  std::vector<detail::Member<Args>> m_conflicts;
  std::vector<detail::Member<Args>> m_required_unless;
};

// `--long-name`, no value; the member is bool. The argument's id is the long name with '-'
// written '_': an id equal to a global option's (`dry_run`) shares that option's value.
template <typename Args>
Bound<Args> flag(bool Args::*member, std::string long_name, std::string help) {
  std::string id = detail::id_from_name(long_name);
  return Bound<Args>(member, Arg::flag(id, std::move(long_name), std::move(help)),
                     [member, id](const Matches& m, Args& a) { a.*member = m.flag(id); });
}

// `--long-name` counted (`-vv` is 2); the member is std::uint8_t.
template <typename Args>
Bound<Args> count(std::uint8_t Args::*member, std::string long_name, std::string help) {
  std::string id = detail::id_from_name(long_name);
  return Bound<Args>(member, Arg::count(id, std::move(long_name), std::move(help)),
                     [member, id](const Matches& m, Args& a) { a.*member = m.count(id); });
}

// Reading a value into a member of type T: text (std::string: absent leaves the member as
// initialised), optional text, unsigned 32-bit numbers and unsigned or signed 64-bit numbers
// (range-checked by the parser; absent leaves the member as initialised), paths (may not be
// empty), or several texts (a repeated positional, or an option that may be given again, each
// occurrence adding one value in command-line order).
template <typename T>
constexpr bool k_value_member =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::optional<std::uint32_t>> ||
    std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t> ||
    std::is_same_v<T, std::filesystem::path> ||
    std::is_same_v<T, std::optional<std::filesystem::path>> ||
    std::is_same_v<T, std::vector<std::string>>;

namespace detail {

template <typename Args, typename T>
Bound<Args> bind_value(T Args::*member, Arg arg) {
  static_assert(k_value_member<T>, "no reading rule for this member type");
  if constexpr (std::is_same_v<T, std::uint32_t> ||
                std::is_same_v<T, std::optional<std::uint32_t>>) {
    arg.type = ValueType::Number;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    arg.type = ValueType::Number64;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    arg.type = ValueType::Signed64;
  } else if constexpr (std::is_same_v<T, std::filesystem::path> ||
                       std::is_same_v<T, std::optional<std::filesystem::path>>) {
    arg.type = ValueType::Path;
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    arg.multiple = true;
  }
  std::string id = arg.id;
  return Bound<Args>(member, std::move(arg), [member, id](const Matches& m, Args& a) {
    if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      a.*member = m.values(id);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      if (auto n = m.number(id)) {
        a.*member = *n;
      }
    } else if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>) {
      a.*member = m.number(id);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      if (auto n = m.number64(id)) {
        a.*member = *n;
      }
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      if (auto n = m.signed64(id)) {
        a.*member = *n;
      }
    } else if constexpr (IsOptional<T>::value) {
      if (auto v = m.value(id)) {
        a.*member = typename IsOptional<T>::Inner(*v);
      } else {
        a.*member = std::nullopt;
      }
    } else if (auto v = m.value(id)) {
      a.*member = T(*v);
    }
  });
}

template <typename Args, typename T, typename E>
Bound<Args> bind_choice(T Args::*member, Arg arg, std::vector<Choice<E>> choices) {
  arg.possible_values = possible_values(choices);
  std::string id = arg.id;
  return Bound<Args>(member, std::move(arg),
                     [member, id, choices = std::move(choices)](const Matches& m, Args& a) {
                       if (auto v = m.value(id)) {
                         a.*member = chosen(choices, *v);
                       } else if constexpr (IsOptional<T>::value) {
                         a.*member = std::nullopt;
                       }
                     });
}

}  // namespace detail

// `--long-name VALUE` or `--long-name=VALUE`; see k_value_member for the member types.
template <typename Args, typename T>
Bound<Args> option(T Args::*member, std::string long_name, std::string value_name,
                   std::string help) {
  std::string id = detail::id_from_name(long_name);
  return detail::bind_value(member, Arg::option(std::move(id), std::move(long_name),
                                                std::move(value_name), std::move(help)));
}

// An option whose value is one of `choices`; the member is E or std::optional<E>.
template <typename Args, typename T, typename E>
Bound<Args> option(T Args::*member, std::string long_name, std::string value_name, std::string help,
                   std::vector<Choice<E>> choices) {
  std::string id = detail::id_from_name(long_name);
  return detail::bind_choice(
      member,
      Arg::option(std::move(id), std::move(long_name), std::move(value_name), std::move(help)),
      std::move(choices));
}

// Matched by position, in declaration order; a std::vector<std::string> member takes one or
// more values and must be the last positional. The id is the value name in lower case.
template <typename Args, typename T>
Bound<Args> positional(T Args::*member, std::string value_name, std::string help) {
  std::string id = detail::id_from_name(value_name);
  return detail::bind_value(member,
                            Arg::positional(std::move(id), std::move(value_name), std::move(help)));
}

// A positional whose value is one of `choices`.
template <typename Args, typename T, typename E>
Bound<Args> positional(T Args::*member, std::string value_name, std::string help,
                       std::vector<Choice<E>> choices) {
  std::string id = detail::id_from_name(value_name);
  return detail::bind_choice(member,
                             Arg::positional(std::move(id), std::move(value_name), std::move(help)),
                             std::move(choices));
}

// A command of the table: its grammar and how its record is read from its level of the parse
// result (the matches of the command itself).
struct Row {
  Command grammar;
  std::function<Commands(const Matches& matches)> read;
};

// The builder of a leaf row; converts to Row.
template <typename Args>
class Leaf {
 public:
  using Run = void (*)(const Args& args, commands::Context& context);

  Leaf(std::string name, std::string about, Run run)
      : m_name(std::move(name)), m_about(std::move(about)), m_run(run) {}

  Leaf&& arg(Bound<Args> a) && {
    m_args.push_back(std::move(a));
    return std::move(*this);
  }
  // Shown by `--help` in place of the about text.
  Leaf&& long_about(std::string text) && {
    m_long_about = std::move(text);
    return std::move(*this);
  }
  // A visible alias: listed in help, parsed as the name.
  Leaf&& alias(std::string name) && {
    m_aliases.push_back(std::move(name));
    return std::move(*this);
  }

  operator Row() && {  // NOLINT: rows are written as leaf<...>(...).arg(...)
    Command grammar(m_name, m_about);
    grammar.long_about = m_long_about;
    grammar.aliases = m_aliases;
    for (const auto& b : m_args) {
      Arg a = b.arg();
      for (const auto& c : b.conflicts()) {
        a.conflicts.push_back(id_of(c));
      }
      for (const auto& r : b.required_unless_members()) {
        a.required_unless.push_back(id_of(r));
      }
      grammar.arg(std::move(a));
    }
    auto args = std::make_shared<const std::vector<Bound<Args>>>(std::move(m_args));
    Run run = m_run;
    std::string name = m_name;
    return Row{std::move(grammar), [args, run, name](const Matches& m) {
                 Args record{};
                 for (const auto& b : *args) {
                   b.read(m, record);
                 }
                 return Commands{{name},
                                 std::any(std::move(record)),
                                 [run](const std::any& r, commands::Context& context) {
                                   run(std::any_cast<const Args&>(r), context);
                                 }};
               }};
  }

 private:
  std::string id_of(const detail::Member<Args>& member) const;

  std::string m_name;
  std::string m_about;
  std::string m_long_about;
  std::vector<std::string> m_aliases;
  std::vector<Bound<Args>> m_args;
  Run m_run;
};

template <typename Args>
Leaf<Args> leaf(std::string name, std::string about, typename Leaf<Args>::Run run) {
  return Leaf<Args>(std::move(name), std::move(about), run);
}

// A group: a table of subcommand rows, one of which is required (with `bare`, naming the group
// alone runs that subcommand instead, as `tix version` runs `version show`).
Row group(std::string name, std::string about, std::vector<Row> rows,
          std::optional<std::string> bare = std::nullopt);

// A leaf that also has subcommands (`project fields [SHORT_NAME]` or `project fields list
// SHORT_NAME`): its own arguments and the subcommands exclude each other, so a first word
// that names a subcommand runs that row, and anything else is read by `own`, which also runs
// when the command is named alone. `own` gives the name, the about text and the arguments.
Row group_with_args(Row own, std::vector<Row> rows);

// ---- template definitions

namespace detail {

[[noreturn]] void fail_unknown_choice(const std::string& word);
[[noreturn]] void fail_unknown_conflict(const std::string& command, const std::string& id);

template <typename E>
E chosen(const std::vector<Choice<E>>& choices, const std::string& word) {
  for (const auto& c : choices) {
    if (c.name == word) {
      return c.value;
    }
  }
  fail_unknown_choice(word);
}

}  // namespace detail

template <typename Args>
std::string Leaf<Args>::id_of(const detail::Member<Args>& member) const {
  for (const auto& b : m_args) {
    if (b.member() == member) {
      return b.arg().id;
    }
  }
  detail::fail_unknown_conflict(m_name, "?");
}

}  // namespace tix::cli
