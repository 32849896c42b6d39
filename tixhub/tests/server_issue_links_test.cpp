// list_link_types, list_issue_links, link_issues and remove_issue_link against the fake YouTrack.

#include <tixhub/tools/issues/links.hpp>

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// In the listing a null directed becomes false, while names that were not sent are left out
// instead of shown as null.
const std::string k_types =
    "/api/issueLinkTypes?fields=name,localizedName,sourceToTarget,targetToSource,directed&$top="
    "100&$skip=0";
// Serves both to find the slot to write to and to count the links afterwards, so a completed write
// expects this read twice, around the POST or DELETE.
const std::string k_slots =
    "/api/issues/P-1/links?fields=id,direction,linkType(name,localizedName,sourceToTarget,"
    "targetToSource,directed),issues(idReadable,summary)&$top=100&$skip=0";

// The slots before the write and after it: one route answering twice.
Route slots(std::string before, std::string after) {
  // The order matters: the first answer supplies the slot id for the write, the second the
  // linkedIssueCounts in the reply. Cases that fail before writing use a plain get(), as no second
  // read follows.
  return {
      "GET", k_slots, {Answer::json(200, std::move(before)), Answer::json(200, std::move(after))}};
}

// A key and value without outer braces, for slot() to place inside its object. The direction
// chooses the verb: OUTWARD reads sourceToTarget, "depends on", and INWARD reads targetToSource,
// "is required for".
const std::string k_depend =
    R"("linkType":{"name":"Depend","sourceToTarget":"depends on","targetToSource":"is required for","directed":true})";
// Both verbs are empty, so counts fall back on the type name: one issue OUTWARD and one INWARD add
// up to 2 under Relates. The listing shows the verb as an empty text instead.
const std::string k_relates =
    R"("linkType":{"name":"Relates","sourceToTarget":"","targetToSource":"","directed":false})";

// An empty direction leaves the key out altogether, and the tool then lists the slot as OUTWARD.
// The issues text is the inside of the array, objects joined by commas; empty text makes a slot
// with no links.
std::string slot(const std::string& id, const std::string& direction, const std::string& type,
                 const std::string& issues) {
  return R"({"id":")" + id + R"(",)" +
         (direction.empty() ? "" : R"("direction":")" + direction + R"(",)") + type +
         R"(,"issues":[)" + issues + "]}";
}

// The empty slot s3 must still be found, since a new "depends on" link goes there; the listing, by
// contrast, skips empty slots. Matching by verb picks s3, while the type name "depend" picks s1,
// the first slot of that type. This must stay below k_depend, because strings at this level are
// built in the order they are written.
const std::string k_before = "[" + slot("s1", "INWARD", k_depend, R"({"idReadable":"P-2"})") + "," +
                             slot("s3", "OUTWARD", k_depend, "") + "]";

// Adds no members; it gives these cases a suite name, which TEST_P and INSTANTIATE_TEST_SUITE_P
// must both use for them to run.
class LinkToolTest : public ToolCaseTest {};

TEST_P(LinkToolTest, Answers) {
  run(GetParam());
}

// Link types are matched without regard to case or outer spaces, yet answered as typed. An unknown
// one is -32603 when linking but -32602 when unlinking. Unlinking reads the target before the
// DELETE, because the argument may be a database id: 2-9 resolves to P-9, which matches the slot's
// p-9, and the DELETE then uses 2-9. If the target is not in the slot, nothing is deleted. When
// the read after a write fails, the call fails although the link has been made, so an error does
// not prove that nothing changed.
INSTANTIATE_TEST_SUITE_P(
    Tools, LinkToolTest,
    ::testing::Values(
        Case{
            "LinkTypesAreListedAsYouTrackHasThem",
            "list_link_types",
            "{}",
            {get(
                k_types,
                R"([{"name":"Depend","localizedName":"Dépend","sourceToTarget":"depends on","targetToSource":"is required for","directed":true},
                      {"name":"Relates","directed":null}])")},
            {sent_get(k_types)},
            ok(R"([{"name":"Depend","localizedName":"Dépend","sourceToTarget":"depends on","targetToSource":"is required for","directed":true},
                    {"name":"Relates","directed":false}])")},
        Case{
            "IssueLinksLeaveOutEmptySlots",
            "list_issue_links",
            R"({"issue_id":"P-1"})",
            {get(k_slots,
                 "[" + slot("s1", "INWARD", k_depend, R"({"idReadable":"P-2"})") + "," +
                     slot("s2", "", k_relates, R"({"idReadable":"P-3"},{"idReadable":"P-4"})") +
                     "," + slot("s3", "OUTWARD", k_depend, "") + "]")},
            {sent_get(k_slots)},
            ok(R"([{"link_type":"Depend","direction":"INWARD","verb":"is required for","targets":["P-2"]},
                    {"link_type":"Relates","direction":"OUTWARD","verb":"","targets":["P-3","P-4"]}])")},
        Case{
            "LinkResolvesTheVerbAndCountsAfterwards",
            "link_issues",
            R"({"issue_id":"P-1","link_type":"  Depends ON ","target_issue_id":"P-9"})",
            {slots(k_before, "[" + slot("s1", "INWARD", k_depend, R"({"idReadable":"P-2"})") + "," +
                                 slot("s3", "OUTWARD", k_depend, R"({"idReadable":"P-9"})") + "," +
                                 slot("s4", "OUTWARD", k_relates, R"({"idReadable":"P-5"})") + "," +
                                 slot("s5", "INWARD", k_relates, R"({"idReadable":"P-6"})") + "]"),
             post("/api/issues/P-1/links/s3/issues", "{}")},
            {sent_get(k_slots),
             sent_post("/api/issues/P-1/links/s3/issues", R"({"idReadable":"P-9"})"),
             sent_get(k_slots)},
            ok(R"({"ok":true,"issue_id":"P-1","link_type":"  Depends ON ","target_issue_id":"P-9",
                    "linkedIssueCounts":{"Relates":2,"depends on":1,"is required for":1}})")},
        Case{
            "LinkByTypeNameTakesTheFirstSlotOfThatType",
            "link_issues",
            R"({"issue_id":"P-1","link_type":"depend","target_issue_id":"P-9"})",
            {slots(k_before, "[]"), post("/api/issues/P-1/links/s1/issues", "{}")},
            {sent_get(k_slots),
             sent_post("/api/issues/P-1/links/s1/issues", R"({"idReadable":"P-9"})"),
             sent_get(k_slots)},
            ok(R"({"ok":true,"issue_id":"P-1","link_type":"depend","target_issue_id":"P-9","linkedIssueCounts":{}})")},
        Case{"LinkOfAnUnknownVerbIsInternal",
             "link_issues",
             R"({"issue_id":"P-1","link_type":"blocks","target_issue_id":"P-9"})",
             {get(k_slots, k_before)},
             {sent_get(k_slots)},
             rpc(-32603,
                 "link type 'blocks' not found; available verbs: depends on, is required for")},
        Case{"LinkWhoseCountsCannotBeReadFails",
             "link_issues",
             R"({"issue_id":"P-1","link_type":"depends on","target_issue_id":"P-9"})",
             {{"GET", k_slots, {Answer::json(200, k_before), Answer::text(403, "no")}},
              post("/api/issues/P-1/links/s3/issues", "{}")},
             {sent_get(k_slots),
              sent_post("/api/issues/P-1/links/s3/issues", R"({"idReadable":"P-9"})"),
              sent_get(k_slots)},
             rpc(-32603, "HTTP 403 from {base}" + k_slots + ": no")},
        Case{
            "LinkDryRunSendsNothing",
            "link_issues",
            R"({"issue_id":"P-1","link_type":"depends on","target_issue_id":"P-2","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"link_issues","args":"issue_id=P-1 link_type=depends on target_issue_id=P-2"})")},
        Case{
            "UnlinkByDatabaseIdReadsTheTargetFirst",
            "remove_issue_link",
            R"({"issue_id":"P-1","link_type":"depends on","target_issue_id":"2-9"})",
            {slots("[" + slot("s3", "OUTWARD", k_depend, R"({"idReadable":"p-9"})") + "]",
                   "[" + slot("s3", "OUTWARD", k_depend, "") + "]"),
             get("/api/issues/2-9?fields=id,idReadable", R"({"id":"2-9","idReadable":"P-9"})"),
             del("/api/issues/P-1/links/s3/issues/2-9")},
            {sent_get(k_slots), sent_get("/api/issues/2-9?fields=id,idReadable"),
             sent_delete("/api/issues/P-1/links/s3/issues/2-9"), sent_get(k_slots)},
            ok(R"({"ok":true,"issue_id":"P-1","link_type":"depends on","target_issue_id":"2-9","linkedIssueCounts":{}})")},
        Case{"UnlinkOfALinkThatIsNotThereIsAnArgumentError",
             "remove_issue_link",
             R"({"issue_id":"P-1","link_type":" depends on ","target_issue_id":"2-8"})",
             {get(k_slots, k_before),
              get("/api/issues/2-8?fields=id,idReadable", R"({"id":"2-8","idReadable":"P-8"})")},
             {sent_get(k_slots), sent_get("/api/issues/2-8?fields=id,idReadable")},
             rpc(-32602, "no 'depends on' link from P-1 to P-8")},
        Case{"UnlinkOfAnUnknownVerbIsAnArgumentError",
             "remove_issue_link",
             R"({"issue_id":"P-1","link_type":"blocks","target_issue_id":"P-2"})",
             {get(k_slots, "[]")},
             {sent_get(k_slots)},
             rpc(-32602, "link type 'blocks' not found; available verbs: (none)")},
        Case{
            "UnlinkOfATargetYouTrackCannotFindIsInternal",
            "remove_issue_link",
            R"({"issue_id":"P-1","link_type":"depends on","target_issue_id":"Q-1"})",
            {get(k_slots, k_before),
             fail("GET", "/api/issues/Q-1?fields=id,idReadable", 404, "no such issue")},
            {sent_get(k_slots), sent_get("/api/issues/Q-1?fields=id,idReadable")},
            rpc(-32603, "HTTP 404 from {base}/api/issues/Q-1?fields=id,idReadable: no such issue")},
        Case{"UnlinkRefusesADotDotTarget",
             "remove_issue_link",
             R"({"issue_id":"P-1","link_type":"depends on","target_issue_id":".."})",
             {},
             {},
             rpc(-32602, "invalid target_issue_id: id '..' cannot be used in a request path")},
        Case{
            "UnlinkDryRunSendsNothing",
            "remove_issue_link",
            R"({"issue_id":"P-1","link_type":"nope","target_issue_id":"P-2","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"remove_issue_link","args":"issue_id=P-1 link_type=nope target_issue_id=P-2"})")},
        Case{"LinkNeedsATarget",
             "link_issues",
             R"({"issue_id":"P-1","link_type":"depends on"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `target_issue_id`")}),
    case_name);

TEST(LinkedIssueCountsTest, SumsPerLabelInByteOrderWithoutZeros) {
  using youtrack_client::models::IssueLinkSummary;
  // The label is the verb, or the type name when the verb is absent or empty, so Depend and
  // Subtask count under their names. The two Relates entries share a verb and add up across
  // directions, 2 + 1 = 3. Zed has no targets and so gets no entry, not a zero.
  const std::vector<IssueLinkSummary> links = {
      {"Relates", "OUTWARD", "relates to", {"P-2", "P-3"}},
      {"Relates", "INWARD", "relates to", {"P-4"}},
      {"Depend", "OUTWARD", std::nullopt, {"P-5"}},
      {"Subtask", "INWARD", "", {"P-6"}},
      {"Zed", "OUTWARD", "Zed verb", {}},
  };
  // Compared as text so that key order counts too: byte order puts uppercase before lowercase, so
  // Subtask comes before "relates to".
  EXPECT_EQ(tixhub::tools::issues::build_linked_issue_counts(links).dump(),
            R"({"Depend":1,"Subtask":1,"relates to":3})");
}

}  // namespace
