// list_tags, list_issue_tags, add_issue_tag and remove_issue_tag against the fake YouTrack.

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

const std::string k_tags = "/api/tags?fields=id,name&$top=100&$skip=0";
const std::string k_create = "/api/tags?fields=id,name";
const std::string k_attach = "/api/issues/P-1/tags?fields=id,name";
const std::string k_issue_tags = "/api/issues/P-1/tags?fields=id,name&$top=100&$skip=0";

// The issue's tags before and after the detach: one route answering twice.
Route issue_tags(std::string before, std::string after) {
  return {"GET",
          k_issue_tags,
          {Answer::json(200, std::move(before)), Answer::json(200, std::move(after))}};
}

class TagToolTest : public ToolCaseTest {};

TEST_P(TagToolTest, Answers) {
  run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, TagToolTest,
    ::testing::Values(
        Case{"ListTagsTakesNoArguments",
             "list_tags",
             R"({"issue_id":"ignored"})",
             {get(k_tags, R"([{"id":"t1","name":"backend","color":{"id":"3"}},{"id":"t2"}])")},
             {sent_get(k_tags)},
             ok(R"([{"id":"t1","name":"backend"},{"id":"t2","name":""}])")},
        Case{"ListIssueTags",
             "list_issue_tags",
             R"({"issue_id":"P-1"})",
             {get(k_issue_tags, "[]")},
             {sent_get(k_issue_tags)},
             ok("[]")},
        Case{"AddAttachesTheExactTrimmedName",
             "add_issue_tag",
             R"({"issue_id":"P-1","tag":"  backend  "})",
             {get(k_tags, R"([{"id":"t2","name":"Backend"},{"id":"t1","name":"backend"}])"),
              post(k_attach, R"({"id":"t1","name":"backend"})")},
             {sent_get(k_tags), sent_post(k_attach, R"({"id":"t1"})")},
             ok(R"({"issue_id":"P-1","tag":{"id":"t1","name":"backend"},"created":false})")},
        Case{"AddCreatesOnlyWhenAskedAndNoneMatches",
             "add_issue_tag",
             R"({"issue_id":"P-1","tag":"fresh","create":true})",
             {get(k_tags, R"([{"id":"t1","name":"Fresh"}])"),
              post(k_create, R"({"id":"t9","name":"fresh"})"),
              post(k_attach, R"({"id":"t9","name":"fresh"})")},
             {sent_get(k_tags), sent_post(k_create, R"({"name":"fresh"})"),
              sent_post(k_attach, R"({"id":"t9"})")},
             ok(R"({"issue_id":"P-1","tag":{"id":"t9","name":"fresh"},"created":true})")},
        Case{"AddWithCreateStillAttachesAnExistingTag",
             "add_issue_tag",
             R"({"issue_id":"P-1","tag":"x","create":true})",
             {get(k_tags, R"([{"id":"t1","name":"x"}])"),
              post(k_attach, R"({"id":"t1","name":"x"})")},
             {sent_get(k_tags), sent_post(k_attach, R"({"id":"t1"})")},
             ok(R"({"issue_id":"P-1","tag":{"id":"t1","name":"x"},"created":false})")},
        Case{"AddRefusesAnAmbiguousName",
             "add_issue_tag",
             R"({"issue_id":"P-1","tag":"x","create":true})",
             {get(k_tags,
                  R"([{"id":"t1","name":"x"},{"id":"t3","name":"y"},{"id":"t2","name":"x"}])")},
             {sent_get(k_tags)},
             rpc(-32603,
                 "tag 'x' is ambiguous: 2 visible tags share that name (t1, t2); this command "
                 "will not guess which one to attach")},
        Case{
            "AddOfAnUnknownNameNamesTheNearOnes",
            "add_issue_tag",
            R"({"issue_id":"P-1","tag":"Backend"})",
            {get(
                k_tags,
                R"([{"id":"1","name":"backend-api"},{"id":"2","name":"Back"},{"id":"3","name":"frontend"},
                      {"id":"4","name":"backend-api"},{"id":"5","name":"Backend ops"}])")},
            {sent_get(k_tags)},
            rpc(-32603,
                "no tag named 'Backend' exists (did you mean: backend-api, Back, Backend ops); "
                "pass --create (CLI) or `create: true` (MCP) to create it")},
        Case{"AddOfABlankNameSendsNothing",
             "add_issue_tag",
             R"({"issue_id":"P-1","tag":" \t "})",
             {},
             {},
             rpc(-32603, "tag name is required")},
        Case{"AddKeepsTheCreatedTagWhenTheAttachFails",
             "add_issue_tag",
             R"({"issue_id":"P-1","tag":"fresh","create":true})",
             {get(k_tags, "[]"), post(k_create, R"({"id":"t9","name":"fresh"})"),
              fail("POST", k_attach, 404, "no issue")},
             {sent_get(k_tags), sent_post(k_create, R"({"name":"fresh"})"),
              sent_post(k_attach, R"({"id":"t9"})")},
             rpc(-32603, "HTTP 404 from {base}" + k_attach + ": no issue")},
        Case{
            "AddDryRunSendsNothing",
            "add_issue_tag",
            R"({"issue_id":"P-7","tag":" nope ","create":false,"dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"add_issue_tag","args":"issue_id=P-7 tag= nope  create=false"})")},
        Case{"RemovePrefersAnIdAndRereads",
             "remove_issue_tag",
             R"({"issue_id":"P-1","tag":"t2"})",
             {issue_tags(R"([{"id":"t1","name":"t2"},{"id":"t2","name":"x"}])",
                         R"([{"id":"t1","name":"t2"}])"),
              del("/api/issues/P-1/tags/t2")},
             {sent_get(k_issue_tags), sent_delete("/api/issues/P-1/tags/t2"),
              sent_get(k_issue_tags)},
             ok(R"({"issue_id":"P-1","tag":{"id":"t2","name":"x"},"removed":true})")},
        Case{"RemoveOfATagTheIssueLacks",
             "remove_issue_tag",
             R"({"issue_id":"P-1","tag":" backend"})",
             {get(k_issue_tags, R"([{"id":"t1","name":"backend"},{"id":"t2","name":"ui"}])")},
             {sent_get(k_issue_tags)},
             rpc(-32603, "P-1 has no tag ' backend'; attached tags: backend, ui")},
        Case{"RemoveFromAnIssueWithoutTags",
             "remove_issue_tag",
             R"({"issue_id":"P-1","tag":"backend"})",
             {get(k_issue_tags, "[]")},
             {sent_get(k_issue_tags)},
             rpc(-32603, "P-1 has no tag 'backend'; attached tags: (none)")},
        Case{"RemoveRefusesAnAmbiguousName",
             "remove_issue_tag",
             R"({"issue_id":"P-1","tag":"x"})",
             {get(k_issue_tags, R"([{"id":"t1","name":"x"},{"id":"t2","name":"x"}])")},
             {sent_get(k_issue_tags)},
             rpc(-32603,
                 "tag 'x' is ambiguous on P-1: 2 attached tags share that name (t1, t2); pass "
                 "the tag id instead")},
        Case{"RemoveThatYouTrackIgnoredIsReported",
             "remove_issue_tag",
             R"({"issue_id":"P-1","tag":"x"})",
             {issue_tags(R"([{"id":"t1","name":"x"}])", R"([{"id":"t1","name":"x"}])"),
              del("/api/issues/P-1/tags/t1")},
             {sent_get(k_issue_tags), sent_delete("/api/issues/P-1/tags/t1"),
              sent_get(k_issue_tags)},
             rpc(-32603,
                 "tag 't1' was not removed from P-1; the API accepted the request but the tag is "
                 "still attached")},
        Case{
            "RemoveDryRunSendsNothing",
            "remove_issue_tag",
            R"({"issue_id":"P-7","tag":"backend","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"remove_issue_tag","args":"issue_id=P-7 tag=backend"})")}),
    case_name);

}  // namespace
