// list_issue_attachments, get_issue_attachment, add_issue_attachment and
// delete_issue_attachment against the fake YouTrack.

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <tixhub/tools/issues/attachments.hpp>

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;
namespace fs = std::filesystem;
using tixhub::tools::issues::k_max_upload_bytes;

// Both the list and get cases expect this exact request: get looks the attachment up in the
// listing to learn its url before downloading. Field order and paging are part of the expected
// text.
const std::string k_list =
    "/api/issues/P-1/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)&$"
    "top=100&$skip=0";
// The upload asks for the same fields as the listing but sends no paging parameters, because the
// answer describes just what was created.
const std::string k_upload =
    "/api/issues/P-1/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)";
// Entry a2 carries nothing but its id, so the list case shows absent keys coming out as "" or 0
// and a missing author as an object with empty names. The size of 99 matches no download body
// below: get repeats the listed size and does not count the bytes received.
const std::string k_listed =
    R"([{"id":"a1","name":"x.bin","url":"/api/files/a1?sign=s","size":99,"mimeType":"application/octet-stream","created":5,
         "author":{"login":"ann","fullName":"Ann"}},{"id":"a2"}])";

// Builds the second route of a get, at the url listed for a1 with its query intact. Status, body
// and content type vary, since they decide between base64 content, the HTML refusal and an HTTP
// error.
Route download(unsigned status, std::string body, std::string content_type) {
  return {"GET",
          "/api/files/a1?sign=s",
          {Answer::text(status, std::move(body), std::move(content_type))}};
}

// GetParam() is valid only in the TEST_P of this suite; the TEST_F further down shares the fixture
// and must not call it.
class AttachmentToolTest : public ToolCaseTest {};

TEST_P(AttachmentToolTest, Answers) {
  run(GetParam());
}

// Each row gives name, tool, arguments, the routes to serve, the requests expected and the
// expected answer; an empty request list means that nothing may reach YouTrack. The bytes 00 01 02
// ff encode to "AAEC/w==", which shows that a NUL and a non-UTF-8 byte survive. Ids are
// percent-encoded in the path ("a/1" becomes a%2F1) but echoed as given. Code -32602 marks
// arguments refused up front, a missing file among them; -32603 marks failed HTTP calls and paths
// that exist but cannot be read as a file or have no name.
INSTANTIATE_TEST_SUITE_P(
    Tools, AttachmentToolTest,
    ::testing::Values(
        Case{
            "ListWritesSevenKeysEach",
            "list_issue_attachments",
            R"({"issue_id":"P-1"})",
            {get(k_list, k_listed)},
            {sent_get(k_list)},
            ok(R"([{"id":"a1","name":"x.bin","url":"/api/files/a1?sign=s","size":99,"mimeType":"application/octet-stream","created":5,
                     "author":{"login":"ann","fullName":"Ann"}},
                    {"id":"a2","name":"","url":"","size":0,"mimeType":"","created":0,"author":{"login":"","fullName":""}}])")},
        Case{
            "GetDownloadsTheListedUrlAsBase64",
            "get_issue_attachment",
            R"({"issue_id":"P-1","attachment_id":"a1"})",
            {get(k_list, k_listed),
             download(200, std::string("\0\x01\x02\xff", 4), "application/octet-stream")},
            {sent_get(k_list), sent_get("/api/files/a1?sign=s")},
            ok(R"({"id":"a1","name":"x.bin","url":"/api/files/a1?sign=s","size":99,"mimeType":"application/octet-stream","content_base64":"AAEC/w=="})")},
        Case{
            "GetOfAnEmptyFile",
            "get_issue_attachment",
            R"({"issue_id":"P-1","attachment_id":"a1"})",
            {get(k_list, k_listed), download(200, "", "application/octet-stream")},
            {sent_get(k_list), sent_get("/api/files/a1?sign=s")},
            ok(R"({"id":"a1","name":"x.bin","url":"/api/files/a1?sign=s","size":99,"mimeType":"application/octet-stream","content_base64":""})")},
        Case{"GetComparesIdsExactly",
             "get_issue_attachment",
             R"({"issue_id":"P-1","attachment_id":"A1"})",
             {get(k_list, k_listed)},
             {sent_get(k_list)},
             rpc(-32602, "no attachment with id A1 on issue P-1")},
        Case{"GetRefusesTheWebPage",
             "get_issue_attachment",
             R"({"issue_id":"P-1","attachment_id":"a1"})",
             {get(k_list, k_listed), download(200, "<html></html>", "Text/HTML; charset=utf-8")},
             {sent_get(k_list), sent_get("/api/files/a1?sign=s")},
             rpc(-32603,
                 "attachment download from {base}/api/files/a1?sign=s returned an HTML page "
                 "(Content-Type: Text/HTML; charset=utf-8) instead of file bytes; the YouTrack "
                 "web UI was served rather than the file endpoint")},
        Case{"GetWhenTheDownloadFails",
             "get_issue_attachment",
             R"({"issue_id":"P-1","attachment_id":"a1"})",
             {get(k_list, k_listed), download(404, "gone", "text/plain")},
             {sent_get(k_list), sent_get("/api/files/a1?sign=s")},
             rpc(-32603, "HTTP 404 from {base}/api/files/a1?sign=s: gone")},
        Case{"GetDryRunIsRefused",
             "get_issue_attachment",
             R"({"issue_id":"P-1","attachment_id":"a1","dry_run":true})",
             {},
             {},
             rpc(-32602,
                 "`get_issue_attachment` is a read-only tool and never writes to YouTrack, so "
                 "`dry_run` does not apply to it; call it without `dry_run` to get the same "
                 "result. Pass `dry_run: true` to a mutating tool (e.g. `apply_command`, "
                 "`update_issue`, `delete_issue`) to preview a write.")},
        Case{"DeleteEncodesBothIdsAndReadsNothing",
             "delete_issue_attachment",
             R"({"issue_id":"P 1","attachment_id":"a/1"})",
             {del("/api/issues/P%201/attachments/a%2F1")},
             {sent_delete("/api/issues/P%201/attachments/a%2F1")},
             ok(R"({"ok":true,"issue_id":"P 1","attachment_id":"a/1"})")},
        Case{"DeleteRefusedIsInternal",
             "delete_issue_attachment",
             R"({"issue_id":"P-1","attachment_id":"a9"})",
             {del("/api/issues/P-1/attachments/a9", 404, "no such attachment")},
             {sent_delete("/api/issues/P-1/attachments/a9")},
             rpc(-32603, "HTTP 404 from {base}/api/issues/P-1/attachments/a9: no such attachment")},
        Case{
            "DeleteDryRunSendsNothing",
            "delete_issue_attachment",
            R"({"issue_id":"P-1","attachment_id":"a9","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"delete_issue_attachment","args":"issue_id=P-1 attachment_id=a9"})")},
        Case{
            "AddDryRunChecksNothing",
            "add_issue_attachment",
            R"({"issue_id":"P-1","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"add_issue_attachment","args":"issue_id=P-1 from_path=false from_content=false"})")},
        Case{"AddNeedsASource",
             "add_issue_attachment",
             R"({"issue_id":"P-1","filename":"a.txt"})",
             {},
             {},
             rpc(-32602, "provide a file_path or base64 content to upload")},
        Case{"AddOfAMissingFile",
             "add_issue_attachment",
             R"({"issue_id":"P-1","file_path":"/nonexistent/x.log"})",
             {},
             {},
             rpc(-32602, "cannot read /nonexistent/x.log: No such file or directory")},
        Case{"AddOfADeviceNeverReadsIt",
             "add_issue_attachment",
             R"({"issue_id":"P-1","file_path":"/dev/zero"})",
             {},
             {},
             rpc(-32603, "read /dev/zero: not a regular file")},
        Case{"AddOfARootHasNoName",
             "add_issue_attachment",
             R"({"issue_id":"P-1","file_path":"/"})",
             {},
             {},
             rpc(-32603, "invalid filename: /")},
        Case{"AddOfADirectory",
             "add_issue_attachment",
             R"({"issue_id":"P-1","file_path":"/tmp/"})",
             {},
             {},
             rpc(-32603, "read /tmp/: Is a directory")},
        Case{"AddWithABadIssueIdTouchesNoFile",
             "add_issue_attachment",
             R"({"issue_id":".","file_path":"/dev/zero"})",
             {},
             {},
             rpc(-32602, "invalid issue_id: id '.' cannot be used in a request path")}),
    case_name);

// One upload, checked by hand: the multipart body is no JSON.
class UploadTest : public ToolCaseTest {
 protected:
  // The process id and test name keep directories apart when tests run in parallel processes.
  // current_test_info() is already set here, because gtest constructs the fixture inside the
  // running test.
  UploadTest() {
    m_dir = fs::temp_directory_path() /
            fmt::format("tixhub-upload-{}-{}", ::getpid(),
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  // Removing an entry needs rights on the directory and not on the file, so this also clears the
  // mode 0 file; the FIFO is unlinked without being opened.
  ~UploadTest() override { fs::remove_all(m_dir); }

  // A file of `size` bytes 'a'.
  std::string file(const std::string& name, std::size_t size) {
    const auto path = (m_dir / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it by path.
    std::ofstream(path, std::ios::binary) << std::string(size, 'a');
    return path;
  }

  // Registers the route before calling, since the tool posts during the call. The canned answer
  // leaves out url, mimeType, created and author and adds $type, so comparing with k_created
  // checks both the defaults and the dropping of unknown keys.
  Json upload(const std::string& arguments) {
    youtrack.on(
        "POST", k_upload,
        Answer::json(200, R"([{"id":"a7","name":"n","size":5,"$type":"IssueAttachment"}])"));
    return exchange.call("add_issue_attachment", arguments);
  }

  // The one upload request's multipart body.
  std::string uploaded() const {
    // Expects exactly one POST and no other request of any kind, so an additional listing would
    // fail here too. EXPECT does not stop the test, hence the guard before front().
    const auto sent = youtrack.requests_to("POST", k_upload);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(youtrack.requests().size(), 1u);
    return sent.empty() ? std::string() : sent.front().body;
  }

  // What the tool should answer for the canned reply in upload(): an array even for one
  // attachment, with defaults filled in and $type gone.
  static constexpr std::string_view k_created =
      R"([{"id":"a7","name":"n","url":"","size":5,"mimeType":"","created":0,"author":{"login":"","fullName":""}}])";

  fs::path m_dir;
};

// "notes/hello.txt" must reach the form as "hello.txt", and "aGVsbG8=" must arrive decoded as
// "hello".
TEST_F(UploadTest, InlineContentGoesUnderTheLastNameComponent) {
  const Json answer =
      upload(R"({"issue_id":"P-1","content":"aGVsbG8=","filename":"notes/hello.txt"})");
  // The tool's answer is text holding JSON indented by two spaces; parsing and dumping the
  // constant again gives it the same layout.
  EXPECT_EQ(answer["result"]["content"][0]["text"], Json::parse(k_created).dump(2));
  const auto body = uploaded();
  EXPECT_THAT(body, ::testing::HasSubstr(R"(name="file"; filename="hello.txt")"));
  // The blank line ends the part's headers and the CRLF comes before the closing boundary, so
  // matching both ends shows that the content has nothing added or cut.
  EXPECT_THAT(body, ::testing::HasSubstr("\r\n\r\nhello\r\n"));
}

// The limit is inclusive: 26214400 bytes still pass. With a file_path the name comes from the
// path, so "ignored.txt" must give way to "big.log".
TEST_F(UploadTest, LocalFileOfExactlyTheLimitIsSentWhole) {
  const auto path = file("big.log", k_max_upload_bytes);
  const Json answer = upload(R"({"issue_id":"P-1","file_path":)" + Json(path).dump() +
                             R"(,"filename":"ignored.txt"})");
  EXPECT_EQ(answer["result"]["content"][0]["text"], Json::parse(k_created).dump(2));
  const auto body = uploaded();
  EXPECT_THAT(body, ::testing::HasSubstr(R"(filename="big.log")"));
  EXPECT_THAT(body,
              ::testing::HasSubstr("\r\n\r\n" + std::string(k_max_upload_bytes, 'a') + "\r\n"));
}

// One byte more, 26214401, is refused with both numbers in the message. The call skips upload(),
// as no route is needed when no request may be sent.
TEST_F(UploadTest, LocalFileOneByteOverTheLimitIsRefusedUnread) {
  const auto path = file("big.log", k_max_upload_bytes + 1);
  const Json answer = exchange.call("add_issue_attachment",
                                    R"({"issue_id":"P-1","file_path":)" + Json(path).dump() + "}");
  EXPECT_EQ(answer["error"]["code"], -32602);
  EXPECT_EQ(answer["error"]["message"],
            path + " is 26214401 bytes, which exceeds the 26214400-byte limit");
  EXPECT_TRUE(youtrack.requests().empty());
}

// Opening a FIFO for reading normally blocks until a writer opens it. No writer exists here, so a
// blocking open would hang this test instead of failing it.
TEST_F(UploadTest, FifoIsRefusedWithoutWaitingForAWriter) {
  const auto path = (m_dir / "pipe").string();
  // An assertion, because without the FIFO the call would end in the missing-file error and test
  // something else.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const Json answer = exchange.call("add_issue_attachment",
                                    R"({"issue_id":"P-1","file_path":)" + Json(path).dump() + "}");
  EXPECT_EQ(answer["error"]["code"], -32603);
  EXPECT_EQ(answer["error"]["message"], "read " + path + ": not a regular file");
}

// The file exists but cannot be opened, so the error is -32603 with the "read" prefix, unlike the
// -32602 "cannot read" given for a missing path.
TEST_F(UploadTest, UnreadableFileFailsAsTheRead) {
  const auto path = file("secret.txt", 3);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // Root can read a file of mode 0, so the expected failure cannot be produced there and the test
  // is skipped.
  if (::access(path.c_str(), R_OK) == 0) {
    GTEST_SKIP() << "running with the power to read any file";
  }
  const Json answer = exchange.call("add_issue_attachment",
                                    R"({"issue_id":"P-1","file_path":)" + Json(path).dump() + "}");
  EXPECT_EQ(answer["error"]["code"], -32603);
  EXPECT_EQ(answer["error"]["message"], "read " + path + ": Permission denied");
}

// A web account's call: the same tools, over HTTP.
class HttpSource final : public tixhub::server::ClientSource {
 public:
  // Builds one client up front, and resolve() hands out the same one for every call.
  explicit HttpSource(std::string base_url)
      : m_client(std::make_shared<const youtrack_client::client::Client>(base_url, "tok")) {}
  // The tools see this value as the caller's transport; the tests below rely on it to have
  // file_path refused while inline content still works.
  tixhub::server::Transport transport() const override { return tixhub::server::Transport::Http; }
  std::shared_ptr<const youtrack_client::client::Client> resolve(
      const tixhub::mcp::CallContext& /*context*/, const common::log::Span& span) const override {
    span.record("user", std::string("account-1"));
    return m_client;
  }

 private:
  std::shared_ptr<const youtrack_client::client::Client> m_client;
};

// Keeps the inherited fake YouTrack, so uploaded() and the request log also cover calls made
// through web_exchange.
class HttpUploadTest : public UploadTest {
 protected:
  // Must be declared before web_exchange: members are built in order, and Exchange sends its
  // initialize message to this handler from its constructor.
  tixhub::server::TixhubServer web{std::make_unique<HttpSource>(youtrack.base_url()),
                                   tixhub::server::TixhubServer::tool_router()};
  server_test::Exchange web_exchange{web};
};

// Both paths name files that exist, so the refusal cannot come from a failed read. The message is
// the same for each and does not repeat the path.
TEST_F(HttpUploadTest, LocalPathsAreRefusedOverHttp) {
  for (const std::string& path : {file("notes.txt", 3), std::string("/proc/self/environ")}) {
    const Json answer = web_exchange.call(
        "add_issue_attachment", R"({"issue_id":"P-1","file_path":)" + Json(path).dump() + "}");
    EXPECT_EQ(answer["error"]["code"], -32602) << path;
    EXPECT_EQ(answer["error"]["message"],
              "file_path is not accepted over HTTP, since it would read the server's own files; "
              "send the bytes as base64 `content` with a `filename`");
  }
  EXPECT_TRUE(youtrack.requests().empty());
}

// The reply holds just an id, which is enough for success. "aGk=" decodes to "hi", and uploaded()
// again insists on a single request.
TEST_F(HttpUploadTest, InlineContentStillUploadsOverHttp) {
  youtrack.on("POST", k_upload, Answer::json(200, R"([{"id":"a7"}])"));
  const Json answer = web_exchange.call(
      "add_issue_attachment", R"({"issue_id":"P-1","content":"aGk=","filename":"hi.txt"})");
  EXPECT_EQ(answer["result"]["isError"], false);
  EXPECT_THAT(uploaded(), ::testing::HasSubstr("\r\n\r\nhi\r\n"));
}

// Downloads listed on another origin get no token: it is the instance's alone.
TEST_F(AttachmentToolTest, TokenStaysWithTheInstanceOrigin) {
  // A second server listens on its own port, which makes it a different origin from the fake
  // YouTrack.
  tix_test::FakeServer elsewhere;
  elsewhere.on("GET", "/f/1", Answer::text(200, "bytes", "application/octet-stream"));
  // The listed url is absolute here, unlike the relative one in k_listed, so the download goes to
  // the other server.
  youtrack.on("GET", k_list,
              Answer::json(200, R"([{"id":"a1","url":")" + elsewhere.base_url() + R"(/f/1"}])"));
  const Json answer =
      exchange.call("get_issue_attachment", R"({"issue_id":"P-1","attachment_id":"a1"})");
  EXPECT_EQ(answer["result"]["isError"], false) << answer.dump();
  const auto sent = elsewhere.requests();
  // Stops the test when the count is wrong, because the next lines index sent[0].
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].has_header("Authorization"));
  EXPECT_EQ(sent[0].header("Accept"), "*/*");
  // The counterpart check: the listing, sent to the instance itself, did carry the token. Without
  // it, a client that never sends a token would pass.
  EXPECT_EQ(youtrack.requests_to("GET", k_list).at(0).header("Authorization"), "Bearer tok");
}

struct SourceCase {
  // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  std::string name;
  std::optional<std::string> file_path;
  std::optional<std::string> content;
  std::optional<std::string> file_name;
  std::string refusal;  // empty: accepted
  // Read only for accepted inline content; path rows and refusals leave this and decoded empty.
  std::string decoded_name = {};
  std::string decoded = {};
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of SourceCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.name;
}

class UploadSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(UploadSourceTest, ChecksInOrder) {
  const auto& c = GetParam();
  if (!c.refusal.empty()) {
    // Caught by hand instead of with EXPECT_THROW, since both the code and the exact message are
    // compared.
    try {
      tixhub::tools::issues::resolve_upload_source(c.file_path, c.content, c.file_name);
      ADD_FAILURE() << "accepted";
    } catch (const tixhub::mcp::RpcError& e) {
      EXPECT_EQ(e.code(), -32602);
      EXPECT_EQ(e.message(), c.refusal);
    }
    return;
  }
  const auto source =
      tixhub::tools::issues::resolve_upload_source(c.file_path, c.content, c.file_name);
  using tixhub::tools::issues::UploadSource;
  // A path is expected back unchanged, and rows with a path need no valid name: "logs/a.txt"
  // passes with "..".
  if (c.file_path) {
    ASSERT_TRUE(std::holds_alternative<UploadSource::Path>(source.which));
    EXPECT_EQ(std::get<UploadSource::Path>(source.which).path, *c.file_path);
  } else {
    ASSERT_TRUE(std::holds_alternative<UploadSource::Content>(source.which));
    EXPECT_EQ(std::get<UploadSource::Content>(source.which).file_name, c.decoded_name);
    EXPECT_EQ(std::get<UploadSource::Content>(source.which).bytes, c.decoded);
  }
}

// Base64 of `n` bytes 0: "AAAA" per three.
std::string zeros_base64(std::size_t n) {
  // Every three zero bytes become "AAAA", and a remainder of one or two adds a padded group of
  // four. For n = 4 this gives "AAAA" and then "AA==".
  std::string out((n / 3) * 4, 'A');
  if (n % 3 == 1) {
    out += "AA==";
  } else if (n % 3 == 2) {
    out += "AAA=";
  }
  return out;
}

// Offsets count from 0 and symbols are given as character codes: in "aGVs=G8=" the '=' is 61 at
// offset 4. Padding is required, and blanks are not skipped. In StrayBits the last group carries
// 18 bits for two bytes, so its two lowest bits must be zero; '8' stands for 60 and fits, while
// '9' stands for 61 and leaves a bit set. A trailing slash is dropped from a name, so "notes/"
// yields "notes".
INSTANTIATE_TEST_SUITE_P(
    Table, UploadSourceTest,
    ::testing::Values(
        SourceCase{"Neither", std::nullopt, std::nullopt, "x",
                   "provide a file_path or base64 content to upload"},
        SourceCase{"Both", "a", "aGk=", "x", "provide either file_path or content, not both"},
        SourceCase{"PathIgnoresTheName", "logs/a.txt", std::nullopt, "..", ""},
        SourceCase{"ContentWithoutName", std::nullopt, "aGk=", std::nullopt,
                   "filename is required when uploading base64 content"},
        SourceCase{"DotDotName", std::nullopt, "aGk=", "..", "filename is not a valid file name"},
        SourceCase{"SlashName", std::nullopt, "aGk=", "/", "filename is not a valid file name"},
        SourceCase{"EmptyName", std::nullopt, "aGk=", "", "filename is not a valid file name"},
        SourceCase{"DirectoryName", std::nullopt, "aGk=", "notes/", "", "notes", "hi"},
        SourceCase{"EmptyContent", std::nullopt, "", "e.txt", "", "e.txt", ""},
        SourceCase{"Hello", std::nullopt, "aGVsbG8=", "notes/hello.txt", "", "hello.txt", "hello"},
        SourceCase{"MissingPadding", std::nullopt, "aGVsbG8", "a",
                   "content is not valid base64: Invalid padding"},
        SourceCase{"PaddingInTheMiddle", std::nullopt, "aGVs=G8=", "a",
                   "content is not valid base64: Invalid symbol 61, offset 4."},
        SourceCase{"ForeignSymbol", std::nullopt, "aGV*bG8=", "a",
                   "content is not valid base64: Invalid symbol 42, offset 3."},
        SourceCase{"TrailingBlank", std::nullopt, "aGVsbG8= ", "a",
                   "content is not valid base64: Invalid symbol 32, offset 8."},
        SourceCase{"StrayBits", std::nullopt, "aGVsbG9=", "a",
                   "content is not valid base64: Invalid last symbol 57, offset 6."}),
    [](const auto& info) { return info.param.name; });

// The limit applies to decoded bytes. 26214400 is 3 * 8738133 + 1, so the limit and the limit plus
// one both encode to 34952536 characters and differ only in padding; a check on the encoded length
// alone could not tell them apart.
TEST(UploadSourceLimitTest, InlineContentUpToTheLimitPasses) {
  using tixhub::tools::issues::UploadSource;
  const auto exact = tixhub::tools::issues::resolve_upload_source(
      std::nullopt, zeros_base64(k_max_upload_bytes), "z.bin");
  EXPECT_EQ(std::get<UploadSource::Content>(exact.which).bytes.size(), k_max_upload_bytes);
  try {
    tixhub::tools::issues::resolve_upload_source(std::nullopt, zeros_base64(k_max_upload_bytes + 1),
                                                 "z.bin");
    ADD_FAILURE() << "accepted";
  } catch (const tixhub::mcp::RpcError& e) {
    EXPECT_EQ(e.code(), -32602);
    EXPECT_EQ(e.message(), "attachment is 26214401 bytes, which exceeds the 26214400-byte limit");
  }
}

}  // namespace
