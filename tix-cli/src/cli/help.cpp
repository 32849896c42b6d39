// Help, usage and refusal texts, laid out like the common command-line parsers do: about,
// usage, then the Commands, Arguments and Options sections, wrapped at 100 columns.

#include <tix/cli/grammar.hpp>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>
#include <common/error.hpp>

#include "cli/render.hpp"
#include "text/width.hpp"

namespace tix::cli {

namespace {

constexpr std::size_t k_width = 100;
constexpr std::size_t k_next_line_indent = 10;

constexpr std::string_view k_heading = "\x1b[1m\x1b[36m";
constexpr std::string_view k_literal = "\x1b[32m";
constexpr std::string_view k_error = "\x1b[1m\x1b[31m";
constexpr std::string_view k_invalid = "\x1b[31m";
constexpr std::string_view k_reset = "\x1b[0m";

std::string paint(std::string_view text, std::string_view code, bool color) {
  if (!color || text.empty()) {
    return std::string(text);
  }
  return fmt::format("{}{}{}", code, text, k_reset);
}

std::string heading(std::string_view text, const Style& style) {
  return paint(text, k_heading, style.color);
}

// Word-wraps each line of `text` to `width` columns; a line's leading spaces are kept.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    if (text::display_width(line) <= width) {
      out.emplace_back(line);
    } else {
      std::size_t indent = line.find_first_not_of(' ');
      if (indent == std::string_view::npos) {
        indent = 0;
      }
      std::string current(line.substr(0, indent));
      std::size_t current_width = indent;
      bool has_word = false;
      std::size_t pos = indent;
      while (pos < line.size()) {
        std::size_t space = line.find(' ', pos);
        if (space == std::string_view::npos) {
          space = line.size();
        }
        std::string_view word = line.substr(pos, space - pos);
        const std::size_t w = text::display_width(word);
        if (has_word && current_width + 1 + w > width) {
          out.push_back(current);
          current = std::string(indent, ' ');
          current_width = indent;
          has_word = false;
        }
        if (has_word) {
          current += ' ';
          ++current_width;
        }
        current += word;
        current_width += w;
        has_word = has_word || !word.empty();
        pos = space + 1;
      }
      out.push_back(current);
    }
    if (end == text.size()) {
      break;
    }
    start = end + 1;
  }
  return out;
}

struct Entry {
  std::string label;                       // plain text, for the column width
  std::string styled;                      // as printed
  std::string help;                        // help text with its bracketed details
  std::vector<PossibleValue> long_values;  // listed below the help in long help
};

bool values_have_help(const Arg& a) {
  return std::any_of(a.possible_values.begin(), a.possible_values.end(),
                     [](const PossibleValue& pv) { return !pv.help.empty(); });
}

// Whether `--help` shows more than `-h` for this command.
bool has_long_help(const Command& cmd, const std::vector<Arg>& globals) {
  if (!cmd.long_about.empty()) {
    return true;
  }
  const auto long_arg = [](const Arg& a) { return !a.hidden && values_have_help(a); };
  return std::any_of(cmd.args.begin(), cmd.args.end(), long_arg) ||
         std::any_of(globals.begin(), globals.end(), long_arg);
}

std::string details(const Arg& a, bool long_values) {
  std::vector<std::string> parts;
  if (!a.env.empty()) {
    const char* v = std::getenv(a.env.c_str());
    parts.push_back(fmt::format("[env: {}={}]", a.env, v ? v : ""));
  }
  if (a.default_value) {
    parts.push_back(fmt::format("[default: {}]", *a.default_value));
  }
  if (!a.possible_values.empty() && !long_values) {
    std::vector<std::string> names;
    for (const auto& pv : a.possible_values) {
      names.push_back(pv.name);
    }
    parts.push_back(fmt::format("[possible values: {}]", fmt::join(names, ", ")));
  }
  return fmt::format("{}", fmt::join(parts, " "));
}

Entry arg_entry(const Arg& a, bool use_long, const Style& style) {
  Entry e;
  std::string names_plain;
  std::string names_styled;
  if (a.kind == ArgKind::Positional) {
    names_plain = render::arg_display(a);
    names_styled = names_plain;
  } else {
    if (a.short_name != 0) {
      const std::string s = fmt::format("-{}", a.short_name);
      names_plain = s;
      names_styled = paint(s, k_literal, style.color);
      if (!a.long_name.empty()) {
        names_plain += ", ";
        names_styled += ", ";
      }
    } else {
      names_plain = "    ";
      names_styled = "    ";
    }
    if (!a.long_name.empty()) {
      const std::string l = "--" + a.long_name;
      names_plain += l;
      names_styled += paint(l, k_literal, style.color);
    }
    if (a.kind == ArgKind::Option) {
      names_plain += fmt::format(" <{}>", a.value_name);
      names_styled += fmt::format(" <{}>", a.value_name);
    } else if (a.kind == ArgKind::Count) {
      names_plain += "...";
      names_styled += "...";
    }
  }
  e.label = names_plain;
  e.styled = names_styled;
  const bool long_values = use_long && values_have_help(a);
  const std::string d = details(a, long_values);
  e.help = a.help;
  if (!d.empty()) {
    e.help += e.help.empty() ? d : ((use_long ? "\n\n" : " ") + d);
  }
  if (long_values) {
    e.long_values = a.possible_values;
  }
  return e;
}

void write_entries(std::string& out, const std::vector<Entry>& entries, bool use_long,
                   const Style& style) {
  std::size_t longest = 0;
  for (const auto& e : entries) {
    longest = std::max(longest, text::display_width(e.label));
  }
  const std::size_t taken = longest + 4;
  bool next_line = use_long;
  if (!next_line) {
    for (const auto& e : entries) {
      const std::size_t h = text::display_width(e.help);
      if (k_width >= taken && static_cast<double>(taken) / k_width > 0.40 && h > k_width - taken) {
        next_line = true;
      }
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i != 0 && next_line && use_long) {
      out += '\n';
    }
    out += "  " + e.styled;
    if (next_line) {
      const std::string indent(k_next_line_indent, ' ');
      if (!e.help.empty()) {
        for (const auto& line : wrap(e.help, k_width - k_next_line_indent)) {
          out += '\n';
          if (!line.empty()) {
            out += indent + line;
          }
        }
      }
      if (!e.long_values.empty()) {
        std::size_t name_width = 0;
        for (const auto& pv : e.long_values) {
          name_width = std::max(name_width, pv.name.size());
        }
        if (!e.help.empty()) {
          out += "\n";
        }
        out += "\n" + indent + "Possible values:";
        for (const auto& pv : e.long_values) {
          std::string line = "- " + paint(pv.name, k_literal, style.color);
          if (!pv.help.empty()) {
            line += ": " + std::string(name_width - pv.name.size(), ' ') + pv.help;
          }
          out += "\n" + indent + line;
        }
      }
      out += '\n';
      continue;
    }
    if (e.help.empty()) {
      out += '\n';
      continue;
    }
    out += std::string(longest - text::display_width(e.label) + 2, ' ');
    const auto lines = wrap(e.help, k_width > taken ? k_width - taken : 1);
    for (std::size_t l = 0; l < lines.size(); ++l) {
      if (l != 0) {
        out += '\n';
        if (!lines[l].empty()) {
          out += std::string(taken, ' ');
        }
      }
      out += lines[l];
    }
    out += '\n';
  }
}

std::string usage_body(const std::vector<const Command*>& chain, const Style& style) {
  std::vector<std::string> names;
  for (const auto* c : chain) {
    names.push_back(c->name);
  }
  const Command& cmd = *chain.back();
  const std::string path = paint(fmt::format("{}", fmt::join(names, " ")), k_literal, style.color);
  std::string out = path + " [OPTIONS]";
  for (const auto& a : cmd.args) {
    if (a.kind != ArgKind::Positional && a.required && !a.hidden) {
      out += " " + paint("--" + a.long_name, k_literal, style.color) +
             fmt::format(" <{}>", a.value_name);
    }
  }
  for (const auto& a : cmd.args) {
    if (a.kind != ArgKind::Positional || a.hidden) {
      continue;
    }
    out += a.required ? fmt::format(" <{}>", a.value_name) : fmt::format(" [{}]", a.value_name);
    if (a.multiple) {
      out += "...";
    }
  }
  if (cmd.subcommands.empty()) {
    return out;
  }
  if (cmd.args_conflict_with_subcommands) {
    // Either form, never both: a second usage line under the first.
    return out + "\n" + std::string(std::string_view("Usage: ").size(), ' ') + path + " <COMMAND>";
  }
  return out + (cmd.subcommand_required ? " <COMMAND>" : " [COMMAND]");
}

}  // namespace

namespace render {

std::string arg_display(const Arg& a) {
  if (a.kind == ArgKind::Positional) {
    return fmt::format("<{}>{}", a.value_name, a.multiple ? "..." : "");
  }
  std::string name = a.long_name.empty() ? fmt::format("-{}", a.short_name) : "--" + a.long_name;
  if (a.kind == ArgKind::Option) {
    name += fmt::format(" <{}>", a.value_name);
  } else if (a.kind == ArgKind::Count) {
    name += "...";
  }
  return name;
}

std::string styled_valid(std::string_view text, bool color) {
  return paint(text, k_literal, color);
}

std::string styled_invalid(std::string_view text, bool color) {
  return paint(text, k_invalid, color);
}

std::vector<const Command*> resolve_path(const Command& root,
                                         const std::vector<std::string>& path) {
  std::vector<const Command*> chain{&root};
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Command* sub = chain.back()->find_subcommand(path[i]);
    if (sub == nullptr) {
      common::fail("no command '{}' below '{}'", path[i], chain.back()->name);
    }
    chain.push_back(sub);
  }
  return chain;
}

std::vector<Arg> inherited_globals(const std::vector<const Command*>& chain) {
  const Command& cmd = *chain.back();
  std::vector<Arg> out;
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    for (const auto& g : chain[i]->args) {
      if (!g.global) {
        continue;
      }
      const bool shadowed_long = std::any_of(cmd.args.begin(), cmd.args.end(), [&](const Arg& a) {
        return a.kind != ArgKind::Positional && a.long_name == g.long_name;
      });
      if (shadowed_long) {
        continue;
      }
      Arg copy = g;
      const bool shadowed_short = std::any_of(cmd.args.begin(), cmd.args.end(), [&](const Arg& a) {
        return a.kind != ArgKind::Positional && a.short_name != 0 && a.short_name == g.short_name;
      });
      if (shadowed_short) {
        copy.short_name = 0;
      }
      out.push_back(std::move(copy));
    }
  }
  return out;
}

}  // namespace render

std::string render_help(const Command& root, const std::vector<std::string>& path, bool long_help,
                        Style style) {
  const auto chain = render::resolve_path(root, path);
  const Command& cmd = *chain.back();
  const auto globals = render::inherited_globals(chain);
  const bool use_long = long_help && has_long_help(cmd, globals);

  std::string out;
  const std::string& about = (use_long && !cmd.long_about.empty()) ? cmd.long_about : cmd.about;
  if (!about.empty()) {
    for (const auto& line : wrap(about, k_width)) {
      out += line + "\n";
    }
    out += "\n";
  }
  out += heading("Usage:", style) + " " + usage_body(chain, style) + "\n";

  if (!cmd.subcommands.empty()) {
    std::vector<Entry> entries;
    for (const auto& sub : cmd.subcommands) {
      std::string help = sub.about;
      if (!sub.aliases.empty()) {
        help +=
            fmt::format("{}[aliases: {}]", help.empty() ? "" : " ", fmt::join(sub.aliases, ", "));
      }
      entries.push_back(Entry{sub.name, paint(sub.name, k_literal, style.color), help, {}});
    }
    out += "\n" + heading("Commands:", style) + "\n";
    write_entries(out, entries, false, style);
  }

  std::vector<Entry> positionals;
  std::vector<Entry> options;
  for (const auto& a : cmd.args) {
    if (a.hidden) {
      continue;
    }
    (a.kind == ArgKind::Positional ? positionals : options)
        .push_back(arg_entry(a, use_long, style));
  }
  for (const auto& g : globals) {
    if (!g.hidden) {
      options.push_back(arg_entry(g, use_long, style));
    }
  }
  const bool more = has_long_help(cmd, globals) && !long_help;
  options.push_back(
      Entry{"-h, --help",
            paint("-h", k_literal, style.color) + ", " + paint("--help", k_literal, style.color),
            more ? "Print help (see more with '--help')" : "Print help",
            {}});
  if (!cmd.version.empty()) {
    options.push_back(Entry{
        "-V, --version",
        paint("-V", k_literal, style.color) + ", " + paint("--version", k_literal, style.color),
        "Print version",
        {}});
  }
  if (!positionals.empty()) {
    out += "\n" + heading("Arguments:", style) + "\n";
    write_entries(out, positionals, use_long, style);
  }
  out += "\n" + heading("Options:", style) + "\n";
  write_entries(out, options, use_long, style);
  return out;
}

std::string render_parse_error(const Command& root, const std::vector<std::string>& path,
                               std::string_view message, bool with_usage, Style style) {
  std::string out = paint("error:", k_error, style.color) + " " + std::string(message) + "\n";
  if (with_usage) {
    const auto chain = render::resolve_path(root, path);
    out += "\n" + heading("Usage:", style) + " " + usage_body(chain, style) + "\n";
  }
  out += "\nFor more information, try '" + paint("--help", k_literal, style.color) + "'.\n";
  return out;
}

}  // namespace tix::cli
