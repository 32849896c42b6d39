/*
 * Tests the shared building blocks of the API layer without a server: encoding ids for request
 * paths, the ApiError type with its conversions, and small readers for JSON and issue ids. Client
 * errors enter ApiError by wrapping, which keeps their text, causes and status, and
 * require_permission later uses that status to reword a refusal. The table tests mix normal input
 * with the boundary cases where a function must refuse, return nothing or pass its input through
 * unchanged.
 */
#include <youtrack_client/api/core.hpp>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace youtrack_client::api {
namespace {

using client::ClientError;

struct EncodeCase {
  std::string input;
  std::string encoded;
};

class PercentEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// For these inputs path_id and percent_encode agree; they differ on the ids refused in the next
// test.
TEST_P(PercentEncodeTest, EncodesAllButUnreserved) {
  EXPECT_EQ(percent_encode(GetParam().input), GetParam().encoded);
  EXPECT_EQ(path_id(GetParam().input), GetParam().encoded);
}

// Encoding works byte by byte with uppercase hex, so the two UTF-8 bytes of one accented letter
// become %C3%A9. In "X/../1" the dots stay, but the encoded slashes keep it a single segment.
INSTANTIATE_TEST_SUITE_P(
    Table, PercentEncodeTest,
    ::testing::Values(EncodeCase{"PROJ-12", "PROJ-12"}, EncodeCase{"a.b_c~d", "a.b_c~d"},
                      EncodeCase{"a b", "a%20b"}, EncodeCase{"X/../1", "X%2F..%2F1"},
                      EncodeCase{"A#1?q=2&r", "A%231%3Fq%3D2%26r"}, EncodeCase{"%", "%25"},
                      EncodeCase{"project: PROJ #Unresolved", "project%3A%20PROJ%20%23Unresolved"},
                      EncodeCase{"\xC3\xA9", "%C3%A9"}, EncodeCase{"a,b(c)", "a%2Cb%28c%29"}));

class PathIdRefusalTest : public ::testing::TestWithParam<std::string> {};

// Encoding leaves dots alone, so "." and ".." would reach the URL as navigation steps, and an
// empty id would leave its segment blank. Refusing them is the one way to keep the path as
// intended.
TEST_P(PathIdRefusalTest, RefusesIdsThatChangeThePath) {
  try {
    path_id(GetParam());
    FAIL() << "accepted " << GetParam();
  } catch (const ApiError& e) {
    EXPECT_EQ(e.kind(), ApiErrorKind::Invalid);
    EXPECT_THAT(e.message(), ::testing::HasSubstr("cannot be used in a request path"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PathIdRefusalTest, ::testing::Values("", ".", ".."));

// The refusal compares the whole id, so dots are fine as long as the id is not exactly "." or
// "..".
TEST(PathIdTest, DotsInsideAnIdAreKept) {
  EXPECT_EQ(path_id("..."), "...");
  EXPECT_EQ(path_id(".a"), ".a");
}

TEST(ApiErrorTest, ClientVariantKeepsTextCauseAndStatus) {
  auto decode = ClientError::decode("http://h/api/x", "missing field `id`");
  auto wrapped = ApiError::from_client(decode);
  EXPECT_EQ(wrapped.kind(), ApiErrorKind::Client);
  EXPECT_EQ(wrapped.chain(), decode.chain());
  // A decode failure carries no status, so callers must handle an empty value even for the Client
  // kind.
  EXPECT_EQ(wrapped.http_status(), std::nullopt);
  ASSERT_NE(wrapped.client_error(), nullptr);
  EXPECT_EQ(wrapped.client_error()->kind(), client::ClientErrorKind::Decode);

  auto status = ApiError::from_client(ClientError::status_error(404, "http://h/api/y", "nope"));
  EXPECT_EQ(status.message(), "HTTP 404 from http://h/api/y: nope");
  // Status, URL and body text are already part of the message, so there is no separate cause to
  // print.
  EXPECT_TRUE(status.causes().empty());
  EXPECT_EQ(status.http_status(), 404);
}

TEST(ApiErrorTest, OwnVariantsDisplayTheirTemplates) {
  EXPECT_EQ(ApiError::board_not_found("Main").message(), "board 'Main' not found");
  EXPECT_EQ(ApiError::sprint_not_found("S1", "Main").message(),
            "sprint 'S1' not found on board 'Main'");
  EXPECT_EQ(ApiError::invalid("summary is required").message(), "summary is required");
  // The pointer is null for errors the API layer raises itself; check it before use.
  EXPECT_EQ(ApiError::invalid("x").client_error(), nullptr);
  EXPECT_EQ(ApiError::sprint_not_found("S1", "Main").debug_string(),
            "SprintNotFound(\"S1\", \"Main\")");
  EXPECT_EQ(ApiError::invalid("bad").debug_string(), "Invalid(\"bad\")");
}

TEST(ApiErrorTest, LiftTurnsClientErrorsIntoClientVariant) {
  try {
    // The explicit return type gives the callable a value type, since its body does nothing but
    // throw.
    lift_client_errors([]() -> int { throw ClientError::transport("http://h", "refused"); });
    FAIL();
  } catch (const ApiError& e) {
    EXPECT_EQ(e.kind(), ApiErrorKind::Client);
    EXPECT_EQ(e.message(), "transport error to http://h: refused");
    EXPECT_EQ(e.debug_string(), "Client(\"transport error to http://h: refused\")");
  }
}

struct PermissionCase {
  std::uint16_t status;
  bool reworded;
};

class RequirePermissionTest : public ::testing::TestWithParam<PermissionCase> {};

// A 403 changes kind as well as text: it becomes Invalid, so code that looks for Client errors no
// longer matches it. A 401 stays as it was, because it concerns the login and not a missing
// permission.
TEST_P(RequirePermissionTest, RewordsOnlyForbidden) {
  auto original =
      ApiError::from_client(ClientError::status_error(GetParam().status, "http://h/api/t", "b"));
  auto out = require_permission(original, "Update Project", "changing the team of project 'PROJ'");
  if (GetParam().reworded) {
    EXPECT_EQ(out.kind(), ApiErrorKind::Invalid);
    EXPECT_EQ(out.message(),
              "permission denied: changing the team of project 'PROJ' requires the 'Update "
              "Project' permission for your YouTrack account");
  } else {
    EXPECT_EQ(out.kind(), ApiErrorKind::Client);
    EXPECT_EQ(out.message(), original.message());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RequirePermissionTest,
                         ::testing::Values(PermissionCase{403, true}, PermissionCase{401, false},
                                           PermissionCase{404, false}, PermissionCase{500, false}));

// Neither error here has an HTTP status, so there is nothing to recognise as forbidden and the
// message must survive unchanged.
TEST(RequirePermissionTest, OtherKindsPassThrough) {
  auto transport = ApiError::from_client(ClientError::transport("http://h", "down"));
  EXPECT_EQ(require_permission(transport, "P", "a").message(), transport.message());
  auto invalid = ApiError::invalid("board 'x' not found");
  EXPECT_EQ(require_permission(invalid, "P", "a").message(), "board 'x' not found");
}

// The count comes from the candidate list, and the ids appear in the order given, so the caller
// decides how they are sorted.
TEST(AmbiguousTest, NamesCountAndCandidatesInOrder) {
  EXPECT_EQ(ambiguous("board", "Sprint board", {"1-2", "1-7"}).message(),
            "board 'Sprint board' is ambiguous: 2 candidates share that name (1-2, 1-7); this "
            "command will not guess which one you mean");
}

struct NestedCase {
  std::string json;
  std::string expected;
};

class NestedStrTest : public ::testing::TestWithParam<NestedCase> {};

// Any mismatch on the way gives an empty string: a number is not converted to text, and an array
// root is not searched for a matching element.
TEST_P(NestedStrTest, ReadsOnlyNestedStrings) {
  auto value = nlohmann::ordered_json::parse(GetParam().json);
  EXPECT_EQ(nested_str(value, "field", "name"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NestedStrTest,
                         ::testing::Values(NestedCase{R"({"field":{"name":"State"}})", "State"},
                                           NestedCase{R"({"field":{"name":3}})", ""},
                                           NestedCase{R"({"field":"name"})", ""},
                                           NestedCase{R"({"other":{"name":"x"}})", ""},
                                           NestedCase{R"([{"field":{"name":"x"}}])", ""},
                                           NestedCase{R"(null)", ""}));

struct ShortCase {
  std::string id;
  std::optional<std::string> expected;
};

class ProjectShortTest : public ::testing::TestWithParam<ShortCase> {};

// Splitting at the last dash keeps dashes within the short name, so "MY-APP-7" gives "MY-APP".
TEST_P(ProjectShortTest, TakesTextBeforeLastDash) {
  EXPECT_EQ(project_short_from_issue_id(GetParam().id), GetParam().expected);
}

// With no dash, or nothing before it as in "-7", there is no result. The prefix itself is not
// validated: "2-15" gives "2", so a result does not prove that such a project exists.
INSTANTIATE_TEST_SUITE_P(Table, ProjectShortTest,
                         ::testing::Values(ShortCase{"PROJ-12", "PROJ"},
                                           ShortCase{"MY-APP-7", "MY-APP"},
                                           ShortCase{"A-B-3", "A-B"}, ShortCase{"-7", std::nullopt},
                                           ShortCase{"PROJ", std::nullopt},
                                           ShortCase{"ABC", std::nullopt}, ShortCase{"2-15", "2"}));

}  // namespace
}  // namespace youtrack_client::api
