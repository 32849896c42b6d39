#pragma once
// Shared set-up of the `tix project` command tests: a default instance on the fake YouTrack,
// canned projects and users, and the requests the command sent. The fake itself fails a test
// that sends an unscripted request or leaves a route scripted with `on` uncalled.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "cmd_run.hpp"

namespace tix_cmd_test {

using Json = nlohmann::ordered_json;
using tix_test::Answer;

// ABC with a leader and a two-line description; OLD archived, without a leader.
inline constexpr std::string_view k_abc =
    R"({"id":"0-1","shortName":"ABC","name":"Alpha","description":"First\nsecond","archived":false,)"
    R"("leader":{"id":"1-1","login":"ann","fullName":"Ann Lee","email":"ann@x","banned":false}})";
inline constexpr std::string_view k_old =
    R"({"id":"0-2","shortName":"OLD","name":"Old","description":"","archived":true,"leader":null})";

inline std::string json_list(const std::vector<std::string_view>& items) {
  return fmt::format("[{}]", fmt::join(items, ","));
}

inline std::string user_json(std::string_view id, std::string_view login,
                             std::string_view full_name = "") {
  return Json{
      {"id", id}, {"login", login}, {"fullName", full_name}, {"email", ""}, {"banned", false}}
      .dump();
}

inline std::string denied(std::string_view action, std::string_view permission) {
  return fmt::format("permission denied: {} requires the '{}' permission for your YouTrack account",
                     action, permission);
}

class ProjectCmdTest : public CmdTest {
 protected:
  void SetUp() override { add_instance("acme", true); }

  // The project list answered to every read of it (ABC and OLD unless given).
  void serve_projects(std::vector<Answer> answers = {}) {
    if (answers.empty()) {
      answers.push_back(Answer::json(200, json_list({k_abc, k_old})));
    }
    server().on("GET", "/api/admin/projects", std::move(answers));
  }

  // "METHOD /path" of every request, query left out, in order.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (const auto& r : server().requests()) {
      out.push_back(r.method + " " + r.target.substr(0, r.target.find('?')));
    }
    return out;
  }

  // The one request to that method and path.
  tix_test::RecordedRequest only(std::string_view method, std::string_view path) {
    const auto found = server().requests_to(method, path);
    EXPECT_EQ(found.size(), 1u) << method << " " << path;
    return found.empty() ? tix_test::RecordedRequest{} : found.front();
  }

  // What tix printed for a failure: "Error: <outer>" and its one cause.
  static std::string failure(std::string_view outer, std::string_view cause) {
    return fmt::format("Error: {}\n\nCaused by:\n    {}\n", outer, cause);
  }
};

}  // namespace tix_cmd_test
