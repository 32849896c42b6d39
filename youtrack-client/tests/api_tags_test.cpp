/*
 * Covers the tag commands from name lookup to removal. Adding a tag is split in two:
 * plan_add_issue_tag only reads the visible tags and decides between an existing id, creation or
 * refusal, and create_tag and add_issue_tag then do the writing. Removal resolves what the user
 * typed against the tags attached to the issue, deletes by id and reads the list again to confirm.
 * The pure helpers for suggestions and previews are tested without a server.
 */
#include <youtrack_client/api/tags.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view k_tags = "/api/tags?fields=id,name&$top=100&$skip=0";

// Ids are t0, t1 and so on by position, so two tags with the same name still differ by id.
std::vector<models::Tag> tags_named(std::vector<std::string> names) {
  std::vector<models::Tag> tags;
  for (std::size_t i = 0; i < names.size(); ++i) {
    models::Tag t;
    t.id = fmt::format("t{}", i);
    t.name = names[i];
    tags.push_back(t);
  }
  return tags;
}

struct NearCase {
  std::string name;
  std::string wanted;
  std::vector<std::string> tags;
  // Expected names in the order of the tags list, with their original letter case.
  std::vector<std::string> near;
};

class NearTagNamesTest : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearTagNamesTest, SubstringEitherWayAtMostFiveOnce) {
  EXPECT_EQ(near_tag_names(GetParam().wanted, tags_named(GetParam().tags)), GetParam().near);
}

// Matching ignores case, beyond ASCII too, and works in both directions: "defect" is found inside
// "defect-triage", and "UI" is found inside "frontend-ui". An empty tag name is a substring of
// everything, so it has to be left out explicitly. In AtMostFive all seven names match and the
// first five are kept in list order. A repeated name is shown once.
INSTANTIATE_TEST_SUITE_P(
    Table, NearTagNamesTest,
    ::testing::Values(
        NearCase{"CaseInsensitive",
                 "defect",
                 {"Defect", "defect-triage", "Backend", "UI"},
                 {"Defect", "defect-triage"}},
        NearCase{"AtMostFive",
                 "bug",
                 {"bug1", "bug2", "bug3", "xbug", "bugs", "bug6", "bug7"},
                 {"bug1", "bug2", "bug3", "xbug", "bugs"}},
        NearCase{"WantedContainsTag", "frontend-ui", {"", "UI", "Backend"}, {"UI"}},
        NearCase{"EachNameOnce", "ops", {"ops-team", "ops-team", "DevOps"}, {"ops-team", "DevOps"}},
        NearCase{"UnicodeLowering", "ÉTÉ", {"été-2024", "hiver"}, {"été-2024"}},
        NearCase{"Nothing", "zzz", {"a", "b"}, {}}),
    [](const auto& info) { return info.param.name; });

// The suffix brings its own leading space and is empty when there is nothing to suggest, so
// callers can append it to a message without a check.
TEST(SuggestionTest, SuffixOrNothing) {
  EXPECT_EQ(suggestion({}), "");
  EXPECT_EQ(suggestion({"Defect", "defect-triage"}), " (did you mean: Defect, defect-triage)");
}

// Preview text shows ids as typed, so "P/1" keeps its slash here, while the requests that are
// really sent percent-encode it. The id in the body is empty because a tag that is still to be
// created has none yet.
TEST(TagPreviewTest, EndpointsShowRawIds) {
  AddTagPlan plan{"P/1", "urgent", "", true};
  EXPECT_EQ(plan.endpoint(), "POST /api/issues/P/1/tags");
  EXPECT_EQ(plan.body().dump(), R"({"id":""})");
  EXPECT_EQ(remove_tag_endpoint("P/1", "6-2"), "DELETE /api/issues/P/1/tags/6-2");
}

struct PlanCase {
  std::string name;
  std::string tags_json;
  std::string wanted;
  bool create;
  std::string tag_id;  // expected plan tag id
  bool plan_create;
  std::string error;  // when refused
};

// The answer to the tag listing is the only thing that varies on the server side; each case pairs
// it with a wanted name and the create flag.
class PlanAddTagTest : public ApiTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(PlanAddTagTest, ResolvesExactNameOrRefuses) {
  const auto& c = GetParam();
  server.on("GET", std::string(k_tags), Answer::json(200, c.tags_json));
  if (!c.error.empty()) {
    auto error = api_error_of([&] { plan_add_issue_tag(client, "P-1", c.wanted, c.create); });
    EXPECT_EQ(error.message(), c.error);
    return;
  }
  auto plan = plan_add_issue_tag(client, "P-1", c.wanted, c.create);
  EXPECT_EQ(plan.issue_id, "P-1");
  // The name is fixed, so each case that succeeds must ask for "urgent" once surrounding spaces
  // are trimmed.
  EXPECT_EQ(plan.tag_name, "urgent");
  EXPECT_EQ(plan.tag_id, c.tag_id);
  EXPECT_EQ(plan.create, c.plan_create);
  // Planning costs one read and writes nothing, even when the plan is to create the tag.
  EXPECT_EQ(server.requests().size(), 1u);
}

// The name must match exactly, including case: "  urgent " is trimmed and picks id 6, not "Urgent"
// with id 5. For the same reason Create plans a new tag although "Urgent" exists. Two tags with
// the same exact name are refused even with create set, since creating a third would not settle
// which one is meant. Near names appear only in the refusal for a missing tag.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanAddTagTest,
    ::testing::Values(
        PlanCase{"Existing", R"([{"id":"5","name":"Urgent"},{"id":"6","name":"urgent"}])",
                 "  urgent ", false, "6", false, ""},
        PlanCase{"Create", R"([{"id":"5","name":"Urgent"}])", "urgent", true, "", true, ""},
        PlanCase{"Ambiguous", R"([{"id":"9","name":"urgent"},{"id":"3","name":"urgent"}])",
                 "urgent", true, "", false,
                 "tag 'urgent' is ambiguous: 2 visible tags share that name (9, 3); this command "
                 "will not guess which one to attach"},
        PlanCase{
            "MissingWithSuggestions",
            R"([{"id":"1","name":"Defect"},{"id":"2","name":"defect-triage"},{"id":"3","name":"Backend"},{"id":"4","name":"UI"}])",
            "defect", false, "", false,
            "no tag named 'defect' exists (did you mean: Defect, defect-triage); pass "
            "--create (CLI) or `create: true` (MCP) to create it"},
        PlanCase{"MissingWithoutSuggestions", R"([{"id":"1","name":"x"}])", "urgent", false, "",
                 false,
                 "no tag named 'urgent' exists; pass --create (CLI) or `create: true` (MCP) to "
                 "create it"}),
    [](const auto& info) { return info.param.name; });

using TagTest = ApiTest;

// Blank means empty after trimming spaces and tabs, and it is checked before the tag list is read,
// so the request log stays empty.
TEST_F(TagTest, BlankNamesAreRefusedWithoutRequests) {
  EXPECT_EQ(api_error_of([&] { plan_add_issue_tag(client, "P-1", "   ", true); }).message(),
            "tag name is required");
  EXPECT_EQ(api_error_of([&] { create_tag(client, " \t"); }).message(), "tag name is required");
  EXPECT_TRUE(server.requests().empty());
}

// The name is trimmed before it is sent, and the id from the create response is what gets
// attached. "P#1" must go out as P%231, because a bare # would start a URL fragment and cut the
// path short.
TEST_F(TagTest, CreateThenAttach) {
  server.on("POST", "/api/tags", Answer::json(200, R"({"id":"7-1","name":"urgent"})"));
  server.on("POST", "/api/issues/P%231/tags", Answer::json(200, R"({"id":"7-1","name":"urgent"})"));
  auto tag = create_tag(client, " urgent ");
  EXPECT_EQ(tag.id, "7-1");
  add_issue_tag(client, "P#1", tag.id);
  auto create = only("POST", "/api/tags");
  EXPECT_EQ(create.target, "/api/tags?fields=id,name");
  EXPECT_EQ(create.body, R"({"name":"urgent"})");
  auto attach = only("POST", "/api/issues/P%231/tags");
  EXPECT_EQ(attach.target, "/api/issues/P%231/tags?fields=id,name");
  EXPECT_EQ(attach.body, R"({"id":"7-1"})");
}

// Exactly one of id and error is filled in; the test picks its branch by whether error is empty.
struct ResolveCase {
  std::string name;
  std::string attached;
  std::string given;
  std::string id;  // resolved id
  std::string error;
};

class ResolveIssueTagTest : public ApiTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveIssueTagTest, IdFirstThenUniqueName) {
  server.on("GET", "/api/issues/P-1/tags?fields=id,name&$top=100&$skip=0",
            Answer::json(200, GetParam().attached));
  if (!GetParam().error.empty()) {
    EXPECT_EQ(api_error_of([&] { resolve_issue_tag(client, "P-1", GetParam().given); }).message(),
              GetParam().error);
    return;
  }
  EXPECT_EQ(resolve_issue_tag(client, "P-1", GetParam().given).id, GetParam().id);
}

// In IdBeatsName "y" is the name of the first tag and the id of the second, and the id wins. That
// is why the ambiguity message can tell the user to pass an id. Unlike the add path, the given
// text is not trimmed: " a" does not find "a", and the message quotes it with its space.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveIssueTagTest,
    ::testing::Values(
        ResolveCase{"IdBeatsName", R"([{"id":"x","name":"y"},{"id":"y","name":"z"}])", "y", "y",
                    ""},
        ResolveCase{"ByName", R"([{"id":"1","name":"a"},{"id":"2","name":"b"}])", "b", "2", ""},
        ResolveCase{"Ambiguous", R"([{"id":"1","name":"a"},{"id":"2","name":"a"}])", "a", "",
                    "tag 'a' is ambiguous on P-1: 2 attached tags share that name (1, 2); pass the "
                    "tag id instead"},
        ResolveCase{"Missing", R"([{"id":"1","name":"a"},{"id":"2","name":"b"}])", " a", "",
                    "P-1 has no tag ' a'; attached tags: a, b"},
        ResolveCase{"NoTags", "[]", "a", "", "P-1 has no tag 'a'; attached tags: (none)"}),
    [](const auto& info) { return info.param.name; });

// A successful DELETE is not taken as proof. The two GET answers are served in turn: the first
// still lists the tag, so the first call fails, and the second is empty, so the same call then
// succeeds. The log shows one delete and one re-read per call.
TEST_F(TagTest, RemovalIsCheckedByRereading) {
  server.on("DELETE", "/api/issues/P-1/tags/t%201", Answer::json(200, ""));
  server.on("GET", "/api/issues/P-1/tags",
            {Answer::json(200, R"([{"id":"t 1","name":"x"}])"), Answer::json(200, "[]")});
  EXPECT_EQ(api_error_of([&] { remove_issue_tag(client, "P-1", "t 1"); }).message(),
            "tag 't 1' was not removed from P-1; the API accepted the request but the tag is still "
            "attached");
  remove_issue_tag(client, "P-1", "t 1");
  EXPECT_THAT(sent(), ElementsAre("DELETE /api/issues/P-1/tags/t%201",
                                  "GET /api/issues/P-1/tags?fields=id,name&$top=100&$skip=0",
                                  "DELETE /api/issues/P-1/tags/t%201",
                                  "GET /api/issues/P-1/tags?fields=id,name&$top=100&$skip=0"));
}

}  // namespace
}  // namespace youtrack_client::api::testing
