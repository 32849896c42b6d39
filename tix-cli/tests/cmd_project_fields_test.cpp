// tix project fields in-process against the fake YouTrack: both spellings of the listing, the
// attach plans (bundle inference and choice, prototype creation, every refusal before a write),
// the attach itself, and the detach with its prompt, preview and re-read.

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/output.hpp>

#include "cmd_project_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The attachments of project ABC: Type has a bundle and may not be empty, Due has none and may be.
// The ids 82-x belong to the attachment and 58-x to the field behind it; detaching goes by the
// first kind, attaching by the second.
constexpr std::string_view k_attached =
    R"([{"id":"82-1","$type":"EnumProjectCustomField","canBeEmpty":false,"emptyFieldText":"No type",)"
    R"("field":{"id":"58-1","name":"Type","fieldType":{"id":"enum[1]","valueType":"enum"}},)"
    R"("bundle":{"id":"67-1","name":"Types","$type":"EnumBundle"}},)"
    R"({"id":"82-2","$type":"SimpleProjectCustomField","canBeEmpty":true,"emptyFieldText":"",)"
    R"("field":{"id":"58-2","name":"Due","fieldType":{"id":"date","valueType":"date"}}}])";

// None of these names is attached to ABC yet. The two entries named Twin differ only in id and
// field type, which makes the name ambiguous, and the value type of Odd is one the command doesn't
// support.
constexpr std::string_view k_prototypes =
    R"([{"id":"58-3","name":"Priority","fieldType":{"id":"enum[1]","valueType":"enum"}},)"
    R"({"id":"58-4","name":"Points","fieldType":{"id":"integer","valueType":"integer"}},)"
    R"({"id":"58-5","name":"Twin","fieldType":{"id":"enum[1]","valueType":"enum"}},)"
    R"({"id":"58-6","name":"Twin","fieldType":{"id":"enum[*]","valueType":"enum"}},)"
    R"({"id":"58-7","name":"Multi","fieldType":{"id":"enum[1]","valueType":"enum"}},)"
    R"({"id":"58-8","name":"Odd","fieldType":{"id":"weird","valueType":"weird"}}])";

// Where each instance-level field is attached elsewhere.
const std::map<std::string, std::string> k_instances = {
    {"58-3", R"([{"id":"i1","$type":"EnumProjectCustomField","project":{"shortName":"OLD"},)"
             R"("bundle":{"id":"67-9","name":"Priorities","$type":"EnumBundle"}}])"},
    {"58-4", "[]"},
    {"58-7", R"([{"id":"i2","project":{"shortName":"OLD"},"bundle":{"id":"67-2","name":"A"}},)"
             R"({"id":"i3","project":{"shortName":"X"},"bundle":{"id":"67-3","name":"B"}}])"},
    {"58-8", "[]"},
};

// One bundle is named like another's id.
constexpr std::string_view k_enum_bundles =
    R"([{"id":"67-9","name":"Priorities","$type":"EnumBundle"},)"
    R"({"id":"67-8","name":"67-9","$type":"EnumBundle"},)"
    R"({"id":"67-5","name":"Dup","$type":"EnumBundle"},{"id":"67-6","name":"Dup","$type":"EnumBundle"}])";

// Registers the answers the fields commands read, and picks the writes out of the recorded
// requests. ABC has the internal id 0-1, which is why the paths use that instead of the short
// name.
class Fields : public ProjectCmdTest {
 protected:
  // Without arguments the standard attachments are served. Several answers are used up one per
  // read and the last one repeats, so a test can make the listing change after a write or stay the
  // same.
  void serve_attached(std::vector<Answer> answers = {}) {
    if (answers.empty()) {
      answers.push_back(Answer::json(200, std::string(k_attached)));
    }
    server().on("GET", "/api/admin/projects/0-1/customFields", std::move(answers));
  }
  // The reads of a plan: the project and its attachments, the instance-level fields, where the
  // field is attached elsewhere (`instances_of`, when named) and the enum bundles.
  void serve_plan(const std::string& instances_of, bool bundles, bool prototypes = true) {
    // The flags name the reads a plan is expected to make. What isn't registered here has no
    // answer, so a case also shows which reads the command can do without.
    serve_projects();
    serve_attached();
    if (prototypes) {
      server().on("GET", "/api/admin/customFieldSettings/customFields",
                  Answer::json(200, std::string(k_prototypes)));
    }
    if (!instances_of.empty()) {
      // `at` throws for an id with no entry in the table, so a mistyped id fails at once and
      // doesn't quietly serve an empty answer.
      server().on("GET",
                  "/api/admin/customFieldSettings/customFields/" + instances_of + "/instances",
                  Answer::json(200, k_instances.at(instances_of)));
    }
    if (bundles) {
      server().on("GET", "/api/admin/customFieldSettings/bundles/enum",
                  Answer::json(200, std::string(k_enum_bundles)));
    }
  }
  // Everything that isn't a GET counts as a write, in the order sent. The tests use it to show
  // that a refusal or a preview changed nothing.
  std::vector<tix_test::RecordedRequest> writes() {
    std::vector<tix_test::RecordedRequest> out;
    for (const auto& r : server().requests()) {
      if (r.method != "GET") {
        out.push_back(r);
      }
    }
    return out;
  }
};

// ---- listing

TEST_F(Fields, BareFormAndListVerbPrintTheSameTable) {
  serve_projects();
  serve_attached();
  // The expected text goes through the program's own table renderer, so this test fixes the
  // columns and cell values but not the drawing of the borders. A field without a bundle has empty
  // cells there, and "yes" appears only where empty values are allowed.
  const std::string table =
      tix::output::render_table(
          {"FIELD", "TYPE", "BUNDLE", "BUNDLE ID", "CAN BE EMPTY", "ID"},
          {{"Type", "enum", "Types", "67-1", "", "82-1"}, {"Due", "date", "", "", "yes", "82-2"}}) +
      "\n";
  const Outcome bare = tix({"project", "fields", "ABC"});
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(bare.out, table);
  // -q and --dry-run make no difference to a listing, which is the requested output and writes
  // nothing anyway.
  EXPECT_EQ(tix({"project", "fields", "list", "ABC", "-q", "--dry-run"}).out, table);

  const std::string json = tix({"project", "fields", "ABC", "--json"}).out;
  EXPECT_EQ(json, tix({"project", "fields", "list", "ABC", "--json"}).out);
  // Only the start is compared. The row is flat: id and $type come from the attachment, name and
  // fieldId from the field inside it, and the bundle's id and name get keys of their own.
  EXPECT_THAT(json,
              ::testing::StartsWith(
                  "[\n  {\n    \"id\": \"82-1\",\n    \"$type\": \"EnumProjectCustomField\",\n"
                  "    \"name\": \"Type\",\n    \"fieldId\": \"58-1\",\n"
                  "    \"valueType\": \"enum\",\n    \"bundleId\": \"67-1\",\n"
                  "    \"bundleName\": \"Types\",\n    \"canBeEmpty\": false,\n"
                  "    \"emptyFieldText\": \"No type\"\n  },\n"));
}

TEST_F(Fields, NoAttachmentsAndMissingShortName) {
  serve_projects();
  // OLD has the internal id 0-2, so its attachments are read from a path of their own.
  server().on("GET", "/api/admin/projects/0-2/customFields", Answer::json(200, "[]"));
  EXPECT_EQ(tix({"project", "fields", "OLD"}).out, "No custom fields attached to OLD.\n");
  EXPECT_EQ(tix({"project", "fields", "list", "OLD", "--json"}).out, "[]\n");
  // Forgets the reads made so far; otherwise the check for no calls further down would see them.
  server().clear_requests();

  const Outcome none = tix({"project", "fields"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "Error: a project short name is required (see `tix project fields --help`)\n");
  // The missing short name is noticed before anything is sent.
  EXPECT_THAT(calls(), IsEmpty());

  // `--json` first makes `list` the short name.
  const Outcome named_list = tix({"project", "fields", "--json", "list"});
  EXPECT_EQ(named_list.err, failure("list custom fields for list", "project 'list' not found"));
}

TEST_F(Fields, ForbiddenListingNamesThePermission) {
  serve_projects();
  // The project itself can still be read; only its field listing is forbidden, so the message has
  // to name the permission for that read.
  serve_attached({Answer::json(403, R"({"error":"Forbidden"})")});
  EXPECT_EQ(tix({"project", "fields", "ABC"}).err,
            failure("list custom fields for ABC",
                    denied("reading the custom fields of project 'ABC'", "Read Project")));
}

// ---- attach plans

struct PlanCase {
  // One `fields add` run with --dry-run. Exactly one of `out` and `cause` is filled, and an empty
  // `out` is what marks a refusal.
  const char* name;
  // Each case starts with --field and the name, since the test takes the field name for the
  // expected error from args[1].
  std::vector<std::string> args;  // after `project fields add ABC`
  // Empty when the plan ends before that read, or when the field doesn't exist yet and so can't be
  // attached anywhere.
  std::string instances_of;       // the field whose attachments elsewhere are read
  // True only in the cases with --bundle on an enum field, where the given text has to be matched
  // against ids and names.
  bool bundles;                   // whether the enum bundles are read
  std::string out;                // under --dry-run; empty: the plan refuses with `cause`
  std::string cause;
  // Last and with a default, so only the two cases that are refused early have to mention it.
  bool reads_prototypes = true;  // false: refused on the project's own attachments
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

class AttachPlan : public Fields, public ::testing::WithParamInterface<PlanCase> {};

// A plan is worked out completely before the first write: a good one is printed, a bad one ends
// with status 1 and no output, and in both cases nothing but GET requests may have been sent.
TEST_P(AttachPlan, PreviewsOrRefusesBeforeAnyWrite) {
  const auto& c = GetParam();
  serve_plan(c.instances_of, c.bundles, c.reads_prototypes);
  // --dry-run stands in front of the case's own arguments, which also shows that options may come
  // in any order after the project.
  std::vector<std::string> args = {"project", "fields", "add", "ABC", "--dry-run"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome o = tix(args);
  if (c.out.empty()) {
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    // The cause is wrapped in a message that names the field and the project, and the whole error
    // text is compared.
    EXPECT_EQ(o.err, failure(fmt::format("attach field '{}' to ABC", c.args[1]), c.cause));
  } else {
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
  EXPECT_THAT(writes(), IsEmpty());
}

// For Priority, the only other project that has it uses bundle 67-9, so that one is inferred;
// Multi is attached with both 67-2 and 67-3, so the user has to choose. `--bundle 67-9` fits the
// id of Priorities and also the name of bundle 67-8, and the id wins. Dup fits two names and no
// id, so it is refused. A field still to be created has an empty id in the preview, and
// `create_prototype` shows the request that would come first.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachPlan,
    ::testing::Values(
        PlanCase{"bundle_inferred_from_other_projects",
                 {"--field", "Priority"},
                 "58-3",
                 false,
                 "DRY-RUN: would send POST /api/admin/projects/<ABC>/customFields\n"
                 "payload: {\"$type\":\"EnumProjectCustomField\",\"field\":{\"id\":\"58-3\"},"
                 "\"canBeEmpty\":false,\"bundle\":{\"id\":\"67-9\",\"$type\":\"\"}}\n"
                 "resolved: {\"field\":\"Priority\",\"field_id\":\"58-3\",\"value_type\":\"enum\","
                 "\"bundle\":\"Priorities\",\"bundle_id\":\"67-9\"}\n",
                 ""},
        PlanCase{"bundle_id_wins_over_a_name",
                 {"--field", "Priority", "--bundle", "67-9", "--empty-allowed"},
                 "58-3",
                 true,
                 "DRY-RUN: would send POST /api/admin/projects/<ABC>/customFields\n"
                 "payload: {\"$type\":\"EnumProjectCustomField\",\"field\":{\"id\":\"58-3\"},"
                 "\"canBeEmpty\":true,\"bundle\":{\"id\":\"67-9\",\"$type\":\"EnumBundle\"}}\n"
                 "resolved: {\"field\":\"Priority\",\"field_id\":\"58-3\",\"value_type\":\"enum\","
                 "\"bundle\":\"Priorities\",\"bundle_id\":\"67-9\"}\n",
                 ""},
        PlanCase{"existing_field_ignores_create_type",
                 {"--field", "Points", "--create-type", "enum[1]"},
                 "58-4",
                 false,
                 "DRY-RUN: would send POST /api/admin/projects/<ABC>/customFields\n"
                 "payload: {\"$type\":\"SimpleProjectCustomField\",\"field\":{\"id\":\"58-4\"},"
                 "\"canBeEmpty\":false}\n"
                 "resolved: {\"field\":\"Points\",\"field_id\":\"58-4\",\"value_type\":\"integer\","
                 "\"bundle\":\"\",\"bundle_id\":\"\"}\n",
                 ""},
        PlanCase{"prototype_to_create",
                 {"--field", "Fresh", "--create-type", "integer"},
                 "",
                 false,
                 "DRY-RUN: would send POST /api/admin/projects/<ABC>/customFields\n"
                 "payload: {\"$type\":\"SimpleProjectCustomField\",\"field\":{\"id\":\"\"},"
                 "\"canBeEmpty\":false}\n"
                 "resolved: {\"field\":\"Fresh\",\"field_id\":\"\",\"value_type\":\"integer\","
                 "\"bundle\":\"\",\"bundle_id\":\"\",\"create_prototype\":{\"endpoint\":"
                 "\"POST /api/admin/customFieldSettings/customFields\",\"name\":\"Fresh\","
                 "\"fieldType\":{\"id\":\"integer\"}}}\n",
                 ""},
        PlanCase{"already_attached_with_bundle",
                 {"--field", "Type"},
                 "",
                 false,
                 "",
                 "field 'Type' is already attached to 'ABC' (bundle 'Types')",
                 false},
        PlanCase{"already_attached_without_bundle",
                 {"--field", "Due"},
                 "",
                 false,
                 "",
                 "field 'Due' is already attached to 'ABC' (bundle 'none')",
                 false},
        PlanCase{"ambiguous_instance_field",
                 {"--field", "Twin"},
                 "",
                 false,
                 "",
                 "custom field 'Twin' is ambiguous: 2 instance-level fields share that name (58-5 "
                 "(enum[1]), 58-6 (enum[*])); this command will not guess which one to attach"},
        PlanCase{"undefined_without_create_type",
                 {"--field", "Fresh"},
                 "",
                 false,
                 "",
                 "custom field 'Fresh' is not defined at the instance level; pass --create-type "
                 "<FIELD_TYPE> (e.g. enum[1]) to create the prototype first"},
        PlanCase{"new_enum_needs_a_bundle",
                 {"--field", "Fresh", "--create-type", "enum[1]"},
                 "",
                 false,
                 "",
                 "custom field 'Fresh' is not attached to any project yet, so its bundle cannot be "
                 "inferred; pass --bundle <NAME_OR_ID>"},
        PlanCase{"bundle_for_a_bundleless_field",
                 {"--field", "Points", "--bundle", "B"},
                 "58-4",
                 false,
                 "",
                 "custom field 'Points' is a 'integer' field, which has no bundle; drop --bundle"},
        PlanCase{"unknown_bundle",
                 {"--field", "Priority", "--bundle", "Nope"},
                 "58-3",
                 true,
                 "",
                 "bundle 'Nope' not found among the 'enum' bundles; available: Priorities, 67-9, "
                 "Dup, Dup"},
        PlanCase{"ambiguous_bundle_name",
                 {"--field", "Priority", "--bundle", "Dup"},
                 "58-3",
                 true,
                 "",
                 "bundle name 'Dup' is ambiguous: 2 'enum' bundles share it (67-5, 67-6); pass the "
                 "bundle id instead"},
        PlanCase{"bundles_differ_elsewhere",
                 {"--field", "Multi"},
                 "58-7",
                 false,
                 "",
                 "custom field 'Multi' is attached elsewhere with 2 different bundles (A (67-2), B "
                 "(67-3)); pass --bundle <NAME_OR_ID>"},
        PlanCase{"unsupported_value_type",
                 {"--field", "Odd"},
                 "58-8",
                 false,
                 "",
                 "custom field 'Odd' has the unsupported value type 'weird'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The preview is printed in spite of -q, and as one JSON object that holds the same payload and
// resolved values as the text form. Strings in the payload stay empty while the prototype has no
// id.
TEST_F(Fields, DryRunJsonEnvelopeOfAPrototype) {
  serve_plan("", false);
  const Outcome o = tix({"project", "fields", "add", "ABC", "--field", "Fresh", "--create-type",
                         "integer", "--dry-run", "--json", "-q"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\n  \"project\": \"ABC\",\n  \"action\": \"fields-add\",\n  \"dry_run\": true,\n"
            "  \"endpoint\": \"POST /api/admin/projects/<ABC>/customFields\",\n"
            "  \"payload\": {\n    \"$type\": \"SimpleProjectCustomField\",\n    \"field\": {\n"
            "      \"id\": \"\"\n    },\n    \"canBeEmpty\": false\n  },\n  \"resolved\": {\n"
            "    \"field\": \"Fresh\",\n    \"field_id\": \"\",\n    \"value_type\": \"integer\",\n"
            "    \"bundle\": \"\",\n    \"bundle_id\": \"\",\n    \"create_prototype\": {\n"
            "      \"endpoint\": \"POST /api/admin/customFieldSettings/customFields\",\n"
            "      \"name\": \"Fresh\",\n      \"fieldType\": {\n        \"id\": \"integer\"\n"
            "      }\n    }\n  }\n}\n");
}

// ---- attach

constexpr std::string_view k_new_attachment =
    R"({"id":"82-9","$type":"EnumProjectCustomField","canBeEmpty":false,)"
    R"("field":{"id":"58-3","name":"Priority","fieldType":{"valueType":"enum"}},)"
    R"("bundle":{"id":"67-9","name":"Priorities"}})";

// The plan needs only the attachments elsewhere, because the single bundle found there settles the
// choice. The message afterwards takes the bundle's name and id as 'Priorities (67-9)'.
TEST_F(Fields, AttachesWithTheInferredBundle) {
  serve_plan("58-3", false);
  // The path uses the real project id 0-1, while the previews above show the placeholder <ABC>.
  server().on("POST", "/api/admin/projects/0-1/customFields",
              Answer::json(200, std::string(k_new_attachment)));
  const Outcome o = tix({"project", "fields", "add", "ABC", "--field", "Priority"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Attached field Priority to ABC with bundle Priorities (67-9).\n");
  // This must be the only attach request so far, so the check has to come before the two further
  // runs, each of which attaches again.
  EXPECT_EQ(only("POST", "/api/admin/projects/0-1/customFields").body,
            R"({"$type":"EnumProjectCustomField","field":{"id":"58-3"},"canBeEmpty":false,)"
            R"("bundle":{"id":"67-9","$type":""}})");

  // -q drops the confirmation line, but the object asked for with --json is printed all the same.
  EXPECT_EQ(tix({"project", "fields", "add", "ABC", "--field", "Priority", "-q"}).out, "");
  EXPECT_THAT(tix({"project", "fields", "add", "ABC", "--field", "Priority", "-q", "--json"}).out,
              ::testing::StartsWith("{\n  \"id\": \"82-9\",\n"));
}

// Two writes in a fixed order: the prototype must exist first, because the attach request refers
// to it by the id YouTrack returns.
TEST_F(Fields, CreatesThePrototypeThenAttachesIt) {
  serve_plan("", false);
  // The id 58-20 appears nowhere else in the prepared data, so finding it in the second request
  // proves that it was taken from this answer.
  server().on("POST", "/api/admin/customFieldSettings/customFields",
              Answer::json(200, R"({"id":"58-20","name":"Fresh","fieldType":{"id":"integer"}})"));
  server().on("POST", "/api/admin/projects/0-1/customFields",
              Answer::json(200, R"({"id":"82-20","field":{"id":"58-20","name":"Fresh"}})"));
  const Outcome o =
      tix({"project", "fields", "add", "ABC", "--field", "Fresh", "--create-type", "integer"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Attached field Fresh to ABC.\n");
  const auto sent = writes();
  // Has to be an ASSERT, since the lines below index both requests.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, R"({"name":"Fresh","fieldType":{"id":"integer"}})");
  EXPECT_EQ(sent[1].body,
            R"({"$type":"SimpleProjectCustomField","field":{"id":"58-20"},"canBeEmpty":false})");
}

// Without an id there is nothing the attachment could refer to, so the command stops even though
// the creation itself was answered with 200.
TEST_F(Fields, PrototypeWithoutAnIdAttachesNothing) {
  serve_plan("", false);
  server().on("POST", "/api/admin/customFieldSettings/customFields",
              Answer::json(200, R"({"name":"Fresh"})"));
  const Outcome o =
      tix({"project", "fields", "add", "ABC", "--field", "Fresh", "--create-type", "integer"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, failure("attach field 'Fresh' to ABC",
                           "YouTrack accepted the creation of custom field 'Fresh' but returned "
                           "no id"));
  // The creation was sent and the attachment was not; the new prototype stays behind in YouTrack.
  EXPECT_EQ(writes().size(), 1u);
}

// The plan succeeds and only the write is refused, so the permission named is the one for updating
// the project, not for reading it.
TEST_F(Fields, ForbiddenAttachNamesThePermission) {
  serve_plan("58-3", false);
  server().on("POST", "/api/admin/projects/0-1/customFields",
              Answer::json(403, R"({"error":"Forbidden"})"));
  EXPECT_EQ(tix({"project", "fields", "add", "ABC", "--field", "Priority"}).err,
            failure("attach field 'Priority' to ABC",
                    denied("attaching a custom field to project 'ABC'", "Update Project")));
}

// ---- detach

struct DetachPrompt {
  // What the user types at the prompt and whether the field is then detached.
  const char* name;
  std::string typed;
  bool goes_ahead;
};

void PrintTo(const DetachPrompt& c, std::ostream* os) {
  *os << c.name;
}

// Takes the prepared answers from Fields and adds the typed reply as its parameter.
class Detach : public Fields, public ::testing::WithParamInterface<DetachPrompt> {};

// The question comes before any request. That is why the refusing cases register no answers at all
// and expect an empty list of calls.
TEST_P(Detach, AsksFirstAndDetachesOnYes) {
  if (GetParam().goes_ahead) {
    serve_projects();
    // The first read finds the attachment id 82-1 for the name Type. The second follows the DELETE
    // and no longer contains Type, which is how the command knows that the detach took effect.
    serve_attached({Answer::json(200, std::string(k_attached)),
                    Answer::json(200, R"([{"id":"82-2","field":{"name":"Due"}}])")});
    server().on("DELETE", "/api/admin/projects/0-1/customFields/82-1", Answer::json(200, ""));
  }
  // The third argument is the standard input, here the typed reply.
  const Outcome o =
      tix({"project", "fields", "remove", "ABC", "--field", "Type"}, {}, GetParam().typed);
  ASSERT_EQ(o.status, 0) << o.err;
  // The prompt has no line break at its end, so the next message follows on the same line of the
  // captured output.
  const std::string prompt = "Detach field Type from ABC? [y/N] ";
  if (GetParam().goes_ahead) {
    EXPECT_EQ(o.out, prompt + "Detached field Type from ABC.\n");
    // The full order matters: find the project, find the attachment, delete it, then read the
    // attachments once more.
    EXPECT_THAT(calls(),
                ElementsAre("GET /api/admin/projects", "GET /api/admin/projects/0-1/customFields",
                            "DELETE /api/admin/projects/0-1/customFields/82-1",
                            "GET /api/admin/projects/0-1/customFields"));
  } else {
    // Declining is not an error: the status stays 0 and only the word Aborted follows the prompt.
    EXPECT_EQ(o.out, prompt + "Aborted.\n");
    EXPECT_THAT(calls(), IsEmpty());
  }
}

// The reply is trimmed and its case ignored: " yes " and "Y" both go ahead. Other words count as
// no, and so does the end of input, so a run with nothing to read from can't detach by accident.
INSTANTIATE_TEST_SUITE_P(Cases, Detach,
                         ::testing::Values(DetachPrompt{"yes", " yes \n", true},
                                           DetachPrompt{"upper_y", "Y\n", true},
                                           DetachPrompt{"other_word", "sure\n", false},
                                           DetachPrompt{"end_of_input", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A prompt would mix with the JSON output, so --json asks for --yes instead. A dry run deletes
// nothing and needs neither.
TEST_F(Fields, DetachJsonNeedsYesUnlessDryRun) {
  const Outcome refused = tix({"project", "fields", "remove", "ABC", "--field", "Type", "--json"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "Error: `project fields remove --json` requires --yes: there is nobody to prompt\n");
  // Checked before the answers are registered: the refusal depends on the options alone.
  EXPECT_THAT(calls(), IsEmpty());

  serve_projects();
  serve_attached();
  // The project and its attachments are still read, because the preview has to show the real
  // attachment id.
  const Outcome preview =
      tix({"project", "fields", "remove", "ABC", "--field", "Type", "--json", "--dry-run"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  // The project appears as the placeholder <ABC>, but 82-1 is the id that was looked up. A DELETE
  // has no body, hence the null payload.
  EXPECT_EQ(preview.out,
            "{\n  \"project\": \"ABC\",\n  \"action\": \"fields-remove\",\n  \"dry_run\": true,\n"
            "  \"endpoint\": \"DELETE /api/admin/projects/<ABC>/customFields/82-1\",\n"
            "  \"payload\": null\n}\n");
  // The text preview comes without a prompt as well.
  EXPECT_EQ(tix({"project", "fields", "remove", "ABC", "--field", "Type", "--dry-run"}).out,
            "DRY-RUN: would send DELETE /api/admin/projects/<ABC>/customFields/82-1\n");
  EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(Fields, DetachWithYesPrintsTheResultObject) {
  serve_projects();
  // The first listing supplies the id, and the empty second one confirms that the field is gone.
  serve_attached({Answer::json(200, std::string(k_attached)), Answer::json(200, "[]")});
  server().on("DELETE", "/api/admin/projects/0-1/customFields/82-1", Answer::json(200, ""));
  const Outcome o =
      tix({"project", "fields", "remove", "ABC", "--field", "Type", "--yes", "--json", "-q"});
  ASSERT_EQ(o.status, 0) << o.err;
  // `id` is the attachment's id, not that of the field, which would be 58-1. -q doesn't suppress
  // the object.
  EXPECT_EQ(o.out,
            "{\n  \"project\": \"ABC\",\n  \"action\": \"fields-remove\",\n  \"field\": \"Type\",\n"
            "  \"id\": \"82-1\",\n  \"dry_run\": false,\n  \"ok\": true\n}\n");
}

// Two ways to fail after the user has agreed: the name isn't among the attachments, or the field
// is still there after the delete.
TEST_F(Fields, DetachFailures) {
  serve_projects();
  // The same listing answers every read, so Type shows up again in the check that follows the
  // DELETE.
  serve_attached();
  server().on("DELETE", "/api/admin/projects/0-1/customFields/82-1", Answer::json(200, ""));
  // The reply "y" is needed to get as far as the lookup, since the prompt comes before any request
  // and asks about the name unchecked.
  EXPECT_EQ(
      tix({"project", "fields", "remove", "ABC", "--field", "Nope"}, {}, "y\n").err,
      failure("detach field 'Nope' from ABC", "field 'Nope' is not attached to project 'ABC'"));
  // A 200 for the DELETE is not enough. The command trusts the second listing over the status, and
  // reports the failure in an error of its own.
  EXPECT_EQ(tix({"project", "fields", "remove", "ABC", "--field", "Type", "--yes"}).err,
            failure("detach field 'Type' from ABC",
                    "field 'Type' was not detached from 'ABC'; the API accepted the request but "
                    "the field is still attached"));
}

}  // namespace
}  // namespace tix_cmd_test
