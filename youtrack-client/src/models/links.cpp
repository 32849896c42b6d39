/*
 * Derives display values from link and command data: the verb of a link, whether a command failed
 * to parse, and a description without its markup.
 */
#include <youtrack_client/models/links.hpp>

#include <algorithm>

namespace youtrack_client::models {

std::optional<std::string> IssueLink::resolve_verb() const {
  // A missing direction, or one other than exactly "INWARD", reads from source to target.
  if (direction && *direction == "INWARD") {
    return link_type.target_to_source;
  }
  return link_type.source_to_target;
}

bool CommandAssist::has_errors() const {
  return std::any_of(commands.begin(), commands.end(),
                     [](const ParsedCommand& c) { return c.error; });
}

std::string ParsedCommand::description_text() const {
  std::string out;
  out.reserve(description.size());
  bool in_markup = false;
  // '<' and '>' are ASCII, so walking bytes keeps every other character whole.
  for (const char c : description) {
    // "Set <b>x</b>" gives "Set x"; a '<' that is never closed drops the rest.
    if (c == '<') {
      in_markup = true;
    } else if (c == '>') {
      in_markup = false;
    } else if (!in_markup) {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace youtrack_client::models
