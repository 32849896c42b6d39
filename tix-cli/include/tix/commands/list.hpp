#pragma once
// `tix list`: the issue listing, grouped by project unless told otherwise.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <tix/cli/cli.hpp>
#include <tix/output.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/issue.hpp>

namespace tix::commands::list {

// Throws common::Error on failure; output goes to standard output.
void run(cli::ListArgs args, const cli::ConfigPath& config, const cli::InstanceName& instance);

// The listing itself, given the client and the configured board ("" for none).
void list(const cli::ListArgs& args, const youtrack_client::client::Client& client,
          std::string_view board, std::ostream& out);

// The number after the last '-' (an optional leading '+'); 0 when there is none, it is not a
// decimal number or it does not fit in 64 bits.
std::uint64_t issue_number(std::string_view id);

// Project: stable sort on (text before the last '-', issue_number). None: server order.
void apply_grouping(std::vector<youtrack_client::models::Issue>& issues, cli::ListGroupBy group_by);

// The issue table, then "N issue(s)".
void render_issues_table(const std::vector<youtrack_client::models::Issue>& issues,
                         std::ostream& out);

// The JSON row of `tix list --json`.
output::Json list_row(const youtrack_client::models::Issue& issue, bool with_custom_fields);

}  // namespace tix::commands::list
