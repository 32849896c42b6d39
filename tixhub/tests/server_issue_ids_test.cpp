// Ids that would change which resource a request path names are argument errors, refused before
// anything is sent, whichever tool takes them.

#include <fmt/format.h>

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

struct Taker {
  std::string tool;
  std::string argument;   // the argument the id is given as
  std::string arguments;  // JSON with {id} where the id goes
};

// delete_work_item stands twice because it takes two ids, each tried with the other one valid.
// set_issue_schedule is given a date, since its date writes put the id in the path, while an
// estimation goes to /api/commands with the id in the body.
const std::vector<Taker> k_takers = {
    {"get_issue", "issue_id", R"({"issue_id":{id}})"},
    {"update_issue", "issue_id", R"({"issue_id":{id},"summary":"s"})"},
    {"delete_issue", "issue_id", R"({"issue_id":{id}})"},
    {"list_comments", "issue_id", R"({"issue_id":{id}})"},
    {"add_comment", "issue_id", R"({"issue_id":{id},"text":"t"})"},
    {"list_work_items", "issue_id", R"({"issue_id":{id}})"},
    {"add_work_item", "issue_id", R"({"issue_id":{id},"minutes":5,"description":"d"})"},
    {"delete_work_item", "issue_id", R"({"issue_id":{id},"work_item_id":"w1"})"},
    {"delete_work_item", "work_item_id", R"({"issue_id":"P-1","work_item_id":{id}})"},
    {"list_issue_tags", "issue_id", R"({"issue_id":{id}})"},
    {"add_issue_tag", "issue_id", R"({"issue_id":{id},"tag":"x"})"},
    {"remove_issue_tag", "issue_id", R"({"issue_id":{id},"tag":"x"})"},
    {"list_issue_custom_fields", "issue_id", R"({"issue_id":{id}})"},
    {"clear_issue_field", "issue_id", R"({"issue_id":{id},"field_name":"F"})"},
    {"set_issue_schedule", "issue_id", R"({"issue_id":{id},"due_date":"2025-01-01"})"},
};

// Pairs each taker with each bad id: 15 takers and 3 ids make 45 cases.
std::vector<Case> cases() {
  const std::vector<std::pair<std::string, std::string>> ids = {
      {"Empty", ""}, {"Dot", "."}, {"DotDot", ".."}};
  std::vector<Case> out;
  for (const auto& t : k_takers) {
    for (const auto& [label, id] : ids) {
      const std::string reason = id.empty()
                                     ? "an empty id cannot be used in a request path"
                                     : fmt::format("id '{}' cannot be used in a request path", id);
      // Routes and expected requests stay empty, which states that nothing may be sent.
      Case c;
      // The argument is part of the name because googletest needs unique names and
      // delete_work_item comes up under two arguments.
      c.name = t.tool + "_" + t.argument + "_" + label;
      c.tool = t.tool;
      // dump() brings the quotes, which is why the templates have none around {id}; the empty id
      // becomes a pair of quotes.
      c.arguments = replace_all(t.arguments, "{id}", Json(id).dump());
      c.outcome = rpc(-32602, fmt::format("invalid {}: {}", t.argument, reason));
      out.push_back(std::move(c));
    }
  }
  return out;
}

class PathIdTest : public ToolCaseTest {};

TEST_P(PathIdTest, IsAnArgumentErrorBeforeAnyRequest) {
  run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tools, PathIdTest, ::testing::ValuesIn(cases()), case_name);

// Where the id travels in a request body, YouTrack is the judge.
TEST_F(PathIdTest, CommandsSendAnEmptyIdInTheirBody) {
  // Builds its Case here, as a TEST_F has no parameter and must not call GetParam(). The empty id
  // is sent, and the refusal comes back as -32603, not -32602.
  run(Case{
      "CommandsSendAnEmptyIdInTheirBody",
      "set_issue_schedule",
      R"({"issue_id":"","estimation_minutes":30})",
      {fail("POST", "/api/commands", 400, "no issue")},
      {sent_post("/api/commands", R"({"query":"Estimation 30m","issues":[{"idReadable":""}]})")},
      rpc(-32603, "HTTP 400 from {base}/api/commands: no issue")});
}

}  // namespace
