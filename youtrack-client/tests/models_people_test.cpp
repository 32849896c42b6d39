// Users, authors, comments, work items and attachments.

#include <gtest/gtest.h>
#include <youtrack_client/models/people.hpp>

#include "json_cases.hpp"

namespace {

namespace models = youtrack_client::models;
using tix_json_test::Case;

class UserRecords : public ::testing::TestWithParam<Case> {};
TEST_P(UserRecords, RoundTrip) {
  tix_json_test::check_case<models::User>(GetParam());
}

// An empty object is a valid user with every field at its default. Null is tolerated for `email`
// but not for `banned`, where it fails at column 14, the end of the null. A bare string is not
// taken as a login; the error names the expected struct.
INSTANTIATE_TEST_SUITE_P(
    Models, UserRecords,
    ::testing::Values(
        Case{"Empty", "{}", R"({"id":"","login":"","fullName":"","email":"","banned":false})"},
        Case{"OnlyLogin", R"({"login":"ann"})",
             R"({"id":"","login":"ann","fullName":"","email":"","banned":false})"},
        Case{"NullEmail", R"({"id":"1","email":null,"banned":true})",
             R"({"id":"1","login":"","fullName":"","email":"","banned":true})"},
        Case{"NullBanned", R"({"banned":null})",
             "error: invalid type: null, expected a boolean at line 1 column 14"},
        Case{"NotAnObject", R"("ann")",
             "error: invalid type: string \"ann\", expected struct User at line 1 column 5"}),
    tix_json_test::case_name);

class CommentRecords : public ::testing::TestWithParam<Case> {};
TEST_P(CommentRecords, RoundTrip) {
  tix_json_test::check_case<models::IssueComment>(GetParam());
}

// The two times stay null in the output, so an unknown time can be told apart from 0, while a null
// text becomes "". `id` is required: without it the error is raised at the closing brace, column
// 12, when no further key can supply it. An absent author is filled with empty strings, but a null
// author is refused.
INSTANTIATE_TEST_SUITE_P(
    Models, CommentRecords,
    ::testing::Values(
        Case{
            "NullTimesAndText", R"({"id":"c","created":null,"text":null})",
            R"({"id":"c","created":null,"updated":null,"text":"","author":{"login":"","fullName":""}})"},
        Case{
            "Full",
            R"({"id":"c","created":1,"updated":2,"text":"hi","author":{"login":"a","fullName":"A"}})",
            R"({"id":"c","created":1,"updated":2,"text":"hi","author":{"login":"a","fullName":"A"}})"},
        Case{"NoId", R"({"text":"x"})", "error: missing field `id` at line 1 column 12"},
        Case{"NullAuthor", R"({"id":"c","author":null})",
             "error: invalid type: null, expected struct Author at line 1 column 23"},
        Case{"PositionalEmpty", "[]",
             "error: invalid length 0, expected struct IssueComment with 5 elements at line 1 "
             "column 2"}),
    tix_json_test::case_name);

class WorkItemRecords : public ::testing::TestWithParam<Case> {};
TEST_P(WorkItemRecords, RoundTrip) {
  tix_json_test::check_case<models::WorkItem>(GetParam());
}

// Defaults apply at each level: a duration holding only `minutes` gets an empty `presentation`,
// and an author with only a login gets an empty `fullName`. No field is required, so [] reads as
// well. Null is refused for `text`, although a comment accepts it, so the two records cannot share
// one rule for texts. For a nested null the column still counts from the start of the whole input:
// the null in `presentation` ends at column 32.
INSTANTIATE_TEST_SUITE_P(
    Models, WorkItemRecords,
    ::testing::Values(Case{"PartialNested",
                           R"({"date":5,"duration":{"minutes":90},"author":{"login":"a"}})",
                           R"({"date":5,"duration":{"minutes":90,"presentation":""},
                 "author":{"login":"a","fullName":""},"text":""})"},
                      Case{"EmptyPositional", "[]",
                           R"({"date":0,"duration":{"minutes":0,"presentation":""},
                 "author":{"login":"","fullName":""},"text":""})"},
                      Case{"NullText", R"({"text":null})",
                           "error: invalid type: null, expected a string at line 1 column 12"},
                      Case{"NullAuthor", R"({"author":null})",
                           "error: invalid type: null, expected struct Author at line 1 column 14"},
                      Case{"NullPresentation", R"({"duration":{"presentation":null}})",
                           "error: invalid type: null, expected a string at line 1 column 32"}),
    tix_json_test::case_name);

class WorkItemFullRecords : public ::testing::TestWithParam<Case> {};
TEST_P(WorkItemFullRecords, RoundTrip) {
  tix_json_test::check_case<models::WorkItemFull>(GetParam());
}

// This record writes the same keys as the work item above with `id` in front. The id may be
// absent, which gives "", but may not be null. Since the empty id is still written, a reader of
// the output must treat "" as having no id.
INSTANTIATE_TEST_SUITE_P(
    Models, WorkItemFullRecords,
    ::testing::Values(Case{"NoId", R"({"date":1})",
                           R"({"id":"","date":1,"duration":{"minutes":0,"presentation":""},
                 "author":{"login":"","fullName":""},"text":""})"},
                      Case{"NullId", R"({"id":null})",
                           "error: invalid type: null, expected a string at line 1 column 10"}),
    tix_json_test::case_name);

class AttachmentRecords : public ::testing::TestWithParam<Case> {};
TEST_P(AttachmentRecords, RoundTrip) {
  tix_json_test::check_case<models::Attachment>(GetParam());
}

// Only `id` is required, and a missing `size` or `created` is written as 0, not null, so 0 can
// mean unknown. An array fills the fields in the order they are written, so ["a","f.txt"] sets id
// and name and leaves the other five at their defaults. An empty array lacks the id and fails with
// the count of seven fields. A null name is refused, although an absent one gives "".
INSTANTIATE_TEST_SUITE_P(
    Models, AttachmentRecords,
    ::testing::Values(
        Case{"OnlyId", R"({"id":"a","$type":"IssueAttachment"})",
             R"({"id":"a","name":"","url":"","size":0,"mimeType":"","created":0,
                 "author":{"login":"","fullName":""}})"},
        Case{"PositionalTwo", R"(["a","f.txt"])",
             R"({"id":"a","name":"f.txt","url":"","size":0,"mimeType":"","created":0,
                 "author":{"login":"","fullName":""}})"},
        Case{"PositionalEmpty", "[]",
             "error: invalid length 0, expected struct Attachment with 7 elements at line 1 "
             "column 2"},
        Case{"NullName", R"({"id":"a","name":null})",
             "error: invalid type: null, expected a string at line 1 column 21"}),
    tix_json_test::case_name);

class AuthorRecords : public ::testing::TestWithParam<Case> {};
TEST_P(AuthorRecords, RoundTrip) {
  tix_json_test::check_case<models::Author>(GetParam());
}

// A repeated key is an error even when both values are equal; the last one does not silently win.
// It is reported at column 20, the closing quote of the second key, before its value is read. Null
// is accepted for `fullName` here and gives "".
INSTANTIATE_TEST_SUITE_P(
    Models, AuthorRecords,
    ::testing::Values(Case{"DuplicateLogin", R"({"login":"a","login":"a"})",
                           "error: duplicate field `login` at line 1 column 20", "-"},
                      Case{"NullFullName", R"({"fullName":null})",
                           R"({"login":"","fullName":""})"}),
    tix_json_test::case_name);

}  // namespace
