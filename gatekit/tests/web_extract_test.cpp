// The request readers: what they read, and the status and text of every refusal.

#include <gatekit/web/extract.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "web_support.hpp"

namespace asio = boost::asio;
namespace web = gatekit::web;
using gatekit_test::call;
using gatekit_test::request_with;
using web::http::status;
using web::http::verb;

namespace {

// The record that the form reader, the query reader and the handler test all decode into. An
// absent `note` stays nullopt, while `note=` gives a present empty string; the cases below tell
// the two apart, so the member has to stay optional.
struct AdminForm {
  std::string key;
  std::optional<std::string> note;
  std::int64_t account_id = 0;
  friend bool operator==(const AdminForm&, const AdminForm&) = default;
  // Pairs each name on the wire with the member it fills. The readers look up parameters by these
  // names and quote them in refusals, such as "missing field `account_id`", so renaming one here
  // changes the expected texts below. Names not listed here are ignored in the input.
  static constexpr auto fields() {
    return std::tuple{web::field("key", &AdminForm::key), web::field("note", &AdminForm::note),
                      web::field("account_id", &AdminForm::account_id)};
  }
};

// What one read came to. A success holds the record with `ok` and no text; a refusal holds no
// record but a status and a message. The defaulted comparison lets one assertion check all three
// members.
struct Outcome {
  std::optional<AdminForm> form;
  status code = status::ok;
  std::string text;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Turns the readers' way of refusing, a thrown `Rejection`, into a value that can be compared. Any
// other exception type passes through and fails the test instead of being taken for a refusal.
template <typename F>
Outcome outcome_of(F&& read) {
  try {
    return {read(), status::ok, ""};
  } catch (const web::Rejection& r) {
    return {std::nullopt, r.status(), r.what()};
  }
}

struct FormCase {
  std::string name;
  // nullopt sends the request without the header, which is a different case from sending a wrong
  // type.
  std::optional<std::string> content_type;
  std::string body;
  Outcome expected;
};

class FormReader : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormReader, ReadsTheRecordOrRefusesBeforeTheHandler) {
  const auto& c = GetParam();
  std::vector<std::pair<std::string, std::string>> headers;
  if (c.content_type) {
    headers.emplace_back("Content-Type", *c.content_type);
  }
  const web::Request request = request_with(verb::post, "/f", headers, c.body);
  EXPECT_EQ(outcome_of([&] { return web::read_form<AdminForm>(request); }), c.expected);
}

const std::string k_form = "application/x-www-form-urlencoded";

// Successful cases name only the record, since `Outcome` defaults to `ok` and empty text. In
// "Decoded", `a+b%26c` becomes `a b&c`: the plus is a space, and the escaped ampersand does not
// end the value. `%C3%A9` is the two UTF-8 bytes of é, while `%FF` can never occur in UTF-8 and is
// refused. In "NoContentType" the body itself is readable, so only the missing header can explain
// the 415.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormReader,
    ::testing::Values(
        FormCase{"Decoded",
                 k_form,
                 "key=a+b%26c&account_id=-7&other=x",
                 {AdminForm{"a b&c", std::nullopt, -7}}},
        FormCase{"WithCharset",
                 "Application/X-WWW-Form-Urlencoded; charset=UTF-8",
                 "account_id=1&note=%C3%A9&key=",
                 {AdminForm{"", "é", 1}}},
        FormCase{"LoneEscapeStandsForItself",
                 k_form,
                 "key=100%&account_id=2",
                 {AdminForm{"100%", std::nullopt, 2}}},
        FormCase{"NoContentType",
                 std::nullopt,
                 "key=a&account_id=1",
                 {std::nullopt, status::unsupported_media_type,
                  "Form requests must have `Content-Type: application/x-www-form-urlencoded`"}},
        FormCase{"JsonContentType",
                 "application/json",
                 "{}",
                 {std::nullopt, status::unsupported_media_type,
                  "Form requests must have `Content-Type: application/x-www-form-urlencoded`"}},
        FormCase{"Missing",
                 k_form,
                 "key=a",
                 {std::nullopt, status::unprocessable_entity,
                  "Failed to deserialize form body: missing field `account_id`"}},
        FormCase{"Repeated",
                 k_form,
                 "key=a&account_id=1&key=b",
                 {std::nullopt, status::unprocessable_entity,
                  "Failed to deserialize form body: duplicate field `key`"}},
        FormCase{"NotANumber",
                 k_form,
                 "key=a&account_id=12x",
                 {std::nullopt, status::unprocessable_entity,
                  "Failed to deserialize form body: field `account_id`: expected an integer"}},
        FormCase{"NotUtf8",
                 k_form,
                 "key=%FF&account_id=1",
                 {std::nullopt, status::unprocessable_entity,
                  "Failed to deserialize form body: invalid UTF-8 in the encoded data"}}),
    [](const auto& info) { return info.param.name; });

// Bad input in a query string answers 400, where the same fault in a form body answers 422. No
// content type is involved.
TEST(QueryReader, RefusesARepeatedParameterWith400AndIgnoresTheRest) {
  // `state` is not among the fields and is skipped, the order of the parameters does not matter,
  // and the trailing `note=` yields an empty string, not nullopt.
  EXPECT_EQ(outcome_of([] {
              return web::read_query<AdminForm>(
                  web::make_request(verb::get, "/q?account_id=3&key=k&state=ignored&note="));
            }),
            (Outcome{AdminForm{"k", "", 3}}));
  EXPECT_EQ(outcome_of([] {
              return web::read_query<AdminForm>(
                  web::make_request(verb::get, "/q?account_id=3&key=k&account_id=4"));
            }),
            (Outcome{std::nullopt, status::bad_request,
                     "Failed to deserialize query string: duplicate field `account_id`"}));
}

// The JSON counterpart of `AdminForm`. An absent list reads as an empty vector, and an absent or
// null name reads as nullopt, so `{"client_name":null}` is a complete, valid body.
struct Register {
  std::vector<std::string> redirect_uris;
  std::optional<std::string> client_name;
  friend bool operator==(const Register&, const Register&) = default;
  static constexpr auto fields() {
    return std::tuple{web::field("redirect_uris", &Register::redirect_uris),
                      web::field("client_name", &Register::client_name)};
  }
};

struct JsonCase {
  std::string name;
  std::optional<std::string> content_type;
  std::string body;
  // Set exactly when the read should succeed. The test body relies on this to notice a case that
  // took the wrong path.
  std::optional<Register> value;
  status code = status::ok;
  // Only the start of the message is compared, because the "Malformed" text goes on after its
  // colon with details that this table does not fix.
  std::string text_start;
};

class JsonReader : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonReader, ReadsTheRecordOrRefusesBeforeTheHandler) {
  const auto& c = GetParam();
  std::vector<std::pair<std::string, std::string>> headers;
  if (c.content_type) {
    headers.emplace_back("Content-Type", *c.content_type);
  }
  const web::Request request = request_with(verb::post, "/register", headers, c.body);
  // The record is compared directly, without `outcome_of`, because refusals here match by prefix.
  // Each path also checks that it was the expected one: a success requires the case's code to be
  // `ok`, and a refusal requires the case to have no value. Without those checks a case could pass
  // by taking the other branch.
  try {
    EXPECT_EQ(web::read_json<Register>(request), c.value);
    EXPECT_EQ(c.code, status::ok);
  } catch (const web::Rejection& r) {
    EXPECT_EQ(r.status(), c.code);
    EXPECT_THAT(r.what(), ::testing::StartsWith(c.text_start));
    EXPECT_FALSE(c.value.has_value());
  }
}

// Text that is not JSON answers 400; JSON of the wrong shape answers 422. Repeated keys are
// refused only where they name a field of the record: "Read" has `a` twice inside the unknown
// `nested` object and still succeeds, while two `client_name` keys are refused. A media type
// ending in `+json` counts as JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReader,
    ::testing::Values(
        JsonCase{
            "Read", "application/json",
            R"({"redirect_uris":["http://localhost/cb"],"grant_types":["x"],"nested":{"a":1,"a":2}})",
            Register{{"http://localhost/cb"}, std::nullopt}},
        JsonCase{"NullNameAndAbsentList", "application/json; charset=utf-8",
                 R"({"client_name":null})", Register{{}, std::nullopt}},
        JsonCase{"JsonSuffixType", "application/merge-patch+json", R"({"client_name":"c"})",
                 Register{{}, "c"}},
        JsonCase{"NoContentType", std::nullopt, "{}", std::nullopt, status::unsupported_media_type,
                 "Expected request with `Content-Type: application/json`"},
        JsonCase{"FormContentType", "application/x-www-form-urlencoded", "{}", std::nullopt,
                 status::unsupported_media_type,
                 "Expected request with `Content-Type: application/json`"},
        JsonCase{"Malformed", "application/json", R"({"redirect_uris":)", std::nullopt,
                 status::bad_request, "Failed to parse the request body as JSON: "},
        JsonCase{"NotAnArray", "application/json", R"({"redirect_uris":"http://localhost"})",
                 std::nullopt, status::unprocessable_entity,
                 "Failed to deserialize the JSON body into the target type: field "
                 "`redirect_uris`: expected an array of strings"},
        JsonCase{"NameNotText", "application/json", R"({"client_name":5})", std::nullopt,
                 status::unprocessable_entity,
                 "Failed to deserialize the JSON body into the target type: field "
                 "`client_name`: expected a string"},
        JsonCase{"RepeatedKey", "application/json", R"({"client_name":"a","client_name":"b"})",
                 std::nullopt, status::unprocessable_entity,
                 "Failed to deserialize the JSON body into the target type: duplicate field "
                 "`client_name`"},
        JsonCase{"NotAnObject", "application/json", "[]", std::nullopt,
                 status::unprocessable_entity,
                 "Failed to deserialize the JSON body into the target type: expected a JSON "
                 "object"}),
    [](const auto& info) { return info.param.name; });

// Writes the state, the request target and the values from both readers into the body, so that a
// single string comparison shows whether each argument was filled from its own source.
asio::awaitable<web::Response> set_setting(std::shared_ptr<const std::string> state,
                                           const web::Request& request, web::Query<AdminForm> query,
                                           web::Form<AdminForm> form) {
  co_return web::text_response(status::ok, *state + " " + std::string(request.message.target()) +
                                               " " + query.value.key + "=" + form.value.key +
                                               std::to_string(form.value.account_id));
}

TEST(WithState, RunsTheReadersInOrderBeforeTheHandler) {
  const web::Handler handler =
      web::with_state(std::make_shared<const std::string>("state"), set_setting);
  // Query and form both supply `key` and `account_id`, with different values. The expected `q=f2`
  // takes `q` from the query and `f` and `2` from the form, so mixing up the two sources would
  // show.
  const auto ok = call(handler, request_with(verb::post, "/s?key=q&account_id=1",
                                             {{"Content-Type", k_form}}, "key=f&account_id=2"));
  EXPECT_EQ(ok.status(), status::ok);
  EXPECT_EQ(ok.message.body(), "state /s?key=q&account_id=1 q=f2");

  // The query is read first, so its refusal wins over the form's.
  const auto refused =
      call(handler, request_with(verb::post, "/s?key=q&key=r&account_id=1", {}, "key=f"));
  // This request would fail as a form too, since it has no content type. A 400 in place of a 415
  // is what proves the order of the readers, which follows the order of the handler's parameters.
  EXPECT_EQ(refused.status(), status::bad_request);
  EXPECT_EQ(refused.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(refused.message.body(), "Failed to deserialize query string: duplicate field `key`");

  // With a valid query the form reader gets its turn, and its own status comes through unchanged.
  const auto unreadable_form =
      call(handler, request_with(verb::post, "/s?key=q&account_id=1", {}, "key=f"));
  EXPECT_EQ(unreadable_form.status(), status::unsupported_media_type);
}

}  // namespace
