#pragma once
// YouTrack search queries and command texts built from a user's filter words.

#include <optional>
#include <string>
#include <string_view>

namespace youtrack_client::query {

// The issue-listing query: "#Unresolved" (unless include_resolved), one assignee part
// ("for:me" for none, "" or "me"; "assignee: unassigned"; else "for: <assignee>"),
// "Type: <type>" when given, and "Board <board>: {<sprint>}" when a sprint is given.
// Throws common::Error when a sprint is given and the board is empty after trimming.
std::string build_query(std::optional<std::string_view> sprint,
                        std::optional<std::string_view> assignee,
                        std::optional<std::string_view> issue_type,
                        std::optional<std::string_view> board, bool include_resolved);

// The command "Board {<board>} {<sprint>}" that puts an issue into a board's sprint.
// Throws common::Error when either name holds '{' or '}', which would end the braces early
// and let the rest of the name run as further command words.
std::string build_apply_sprint_command(std::string_view board, std::string_view sprint);

}  // namespace youtrack_client::query
