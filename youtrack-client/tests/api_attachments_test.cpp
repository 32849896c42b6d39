/*
 * Tests uploading, listing, downloading and deleting issue attachments against the fixture's
 * server, using real files in a temporary directory. Uploads pass through a filename check and a
 * file read before anything is sent, so the refusal tests also assert that no request was made.
 * Downloads first resolve the attachment URL against the instance's base URL, then reject an
 * answer that turns out to be an HTML page. The name and HTML decisions are also tested directly
 * as plain functions, through tables.
 */
#include <youtrack_client/api/attachments.hpp>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Gives each test its own directory. The process id and test name keep tests running in parallel
// from sharing files.
class AttachmentTest : public ApiTest {
 protected:
  AttachmentTest() {
    m_dir = fs::temp_directory_path() /
            fmt::format("tix-api-attach-{}-{}", ::getpid(),
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Creates the intermediate levels too, which parameterised tests need because their names
    // contain a slash.
    fs::create_directories(m_dir / "sub");
  }
  ~AttachmentTest() override { fs::remove_all(m_dir); }
  // Binary mode keeps the bytes unchanged. The temporary stream closes at the end of its
  // statement, so the content is on disk before an upload reads it.
  fs::path write(std::string_view name, std::string_view bytes) {
    auto p = m_dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path m_dir;
};

TEST_F(AttachmentTest, UploadSendsOneFilePartAndDecodesTheAnswer) {
  server.on("POST", "/api/issues/P-1/attachments",
            Answer::json(200, R"([{"id":"a1","name":"report.pdf","url":"/api/files/a1"}])"));
  // The explicit length of 12 covers 8 bytes of header, the NUL and "bin"; without it the string
  // would end at the NUL and the test would no longer cover embedded zeros.
  auto file = write("report.pdf", std::string("%PDF-1.4\0bin", 12));
  auto created = upload_attachment(client, "P-1", file);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].id, "a1");
  auto r = only("POST", "/api/issues/P-1/attachments");
  EXPECT_EQ(r.target,
            "/api/issues/P-1/attachments?fields=id,name,url,size,mimeType,created,author(login,"
            "fullName)");
  EXPECT_THAT(r.header("Content-Type"), ::testing::StartsWith("multipart/form-data"));
  EXPECT_THAT(r.body,
              HasSubstr(R"(Content-Disposition: form-data; name="file"; filename="report.pdf")"));
  EXPECT_THAT(r.body, HasSubstr(std::string("%PDF-1.4\0bin", 12)));
  // Searches the body alone, so it says that the file part carries no type of its own; the
  // multipart type checked above is a request header.
  EXPECT_EQ(r.body.find("Content-Type"), std::string::npos);
}

TEST_F(AttachmentTest, UploadFromMemoryKeepsTheGivenName) {
  server.on("POST", "/api/issues/P%201/attachments", Answer::json(200, R"([{"id":"a2"}])"));
  // The space in the issue id becomes %20 in the path, while in the filename the space stays and
  // each quote becomes %22, since a bare quote would end the quoted value early.
  auto created =
      upload_attachment(client, "P 1", client::MultipartFile{"shot \"1\".png", "\x89PNG"});
  ASSERT_EQ(created.size(), 1u);
  auto r = only("POST", "/api/issues/P%201/attachments");
  EXPECT_THAT(r.body, HasSubstr(R"(name="file"; filename="shot %221%22.png")"));
  // The content has to follow the blank line directly and end with a line break, with the
  // non-ASCII first byte intact.
  EXPECT_THAT(r.body, HasSubstr("\r\n\r\n\x89PNG\r\n"));
}

struct FileNameCase {
  std::string path;
  // Empty when the path yields no usable filename.
  std::optional<std::string> name;
};

class UploadFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(UploadFileNameTest, IsTheLastComponent) {
  EXPECT_EQ(upload_file_name(GetParam().path), GetParam().name) << GetParam().path;
}

// Trailing slashes and "." components are skipped, so "a/b/./" gives "b". A final ".." is not
// resolved against its parent: "a/.." gives no name at all, and neither does a name that is not
// valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, UploadFileNameTest,
    ::testing::Values(FileNameCase{"logs/run.txt", "run.txt"}, FileNameCase{"a/b/", "b"},
                      FileNameCase{"a/b/.", "b"}, FileNameCase{"a/b/./", "b"},
                      FileNameCase{"notes", "notes"}, FileNameCase{"/", std::nullopt},
                      FileNameCase{"", std::nullopt}, FileNameCase{".", std::nullopt},
                      FileNameCase{"..", std::nullopt}, FileNameCase{"a/..", std::nullopt},
                      FileNameCase{"bad\xFF", std::nullopt}));

struct UploadRefusal {
  std::string name;
  std::string path_suffix;  // below the test directory
  std::string prefix;       // expected message start, then the shown path
};

class UploadRefusalTest : public AttachmentTest,
                          public ::testing::WithParamInterface<UploadRefusal> {};

// The message must repeat the path as it was passed, directly after the prefix.
TEST_P(UploadRefusalTest, RefusedBeforeSending) {
  auto path = (m_dir / GetParam().path_suffix).string();
  auto error = api_error_of([&] { upload_attachment(client, "P-1", path); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_THAT(error.message(), ::testing::StartsWith(GetParam().prefix + path));
  EXPECT_TRUE(server.requests().empty());
}

// "sub/.." is an existing directory, yet it is reported as an invalid filename and not as a read
// failure, which shows that the name is checked before the file is touched.
INSTANTIATE_TEST_SUITE_P(Table, UploadRefusalTest,
                         ::testing::Values(UploadRefusal{"Directory", "sub", "read "},
                                           UploadRefusal{"Missing", "absent.bin", "read "},
                                           UploadRefusal{"DotDot", "sub/..", "invalid filename: "},
                                           UploadRefusal{"NotUtf8", "bad\xFF",
                                                         "invalid filename: "}),
                         [](const auto& info) { return info.param.name; });

// The device can be opened and read without error, so the refusal has to come from a check of the
// file type.
TEST_F(AttachmentTest, NonRegularFileIsRefused) {
  auto error = api_error_of([&] { upload_attachment(client, "P-1", "/dev/null"); });
  EXPECT_EQ(error.message(), "read /dev/null: not a regular file");
  EXPECT_TRUE(server.requests().empty());
}

// A full page of 100 cannot tell whether more entries follow, so a second read at offset 100 is
// needed, and its empty answer ends the loop.
TEST_F(AttachmentTest, ListingOfHundredCostsTwoReads) {
  const std::string base =
      "/api/issues/P-1/attachments?fields=id,name,url,size,mimeType,created,author(login,"
      "fullName)";
  server.on("GET", base + "&$top=100&$skip=0",
            Answer::json(200, array_of(100, [](std::size_t i) {
                           return Json{{"id", std::to_string(i)}};
                         })));
  server.on("GET", base + "&$top=100&$skip=100", Answer::json(200, "[]"));
  EXPECT_EQ(list_attachments(client, "P-1").size(), 100u);
  EXPECT_EQ(server.requests().size(), 2u);
}

struct HtmlCase {
  std::string name;
  std::optional<std::string> content_type;
  std::string body;
  bool html;
};

class ResponseIsHtmlTest : public ::testing::TestWithParam<HtmlCase> {};

// A content type, when there is one, decides by itself; the body is inspected when the type is
// absent.
TEST_P(ResponseIsHtmlTest, Decides) {
  EXPECT_EQ(response_is_html(GetParam().content_type, GetParam().body), GetParam().html);
}

// Type and tag comparisons ignore case and leading whitespace. With no type, a tag counts near the
// start of the body: 64 filler bytes before it, or an invalid UTF-8 byte, make the answer false,
// as does the cut-off "<htm".
INSTANTIATE_TEST_SUITE_P(
    Table, ResponseIsHtmlTest,
    ::testing::Values(
        HtmlCase{"MixedCaseTypeAfterSpaces", "  Text/HTML; charset=utf-8", "%PDF", true},
        HtmlCase{"PdfTypeWinsOverBody", "application/pdf", "<html><body>", false},
        HtmlCase{"SniffDoctype", std::nullopt, " <!DOCTYPE HTML><html>", true},
        HtmlCase{"SniffHtmlTag", std::nullopt, "\n\t<HTML lang=en>", true},
        HtmlCase{"ShortBody", std::nullopt, "<htm", false},
        HtmlCase{"TagAfter64Bytes", std::nullopt, std::string(64, 'x') + "<html>", false},
        HtmlCase{"InvalidUtf8First", std::nullopt, "\xFF<html>", false},
        HtmlCase{"PlainBytes", std::nullopt, "PK\x03\x04", false}),
    [](const auto& info) { return info.param.name; });

// The base URL ends in /youtrack, so a relative attachment URL can arrive with or without that
// prefix.
class DownloadTest : public ApiTest {
 protected:
  // A client whose base URL carries a context path, as some instances are served.
  client::Client youtrack_client{server.base_url() + "/youtrack", "secret-token"};
};

struct ContextPathCase {
  std::string name;
  std::string url;
};

class ContextPathTest : public DownloadTest,
                        public ::testing::WithParamInterface<ContextPathCase> {};

// All three spellings must lead to one target: the context path is added when missing and not
// doubled when present, and the query string is carried over untouched.
TEST_P(ContextPathTest, RelativeUrlIsFetchedUnderTheInstance) {
  // The body begins like HTML on purpose; the declared PDF type must win, or a genuine file would
  // be refused.
  server.on("GET", "/youtrack/api/files/7?sign=x",
            Answer::text(200, "<html>but a pdf", "application/pdf"));
  auto file = download_attachment(youtrack_client, GetParam().url);
  EXPECT_EQ(file.bytes, "<html>but a pdf");
  EXPECT_EQ(file.content_type, "application/pdf");
  auto r = only("GET", "/youtrack/api/files/7");
  EXPECT_EQ(r.target, "/youtrack/api/files/7?sign=x");
  EXPECT_EQ(r.header("Accept"), "*/*");
  EXPECT_EQ(r.header("Authorization"), "Bearer secret-token");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContextPathTest,
    ::testing::Values(ContextPathCase{"WithContextPath", "/youtrack/api/files/7?sign=x"},
                      ContextPathCase{"WithoutContextPath", "/api/files/7?sign=x"},
                      ContextPathCase{"WithoutLeadingSlash", "api/files/7?sign=x"}),
    [](const auto& info) { return info.param.name; });

// The answer exists just at /elsewhere/f, so putting the context path in front of an absolute URL
// would miss it.
TEST_F(DownloadTest, AbsoluteUrlIsFetchedUnchanged) {
  server.on("GET", "/elsewhere/f", Answer::text(200, "bytes", "application/octet-stream"));
  auto file = download_attachment(youtrack_client, server.base_url() + "/elsewhere/f");
  EXPECT_EQ(file.bytes, "bytes");
}

// Status 200 is not enough for success. The message gives the fully resolved URL, not the relative
// one passed in, so the user can see what was fetched.
TEST_F(DownloadTest, HtmlPageIsRefused) {
  server.on("GET", "/youtrack/api/files/8", Answer::text(200, "<!doctype html>", "text/html"));
  auto error = api_error_of([&] { download_attachment(youtrack_client, "api/files/8"); });
  EXPECT_EQ(error.message(),
            fmt::format("attachment download from {}/youtrack/api/files/8 returned an HTML page "
                        "(Content-Type: text/html) instead of file bytes; the YouTrack web UI was "
                        "served rather than the file endpoint",
                        server.base_url()));
}

// The slash inside the attachment id becomes %2F and stays within one path segment. The empty body
// must not be parsed as JSON, because the status alone settles success.
TEST_F(AttachmentTest, DeleteEncodesBothIdsAndTrustsA2xx) {
  server.on("DELETE", "/api/issues/P%201/attachments/8-1%2Fx", Answer::json(200, ""));
  delete_attachment(client, "P 1", "8-1/x");
  EXPECT_EQ(only("DELETE", "/api/issues/P%201/attachments/8-1%2Fx").target,
            "/api/issues/P%201/attachments/8-1%2Fx");
}

// A 404 is reported, not taken to mean that the attachment is already gone, and both the status
// and the server's text stay available to the caller.
TEST_F(AttachmentTest, DeleteRefusedIsTheClientError) {
  server.on("DELETE", "/api/issues/P-1/attachments/9-9", Answer::text(404, "no attachment"));
  auto error = api_error_of([&] { delete_attachment(client, "P-1", "9-9"); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Client);
  EXPECT_EQ(error.http_status(), std::optional<std::uint16_t>(404));
  EXPECT_THAT(error.message(), HasSubstr("no attachment"));
}

}  // namespace
}  // namespace youtrack_client::api::testing
