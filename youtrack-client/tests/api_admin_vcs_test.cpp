/*
 * Tests how the client lists, creates, updates and deletes the VCS processors of a project,
 * together with the JSON helpers beneath those calls. A write is a read-modify-write: the client
 * GETs the project, takes the current processors out of its plugin settings and POSTs the whole
 * list back, with untouched processors cut down to references. It then judges success by the
 * processors in the POST answer, not by the status alone. A typical request test therefore sets up
 * the GET and POST answers, makes one call, and compares both the result and the posted body.
 */
#include <youtrack_client/api/vcs.hpp>

#include <gmock/gmock.h>

#include "api_admin_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

// The calls below pass the name PROJ while the requests go to 0-1, so the client has to resolve
// the project before it can read or write settings.
constexpr std::string_view k_project = "/api/admin/projects/0-1";
constexpr std::string_view k_settings = "/api/admin/projects/0-1/plugins/vcsIntegrationSettings";

struct FromProjectCase {
  std::string name;
  std::string json;
  std::size_t count;
};

class ProcessorsFromProjectTest : public ::testing::TestWithParam<FromProjectCase> {};

// A missing or wrongly typed step between the root and the processors array yields an empty list,
// not an exception. Array entries count even when they are empty objects, so [{},{}] gives 2.
TEST_P(ProcessorsFromProjectTest, MissingStepsGiveNoProcessors) {
  EXPECT_EQ(processors_from_project_json(Json::parse(GetParam().json)).size(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessorsFromProjectTest,
    ::testing::Values(
        FromProjectCase{"NoPlugins", R"({"id":"0-1"})", 0},
        FromProjectCase{"NoSettings", R"({"plugins":{}})", 0},
        FromProjectCase{"NotAnArray", R"({"plugins":{"vcsIntegrationSettings":{"processors":{}}}})",
                        0},
        FromProjectCase{"PluginsNotAnObject", R"({"plugins":[]})", 0},
        FromProjectCase{"Two", R"({"plugins":{"vcsIntegrationSettings":{"processors":[{},{}]}}})",
                        2}),
    [](const auto& info) { return info.param.name; });

TEST(ParseVcsProcessorTest, LenientMembers) {
  auto full = parse_vcs_processor(Json::parse(
      R"({"id":"v1","$type":"GiteaChangesProcessor","enabled":true,"path":"o/r","branchSpecification":"+:*",
          "committers":"x","server":{"id":"s1","url":"https://git"}})"));
  // The aggregate lists the server URL before the server id, the reverse of the JSON input;
  // swapping the two would still compile, as both are strings.
  EXPECT_EQ(full, (models::VcsProcessor{"v1", "GiteaChangesProcessor", true, "o/r", "+:*", "x",
                                        "https://git", "s1"}));
  // Wrong types fall back to defaults one member at a time: the string "yes" reads as false and
  // the committers object as empty text, while the id survives.
  auto odd =
      parse_vcs_processor(Json::parse(R"({"id":"v2","enabled":"yes","committers":{"a":1}})"));
  EXPECT_EQ(odd, (models::VcsProcessor{"v2", "", false, "", "", "", "", ""}));
}

TEST(VcsEntryTest, ReferencesAndFullEntries) {
  // An empty type is left out of the reference and not sent as an empty string.
  EXPECT_EQ(processor_ref({"v1", "", true}).dump(), R"({"id":"v1"})");
  EXPECT_EQ(processor_ref({"v1", "T", true}).dump(), R"({"id":"v1","$type":"T"})");
  // Comparing dumped text makes key order part of the expectation, so reordering the builder's
  // assignments breaks this test even though the JSON means the same.
  EXPECT_EQ(
      build_vcs_processor_body("T", "s1", "p", "b", false).dump(),
      R"({"$type":"T","server":{"id":"s1"},"path":"p","branchSpecification":"b","enabled":false})");
  // An absent argument drops its key and writes no null, which keeps "not given" distinct from an
  // explicit false.
  EXPECT_EQ(
      build_vcs_processor_body(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)
          .dump(),
      "{}");
}

// Doubled braces are literal in a fmt string. The argument is spliced in as raw text, so it must
// already be a valid JSON array.
std::string project_with(std::string processors) {
  return fmt::format(R"({{"plugins":{{"vcsIntegrationSettings":{{"processors":{}}}}}}})",
                     processors);
}

// The empty type on v2 exercises the reference form that carries an id alone.
constexpr std::string_view k_two =
    R"([{"id":"v1","$type":"GiteaChangesProcessor","path":"a"},{"id":"v2","$type":"","path":"b"}])";

class VcsTest : public AdminTest {
 protected:
  // Need::Allowed lets a test finish without resolving the project, as happens when a blank path
  // is refused up front.
  VcsTest() {
    serve_projects(default_projects(), Need::Allowed);
    // The wanted server comes second and is stored with a trailing slash, so a lookup has to
    // compare URLs and tolerate that slash.
    server.allow(
        "GET", "/api/admin/vcsServers",
        Answer::json(
            200,
            R"([{"id":"s0","url":"https://other"},{"id":"s1","url":"https://git.example/"}])"));
  }
  void serve_current(std::string processors, Need need = Need::Called) {
    serve(need, "GET", std::string(k_project),
          Answer::json(200, project_with(std::move(processors))));
  }
  // The settings answer holds processors at its top level, unlike the project answer, which nests
  // them under plugins.
  void answer_post(std::string processors, Need need = Need::Called) {
    serve(need, "POST", std::string(k_settings),
          Answer::json(200, fmt::format(R"({{"processors":{}}})", processors)));
  }
  Json posted() const { return body_of(only("POST", k_settings)); }
};

TEST_F(VcsTest, ListReadsTheProjectsPluginSettings) {
  serve_current(std::string(k_two));
  auto list = list_project_vcs_processors(client, "PROJ");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].id, "v2");
  // The field list is expected unencoded. A field dropped from it would leave the matching member
  // at its default after lenient parsing.
  EXPECT_EQ(only("GET", k_project).target,
            "/api/admin/projects/0-1?fields=plugins(vcsIntegrationSettings(processors(id,$type,"
            "enabled,path,branchSpecification,committers,server(id,url))))");
}

TEST_F(VcsTest, CreateOnAnEmptyProjectPostsOneFullEntry) {
  serve_current("[]");
  answer_post(R"([{"id":"v9","$type":"GiteaChangesProcessor","path":" o/r ","enabled":true}])");
  // The URL lacks the slash stored for s1 yet still matches. The spaces around the path are sent
  // as given, and the missing branch leaves its key out of the body.
  auto created = create_project_vcs_processor(client, "PROJ", "https://git.example", " o/r ",
                                              std::nullopt, true);
  EXPECT_EQ(created.id, "v9");
  EXPECT_EQ(
      posted().dump(),
      R"({"processors":[{"$type":"GiteaChangesProcessor","server":{"id":"s1"},"path":" o/r ","enabled":true}]})");
  EXPECT_EQ(only("POST", k_settings).target,
            "/api/admin/projects/0-1/plugins/vcsIntegrationSettings?fields=processors(id,$type,"
            "enabled,path,branchSpecification,committers,server(id,url))");
}

TEST_F(VcsTest, CreatePostsCurrentProcessorsAsReferencesAndFindsTheNewOne) {
  serve_current(std::string(k_two));
  // The answer repeats v1 and v2 ahead of the new entry, so returning the first processor would be
  // wrong; v3 is the id that was absent before the call.
  answer_post(R"([{"id":"v1"},{"id":"v2"},{"id":"v3","path":"c"}])");
  auto created = create_project_vcs_processor(client, "PROJ", "https://git.example//", "c",
                                              std::string("+:main"), false);
  EXPECT_EQ(created.id, "v3");
  // Existing processors keep their order and the new one goes last, without an id. Leaving out v1
  // or v2 would amount to asking for their removal, since deletion works by omission.
  EXPECT_EQ(
      posted().dump(),
      R"({"processors":[{"id":"v1","$type":"GiteaChangesProcessor"},{"id":"v2"},{"$type":"GiteaChangesProcessor","server":{"id":"s1"},"path":"c","branchSpecification":"+:main","enabled":false}]})");
}

struct CreateRefusalCase {
  std::string name;
  std::string server_url;
  std::string path;
  std::string answered;  // processors answered to the POST
  std::string error;
  bool posted;
};

class CreateVcsRefusalTest : public VcsTest,
                             public ::testing::WithParamInterface<CreateRefusalCase> {};

TEST_P(CreateVcsRefusalTest, Refused) {
  const auto& c = GetParam();
  // Both answers are optional because the table mixes refusals made before any request with one
  // made after the POST.
  serve_current(R"([{"id":"v1"}])", Need::Allowed);
  answer_post(c.answered, Need::Allowed);
  EXPECT_EQ(api_error_of([&] {
              create_project_vcs_processor(client, "PROJ", c.server_url, c.path, std::nullopt,
                                           true);
            }).message(),
            c.error);
  // NotReturned is the row that reaches the POST: the call fails although the server has already
  // accepted the change.
  EXPECT_EQ(server.requests_to("POST", k_settings).size(), c.posted ? 1u : 0u);
}

// Server matching ignores trailing slashes but not letter case or scheme, so even a host that
// differs just in case is refused. The message repeats the URL as the caller typed it.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateVcsRefusalTest,
    ::testing::Values(
        CreateRefusalCase{"BlankPath", "https://git.example", " \t", "[]", "path is required",
                          false},
        CreateRefusalCase{"OtherCase", "https://GIT.example", "p", "[]",
                          "VCS server 'https://GIT.example' is not configured in YouTrack; add it "
                          "under Administration > Integrations > VCS first",
                          false},
        CreateRefusalCase{"OtherScheme", "http://git.example/", "p", "[]",
                          "VCS server 'http://git.example/' is not configured in YouTrack; add it "
                          "under Administration > Integrations > VCS first",
                          false},
        CreateRefusalCase{"NotReturned", "https://git.example", "p", R"([{"id":"v1"}])",
                          "processor was created but was not returned by the project", true}),
    [](const auto& info) { return info.param.name; });

// The path is checked before the server is looked up: "x" is not configured either, yet no request
// goes out.
TEST_F(VcsTest, BlankPathSendsNothing) {
  api_error_of([&] { create_project_vcs_processor(client, "PROJ", "x", "", std::nullopt, true); });
  EXPECT_TRUE(server.requests().empty());
}

struct UpdateCase {
  std::string name;
  std::optional<std::string> path;
  std::optional<std::string> branch;
  std::optional<bool> enabled;
  std::string posted;
};

class UpdateVcsTest : public VcsTest, public ::testing::WithParamInterface<UpdateCase> {};

// The target must keep its position between v1 and v3. An empty optional means the member is left
// out of the entry, not cleared.
TEST_P(UpdateVcsTest, TargetBecomesAFullEntryInItsPlace) {
  const auto& c = GetParam();
  serve_current(R"([{"id":"v1","$type":"G"},{"id":"v2","$type":""},{"id":"v3","$type":"G"}])");
  answer_post(R"([{"id":"v1"},{"id":"v2","path":"new"},{"id":"v3"}])");
  EXPECT_EQ(update_project_vcs_processor(client, "PROJ", "v2", c.path, c.branch, c.enabled).id,
            "v2");
  EXPECT_EQ(posted().dump(), c.posted);
}

// The target's empty type is written out here, whereas a reference would omit it, because the body
// builder receives the type as a given value. The id is added after the built members and so comes
// last.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateVcsTest,
    ::testing::Values(
        UpdateCase{
            "NothingGiven", std::nullopt, std::nullopt, std::nullopt,
            R"({"processors":[{"id":"v1","$type":"G"},{"$type":"","id":"v2"},{"id":"v3","$type":"G"}]})"},
        UpdateCase{
            "Everything", std::string("new"), std::string("+:*"), false,
            R"({"processors":[{"id":"v1","$type":"G"},{"$type":"","path":"new","branchSpecification":"+:*","enabled":false,"id":"v2"},{"id":"v3","$type":"G"}]})"}),
    [](const auto& info) { return info.param.name; });

// The id is checked against the current list before posting, so a mistyped id cannot cause the
// list to be rewritten.
TEST_F(VcsTest, UpdateAndDeleteOfAnUnknownIdSendNothing) {
  serve_current(R"([{"id":"v1"}])");
  const std::string error = "VCS processor 'v9' not found on project 'PROJ'";
  EXPECT_EQ(api_error_of([&] {
              update_project_vcs_processor(client, "PROJ", "v9", std::nullopt, std::nullopt, true);
            }).message(),
            error);
  EXPECT_EQ(api_error_of([&] { delete_project_vcs_processor(client, "PROJ", "v9"); }).message(),
            error);
  EXPECT_TRUE(server.requests_to("POST", k_settings).empty());
}

TEST_F(VcsTest, UpdatedProcessorMissingFromTheAnswerFails) {
  serve_current(R"([{"id":"v1"}])");
  answer_post("[]");
  EXPECT_EQ(api_error_of([&] {
              update_project_vcs_processor(client, "PROJ", "v1", std::nullopt, std::nullopt, true);
            }).message(),
            "VCS processor 'v1' was not returned after the update");
}

// Removing the last processor has to send an explicit empty array; the key may not be dropped.
TEST_F(VcsTest, DeleteOfTheOnlyProcessorPostsAnEmptyList) {
  serve_current(R"([{"id":"v1","$type":"G"}])");
  answer_post("[]");
  delete_project_vcs_processor(client, "PROJ", "v1");
  EXPECT_EQ(posted().dump(), R"({"processors":[]})");
}

// The POST succeeds but its answer still contains v1, and that alone makes the call fail. The
// posted body shows that the removal was requested by leaving v1 out.
TEST_F(VcsTest, DeleteThatLeavesTheProcessorFails) {
  serve_current(R"([{"id":"v1"},{"id":"v2","$type":"G"}])");
  answer_post(R"([{"id":"v1"},{"id":"v2"}])");
  EXPECT_EQ(api_error_of([&] { delete_project_vcs_processor(client, "PROJ", "v1"); }).message(),
            "VCS processor 'v1' could not be removed via the API on this YouTrack; remove it from "
            "Administration > Projects > PROJ > VCS in the web UI");
  EXPECT_EQ(posted().dump(), R"({"processors":[{"id":"v2","$type":"G"}]})");
}

}  // namespace
}  // namespace youtrack_client::api::testing
