#pragma once
// The command grammar as data, and the one parser and help renderer that work from it.
// A Command holds its arguments and subcommands; parse() turns an argument list into Matches
// (the chosen command path and the values by argument id) or throws ParseExit with the text
// and status the process ends with (help, version, or a refusal). There is no generated `help`
// subcommand anywhere; `-h`/`--help` exist on every command, `-V`/`--version` where a version
// text is set (the root only).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tix::cli {

enum class ArgKind {
  Flag,        // boolean, no value
  Count,       // counted flag (`-vv` is 2), saturating at 255
  Option,      // `--name VALUE` or `--name=VALUE`
  Positional,  // matched by position
};

enum class ValueType {
  Text,
  Path,      // text that may not be empty
  Number,    // unsigned 32-bit integer
  Number64,  // unsigned 64-bit integer
  Signed64,  // signed 64-bit integer; a negative one is written `--name=-5`
};

struct PossibleValue {
  std::string name;
  std::string help;  // shown in long help only
};

struct Arg {
  std::string id;  // the record field the value lands in
  ArgKind kind = ArgKind::Flag;
  char short_name = 0;     // 0: none
  std::string long_name;   // without "--"; empty for positionals
  std::string value_name;  // "CONFIG"; defaults to the id upper-cased
  std::string help;
  ValueType type = ValueType::Text;
  std::optional<std::string> default_value;
  std::string env;  // environment fall-back, read when nothing was given on the command line
  std::vector<PossibleValue> possible_values;  // matched exactly
  std::vector<std::string> conflicts;          // ids that may not be given together with this
  std::vector<std::string> required_unless;    // required unless one of these ids is present
  bool required = false;
  bool multiple = false;  // positional taking one or more values; option that may repeat
  bool hidden = false;
  bool global = false;  // accepted at every depth below its command; the deepest one wins

  // Builders for the tables.
  static Arg flag(std::string id, std::string long_name, std::string help);
  static Arg count(std::string id, std::string long_name, std::string help);
  static Arg option(std::string id, std::string long_name, std::string value_name,
                    std::string help);
  static Arg positional(std::string id, std::string value_name, std::string help);

  Arg&& short_(char c) && {
    short_name = c;
    return std::move(*this);
  }
  Arg&& number() && {
    type = ValueType::Number;
    return std::move(*this);
  }
  Arg&& path() && {
    type = ValueType::Path;
    return std::move(*this);
  }
  Arg&& default_(std::string value) && {
    default_value = std::move(value);
    return std::move(*this);
  }
  Arg&& env_(std::string name) && {
    env = std::move(name);
    return std::move(*this);
  }
  Arg&& values(std::vector<PossibleValue> v) && {
    possible_values = std::move(v);
    return std::move(*this);
  }
  Arg&& conflicts_with(std::vector<std::string> ids) && {
    conflicts = std::move(ids);
    return std::move(*this);
  }
  Arg&& required_() && {
    required = true;
    return std::move(*this);
  }
  Arg&& required_unless_(std::vector<std::string> ids) && {
    required_unless = std::move(ids);
    return std::move(*this);
  }
  Arg&& multiple_() && {
    multiple = true;
    return std::move(*this);
  }
  Arg&& hidden_() && {
    hidden = true;
    return std::move(*this);
  }
  Arg&& global_() && {
    global = true;
    return std::move(*this);
  }
};

struct Command {
  std::string name;
  std::string about;
  std::string long_about;            // long help (`--help`) only; about is used when empty
  std::string version;               // `-V`/`--version` text; empty: no version option
  std::vector<std::string> aliases;  // visible aliases: listed in help, parsed as the name
  std::vector<Arg> args;
  std::vector<Command> subcommands;
  bool subcommand_required = false;
  // The command's own arguments and its subcommands exclude each other: a word names a
  // subcommand only while none of the command's own arguments has been given.
  bool args_conflict_with_subcommands = false;

  Command() = default;
  Command(std::string n, std::string a) : name(std::move(n)), about(std::move(a)) {}

  Command& arg(Arg a) {
    args.push_back(std::move(a));
    return *this;
  }
  Command& subcommand(Command c) {
    subcommands.push_back(std::move(c));
    return *this;
  }
  Command& alias(std::string a) {
    aliases.push_back(std::move(a));
    return *this;
  }
  // By name or alias.
  const Command* find_subcommand(std::string_view name) const;
  bool answers_to(std::string_view word) const;
};

// Where a value came from.
enum class Source { CommandLine, Environment, Default };

struct MatchedArg {
  std::vector<std::string> values;  // options and positionals; flags hold none
  unsigned occurrences = 0;         // flags and counts
  Source source = Source::CommandLine;
  std::size_t depth = 0;  // command depth of the occurrence
};

// The parse result of one command level: its own arguments and the global ones (final values,
// visible at every level), and the chosen subcommand with its own matches.
class Matches {
 public:
  bool contains(std::string_view id) const;
  bool flag(std::string_view id) const;
  std::uint8_t count(std::string_view id) const;
  std::optional<std::string> value(std::string_view id) const;
  std::vector<std::string> values(std::string_view id) const;
  std::optional<std::uint32_t> number(std::string_view id) const;
  std::optional<std::uint64_t> number64(std::string_view id) const;
  std::optional<std::int64_t> signed64(std::string_view id) const;
  std::optional<Source> source(std::string_view id) const;

  // The chosen subcommand's name ("" when none) and its matches (only when one was chosen).
  const std::string& subcommand_name() const { return m_sub_name; }
  const Matches& subcommand() const;

  // Filled by the parser.
  std::map<std::string, MatchedArg, std::less<>> m_args;
  std::string m_sub_name;
  std::unique_ptr<Matches> m_sub;
};

// The process must end now: help or version (status 0, standard output) or a refusal
// (status 2, standard error). The text is complete, with its final line break.
class ParseExit : public std::exception {
 public:
  ParseExit(int status, std::string text) : m_status(status), m_text(std::move(text)) {}
  int status() const noexcept { return m_status; }
  bool to_stdout() const noexcept { return m_status == 0; }
  const std::string& text() const noexcept { return m_text; }
  const char* what() const noexcept override { return m_text.c_str(); }

 private:
  int m_status;
  std::string m_text;
};

// Style of help and error texts; colour only when the text goes to a terminal.
struct Style {
  bool color = false;
};

// Parses `args` (without the program name). `color_out`/`color_err` say whether help on
// standard output or text on standard error may carry colour. `getenv` reads fall-backs.
struct ParseOptions {
  bool color_out = false;
  bool color_err = false;
  const char* (*getenv)(const char*) = nullptr;  // nullptr: std::getenv
};
Matches parse(const Command& root, const std::vector<std::string>& args,
              const ParseOptions& options = {});

// Help of the command at `path` (root first, then the names below it). `long_help` is
// `--help`; `-h` shows the short form.
std::string render_help(const Command& root, const std::vector<std::string>& path, bool long_help,
                        Style style = {});

// A refusal in the parser's own layout: "error: <message>", the usage line, a hint.
std::string render_parse_error(const Command& root, const std::vector<std::string>& path,
                               std::string_view message, bool with_usage, Style style = {});

// The parser would let every Arg of `command` fail if its ids or names were inconsistent;
// this checks a tree once (unique names, conflicts naming known ids) and throws common::Error.
void check_grammar(const Command& root);

}  // namespace tix::cli
