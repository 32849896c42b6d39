#pragma once
// What every tool shares: the one-line argument summary, the rendering of results, the
// dry-run envelope and the conventions of argument records.
//
// An argument record is a described record (youtrack_client/json/describe.hpp) whose last
// member is `std::optional<bool> dry_run` and which summarises itself with a member
// `std::string log_summary() const`. Its field table drives both the reader and the input
// schema.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tixhub/mcp/rpc.hpp>
#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/json/write.hpp>

namespace tixhub::tools::util {

// The description of `dry_run` in the schemas of mutating tools.
inline constexpr std::string_view k_dry_run_doc =
    "Preview only: when true the write is skipped and the call returns what\n"
    "it would have sent.";

// The description of `issue_id` in the schemas of the issue tools.
inline constexpr std::string_view k_issue_id_doc =
    "Issue ID, either the readable ID (e.g. `PROJ-123`) or the database ID.";

// `value` when it can stand as one segment of a request path; otherwise -32602 naming the
// argument, before anything is sent: an empty id, "." or ".." would reach another resource.
const std::string& path_argument(std::string_view name, const std::string& value);

// key=value items joined by single spaces. Values are written as held: no quotes, no escapes.
// Each step takes the summary by value and returns it, so a record's summary is one chain:
//   return Summary().add("issue_id", a.issue_id).opt("limit", a.limit).finish();
class Summary {
 public:
  Summary add(std::string_view key, std::string_view value) &&;
  Summary add(std::string_view key, std::uint32_t value) &&;
  Summary opt(std::string_view key, const std::optional<std::string>& value) &&;
  Summary opt(std::string_view key, std::optional<std::uint32_t> value) &&;
  Summary opt(std::string_view key, std::optional<std::size_t> value) &&;
  Summary opt(std::string_view key, std::optional<bool> value) &&;
  // key=true or key=false, always present.
  Summary flag(std::string_view key, bool value) &&;
  std::string finish() &&;

 private:
  std::vector<std::string> m_items;
};

// What a call acts on, never free text and never `dry_run`: built with Summary, the same
// text for the same record.
template <typename T>
concept LogArgs = requires(const T& args) {
  { args.log_summary() } -> std::convertible_to<std::string>;
};

template <typename T>
concept ToolArgs = youtrack_client::json::Record<T> && LogArgs<T> && requires(const T& args) {
  { args.dry_run } -> std::convertible_to<std::optional<bool>>;
};

template <LogArgs T>
std::string log_summary(const T& args) {
  return args.log_summary();
}

// True only when the record holds dry_run and it is true.
template <ToolArgs T>
bool dry_run_set(const T& args) {
  return args.dry_run.value_or(false);
}

// Pretty JSON (two-space indent, no final line break) of a record, a list or a JSON value.
// Writing cannot fail: invalid UTF-8 in texts is replaced.
template <typename T>
std::string json(const T& value) {
  return youtrack_client::json::to_pretty(value);
}

// The answer of a mutating tool under dry_run: {"dry_run": true, "applied": false, "tool",
// "args": the record's summary, "preview" only when given}, rendered by json().
std::string dry_run_envelope_text(std::string_view tool, std::string args,
                                  std::optional<mcp::Json> preview);

template <ToolArgs T>
std::string dry_run_envelope(std::string_view tool, const T& args,
                             std::optional<mcp::Json> preview = std::nullopt) {
  return dry_run_envelope_text(tool, log_summary(args), std::move(preview));
}

}  // namespace tixhub::tools::util
