/*
 * Gives the tool handlers shared helpers: a builder for one-line `key=value` texts, a check for
 * ids used in request paths, and the JSON wrapper for dry-run answers. The builder is used as a
 * chain on a temporary, each step handing its items to the next until the last one joins them.
 */
#include <tixhub/tools/util.hpp>

#include <string>

#include <fmt/format.h>
#include <youtrack_client/api/core.hpp>

namespace tixhub::tools::util {

namespace {

std::string item(std::string_view key, std::string_view value) {
  std::string out;
  out.reserve(key.size() + 1 + value.size());
  out.append(key).push_back('=');
  out.append(value);
  return out;
}

}  // namespace

// Callable only on an rvalue. Inside the method `*this` is still an lvalue, so the explicit move
// is what hands the items on without copying them.
Summary Summary::add(std::string_view key, std::string_view value) && {
  m_items.push_back(item(key, value));
  return std::move(*this);
}

Summary Summary::add(std::string_view key, std::uint32_t value) && {
  m_items.push_back(item(key, std::to_string(value)));
  return std::move(*this);
}

// Absent values leave no trace, while a present but empty string is written as `key=`.
Summary Summary::opt(std::string_view key, const std::optional<std::string>& value) && {
  if (value) {
    m_items.push_back(item(key, *value));
  }
  return std::move(*this);
}

Summary Summary::opt(std::string_view key, std::optional<std::uint32_t> value) && {
  if (value) {
    m_items.push_back(item(key, std::to_string(*value)));
  }
  return std::move(*this);
}

Summary Summary::opt(std::string_view key, std::optional<std::size_t> value) && {
  if (value) {
    m_items.push_back(item(key, std::to_string(*value)));
  }
  return std::move(*this);
}

// A present false is written as `key=false`, which keeps it apart from an absent value.
Summary Summary::opt(std::string_view key, std::optional<bool> value) && {
  if (value) {
    m_items.push_back(item(key, *value ? "true" : "false"));
  }
  return std::move(*this);
}

Summary Summary::flag(std::string_view key, bool value) && {
  m_items.push_back(item(key, value ? "true" : "false"));
  return std::move(*this);
}

// Puts a space before every item but the first, found by comparing addresses: `a=1` and `b=2` give
// `a=1 b=2`, and no items give an empty string.
std::string Summary::finish() && {
  std::string out;
  for (const auto& i : m_items) {
    if (&i != &m_items.front()) {
      out.push_back(' ');
    }
    out += i;
  }
  return out;
}

// Returns the very `value` passed in, so a caller that keeps the reference must keep the string
// alive too.
const std::string& path_argument(std::string_view name, const std::string& value) {
  try {
    // Called for its exception alone.
    youtrack_client::api::path_id(value);
  } catch (const youtrack_client::api::ApiError& e) {
    throw mcp::RpcError(mcp::error_code::k_invalid_params,
                        fmt::format("invalid {}: {}", name, e.message()));
  }
  return value;
}

std::string dry_run_envelope_text(std::string_view tool, std::string args,
                                  std::optional<mcp::Json> preview) {
  mcp::Json envelope = mcp::Json::object();
  envelope["dry_run"] = true;
  envelope["applied"] = false;
  envelope["tool"] = tool;
  envelope["args"] = std::move(args);
  // Without a preview the key is missing altogether, not null.
  if (preview) {
    envelope["preview"] = std::move(*preview);
  }
  return json(envelope);
}

}  // namespace tixhub::tools::util
