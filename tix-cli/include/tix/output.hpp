#pragma once
// Output conventions shared by every command of the command line: pretty JSON, the dry-run
// envelope, the mutation result object, tables, and the confirmation of destructive commands.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tix::output {

using Json = nlohmann::ordered_json;

// Two-space indentation, keys in insertion order, UTF-8 unescaped (invalid bytes become
// U+FFFD), no trailing newline: youtrack_client::json::to_pretty, the one pretty printer.
std::string pretty_json(const Json& value);
// No spaces or line breaks.
std::string compact_json(const Json& value);
// pretty_json and one newline.
void print_json(const Json& value, std::ostream& out);

// ---- dry runs

// Whose write is previewed: decides the subject key and how "resolved" is treated (issue and
// project: whenever supplied, null included; board: only when present and not null).
enum class Subject { Issue, Project, Board };

struct ExtraWrite {
  std::string endpoint;
  Json payload;
};

struct DryRun {
  std::string action;
  std::string subject;   // the changed object as the command names it
  std::string endpoint;  // "POST /api/..."
  Json payload;          // null when the write has no body
  std::optional<Json> resolved;
  std::vector<ExtraWrite> extra_writes;  // boards only
};

// {"<subject key>", "action", "dry_run": true, "endpoint", "payload"[, "resolved"]
// [, "extra_writes"]}.
Json dry_run_envelope(Subject subject, const DryRun& dry_run);
// The "DRY-RUN: would send ..." lines, each ending in a newline.
std::string dry_run_text(Subject subject, const DryRun& dry_run);
// With `json` prints the envelope (also when quiet); else the text lines unless quiet.
void emit_dry_run(Subject subject, bool json, const DryRun& dry_run, bool quiet, std::ostream& out);

// ---- mutation results

// {"<subject_key>": subject, "action": action, <fields in order>, "dry_run", "ok"}.
// `fields` must be an object (or null for none).
Json mutation_result(std::string_view subject_key, Json subject, std::string_view action,
                     const Json& fields, bool dry_run, bool ok);

// ---- tables

// ASCII table: '+' corners, '-' top and bottom, '|' borders and column separators, '=' under
// the header, "|-...-+-...-|" between body rows. One space of padding, columns as wide as
// their widest cell (terminal columns), left-aligned; a cell with line breaks takes several
// lines. No trailing newline.
//
// Without `fit_width` nothing is ever wrapped. With it (the terminal's columns), a table wider
// than that shrinks its widest columns until it fits and wraps their text: at spaces where it
// can, else between two characters. Every column keeps at least one character per line, so a
// table with more columns than fit stays wider.
std::string render_table(const std::vector<std::string>& header,
                         const std::vector<std::vector<std::string>>& rows,
                         std::optional<std::size_t> fit_width = std::nullopt);
// render_table and one newline.
void print_table(const std::vector<std::string>& header,
                 const std::vector<std::vector<std::string>>& rows, std::ostream& out,
                 std::optional<std::size_t> fit_width = std::nullopt);

// The columns of the terminal on `fd`; none when `fd` is no terminal or reports no size.
std::optional<std::size_t> terminal_width(int fd);

// ---- confirmation of destructive commands

// Fails with "`<command> --json` requires --yes: there is nobody to prompt" when `json` is
// given without `yes`, unless `dry_run`. Call it before anything else.
void refuse_json_without_yes(std::string_view command, bool json, bool yes, bool dry_run);

// True when the answer is "y" or "yes" after trimming and ASCII lower-casing.
bool is_yes(std::string_view answer);

// Writes `question` (it ends in " [y/N] "), flushes, reads one line and tells whether it is a
// yes; prints nothing else. A read error fails with the context "read confirmation from stdin".
bool ask(std::string_view question, std::istream& in, std::ostream& out);

// Whether the destructive change may go ahead. With `dry_run` or `yes`: true, no prompt.
// Otherwise writes `question` (it ends in " [y/N] "), flushes, reads one line; on decline
// prints "Aborted." (also when quiet) and returns false. A read error fails with the context
// "read confirmation from stdin".
bool confirm(std::string_view question, bool yes, bool dry_run, std::istream& in,
             std::ostream& out);

// `confirm` for a destructive command that also takes --json: refuse_json_without_yes under
// `command` first, as a prompt would land in the JSON output.
bool confirm_unless_json(std::string_view command, bool json, std::string_view question, bool yes,
                         std::istream& in, std::ostream& out);

}  // namespace tix::output
