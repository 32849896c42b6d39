#pragma once
// `tix list`: the issue listing, grouped by project unless told otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <tix/output.hpp>
#include <youtrack_client/models/issue.hpp>

namespace tix::commands::list {

enum class ListGroupBy { Project, None };

struct ListArgs {
  std::optional<std::string> sprint;
  std::optional<std::string> assignee;
  std::optional<std::string> issue_type;
  std::optional<std::string> query;
  std::optional<std::uint32_t> top;
  std::optional<std::uint32_t> skip;
  bool all = false;
  bool include_resolved = false;
  ListGroupBy group_by = ListGroupBy::Project;
  bool custom_fields = false;
  bool json = false;
  friend bool operator==(const ListArgs&, const ListArgs&) = default;
};

cli::Row row();
// Loads the active instance and lists its issues (the configured board narrows the query).
void run(const ListArgs& args, Context& context);

// The number after the last '-' (an optional leading '+'); 0 when there is none, it is not a
// decimal number or it does not fit in 64 bits.
std::uint64_t issue_number(std::string_view id);

// Project: stable sort on (text before the last '-', issue_number). None: server order.
void apply_grouping(std::vector<youtrack_client::models::Issue>& issues, ListGroupBy group_by);

// The issue table, then "N issue(s)".
void render_issues_table(const std::vector<youtrack_client::models::Issue>& issues,
                         std::ostream& out);

// The JSON row of `tix list --json`.
output::Json list_row(const youtrack_client::models::Issue& issue, bool with_custom_fields);

}  // namespace tix::commands::list
