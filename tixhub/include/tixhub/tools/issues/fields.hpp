#pragma once
// The custom fields of one issue, and the record of the tools that take only an issue id.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::issues {

// list_issue_custom_fields, list_issue_links, list_issue_attachments: read-only, one issue.
struct IssueIdArgs {
  std::string issue_id;
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("issue_id", issue_id).finish(); }
};

// clear_issue_field
struct ClearIssueFieldArgs {
  std::string issue_id;
  std::string field_name;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().add("issue_id", issue_id).add("field_name", field_name).finish();
  }
};

// Every custom field with its value exactly as YouTrack sends it.
std::string list_custom_fields(const tixhub::server::ToolContext& context, IssueIdArgs args);
// {"ok": true, "issue_id", "field_name", "value": null}; YouTrack's refusal verbatim.
std::string clear_issue_field(const tixhub::server::ToolContext& context, ClearIssueFieldArgs args);

tixhub::server::ToolRows field_rows();

}  // namespace tixhub::tools::issues

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::IssueIdArgs> {
  using T = tixhub::tools::issues::IssueIdArgs;
  static constexpr std::string_view name = "IssueIdArgs";
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::ClearIssueFieldArgs> {
  using T = tixhub::tools::issues::ClearIssueFieldArgs;
  static constexpr std::string_view name = "ClearIssueFieldArgs";
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("field_name", &T::field_name, Read::Required, Write::Always,
                            "Name of the single-value custom field to clear, exactly as\n"
                            "`list_issue_custom_fields` reports it (e.g. `AI Agent`, `Due Date`)."),
                      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
                            tixhub::tools::util::k_dry_run_doc));
};
