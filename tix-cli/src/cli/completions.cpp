#include <tix/cli/completions.hpp>

#include <algorithm>
#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/cli/cli.hpp>

#include "cli/render.hpp"

namespace tix::cli {

namespace {

// One command of the tree as the generators see it.
struct Node {
  std::vector<std::string> path;  // "tix", "auth", "login"
  const Command* command = nullptr;
  std::vector<Arg> options;  // own, inherited globals, then help and version
  std::vector<Arg> positionals;
};

bool safe_name(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

void require_safe(std::string_view s) {
  if (!safe_name(s)) {
    common::fail("name '{}' cannot be used in a completion script", s);
  }
}

void collect(const Command& cmd, std::vector<const Command*>& chain, std::vector<Node>& out) {
  chain.push_back(&cmd);
  Node n;
  for (const auto* c : chain) {
    n.path.push_back(c->name);
  }
  n.command = &cmd;
  for (const auto& a : cmd.args) {
    if (a.hidden) {
      continue;
    }
    (a.kind == ArgKind::Positional ? n.positionals : n.options).push_back(a);
  }
  for (auto& g : render::inherited_globals(chain)) {
    if (!g.hidden) {
      n.options.push_back(std::move(g));
    }
  }
  n.options.push_back(Arg::flag("help", "help", "Print help").short_('h'));
  if (!cmd.version.empty()) {
    n.options.push_back(Arg::flag("version", "version", "Print version").short_('V'));
  }
  for (const auto& sub : cmd.subcommands) {
    require_safe(sub.name);
    for (const auto& alias : sub.aliases) {
      require_safe(alias);
    }
  }
  for (const auto& a : n.options) {
    if (!a.long_name.empty()) {
      require_safe(a.long_name);
    }
    for (const auto& pv : a.possible_values) {
      require_safe(pv.name);
    }
  }
  for (const auto& a : n.positionals) {
    for (const auto& pv : a.possible_values) {
      require_safe(pv.name);
    }
  }
  out.push_back(std::move(n));
  for (const auto& sub : cmd.subcommands) {
    collect(sub, chain, out);
  }
  chain.pop_back();
}

std::vector<Node> nodes_of(const Command& root, std::string_view program) {
  Command copy = root;
  copy.name = std::string(program);
  require_safe(copy.name);
  std::vector<Node> nodes;
  std::vector<const Command*> chain;
  collect(copy, chain, nodes);
  // The nodes point into `copy`; keep only what outlives it.
  for (auto& n : nodes) {
    n.command = nullptr;
  }
  return nodes;
}

// Subcommand names and abouts of a node, looked up again in the original tree.
struct Sub {
  std::string name;  // the node it leads to
  std::string about;
  std::string word;  // what is typed: the name or one of its aliases
};

std::vector<Sub> subs_of(const Command& root, const Node& n) {
  std::vector<std::string> path = n.path;
  path[0] = root.name;
  const auto chain = render::resolve_path(root, path);
  std::vector<Sub> out;
  for (const auto& s : chain.back()->subcommands) {
    out.push_back({s.name, s.about, s.name});
    for (const auto& a : s.aliases) {
      out.push_back({s.name, s.about, a});
    }
  }
  return out;
}

std::string key(const std::vector<std::string>& path, std::string_view sep) {
  return fmt::format("{}", fmt::join(path, sep));
}

std::string flag_words(const Arg& a) {
  std::vector<std::string> words;
  if (a.short_name != 0) {
    words.push_back(fmt::format("-{}", a.short_name));
  }
  if (!a.long_name.empty()) {
    words.push_back("--" + a.long_name);
  }
  return fmt::format("{}", fmt::join(words, " "));
}

std::string value_names(const Arg& a, std::string_view sep) {
  std::vector<std::string> v;
  for (const auto& pv : a.possible_values) {
    v.push_back(pv.name);
  }
  return fmt::format("{}", fmt::join(v, sep));
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

std::string first_line(std::string_view s) {
  return std::string(s.substr(0, s.find('\n')));
}

// A shell function name made of `s`: dashes become underscores.
std::string identifier(std::string_view s) {
  return replace_all(std::string(s), "-", "_");
}

// One step of the word walk that finds the command being completed: at the node `key`, the
// options whose value is the next word, and the subcommands that move to another node.
struct Step {
  std::string key;                  // node path joined by "__"
  std::vector<std::string> valued;  // flag words of each option taking a value
  std::vector<Sub> subs;
};

std::vector<Step> walk_steps(const Command& root, const std::vector<Node>& nodes) {
  std::vector<Step> steps;
  for (const auto& n : nodes) {
    Step step{key(n.path, "__"), {}, subs_of(root, n)};
    for (const auto& a : n.options) {
      if (a.kind == ArgKind::Option) {
        step.valued.push_back(flag_words(a));
      }
    }
    if (!step.valued.empty() || !step.subs.empty()) {
      steps.push_back(std::move(step));
    }
  }
  return steps;
}

// What can be typed at a node, in order: each option's short and long form, the values of
// positionals, then subcommands.
struct Candidate {
  std::string text;
  std::string help;
  bool flag = false;
};

std::vector<Candidate> candidates_of(const Command& root, const Node& n) {
  std::vector<Candidate> out;
  for (const auto& a : n.options) {
    if (a.short_name != 0) {
      out.push_back({fmt::format("-{}", a.short_name), a.help, true});
    }
    if (!a.long_name.empty()) {
      out.push_back({"--" + a.long_name, a.help, true});
    }
  }
  for (const auto& p : n.positionals) {
    for (const auto& pv : p.possible_values) {
      out.push_back({pv.name, pv.help, false});
    }
  }
  for (const auto& s : subs_of(root, n)) {
    out.push_back({s.word, s.about, false});
  }
  return out;
}

// ---- bash

std::string bash(const Command& root, std::string_view program) {
  const auto nodes = nodes_of(root, program);
  const std::string fn = "_" + identifier(program);
  std::string out;
  out += fmt::format("{}() {{\n", fn);
  out += "    local i w cur prev cmd opts skip\n";
  out += "    COMPREPLY=()\n";
  out += "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n";
  out += "    prev=\"\"\n";
  out += "    if [[ ${COMP_CWORD} -gt 0 ]]; then\n";
  out += "        prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
  out += "    fi\n";
  out += fmt::format("    cmd=\"{}\"\n", program);
  out += "    skip=0\n";
  out += "    for (( i = 1; i < COMP_CWORD; i++ )); do\n";
  out += "        w=\"${COMP_WORDS[i]}\"\n";
  out += "        if [[ ${skip} -eq 1 ]]; then\n";
  out += "            skip=0\n";
  out += "            continue\n";
  out += "        fi\n";
  out += "        case \"${cmd}\" in\n";
  for (const auto& step : walk_steps(root, nodes)) {
    out += fmt::format("            {})\n", step.key);
    out += "                case \"${w}\" in\n";
    if (!step.valued.empty()) {
      out += fmt::format("                    {})\n",
                         replace_all(fmt::format("{}", fmt::join(step.valued, " ")), " ", "|"));
      out += "                        skip=1\n";
      out += "                        ;;\n";
    }
    for (const auto& s : step.subs) {
      out += fmt::format("                    {})\n", s.word);
      out += fmt::format("                        cmd=\"{}__{}\"\n", step.key, s.name);
      out += "                        ;;\n";
    }
    out += "                esac\n";
    out += "                ;;\n";
  }
  out += "        esac\n";
  out += "    done\n";
  out += "\n";
  out += "    case \"${cmd}\" in\n";
  for (const auto& n : nodes) {
    std::vector<std::string> words;
    for (const auto& c : candidates_of(root, n)) {
      words.push_back(c.text);
    }
    out += fmt::format("        {})\n", key(n.path, "__"));
    out += fmt::format("            opts=\"{}\"\n", fmt::join(words, " "));
    std::string value_cases;
    for (const auto& a : n.options) {
      if (a.kind != ArgKind::Option) {
        continue;
      }
      value_cases += fmt::format("                {})\n", replace_all(flag_words(a), " ", "|"));
      if (!a.possible_values.empty()) {
        value_cases +=
            fmt::format("                    COMPREPLY=( $(compgen -W \"{}\" -- \"${{cur}}\") )\n",
                        value_names(a, " "));
      } else if (a.type == ValueType::Path) {
        value_cases += "                    COMPREPLY=( $(compgen -f -- \"${cur}\") )\n";
      } else {
        value_cases += "                    COMPREPLY=()\n";
      }
      value_cases += "                    return 0\n";
      value_cases += "                    ;;\n";
    }
    if (!value_cases.empty()) {
      out += "            case \"${prev}\" in\n";
      out += value_cases;
      out += "            esac\n";
    }
    out += "            COMPREPLY=( $(compgen -W \"${opts}\" -- \"${cur}\") )\n";
    out += "            return 0\n";
    out += "            ;;\n";
  }
  out += "    esac\n";
  out += "}\n\n";
  out += fmt::format(
      "if [[ \"${{BASH_VERSINFO[0]}}\" -eq 4 && \"${{BASH_VERSINFO[1]}}\" -ge 4 || "
      "\"${{BASH_VERSINFO[0]}}\" -gt 4 ]]; then\n"
      "    complete -F {0} -o nosort -o bashdefault -o default {1}\n"
      "else\n"
      "    complete -F {0} -o bashdefault -o default {1}\n"
      "fi\n",
      fn, program);
  return out;
}

// ---- zsh

std::string zsh_escape(std::string_view s) {
  std::string out;
  for (char c : first_line(s)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "'\\''";
        break;
      case '[':
        out += "\\[";
        break;
      case ']':
        out += "\\]";
        break;
      case ':':
        out += "\\:";
        break;
      case '$':
        out += "\\$";
        break;
      case '`':
        out += "\\`";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string zsh_option_spec(const Arg& a) {
  const std::string help = zsh_escape(a.help);
  std::string value;
  if (a.kind == ArgKind::Option) {
    std::string action = a.type == ValueType::Path ? "_files" : "_default";
    if (!a.possible_values.empty()) {
      action = "(" + value_names(a, " ") + ")";
    }
    value = fmt::format(":{}:{}", a.value_name, action);
  }
  const std::string repeat = a.kind == ArgKind::Count ? "*" : "";
  const std::string eq = a.kind == ArgKind::Option ? "=" : "";
  if (a.short_name != 0 && !a.long_name.empty()) {
    const std::string excl =
        repeat.empty() ? fmt::format("(-{} --{})", a.short_name, a.long_name) : std::string();
    return fmt::format("'{}{}'{{-{},--{}{}}}'[{}]{}'", excl, repeat, a.short_name, a.long_name, eq,
                       help, value);
  }
  if (a.short_name != 0) {
    return fmt::format("'{}-{}[{}]{}'", repeat, a.short_name, help, value);
  }
  return fmt::format("'{}--{}{}[{}]{}'", repeat, a.long_name, eq, help, value);
}

std::string zsh(const Command& root, std::string_view program) {
  const auto nodes = nodes_of(root, program);
  std::string out = fmt::format("#compdef {}\n\n", program);
  for (const auto& n : nodes) {
    const std::string fn = "_" + identifier(key(n.path, "__"));
    const auto subs = subs_of(root, n);
    out += fmt::format("{}() {{\n", fn);
    out += "    local curcontext=\"$curcontext\" state line\n";
    out += "    typeset -A opt_args\n";
    out += "    _arguments -s -S -C \\\n";
    for (const auto& a : n.options) {
      out += "        " + zsh_option_spec(a) + " \\\n";
    }
    for (const auto& p : n.positionals) {
      std::string action = "_default";
      if (!p.possible_values.empty()) {
        action = "(" + value_names(p, " ") + ")";
      }
      const std::string help = zsh_escape(p.help.empty() ? p.value_name : p.help);
      if (p.multiple) {
        out += fmt::format("        '*:{}:{}' \\\n", help, action);
      } else {
        out += fmt::format("        '{}:{}:{}' \\\n", p.required ? "" : ":", help, action);
      }
    }
    if (!subs.empty()) {
      out += fmt::format("        ':: :{}_commands' \\\n", fn);
      out += fmt::format("        '*::: :->{}' \\\n", n.path.back());
    }
    out += "        && return 0\n";
    if (!subs.empty()) {
      out += "    case $state in\n";
      out += fmt::format("        ({})\n", n.path.back());
      out += "            words=($line[1] \"${words[@]}\")\n";
      out += "            (( CURRENT += 1 ))\n";
      out += fmt::format("            curcontext=\"${{curcontext%:*:*}}:{}-command-$line[1]:\"\n",
                         key(n.path, "-"));
      out += "            case $line[1] in\n";
      for (const auto& s : subs) {
        out += fmt::format("                ({}) {}__{} ;;\n", s.word, fn, identifier(s.name));
      }
      out += "            esac\n";
      out += "            ;;\n";
      out += "    esac\n";
    }
    out += "}\n\n";
    if (!subs.empty()) {
      out += fmt::format("{}_commands() {{\n", fn);
      out += "    local commands; commands=(\n";
      for (const auto& s : subs) {
        out += fmt::format("        '{}:{}'\n", s.word, zsh_escape(s.about));
      }
      out += "    )\n";
      out += fmt::format("    _describe -t commands '{} commands' commands \"$@\"\n",
                         key(n.path, " "));
      out += "}\n\n";
    }
  }
  const std::string fn = "_" + identifier(program);
  out += fmt::format(
      "if [ \"$funcstack[1]\" = \"{0}\" ]; then\n"
      "    {0} \"$@\"\n"
      "else\n"
      "    compdef {0} {1}\n"
      "fi\n",
      fn, program);
  return out;
}

// ---- fish

std::string fish_quote(std::string_view s) {
  std::string out = "'";
  for (char c : first_line(s)) {
    if (c == '\\' || c == '\'') {
      out += '\\';
    }
    out += c;
  }
  return out + "'";
}

std::string fish(const Command& root, std::string_view program) {
  const auto nodes = nodes_of(root, program);
  const std::string base = "__fish_" + identifier(program);
  std::string out;
  out += fmt::format("function {}_command_path\n", base);
  out += "    set -l tokens (commandline -opc)\n";
  out += "    set -e tokens[1]\n";
  out += fmt::format("    set -l cmd {}\n", program);
  out += "    set -l skip 0\n";
  out += "    for w in $tokens\n";
  out += "        if test $skip -eq 1\n";
  out += "            set skip 0\n";
  out += "            continue\n";
  out += "        end\n";
  out += "        switch $cmd\n";
  for (const auto& step : walk_steps(root, nodes)) {
    out += fmt::format("            case {}\n", step.key);
    out += "                switch $w\n";
    if (!step.valued.empty()) {
      out += fmt::format("                    case {}\n", fmt::join(step.valued, " "));
      out += "                        set skip 1\n";
    }
    for (const auto& s : step.subs) {
      out += fmt::format("                    case {}\n", s.word);
      out += fmt::format("                        set cmd {}__{}\n", step.key, s.name);
    }
    out += "                end\n";
  }
  out += "        end\n";
  out += "    end\n";
  out += "    echo $cmd\n";
  out += "end\n\n";
  out += fmt::format("function {}_at\n", base);
  out += fmt::format("    test ({}_command_path) = $argv[1]\n", base);
  out += "end\n\n";
  for (const auto& n : nodes) {
    const std::string cond = fmt::format("-n '{}_at {}'", base, key(n.path, "__"));
    for (const auto& a : n.options) {
      std::string line = fmt::format("complete -c {} {}", program, cond);
      if (a.short_name != 0) {
        line += fmt::format(" -s {}", a.short_name);
      }
      if (!a.long_name.empty()) {
        line += fmt::format(" -l {}", a.long_name);
      }
      if (!a.help.empty()) {
        line += " -d " + fish_quote(a.help);
      }
      if (a.kind == ArgKind::Option) {
        if (!a.possible_values.empty()) {
          line += fmt::format(" -r -f -a '{}'", value_names(a, " "));
        } else if (a.type == ValueType::Path) {
          line += " -r -F";
        } else {
          line += " -r";
        }
      }
      out += line + "\n";
    }
    for (const auto& p : n.positionals) {
      if (!p.possible_values.empty()) {
        out += fmt::format("complete -c {} {} -f -a '{}'\n", program, cond, value_names(p, " "));
      }
    }
    for (const auto& s : subs_of(root, n)) {
      out += fmt::format("complete -c {} {} -f -a {} -d {}\n", program, cond, s.word,
                         fish_quote(s.about));
    }
  }
  return out;
}

// ---- elvish

std::string single_quote_doubling(std::string_view s) {
  return "'" + replace_all(first_line(s), "'", "''") + "'";
}

std::string elvish(const Command& root, std::string_view program) {
  const auto nodes = nodes_of(root, program);
  std::string out;
  out += "use builtin;\nuse str;\n\n";
  out += fmt::format("set edit:completion:arg-completer[{}] = {{|@words|\n", program);
  out += "    fn spaces {|n|\n";
  out += "        builtin:repeat $n ' ' | str:join ''\n";
  out += "    }\n";
  out += "    fn cand {|text desc|\n";
  out +=
      "        edit:complex-candidate $text &display=$text' '(spaces (- 14 (wcswidth "
      "$text)))$desc\n";
  out += "    }\n";
  out += "    var completions = [\n";
  for (const auto& n : nodes) {
    out += fmt::format("        &'{}'= {{\n", key(n.path, ";"));
    for (const auto& c : candidates_of(root, n)) {
      out += fmt::format("            cand {} {}\n", c.text, single_quote_doubling(c.help));
    }
    out += "        }\n";
  }
  out += "    ]\n";
  out += fmt::format("    var command = '{}'\n", program);
  out += "    for word $words[1..-1] {\n";
  out += "        if (has-key $completions $command';'$word) {\n";
  out += "            set command = $command';'$word\n";
  out += "        }\n";
  out += "    }\n";
  out += "    $completions[$command]\n";
  out += "}\n";
  return out;
}

// ---- PowerShell

std::string powershell(const Command& root, std::string_view program) {
  const auto nodes = nodes_of(root, program);
  std::string out;
  out += "using namespace System.Management.Automation\n";
  out += "using namespace System.Management.Automation.Language\n\n";
  out += fmt::format("Register-ArgumentCompleter -Native -CommandName '{}' -ScriptBlock {{\n",
                     program);
  out += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
  out += "    $commandElements = $commandAst.CommandElements\n";
  out += "    $command = @(\n";
  out += fmt::format("        '{}'\n", program);
  out += "        for ($i = 1; $i -lt $commandElements.Count; $i++) {\n";
  out += "            $element = $commandElements[$i]\n";
  out += "            if ($element -isnot [StringConstantExpressionAst] -or\n";
  out += "                $element.StringConstantType -ne [StringConstantType]::BareWord -or\n";
  out += "                $element.Value.StartsWith('-') -or\n";
  out += "                $element.Value -eq $wordToComplete) {\n";
  out += "                break\n";
  out += "            }\n";
  out += "            $element.Value\n";
  out += "        }) -join ';'\n\n";
  out += "    $completions = @(switch ($command) {\n";
  for (const auto& n : nodes) {
    out += fmt::format("        '{}' {{\n", key(n.path, ";"));
    for (const auto& c : candidates_of(root, n)) {
      out += fmt::format(
          "            [CompletionResult]::new('{0}', '{0}', [CompletionResultType]::{1}, {2})\n",
          c.text, c.flag ? "ParameterName" : "ParameterValue",
          single_quote_doubling(c.help.empty() ? c.text : c.help));
    }
    out += "            break\n";
    out += "        }\n";
  }
  out += "    })\n\n";
  out += "    $completions.Where{ $_.CompletionText -like \"$wordToComplete*\" } |\n";
  out += "        Sort-Object -Property ListItemText\n";
  out += "}\n";
  return out;
}

}  // namespace

std::string generate_completions(Shell shell, const Command& root, std::string_view program) {
  switch (shell) {
    case Shell::Bash:
      return bash(root, program);
    case Shell::Elvish:
      return elvish(root, program);
    case Shell::Fish:
      return fish(root, program);
    case Shell::PowerShell:
      return powershell(root, program);
    case Shell::Zsh:
      return zsh(root, program);
  }
  common::fail("unknown shell");
}

}  // namespace tix::cli
