/*
 * Checks how a verb typed by the user is matched to one of an issue's link slots, and how links
 * are then listed, created and deleted through that slot. The matching is tested first on a fixed
 * slot list without any server. The API tests serve the same list as the first read, so the slot
 * ids in their write targets follow from it. Deletion needs one more read, which turns the
 * target's id into the form the server uses.
 */
#include <youtrack_client/api/links.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <youtrack_client/json/read.hpp>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

// Each slot covers one matching rule: a type split into an outward and an inward slot, a localized
// name, a slot without a direction, and one whose verb is empty.
constexpr std::string_view k_slots_json = R"([
  {"id":"87-0s","direction":"OUTWARD","linkType":{"name":"Depend","sourceToTarget":"depends on","targetToSource":"is required for"},"issues":[{"idReadable":"P-2","summary":"a"}]},
  {"id":"87-0t","direction":"INWARD","linkType":{"name":"Depend","sourceToTarget":"depends on","targetToSource":"is required for"},"issues":[]},
  {"id":"90-1","direction":"BOTH","linkType":{"name":"Relates","localizedName":"Verwandt","sourceToTarget":"relates to","targetToSource":"relates to"},"issues":[]},
  {"id":"91-2","linkType":{"name":"Duplicate","sourceToTarget":"duplicates","targetToSource":"is duplicated by"},"issues":[{"idReadable":"P-5"}]},
  {"id":"92-3","direction":"OUTWARD","linkType":{"name":"Plain","sourceToTarget":""},"issues":[]}
])";

std::vector<models::IssueLink> slots() {
  return json::from_text<std::vector<models::IssueLink>>(k_slots_json);
}

struct SlotCase {
  std::string name;
  std::string text;
  std::string slot_id;  // empty: nothing
};

class ResolveLinkSlotTest : public ::testing::TestWithParam<SlotCase> {};

// A slot's own verb is the one for its direction. It is tried on all slots before the opposite
// verb: "is required for" also appears in 87-0s, but 87-0t owns it and wins.
TEST_P(ResolveLinkSlotTest, OwnVerbThenEitherVerbThenTypeName) {
  auto slot = resolve_link_slot(slots(), GetParam().text);
  if (GetParam().slot_id.empty()) {
    EXPECT_FALSE(slot.has_value());
  } else {
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->id, GetParam().slot_id);
  }
}

// "depend" names the type of two slots, and the first listed is taken. "is duplicated by" is the
// opposite verb of 91-2, found only after no slot owned it. Empty text must not match the empty
// verb of 92-3.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveLinkSlotTest,
    ::testing::Values(SlotCase{"OwnVerbAnyCase", "Depends On", "87-0s"},
                      SlotCase{"InwardOwnVerb", "is required for", "87-0t"},
                      SlotCase{"TypeNameFirstListed", "depend", "87-0s"},
                      SlotCase{"Trimmed", "  relates to ", "90-1"},
                      SlotCase{"OtherDirectionVerb", "is duplicated by", "91-2"},
                      SlotCase{"LocalizedName", "verwandt", "90-1"},
                      SlotCase{"EmptyVerbNeverMatches", "", ""}, SlotCase{"Unknown", "blocks", ""}),
    [](const auto& info) { return info.param.name; });

// The list holds the verbs of both directions, sorted, with "relates to" once and the empty verb
// left out. The typed text is quoted with its spaces.
TEST(LinkSlotNotFoundTest, ListsSortedUniqueVerbsAndKeepsTextAsGiven) {
  EXPECT_EQ(link_slot_not_found(slots(), " blocks ").message(),
            "link type ' blocks ' not found; available verbs: depends on, duplicates, is "
            "duplicated by, is required for, relates to");
  EXPECT_EQ(link_slot_not_found({}, "x").message(),
            "link type 'x' not found; available verbs: (none)");
}

// Every operation tested here starts by reading the slots, so the constructor scripts that answer
// once for all tests.
class LinkTest : public ApiTest {
 protected:
  static constexpr std::string_view k_slots =
      "/api/issues/P-1/links?fields=id,direction,linkType(name,localizedName,sourceToTarget,"
      "targetToSource,directed),issues(idReadable,summary)&$top=100&$skip=0";
  LinkTest() {
    server.on("GET", std::string(k_slots), Answer::json(200, std::string(k_slots_json)));
  }
};

// Of the five slots only 87-0s and 91-2 hold issues. The latter has no direction and is listed as
// OUTWARD, which also decides its verb.
TEST_F(LinkTest, ListingDropsEmptySlotsAndDefaultsDirection) {
  auto links = list_issue_links(client, "P-1");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].link_type, "Depend");
  EXPECT_EQ(links[0].direction, "OUTWARD");
  EXPECT_EQ(links[0].verb, "depends on");
  EXPECT_THAT(links[0].targets, ElementsAre("P-2"));
  EXPECT_EQ(links[1].direction, "OUTWARD");
  EXPECT_EQ(links[1].verb, "duplicates");
}

TEST_F(LinkTest, CreatePostsToResolvedSlot) {
  server.on("POST", "/api/issues/P-1/links/87-0t/issues", Answer::json(200, "{}"));
  create_link(client, "P-1", "is required for", "p-9");
  auto r = only("POST", "/api/issues/P-1/links/87-0t/issues");
  // The target id is sent as typed, in lower case.
  EXPECT_EQ(r.body, R"({"idReadable":"p-9"})");
}

TEST_F(LinkTest, UnknownVerbIsRefusedBeforeWriting) {
  auto error = api_error_of([&] { create_link(client, "P-1", "blocks", "P-9"); });
  EXPECT_THAT(error.message(), ::testing::StartsWith("link type 'blocks' not found"));
  // The one request is the slot read; the verb cannot be judged without it.
  EXPECT_EQ(server.requests().size(), 1u);
}

// The slot lists P-2 while the caller typed p-2, so the target is read first. Its idReadable is
// what can be found in the slot, and its id, 2-17, goes into the DELETE path.
TEST_F(LinkTest, DeleteUsesCanonicalIdentityAndDatabaseId) {
  server.on("GET", "/api/issues/p-2?fields=id,idReadable",
            Answer::json(200, R"({"id":"2-17","idReadable":"P-2"})"));
  server.on("DELETE", "/api/issues/P-1/links/87-0s/issues/2-17", Answer::json(200, ""));
  delete_link(client, "P-1", " DEPENDS ON", "p-2");
  EXPECT_THAT(sent(),
              ElementsAre("GET " + std::string(k_slots), "GET /api/issues/p-2?fields=id,idReadable",
                          "DELETE /api/issues/P-1/links/87-0s/issues/2-17"));
}

// The slot for "depends on" holds only P-2, so P-7 is refused without a DELETE. This message shows
// the verb trimmed.
TEST_F(LinkTest, DeleteOfUnlinkedTargetIsRefused) {
  server.on("GET", "/api/issues/P-7?fields=id,idReadable",
            Answer::json(200, R"({"id":"2-70","idReadable":"P-7"})"));
  auto error = api_error_of([&] { delete_link(client, "P-1", " depends on ", "P-7"); });
  EXPECT_EQ(error.message(), "no 'depends on' link from P-1 to P-7");
  EXPECT_TRUE(server.requests_to("DELETE", "/api/issues/P-1/links/87-0s/issues/2-70").empty());
}

class LinkTypeTest : public ApiTest {};

// One entry is a short page, so a single read completes the list.
TEST_F(LinkTypeTest, LinkTypesArePaged) {
  server.on("GET",
            "/api/issueLinkTypes?fields=name,localizedName,sourceToTarget,targetToSource,directed&"
            "$top=100&$skip=0",
            Answer::json(200, R"([{"name":"Depend","directed":true}])"));
  auto types = list_link_types(client);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_TRUE(types[0].directed);
}

}  // namespace
}  // namespace youtrack_client::api::testing
