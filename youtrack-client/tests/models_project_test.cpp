// Project administration records.

#include <gtest/gtest.h>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/models/project.hpp>

#include "json_cases.hpp"

namespace {

namespace json = youtrack_client::json;
namespace models = youtrack_client::models;
using tix_json_test::Case;

class ProjectRecords : public ::testing::TestWithParam<Case> {};
TEST_P(ProjectRecords, RoundTrip) {
  tix_json_test::check_case<models::Project>(GetParam());
}

// `id` and `shortName` are both required, so the array ["0-1"] fails with length 1: its second
// element would be the short name. `leader` is written as null when absent, and when present it is
// a full user record, so {"login":"a"} comes back with all five user keys. A null name becomes "",
// but a null `archived` is refused.
INSTANTIATE_TEST_SUITE_P(
    Models, ProjectRecords,
    ::testing::Values(
        Case{
            "Minimal", R"({"$type":"Project","id":"0-1","shortName":"P"})",
            R"({"id":"0-1","shortName":"P","name":"","description":"","archived":false,"leader":null})"},
        Case{"WithLeader", R"({"id":"0-1","shortName":"P","name":null,"leader":{"login":"a"}})",
             R"({"id":"0-1","shortName":"P","name":"","description":"","archived":false,
                 "leader":{"id":"","login":"a","fullName":"","email":"","banned":false}})"},
        Case{"NoShortName", R"({"id":"0-1"})",
             "error: missing field `shortName` at line 1 column 12"},
        Case{"NullArchived", R"({"id":"0-1","shortName":"P","archived":null})",
             "error: invalid type: null, expected a boolean at line 1 column 43"},
        Case{
            "PositionalOne", R"(["0-1"])",
            "error: invalid length 1, expected struct Project with 6 elements at line 1 column 7"}),
    tix_json_test::case_name);

class TeamRecords : public ::testing::TestWithParam<Case> {};
TEST_P(TeamRecords, RoundTrip) {
  tix_json_test::check_case<models::ProjectTeam>(GetParam());
}

// Null handling differs between fields that look alike: `usersCount`, `ownUsers` and `groups` take
// null as 0 or an empty list, while `users` must be a sequence if it is present. Giving all lists
// one common rule would break either NullLists or NullUsers.
INSTANTIATE_TEST_SUITE_P(
    Models, TeamRecords,
    ::testing::Values(
        Case{
            "NullLists", R"({"usersCount":null,"ownUsers":null,"groups":null})",
            R"({"id":"","name":"","ringId":"","usersCount":0,"users":[],"ownUsers":[],"groups":[]})"},
        Case{"NullUsers", R"({"users":null})",
             "error: invalid type: null, expected a sequence at line 1 column 13"},
        Case{"Groups", R"({"groups":[{"name":"devs","$type":"UserGroup","ringId":"r"}]})",
             R"({"id":"","name":"","ringId":"","usersCount":0,"users":[],"ownUsers":[],
                 "groups":[{"id":"","name":"devs","$type":"UserGroup","ringId":"r"}]})"}),
    tix_json_test::case_name);

class GroupRecords : public ::testing::TestWithParam<Case> {};
TEST_P(GroupRecords, RoundTrip) {
  tix_json_test::check_case<models::UserGroup>(GetParam());
}

// An absent `$type` is left out of the output, while an absent `ringId` is written as "". An
// explicit null type is an error, so null and absent are not interchangeable here.
INSTANTIATE_TEST_SUITE_P(
    Models, GroupRecords,
    ::testing::Values(Case{"NoType", R"({"id":"g","name":"n"})",
                           R"({"id":"g","name":"n","ringId":""})"},
                      Case{"NullType", R"({"$type":null})",
                           "error: invalid type: null, expected a string at line 1 column 13"}),
    tix_json_test::case_name);

class AssignedRoleRecords : public ::testing::TestWithParam<Case> {};
TEST_P(AssignedRoleRecords, RoundTrip) {
  // The record is read as a list, so error columns count from the outer bracket and one bad entry
  // fails the whole list.
  tix_json_test::check_case<std::vector<models::AssignedRole>>(GetParam());
}

// The nested role, holder and scope are each filled with defaults, so even {} is a valid entry.
// `$type` and the scope's `project` appear only when they were sent. A project inside a scope
// keeps its own required keys: in ScopeProjectWithoutId the first entry passes, and the second
// fails at column 41, the brace that closes the project.
INSTANTIATE_TEST_SUITE_P(
    Models, AssignedRoleRecords,
    ::testing::Values(
        Case{"NoScope",
             R"([{"id":"a","role":{"name":"Dev"},"holder":{"$type":"User","login":"u"}}])",
             R"([{"id":"a","role":{"id":"","name":"Dev","description":""},
                  "holder":{"id":"","$type":"User","name":"","login":"u","fullName":""},
                  "scope":{"id":""}}])"},
        Case{"ScopeProject",
             R"([{"scope":{"$type":"ProjectScope","project":{"id":"0-1","shortName":"P"}}}])",
             R"([{"id":"","role":{"id":"","name":"","description":""},
                  "holder":{"id":"","name":"","login":"","fullName":""},
                  "scope":{"id":"","$type":"ProjectScope","project":{"id":"0-1","shortName":"P",
                           "name":"","description":"","archived":false,"leader":null}}}])"},
        Case{"ScopeProjectWithoutId", R"([{},{"scope":{"project":{"shortName":"P"}}}])",
             "error: missing field `id` at line 1 column 41"},
        Case{"NullRole", R"([{"role":null}])",
             "error: invalid type: null, expected struct Role at line 1 column 13"}),
    tix_json_test::case_name);

class SmallAdminRecords : public ::testing::TestWithParam<Case> {};
TEST_P(SmallAdminRecords, ServerConfigRoundTrip) {
  tix_json_test::check_case<models::ServerConfig>(GetParam());
}

// Both values are written as null when unknown, so the two keys are present even for an empty
// object.
INSTANTIATE_TEST_SUITE_P(Models, SmallAdminRecords,
                         ::testing::Values(Case{"Empty", "{}", R"({"version":null,"build":null})"},
                                           Case{"Set", R"({"version":"2024.3","build":null})",
                                                R"({"version":"2024.3","build":null})"}),
                         tix_json_test::case_name);

TEST(BundleValue, NullIsResolvedFailsAbsentIsFalse) {
  using nlohmann::ordered_json;
  EXPECT_FALSE(json::from_value<models::BundleValue>(ordered_json{{"name", "Open"}}).is_resolved);
  // EXPECT_THROW would check only the exception type, so the read is wrapped by hand to compare
  // the message as well. It carries no line and column because the input is an already built JSON
  // value, not text.
  try {
    json::from_value<models::BundleValue>(ordered_json{{"isResolved", nullptr}});
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    EXPECT_STREQ(e.what(), "invalid type: null, expected a boolean");
  }
  // The keys are given in a different order from the expected output, which shows that the
  // record's own order decides how it is written. The null description becomes "".
  const auto value = json::from_value<models::BundleValue>(
      ordered_json{{"description", nullptr}, {"isResolved", true}, {"name", "Done"}});
  EXPECT_EQ(json::to_value(value).dump(), R"({"name":"Done","description":"","isResolved":true})");
}

// A null `id` is accepted while a null `$type` throws, so the two text fields of one record follow
// different rules.
TEST(FieldBundle, NullTypeFails) {
  EXPECT_EQ(json::from_text<models::FieldBundle>(R"({"id":null,"$type":"EnumBundle"})").type,
            "EnumBundle");
  EXPECT_THROW(json::from_text<models::FieldBundle>(R"({"$type":null})"), json::ReadError);
}

// These records are filled in code instead of being read. An empty `$type` and an empty `serverId`
// are left out, while other empty texts, such as `path`, are still written as "".
TEST(BuiltRecords, LeaveOutEmptyTypeAndServerId) {
  models::VcsProcessor processor;
  processor.id = "v";
  EXPECT_EQ(
      json::to_value(processor).dump(),
      R"({"id":"v","enabled":false,"path":"","branchSpecification":"","committers":"","serverUrl":""})");
  // With both texts set, `$type` takes its place right after `id`, and `serverId` comes last.
  processor.type = "GitHubVcsProcessor";
  processor.server_id = "s";
  EXPECT_EQ(
      json::to_value(processor).dump(),
      R"({"id":"v","$type":"GitHubVcsProcessor","enabled":false,"path":"","branchSpecification":"","committers":"","serverUrl":"","serverId":"s"})");

  models::ProjectCustomField field;
  field.name = "State";
  EXPECT_EQ(
      json::to_value(field).dump(),
      R"({"id":"","name":"State","fieldId":"","valueType":"","bundleId":"","bundleName":"","canBeEmpty":false,"emptyFieldText":""})");
  field.type = "StateProjectCustomField";
  // The pretty form has to be the same JSON with an indent of two spaces. This compares the two
  // writers with each other and does not spell out the text again.
  EXPECT_EQ(json::to_pretty(field), json::to_value(field).dump(2));
}

}  // namespace
