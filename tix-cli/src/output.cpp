#include <tix/output.hpp>

#include <algorithm>
#include <istream>
#include <ostream>

#include <common/error.hpp>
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
  return "issue";
}

bool shows_resolved(Subject subject, const std::optional<Json>& resolved) {
  if (!resolved) {
    return false;
  }
  return subject != Subject::Board || !resolved->is_null();
}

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

}  // namespace

std::string pretty_json(const Json& value) {
  return youtrack_client::json::to_pretty(value);
}

std::string compact_json(const Json& value) {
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
  if (fields.is_object()) {
    for (const auto& [k, v] : fields.items()) {
      result[k] = v;
    }
  } else if (!fields.is_null()) {
    common::fail("mutation fields must be a JSON object");
  }
  result["dry_run"] = dry_run;
  result["ok"] = ok;
  return result;
}

std::string render_table(const std::vector<std::string>& header,
                         const std::vector<std::vector<std::string>>& rows) {
  std::size_t columns = header.size();
  for (const auto& r : rows) {
    columns = std::max(columns, r.size());
  }
  std::vector<std::vector<std::vector<std::string>>> cells;  // row, column, line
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
  std::vector<std::size_t> widths(columns, 0);
  for (const auto& row : cells) {
    for (std::size_t c = 0; c < columns; ++c) {
      for (const auto& line : row[c]) {
        widths[c] = std::max(widths[c], text::display_width(line));
      }
    }
  }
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
        const std::string& text = l < row[c].size() ? row[c][l] : std::string();
        if (c != 0) {
          out += '|';
        }
        out += ' ' + text + std::string(widths[c] - text::display_width(text), ' ') + ' ';
      }
      out += "|\n";
    }
    return out;
  };
  std::string out = rule('+', '-', '+', '+') + "\n";
  out += draw(cells[0]);
  for (std::size_t r = 1; r < cells.size(); ++r) {
    out += (r == 1 ? rule('+', '=', '=', '+') : rule('|', '-', '+', '|')) + "\n";
    out += draw(cells[r]);
  }
  out += rule('+', '-', '+', '+');
  return out;
}

void print_table(const std::vector<std::string>& header,
                 const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
  out << render_table(header, rows) << '\n';
}

void refuse_json_without_yes(std::string_view command, bool json, bool yes, bool dry_run) {
  if (json && !yes && !dry_run) {
    common::fail("`{} --json` requires --yes: there is nobody to prompt", command);
  }
}

bool is_yes(std::string_view answer) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!answer.empty() && space(answer.front())) {
    answer.remove_prefix(1);
  }
  while (!answer.empty() && space(answer.back())) {
    answer.remove_suffix(1);
  }
  std::string lower(answer);
  for (auto& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower == "y" || lower == "yes";
}

bool ask(std::string_view question, std::istream& in, std::ostream& out) {
  out << question;
  out.flush();
  out.clear();  // a failed flush is not the prompt's concern
  std::string answer;
  std::getline(in, answer);
  if (in.bad()) {
    throw common::Error("read confirmation from stdin", {"the standard input could not be read"});
  }
  return is_yes(answer);
}

bool confirm(std::string_view question, bool yes, bool dry_run, std::istream& in,
             std::ostream& out) {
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

}  // namespace tix::output
