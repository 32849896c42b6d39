// YouTrack's answers go through the typed reader. The first byte picks the record, the rest is
// the answer body. A body is either refused with ReadError or read, and the record can be
// written; where the DOM parser takes the same text (it refuses what is not UTF-8, which the
// typed reader tolerates and the writer repairs), the value reader reads the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <youtrack_client/json/error.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/models/all.hpp>

namespace json = youtrack_client::json;
namespace models = youtrack_client::models;

namespace {

template <typename T>
void check(std::string_view text) {
  T record;
  try {
    record = json::from_text<T>(text);
  } catch (const json::ReadError&) {
    return;
  }
  const auto written = json::to_value(record);
  const auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    return;
  }
  if (json::to_value(json::from_value<T>(parsed)) != written) {
    std::abort();
  }
}

using Check = void (*)(std::string_view);

constexpr Check k_checks[] = {
    check<models::Issue>,
    check<std::vector<models::Issue>>,
    check<models::IssueInspect>,
    check<models::CustomField>,
    check<models::Article>,
    check<std::vector<models::Article>>,
    check<models::AgileBoard>,
    check<models::Sprint>,
    check<models::Project>,
    check<std::vector<models::ProjectCustomField>>,
    check<std::vector<models::Activity>>,
    check<models::IssueComment>,
    check<std::vector<models::WorkItemFull>>,
    check<models::Attachment>,
    check<std::vector<models::IssueLink>>,
    check<models::User>,
    check<models::UserGroup>,
    check<models::ProjectTeam>,
    check<models::CommandAssist>,
    check<models::ServerConfig>,
    check<models::Timeline>,
    check<models::VcsProcessor>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  k_checks[data[0] % std::size(k_checks)](text);
  return 0;
}
