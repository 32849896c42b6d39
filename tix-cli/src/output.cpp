/*
 * Turns results into what the user sees, as JSON, dry-run previews or bordered tables, and asks
 * for confirmation. A table passes through several steps: cells are split into lines, columns
 * measured, widths cut to fit the terminal, long lines wrapped, columns measured again, and only
 * then drawn. The dry-run functions build an envelope or plain text from the same DryRun value.
 * The confirmation functions all rest on ask, which takes anything but a clear yes as a no.
 */
#include <tix/output.hpp>

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <istream>
#include <ostream>

#include <common/error.hpp>
#include <common/text.hpp>
#include <youtrack_client/json/write.hpp>

#include "text/width.hpp"

namespace tix::output {

namespace {

std::string_view subject_key(Subject subject) {
  switch (subject) {
    case Subject::Issue:
      return "issue";
    case Subject::Project:
      return "project";
    case Subject::Board:
      return "board";
  }
  // Reached only by a value outside the three enumerators.
  return "issue";
}

// An absent value is hidden for every subject. A JSON null is hidden for a board but shown for an
// issue or a project.
bool shows_resolved(Subject subject, const std::optional<Json>& resolved) {
  if (!resolved) {
    return false;
  }
  return subject != Subject::Board || !resolved->is_null();
}

// Always returns at least one line: \"\" gives one empty line, \"a\\r\\nb\" gives \"a\" and \"b\",
// and \"a\\n\" gives \"a\" and an empty line.
std::vector<std::string> split_lines(const std::string& cell) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = cell.find('\n', start);
    std::string line =
        cell.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(std::move(line));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return lines;
}
// Row, column, line.
using Cells = std::vector<std::vector<std::vector<std::string>>>;

// Each row must hold at least `columns` cells, because row[c] is not checked; render_table pads
// short rows for this.
std::vector<std::size_t> column_widths(const Cells& cells, std::size_t columns) {
  std::vector<std::size_t> widths(columns, 0);
  for (const auto& row : cells) {
    for (std::size_t c = 0; c < columns; ++c) {
      for (const auto& line : row[c]) {
        widths[c] = std::max(widths[c], text::display_width(line));
      }
    }
  }
  return widths;
}

// How wide each column may be for the whole table, borders and padding included, to take at
// most `total` terminal columns: the widest columns are cut down to one common limit (and some
// of them one more, to use the room left), narrower ones keep their width, and none goes
// below one.
std::vector<std::size_t> fitted_widths(const std::vector<std::size_t>& natural, std::size_t total) {
  const std::size_t columns = natural.size();
  const std::size_t frame = 3 * columns + 1;  // "| " before each column, " " after, last "|"
  // At least one column of text per cell, even if the table then exceeds the total. With 3 columns
  // and a total of 10, the frame takes all 10 and room is still 3.
  const std::size_t room = std::max(total > frame ? total - frame : 0, columns);
  const auto used = [&](std::size_t limit) {
    std::size_t sum = 0;
    for (const auto w : natural) {
      sum += std::min(w, limit);
    }
    return sum;
  };
  const std::size_t widest = columns == 0 ? 0 : *std::max_element(natural.begin(), natural.end());
  if (used(widest) <= room) {
    return natural;
  }
  // Finds the largest limit that fits. For widths 4, 20 and 30 and a total of 41, the frame takes
  // 10 and room is 31. A limit of 13 uses 30 and 14 would use 32, so low ends at 13.
  std::size_t low = 1;  // used(1) <= columns <= room
  std::size_t high = widest;
  while (low < high) {
    // Rounded up so that the range always shrinks: with low 12 and high 13, rounding down would
    // pick 12 again and never end.
    const std::size_t mid = low + (high - low + 1) / 2;
    if (used(mid) <= room) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  std::vector<std::size_t> limits;
  limits.reserve(columns);
  // Always less than the number of columns cut, or the next higher limit would have fitted too. In
  // the example 1 is left, and the result is 4, 14 and 13.
  std::size_t spare = room - used(low);
  for (const auto w : natural) {
    std::size_t limit = std::min(w, low);
    if (w > low && spare > 0) {
      ++limit;
      --spare;
    }
    limits.push_back(limit);
  }
  return limits;
}

// Bytes of the longest start of `text` that takes at most `width` columns, but at least one
// character; marks of zero width stay with the character before them.
std::size_t fitting_prefix(std::string_view text, std::size_t width) {
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t length = common::text::decode_at(text, end).length;
    const std::size_t w = text::display_width(text.substr(end, length));
    // `w > 0` keeps zero-width marks with their character, and `end > 0` accepts the first
    // character even if it is too wide, so that callers always move forward.
    if (w > 0 && end > 0 && used + w > width) {
      break;
    }
    used += w;
    end += length;
  }
  return end;
}

// One line of a cell as lines of at most `width` columns: broken at spaces (the spaces at a
// break are dropped), and a word wider than the column between two characters.
std::vector<std::string> wrap_line(std::string_view line, std::size_t width) {
  // A line that fits is returned untouched, with its trailing spaces; this also covers columns of
  // width 0, whose lines are all empty.
  if (text::display_width(line) <= width) {
    return {std::string(line)};
  }
  std::vector<std::string> out;
  std::string current;
  std::size_t current_width = 0;
  // Begins a new line with a word. Full pieces go straight to the output and the rest stays in
  // current, where later words may join it: at width 4, \"abcdefghij\" puts out \"abcd\" and
  // \"efgh\" and keeps \"ij\".
  const auto start_line = [&](std::string_view word) {
    while (text::display_width(word) > width) {
      const std::size_t cut = fitting_prefix(word, width);
      if (cut == word.size()) {
        break;  // one character wider than the column: it stays whole
      }
      out.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    current = std::string(word);
    current_width = text::display_width(word);
  };
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t word_start = line.find_first_not_of(' ', pos);
    if (word_start == std::string_view::npos) {
      break;  // trailing spaces
    }
    // The last word has no space after it; find then returns npos and min falls back to the end of
    // the line.
    const std::size_t word_end = std::min(line.find(' ', word_start), line.size());
    const std::string_view gap = line.substr(pos, word_start - pos);
    const std::string_view word = line.substr(word_start, word_end - word_start);
    const std::size_t word_width = text::display_width(word);
    if (pos == 0) {
      start_line(line.substr(0, word_end));  // leading spaces stay with the first word
    } else if (current_width + gap.size() + word_width <= width) {
      current.append(gap);
      current.append(word);
      current_width += gap.size() + word_width;
    } else {
      out.push_back(std::move(current));
      start_line(word);
    }
    pos = word_end;
  }
  // Runs for a line of spaces alone as well, so a cell never loses all its lines.
  out.push_back(std::move(current));
  return out;
}

void wrap_cells(Cells& cells, const std::vector<std::size_t>& limits) {
  for (auto& row : cells) {
    for (std::size_t c = 0; c < limits.size(); ++c) {
      std::vector<std::string> lines;
      for (const auto& line : row[c]) {
        for (auto& piece : wrap_line(line, limits[c])) {
          lines.push_back(std::move(piece));
        }
      }
      row[c] = std::move(lines);
    }
  }
}

}  // namespace

std::string pretty_json(const Json& value) {
  return youtrack_client::json::to_pretty(value);
}

std::string compact_json(const Json& value) {
  // -1 keeps everything on one line, and the replace handler substitutes invalid UTF-8 where the
  // default would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void print_json(const Json& value, std::ostream& out) {
  out << pretty_json(value) << '\n';
}

Json dry_run_envelope(Subject subject, const DryRun& d) {
  Json env = Json::object();
  env[std::string(subject_key(subject))] = d.subject;
  env["action"] = d.action;
  env["dry_run"] = true;
  env["endpoint"] = d.endpoint;
  env["payload"] = d.payload;
  if (shows_resolved(subject, d.resolved)) {
    env["resolved"] = *d.resolved;
  }
  // The key is left out altogether, not written as an empty array, when there are no further
  // writes.
  if (subject == Subject::Board && !d.extra_writes.empty()) {
    Json writes = Json::array();
    for (const auto& w : d.extra_writes) {
      Json item = Json::object();
      item["endpoint"] = w.endpoint;
      item["payload"] = w.payload;
      writes.push_back(std::move(item));
    }
    env["extra_writes"] = std::move(writes);
  }
  return env;
}

std::string dry_run_text(Subject subject, const DryRun& d) {
  std::string out = "DRY-RUN: would send " + d.endpoint + "\n";
  if (!d.payload.is_null()) {
    out += "payload: " + compact_json(d.payload) + "\n";
  }
  if (shows_resolved(subject, d.resolved)) {
    out += "resolved: " + compact_json(*d.resolved) + "\n";
  }
  if (subject == Subject::Board) {
    for (const auto& w : d.extra_writes) {
      out += "DRY-RUN: would send " + w.endpoint + "\n";
      out += "payload: " + compact_json(w.payload) + "\n";
    }
  }
  return out;
}

void emit_dry_run(Subject subject, bool json, const DryRun& d, bool quiet, std::ostream& out) {
  // Quiet silences only the text form; the envelope is printed regardless.
  if (json) {
    print_json(dry_run_envelope(subject, d), out);
  } else if (!quiet) {
    out << dry_run_text(subject, d);
  }
  out.flush();
}

Json mutation_result(std::string_view subject_key_name, Json subject, std::string_view action,
                     const Json& fields, bool dry_run, bool ok) {
  Json result = Json::object();
  result[std::string(subject_key_name)] = std::move(subject);
  result["action"] = std::string(action);
  // Null means no extra fields; anything else that is not an object is refused.
  if (fields.is_object()) {
    for (const auto& [k, v] : fields.items()) {
      result[k] = v;
    }
  } else if (!fields.is_null()) {
    common::fail("mutation fields must be a JSON object");
  }
  // Set after the fields are merged, so a field of the same name cannot override these two.
  result["dry_run"] = dry_run;
  result["ok"] = ok;
  return result;
}

std::string render_table(const std::vector<std::string>& header,
                         const std::vector<std::vector<std::string>>& rows,
                         std::optional<std::size_t> fit_width) {
  // The longest row sets the number of columns, even if it is longer than the header; shorter rows
  // get empty cells.
  std::size_t columns = header.size();
  for (const auto& r : rows) {
    columns = std::max(columns, r.size());
  }
  Cells cells;
  const auto add_row = [&](const std::vector<std::string>& r) {
    std::vector<std::vector<std::string>> row;
    for (std::size_t c = 0; c < columns; ++c) {
      row.push_back(split_lines(c < r.size() ? r[c] : std::string()));
    }
    cells.push_back(std::move(row));
  };
  add_row(header);
  for (const auto& r : rows) {
    add_row(r);
  }
  std::vector<std::size_t> widths = column_widths(cells, columns);
  if (fit_width) {
    const auto limits = fitted_widths(widths, *fit_width);
    if (limits != widths) {
      wrap_cells(cells, limits);
      // Measured again because lines broken at spaces can be narrower than their limit, and a
      // single wide character can exceed it.
      widths = column_widths(cells, columns);
    }
  }
  // Widths 2 and 3 with '+', '-', '+', '+' give \"+----+-----+\"; the 2 added to each width stands
  // for the spaces around the text.
  const auto rule = [&](char left, char fill, char cross, char right) {
    std::string line(1, left);
    for (std::size_t c = 0; c < columns; ++c) {
      if (c != 0) {
        line += cross;
      }
      line += std::string(widths[c] + 2, fill);
    }
    return line + right;
  };
  const auto draw = [&](const std::vector<std::vector<std::string>>& row) {
    std::size_t height = 1;
    for (const auto& cell : row) {
      height = std::max(height, cell.size());
    }
    std::string out;
    for (std::size_t l = 0; l < height; ++l) {
      out += '|';
      for (std::size_t c = 0; c < columns; ++c) {
        // A cell with fewer lines than the tallest one in its row is filled up with blanks.
        const std::string& text = l < row[c].size() ? row[c][l] : std::string();
        if (c != 0) {
          out += '|';
        }
        // The subtraction is unsigned, so widths must cover every line drawn; otherwise it would
        // wrap round to a huge count.
        out += ' ' + text + std::string(widths[c] - text::display_width(text), ' ') + ' ';
      }
      out += "|\n";
    }
    return out;
  };
  std::string out = rule('+', '-', '+', '+') + "\n";
  out += draw(cells[0]);
  for (std::size_t r = 1; r < cells.size(); ++r) {
    // The double rule appears only above the first data row; a table without rows is just the
    // header between two plain rules.
    out += (r == 1 ? rule('+', '=', '=', '+') : rule('|', '-', '+', '|')) + "\n";
    out += draw(cells[r]);
  }
  out += rule('+', '-', '+', '+');
  return out;
}

void print_table(const std::vector<std::string>& header,
                 const std::vector<std::vector<std::string>>& rows, std::ostream& out,
                 std::optional<std::size_t> fit_width) {
  out << render_table(header, rows, fit_width) << '\n';
}

// An empty result makes render_table keep the natural widths, so output sent to a pipe or file is
// not wrapped.
std::optional<std::size_t> terminal_width(int fd) {
  if (::isatty(fd) != 1) {
    return std::nullopt;
  }
  winsize size{};
  // A reported width of 0 counts as unknown; taken literally, it would squeeze the columns down to
  // one character.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return size.ws_col;
}

void refuse_json_without_yes(std::string_view command, bool json, bool yes, bool dry_run) {
  if (json && !yes && !dry_run) {
    common::fail("`{} --json` requires --yes: there is nobody to prompt", command);
  }
}

// \" Yes \" and \"Y\" are accepted; an empty answer is a no.
bool is_yes(std::string_view answer) {
  const std::string word = common::text::ascii_lower(common::text::trim(answer));
  return word == "y" || word == "yes";
}

bool ask(std::string_view question, std::istream& in, std::ostream& out) {
  out << question;
  out.flush();
  out.clear();  // a failed flush is not the prompt's concern
  std::string answer;
  std::getline(in, answer);
  // End of input is not an error: the answer stays empty and counts as a no. Only a real read
  // failure throws.
  if (in.bad()) {
    throw common::Error("read confirmation from stdin", {"the standard input could not be read"});
  }
  return is_yes(answer);
}

bool confirm(std::string_view question, bool yes, bool dry_run, std::istream& in,
             std::ostream& out) {
  // True means go on, not that somebody agreed: on a dry run the caller must still hold back the
  // change itself.
  if (dry_run || yes) {
    return true;
  }
  if (ask(question, in, out)) {
    return true;
  }
  out << "Aborted.\n";
  out.flush();
  return false;
}

bool confirm_unless_json(std::string_view command, bool json, std::string_view question, bool yes,
                         std::istream& in, std::ostream& out) {
  // Throws before the question is printed. Dry run is passed as false here and below, so callers
  // have to deal with it beforehand.
  refuse_json_without_yes(command, json, yes, false);
  return confirm(question, yes, false, in, out);
}

}  // namespace tix::output
