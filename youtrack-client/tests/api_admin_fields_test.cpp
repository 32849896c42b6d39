/*
 * Exercises the custom field operations of a project against a fake HTTP server, comparing parsed
 * values, error texts and request lines exactly. The first tables cover pure functions such as
 * parsing, type lookup and bundle inference, and the others run operations that send requests.
 * Where a case struct has an error text, a non-empty one selects the refusal branch and an empty
 * one the success branch. Attaching is tested in two halves: planning may only read, and a
 * finished plan is then turned into POSTs. Server-backed tests must register their routes before
 * the call under test.
 */
#include <youtrack_client/api/attach_field.hpp>
#include <youtrack_client/api/project_fields.hpp>

#include <gmock/gmock.h>

#include "api_admin_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

// The id 0-1 is what serve_projects gives to PROJ, so requests reach this path only when the short
// name was resolved to the right project.
constexpr std::string_view k_attached = "/api/admin/projects/0-1/customFields";
constexpr std::string_view k_prototypes = "/api/admin/customFieldSettings/customFields";
// The f1 in the path is the prototype id used in k_prio_prototype, so only that field has
// instances to serve.
constexpr std::string_view k_instances = "/api/admin/customFieldSettings/customFields/f1/instances";
constexpr std::string_view k_enum_bundles = "/api/admin/customFieldSettings/bundles/enum";

struct ParseCase {
  std::string name;
  std::string json;
  // The cases fill this by position: attachment id, its $type, field name, field id, value type,
  // bundle id, bundle name, whether it can be empty, and the text shown when empty. The bundle's
  // own $type in the Full input has no place in it.
  models::ProjectCustomField want;
};

class ParseProjectFieldTest : public ::testing::TestWithParam<ParseCase> {};

// Parsing must not throw on odd input. A member that is absent or of the wrong JSON kind becomes
// an empty string or false: in WrongKinds the id 7 gives "", canBeEmpty "yes" gives false, and a
// field that is a plain string gives no name or id.
TEST_P(ParseProjectFieldTest, LenientFlattening) {
  EXPECT_EQ(parse_project_custom_field(Json::parse(GetParam().json)), GetParam().want);
}

// The last argument turns each case's name into the test name, so names must be unique within the
// suite and hold only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseProjectFieldTest,
    ::testing::Values(
        ParseCase{
            "Full",
            R"({"id":"pf","$type":"EnumProjectCustomField","canBeEmpty":true,"emptyFieldText":"none",
                      "field":{"id":"f1","name":"Prio","fieldType":{"id":"enum[1]","valueType":"enum"}},
                      "bundle":{"id":"b1","name":"Prios","$type":"EnumBundle"}})",
            {"pf", "EnumProjectCustomField", "Prio", "f1", "enum", "b1", "Prios", true, "none"}},
        ParseCase{"NoBundle",
                  R"({"id":"pf","field":{"name":"Due"}})",
                  {"pf", "", "Due", "", "", "", "", false, ""}},
        ParseCase{"WrongKinds",
                  R"({"id":7,"canBeEmpty":"yes","field":"Prio","bundle":{"id":null,"name":["x"]}})",
                  {"", "", "", "", "", "", "", false, ""}}),
    [](const auto& info) { return info.param.name; });

// The attached member is the JSON list the server returns for the project, and id is compared only
// when error is empty.
struct ResolveCase {
  std::string name;
  std::string attached;
  std::string field;
  std::string id;  // resolved attachment id
  std::string error;
};

class ResolveProjectFieldTest : public AdminTest,
                                public ::testing::WithParamInterface<ResolveCase> {};

// Resolving takes a short name and a field name and gives back the project id together with the
// attachment. The name has to match exactly, case included, and exactly one attachment may carry
// it.
TEST_P(ResolveProjectFieldTest, ExactNameOnce) {
  const auto& c = GetParam();
  serve_projects();
  // Registered with on, not allow, so the refusal cases too must read the attachment list before
  // they fail.
  server.on("GET", std::string(k_attached), Answer::json(200, c.attached));
  if (!c.error.empty()) {
    EXPECT_EQ(
        api_error_of([&] { resolve_project_custom_field(client, "PROJ", c.field); }).message(),
        c.error);
    // Leaves before the plain call below, which would throw out of the test for a refused case.
    return;
  }
  auto [project_id, field] = resolve_project_custom_field(client, "PROJ", c.field);
  EXPECT_EQ(project_id, "0-1");
  EXPECT_EQ(field.id, c.id);
  // Pins the whole query. The nested field and bundle selections are what the parser reads, so
  // dropping one from the request would leave members silently empty, given how lenient the parser
  // is.
  EXPECT_EQ(only("GET", k_attached).target,
            "/api/admin/projects/0-1/customFields?fields=id,$type,canBeEmpty,emptyFieldText,field("
            "id,name,fieldType(id,valueType)),bundle(id,name,$type)&$top=100&$skip=0");
}

// OtherCase asks for 'due' where only 'Due' is attached and is told that it is not attached. In
// Twice both attachments match, so the message gives the count 2 and the ids a and b in the order
// of the list, and neither is picked.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveProjectFieldTest,
    ::testing::Values(
        ResolveCase{"One",
                    R"([{"id":"a","field":{"name":"Prio"}},{"id":"b","field":{"name":"Due"}}])",
                    "Due", "b", ""},
        ResolveCase{"NoFields", "[]", "Due", "", "field 'Due' is not attached to project 'PROJ'"},
        ResolveCase{"OtherCase", R"([{"id":"a","field":{"name":"Due"}}])", "due", "",
                    "field 'due' is not attached to project 'PROJ'"},
        ResolveCase{"Twice",
                    R"([{"id":"a","field":{"name":"Due"}},{"id":"b","field":{"name":"Due"}}])",
                    "Due", "",
                    "field 'Due' is ambiguous on 'PROJ': 2 attachments share that name (a, b); "
                    "detach it from the web UI"}),
    [](const auto& info) { return info.param.name; });

struct DetachCase {
  std::string name;
  // Answers to the read that follows the DELETE, not to the DELETE itself, which succeeds in all
  // cases.
  std::vector<Answer> reread;
  std::string error;  // empty: detached
};

class DetachFieldTest : public AdminTest, public ::testing::WithParamInterface<DetachCase> {};

// A 200 for the DELETE is not taken as proof. The operation reads the attachment list again and
// looks for the id: a list holding only "pf 2" means "pf 1" is gone, while a list still holding
// "pf 1" is an error.
TEST_P(DetachFieldTest, DeletesThenProvesItIsGone) {
  const auto& c = GetParam();
  // The ids contain a slash and a space to check percent-encoding: 0/1 becomes 0%2F1 and "pf 1"
  // becomes pf%201. An unencoded slash would split the project id into two path segments.
  server.on("DELETE", "/api/admin/projects/0%2F1/customFields/pf%201", Answer::json(200, ""));
  server.on("GET", "/api/admin/projects/0%2F1/customFields", c.reread);
  models::ProjectCustomField field;
  field.id = "pf 1";
  field.name = "Due";
  if (c.error.empty()) {
    // On success the operation returns the attachment it was given.
    EXPECT_EQ(detach_project_custom_field(client, "0/1", field, "PROJ", "Due"), field);
  } else {
    EXPECT_EQ(api_error_of([&] {
                detach_project_custom_field(client, "0/1", field, "PROJ", "Due");
              }).message(),
              c.error);
  }
  // Checked for refused cases as well: one DELETE, then one GET, in that order and with nothing
  // repeated.
  EXPECT_THAT(sent(),
              ElementsAre("DELETE /api/admin/projects/0%2F1/customFields/pf%201",
                          ::testing::StartsWith("GET /api/admin/projects/0%2F1/customFields?")));
}

// In RereadForbidden the DELETE has already succeeded when the read is refused, so the error
// speaks of reading the fields and not of detaching them.
INSTANTIATE_TEST_SUITE_P(
    Table, DetachFieldTest,
    ::testing::Values(
        DetachCase{"Gone", {Answer::json(200, R"([{"id":"pf 2"}])")}, ""},
        DetachCase{"StillAttached",
                   {Answer::json(200, R"([{"id":"pf 1"}])")},
                   "field 'Due' was not detached from 'PROJ'; the API accepted the request but the "
                   "field is still attached"},
        DetachCase{"RereadForbidden",
                   {forbidden()},
                   denied("reading the custom fields of project 'PROJ'", "Read Project")}),
    [](const auto& info) { return info.param.name; });

// This text is for display, so the id keeps its space and slash, unlike the encoded path of the
// real request, and the project appears as its short name in angle brackets.
TEST(DetachFieldEndpointTest, ShowsIdsRaw) {
  EXPECT_EQ(detach_field_endpoint("PROJ", "pf 1/2"),
            "DELETE /api/admin/projects/<PROJ>/customFields/pf 1/2");
}

// Attaching.

struct TypeCase {
  std::string value_type;
  // Empty when the value type is not supported.
  std::optional<std::string> project_type;
  // Empty when fields of this type have no bundle, which can be so even if the type itself is
  // supported.
  std::optional<std::string> segment;
};

class FieldTypeTableTest : public ::testing::TestWithParam<TypeCase> {};

// Looks up the same value type in both mappings, because planning needs the first for the $type of
// the attachment and the second to know whether a bundle belongs in the body.
TEST_P(FieldTypeTableTest, ProjectTypeAndBundleCollection) {
  EXPECT_EQ(project_custom_field_type(GetParam().value_type), GetParam().project_type);
  EXPECT_EQ(bundle_path_segment(GetParam().value_type), GetParam().segment);
}

// The date, time, number and string types share SimpleProjectCustomField. The names do not follow
// one rule, since ownedField gives OwnedProjectCustomField, so a new type needs its own row.
// Lookup is case-sensitive: "Enum" finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldTypeTableTest,
    ::testing::Values(TypeCase{"enum", "EnumProjectCustomField", "enum"},
                      TypeCase{"user", "UserProjectCustomField", "user"},
                      TypeCase{"text", "TextProjectCustomField", std::nullopt},
                      TypeCase{"state", "StateProjectCustomField", "state"},
                      TypeCase{"build", "BuildProjectCustomField", "build"},
                      TypeCase{"group", "GroupProjectCustomField", std::nullopt},
                      TypeCase{"period", "PeriodProjectCustomField", std::nullopt},
                      TypeCase{"version", "VersionProjectCustomField", "version"},
                      TypeCase{"ownedField", "OwnedProjectCustomField", "ownedField"},
                      TypeCase{"date", "SimpleProjectCustomField", std::nullopt},
                      TypeCase{"date and time", "SimpleProjectCustomField", std::nullopt},
                      TypeCase{"float", "SimpleProjectCustomField", std::nullopt},
                      TypeCase{"integer", "SimpleProjectCustomField", std::nullopt},
                      TypeCase{"string", "SimpleProjectCustomField", std::nullopt},
                      TypeCase{"Enum", std::nullopt, std::nullopt},
                      TypeCase{"", std::nullopt, std::nullopt}));

// Without a bracket the whole text is the value type. A leading bracket leaves an empty string,
// which the type table above treats as unsupported.
TEST(ValueTypeOfTest, TextBeforeTheFirstBracket) {
  EXPECT_EQ(value_type_of("enum[1]"), "enum");
  EXPECT_EQ(value_type_of("user[*]"), "user");
  EXPECT_EQ(value_type_of("string"), "string");
  EXPECT_EQ(value_type_of("[1]"), "");
}

// Makes an enum instance whose id derives from the project, so "A" gives "i-A". An empty bundle id
// stands for an instance that has no bundle.
models::CustomFieldInstance instance(std::string project, std::string bundle_id,
                                     std::string bundle_name) {
  return {"i-" + project, "EnumProjectCustomField", project, bundle_id, bundle_name};
}

struct InferCase {
  std::string name;
  std::vector<models::CustomFieldInstance> instances;
  std::string bundle_id;
  std::string error;
};

class BundleFromInstancesTest : public ::testing::TestWithParam<InferCase> {};

// Instances without a bundle are skipped and the rest are reduced to distinct bundles. Exactly one
// left is the answer, while none or several is a refusal asking for --bundle.
TEST_P(BundleFromInstancesTest, OneDistinctBundleOrRefusal) {
  const auto& c = GetParam();
  if (!c.error.empty()) {
    EXPECT_EQ(api_error_of([&] { bundle_from_instances("Prio", c.instances); }).message(), c.error);
    return;
  }
  auto b = bundle_from_instances("Prio", c.instances);
  EXPECT_EQ(b.id, c.bundle_id);
  // Fixed here and not taken from the case, so a further success case has to name its bundle B1 or
  // add a member for the name.
  EXPECT_EQ(b.name, "B1");
  // The inferred bundle carries no type, which is why a plan built from it has an empty $type for
  // the bundle.
  EXPECT_EQ(b.type, "");
}

// TwoBundlesFirstSeenOrder sees b2, b1, b2: the repeat is dropped, the count is 2, and B2 is
// listed before B1 because it came first, not by sorting.
INSTANTIATE_TEST_SUITE_P(
    Table, BundleFromInstancesTest,
    ::testing::Values(
        InferCase{"SameBundleTwice",
                  {instance("A", "b1", "B1"), instance("B", "", ""), instance("C", "b1", "B1")},
                  "b1",
                  ""},
        InferCase{"AllEmpty",
                  {instance("A", "", ""), instance("B", "", "")},
                  "",
                  "custom field 'Prio' is not attached to any project yet, so its bundle cannot be "
                  "inferred; pass --bundle <NAME_OR_ID>"},
        InferCase{"TwoBundlesFirstSeenOrder",
                  {instance("A", "b2", "B2"), instance("B", "b1", "B1"), instance("C", "b2", "B2")},
                  "",
                  "custom field 'Prio' is attached elsewhere with 2 different bundles (B2 (b2), B1 "
                  "(b1)); pass --bundle <NAME_OR_ID>"}),
    [](const auto& info) { return info.param.name; });

struct PlanCase {
  std::string name;
  std::string attached;
  std::string prototypes;
  std::string instances;  // of f1
  // A bundle name or id, as the user would pass it to --bundle.
  std::optional<std::string> bundle;
  // The full field type id such as "enum[1]", bracket included, for creating a prototype that does
  // not exist yet.
  std::optional<std::string> create_type;
  std::string body;   // expected plan body
  std::string error;  // when refused
};

class PlanAttachTest : public AdminTest, public ::testing::WithParamInterface<PlanCase> {};

// Planning must find every ambiguity and missing piece by reading alone, so that a refusal leaves
// nothing half written on the server.
TEST_P(PlanAttachTest, ResolvesEverythingBeforeWriting) {
  const auto& c = GetParam();
  serve_projects();
  server.on("GET", std::string(k_attached), Answer::json(200, c.attached));
  // These three routes may stay unused: a case can be refused earlier, and a field type without a
  // bundle has no need of the enum bundles.
  server.allow("GET", std::string(k_prototypes), Answer::json(200, c.prototypes));
  server.allow("GET", std::string(k_instances), Answer::json(200, c.instances));
  // bu2 is named "bu1", so the text bu1 matches one bundle by id and another by name. The two Twin
  // entries make a lookup by name ambiguous while their ids still work.
  server.allow("GET", std::string(k_enum_bundles),
               Answer::json(200, R"([{"id":"bu1","name":"Colors","$type":"EnumBundle"},
                                     {"id":"bu2","name":"bu1","$type":"EnumBundle"},
                                     {"id":"bu3","name":"Twin","$type":"EnumBundle"},
                                     {"id":"bu4","name":"Twin","$type":"EnumBundle"}])"));
  // The final true is what appears as canBeEmpty in the expected bodies.
  auto plan_it = [&] {
    return plan_attach_project_custom_field(client, "PROJ", "Prio", c.bundle, c.create_type, true);
  };
  if (!c.error.empty()) {
    EXPECT_EQ(api_error_of(plan_it).message(), c.error);
  } else {
    auto plan = plan_it();
    // The comparison is textual, so the order of the keys in the body counts as well as their
    // values.
    EXPECT_EQ(plan.body().dump(), c.body);
    EXPECT_EQ(plan.endpoint(), "POST /api/admin/projects/<PROJ>/customFields");
    EXPECT_EQ(plan.create_type, c.create_type);
    EXPECT_EQ(plan.project_id, "0-1");
  }
  // Runs after both branches, so refused plans are also held to sending nothing but GETs.
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.method, "GET") << r.target;
  }
}

constexpr std::string_view k_prio_prototype =
    R"([{"id":"f1","name":"Prio","fieldType":{"id":"enum[1]","valueType":"enum"}},{"id":"f2","name":"Other"}])";

// A new field has an empty field id in its plan, as the prototype is created only on attaching. In
// InstanceTypeWinsAndBundleIsInferred the first instance is blank and is passed over, and the
// second supplies the $type CustomEnumField and the bundle bu7 in place of the table's
// EnumProjectCustomField. For --bundle an id match wins: bu1 selects the bundle with that id, not
// the one so named, and bu4 works although its name is shared. Names match by case, so 'colors'
// does not find Colors.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanAttachTest,
    ::testing::Values(
        PlanCase{"AlreadyAttachedWithoutBundle", R"([{"id":"a","field":{"name":"Prio"}}])", "[]",
                 "[]", std::nullopt, std::nullopt, "",
                 "field 'Prio' is already attached to 'PROJ' (bundle 'none')"},
        PlanCase{
            "AmbiguousPrototype", "[]",
            R"([{"id":"f1","name":"Prio","fieldType":{"id":"enum[1]"}},{"id":"f9","name":"Prio","fieldType":{"id":"user[1]"}}])",
            "[]", std::nullopt, std::nullopt, "",
            "custom field 'Prio' is ambiguous: 2 instance-level fields share that name (f1 "
            "(enum[1]), f9 (user[1])); this command will not guess which one to attach"},
        PlanCase{"UndefinedWithoutCreateType", "[]", "[]", "[]", std::nullopt, std::nullopt, "",
                 "custom field 'Prio' is not defined at the instance level; pass --create-type "
                 "<FIELD_TYPE> (e.g. enum[1]) to create the prototype first"},
        PlanCase{"NewEnumNeedsABundle", "[]", "[]", "[]", std::nullopt, std::string("enum[1]"), "",
                 "custom field 'Prio' is not attached to any project yet, so its bundle cannot be "
                 "inferred; pass --bundle <NAME_OR_ID>"},
        PlanCase{
            "NewEnumWithBundle", "[]", "[]", "[]", std::string("Colors"), std::string("enum[1]"),
            R"({"$type":"EnumProjectCustomField","field":{"id":""},"canBeEmpty":true,"bundle":{"id":"bu1","$type":"EnumBundle"}})",
            ""},
        PlanCase{"NewStringHasNoBundle", "[]", "[]", "[]", std::nullopt, std::string("string"),
                 R"({"$type":"SimpleProjectCustomField","field":{"id":""},"canBeEmpty":true})", ""},
        PlanCase{"NewUnsupportedType", "[]", "[]", "[]", std::nullopt, std::string("weird[1]"), "",
                 "custom field 'Prio' has the unsupported value type 'weird'"},
        PlanCase{
            "InstanceTypeWinsAndBundleIsInferred", "[]", std::string(k_prio_prototype),
            R"([{"id":"i1","$type":"","bundle":{"id":""}},
                     {"id":"i2","$type":"CustomEnumField","project":{"shortName":"A"},"bundle":{"id":"bu7","name":"Seven","$type":"EnumBundle"}}])",
            std::nullopt, std::nullopt,
            R"({"$type":"CustomEnumField","field":{"id":"f1"},"canBeEmpty":true,"bundle":{"id":"bu7","$type":""}})",
            ""},
        PlanCase{
            "BundleIdBeatsName", "[]", std::string(k_prio_prototype), "[]", std::string("bu1"),
            std::nullopt,
            R"({"$type":"EnumProjectCustomField","field":{"id":"f1"},"canBeEmpty":true,"bundle":{"id":"bu1","$type":"EnumBundle"}})",
            ""},
        PlanCase{"AmbiguousBundleName", "[]", std::string(k_prio_prototype), "[]",
                 std::string("Twin"), std::nullopt, "",
                 "bundle name 'Twin' is ambiguous: 2 'enum' bundles share it (bu3, bu4); pass the "
                 "bundle id instead"},
        PlanCase{
            "AmbiguousNameGivenAsId", "[]", std::string(k_prio_prototype), "[]", std::string("bu4"),
            std::nullopt,
            R"({"$type":"EnumProjectCustomField","field":{"id":"f1"},"canBeEmpty":true,"bundle":{"id":"bu4","$type":"EnumBundle"}})",
            ""},
        PlanCase{"UnknownBundle", "[]", std::string(k_prio_prototype), "[]", std::string("colors"),
                 std::nullopt, "",
                 "bundle 'colors' not found among the 'enum' bundles; available: Colors, bu1, "
                 "Twin, Twin"},
        PlanCase{"DateFieldRefusesBundle", "[]",
                 R"([{"id":"f1","name":"Prio","fieldType":{"id":"date","valueType":"date"}}])",
                 "[]", std::string("Colors"), std::nullopt, "",
                 "custom field 'Prio' is a 'date' field, which has no bundle; drop --bundle"},
        PlanCase{"DateFieldWithoutBundle", "[]",
                 R"([{"id":"f1","name":"Prio","fieldType":{"id":"date","valueType":"date"}}])",
                 "[]", std::nullopt, std::nullopt,
                 R"({"$type":"SimpleProjectCustomField","field":{"id":"f1"},"canBeEmpty":true})",
                 ""}),
    [](const auto& info) { return info.param.name; });

// A plan for a field that has no prototype yet: create_type is set and no field id is given.
// Whether the field can be empty is also left at its default, which shows up as canBeEmpty false
// in the request.
AttachFieldPlan new_field_plan() {
  AttachFieldPlan plan;
  plan.project_id = "0-1";
  plan.project = "PROJ";
  plan.field_name = "Prio";
  plan.value_type = "enum";
  plan.project_field_type = "EnumProjectCustomField";
  plan.bundle_id = "bu1";
  plan.bundle_type = "EnumBundle";
  plan.create_type = "enum[1]";
  return plan;
}

// The second request depends on the first: the id f5 from the created prototype has to become
// field.id in the attachment, so the order of the POSTs is part of the contract.
TEST_F(AdminTest, AttachCreatesThePrototypeFirst) {
  server.on(
      "POST", std::string(k_prototypes),
      Answer::json(200,
                   R"({"id":"f5","name":"Prio","fieldType":{"id":"enum[1]","valueType":"enum"}})"));
  server.on(
      "POST", std::string(k_attached),
      Answer::json(
          200,
          R"({"id":"pf","$type":"EnumProjectCustomField","field":{"id":"f5","name":"Prio"}})"));
  auto attached = attach_project_custom_field(client, new_field_plan());
  EXPECT_EQ(attached.id, "pf");
  EXPECT_EQ(attached.field_id, "f5");
  EXPECT_THAT(sent(),
              ElementsAre("POST /api/admin/customFieldSettings/customFields?fields=id,name,"
                          "fieldType(id,valueType)",
                          "POST /api/admin/projects/0-1/customFields?fields=id,$type,canBeEmpty,"
                          "emptyFieldText,field(id,name,fieldType(id,valueType)),bundle(id,name,$"
                          "type)"));
  // The prototype is created with the full type id enum[1], not with the bare value type enum held
  // in the same plan.
  EXPECT_EQ(only("POST", k_prototypes).body, R"({"name":"Prio","fieldType":{"id":"enum[1]"}})");
  EXPECT_EQ(
      only("POST", k_attached).body,
      R"({"$type":"EnumProjectCustomField","field":{"id":"f5"},"canBeEmpty":false,"bundle":{"id":"bu1","$type":"EnumBundle"}})");
}

// A 200 without an id leaves nothing to attach. The operation must stop with an error there, or it
// would send an attachment with an empty field id.
TEST_F(AdminTest, AttachStopsWhenTheCreatedPrototypeHasNoId) {
  server.on("POST", std::string(k_prototypes), Answer::json(200, R"({"name":"Prio"})"));
  EXPECT_EQ(api_error_of([&] { attach_project_custom_field(client, new_field_plan()); }).message(),
            "YouTrack accepted the creation of custom field 'Prio' but returned no id");
  EXPECT_TRUE(server.requests_to("POST", k_attached).empty());
}

}  // namespace
}  // namespace youtrack_client::api::testing
