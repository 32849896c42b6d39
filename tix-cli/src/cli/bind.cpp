/*
 * Joins rows, each a grammar paired with a reader, into larger rows, so that a command tree is
 * parsed and read from one table. A combined row copies its children's grammars into its own for
 * the parser; its reader later picks the child whose grammar name was matched and passes it the
 * nested matches. Each level then puts its own name before the path the child returned.
 */
#include <tix/cli/bind.hpp>

#include <memory>

#include <common/error.hpp>
#include <common/text.hpp>

namespace tix::cli {

namespace detail {

// Maps '-' to '_' and lower-cases ASCII letters, so "dry-run" becomes "dry_run".
std::string id_from_name(std::string_view name) {
  std::string id(name);
  for (auto& c : id) {
    c = c == '-' ? '_' : common::text::ascii_lower(c);
  }
  return id;
}

void fail_unknown_choice(const std::string& word) {
  // The parser has checked the word against the same list.
  common::fail("unknown value '{}'", word);
}

void fail_unknown_conflict(const std::string& command, const std::string& id) {
  common::fail("{}: conflict with a member that no argument is bound to ({})", command, id);
}

}  // namespace detail

// With `bare` set, the group may be called without a subcommand and then runs the row of that
// name.
Row group(std::string name, std::string about, std::vector<Row> rows,
          std::optional<std::string> bare) {
  Command grammar(name, std::move(about));
  grammar.subcommand_required = !bare.has_value();
  for (const auto& r : rows) {
    grammar.subcommand(r.grammar);
  }
  // The grammars must be copied before this move empties `rows`. Copies of the reader share the
  // one table.
  auto table = std::make_shared<const std::vector<Row>>(std::move(rows));
  return Row{std::move(grammar), [table, name, bare](const Matches& m) {
               const std::string& chosen =
                   m.subcommand_name().empty() && bare ? *bare : m.subcommand_name();
               // Without a subcommand there are no nested matches, so the bare row reads the
               // group's own level.
               const Matches& level = m.subcommand_name().empty() ? m : m.subcommand();
               for (const auto& r : *table) {
                 if (r.grammar.name == chosen) {
                   Commands c = r.read(level);
                   // Paths grow from the leaf outwards: {"check"} returned to group "version"
                   // becomes {"version", "check"}.
                   c.path.insert(c.path.begin(), name);
                   return c;
                 }
               }
               common::fail("unknown subcommand '{}' of '{}'", chosen, name);
             }};
}

// The row keeps its own arguments and reader for calls without a subcommand; the grammar refuses
// mixing those arguments with a subcommand.
Row group_with_args(Row own, std::vector<Row> rows) {
  Command grammar = own.grammar;
  grammar.subcommand_required = false;
  grammar.args_conflict_with_subcommands = true;
  for (const auto& r : rows) {
    grammar.subcommand(r.grammar);
  }
  // Taken before the grammar is moved into the returned row.
  const std::string name = grammar.name;
  auto table = std::make_shared<const std::vector<Row>>(std::move(rows));
  auto read_own = std::move(own.read);
  return Row{std::move(grammar), [table, name, read_own](const Matches& m) {
               if (m.subcommand_name().empty()) {
                 return read_own(m);
               }
               for (const auto& r : *table) {
                 if (r.grammar.name == m.subcommand_name()) {
                   Commands c = r.read(m.subcommand());
                   c.path.insert(c.path.begin(), name);
                   return c;
                 }
               }
               common::fail("unknown subcommand '{}' of '{}'", m.subcommand_name(), name);
             }};
}

}  // namespace tix::cli
