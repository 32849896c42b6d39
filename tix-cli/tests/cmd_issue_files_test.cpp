// tix issue attachment and timeline in-process against the fake YouTrack: the size column, the
// upload's one part, downloads (HTML refused, names from the server kept inside the current
// directory, no writing through symbolic links), and the timeline table and JSON.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/issue.hpp>

#include "cmd_issue_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::HasSubstr;

// Shared by two requests: the upload uses it exactly as written, while the list appends
// &$top=100&$skip=0 to it. Keep the paging out of this string, or the upload's target no longer
// matches.
const std::string k_attachments_read =
    "/api/issues/PROJ-1/attachments?fields=id,name,url,size,mimeType,created,author(login,"
    "fullName)";

// The current directory for the length of a test.
class InDirectory {
 public:
  // The old directory is stored before the change; the other way round the destructor would return
  // to the new one. The commands run inside the test process, so changing its directory is what
  // makes them see dir as current.
  explicit InDirectory(const fs::path& dir) : m_previous(fs::current_path()) {
    fs::current_path(dir);
  }
  // Restores the directory also when a failed ASSERT leaves the test early. Without this, later
  // tests in the same process would resolve relative paths in the wrong place.
  ~InDirectory() { fs::current_path(m_previous); }
  // Copying is ruled out because each copy would change the directory again when destroyed,
  // possibly in the middle of a test.
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  // An absolute path, as fs::current_path() returns one, so going back works from wherever the
  // test has moved to.
  fs::path m_previous;
};

// Checks the text of the size column at the unit boundaries, at rounding ties and outside the
// usual range.
TEST(AttachmentSize, Units) {
  using tix::commands::issue::attachment::format_size;
  // The LL suffix makes the whole product 64-bit; 1024 to the fourth power does not fit in a
  // 32-bit int.
  const std::int64_t k_tb = 1024LL * 1024 * 1024 * 1024;
  // Negative sizes count as zero, and bytes are printed without decimals. 1152 / 1024 is exactly
  // 1.125 and gives 1.12, while 1408 / 1024 is exactly 1.375 and gives 1.38: a tie goes to the
  // even digit. The unit is chosen before rounding, so 1048575 stays in KB and reads 1024.00 KB
  // instead of 1.00 MB. GB is the largest unit, hence 5120.00 GB for five times k_tb.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0 B"},
      {-5, "0 B"},
      {1023, "1023 B"},
      {1024, "1.00 KB"},
      {1152, "1.12 KB"},
      {1408, "1.38 KB"},
      {1536, "1.50 KB"},
      {1048575, "1024.00 KB"},
      {1048576, "1.00 MB"},
      {1073741824, "1.00 GB"},
      {5 * k_tb, "5120.00 GB"},
  };
  for (const auto& [bytes, text] : cases) {
    // The byte count is added to the failure message, since the loop would otherwise not tell
    // which row failed.
    EXPECT_EQ(format_size(bytes), text) << bytes;
  }
}

// The name comes from the server, so the file name derived from it must not carry a directory
// part. Whatever leads up to the last slash is dropped, for relative and absolute names alike.
TEST(AttachmentDefaultName, KeepsTheLastComponent) {
  using tix::commands::issue::attachment::get::default_destination;
  EXPECT_EQ(default_destination("report.pdf"), fs::path("report.pdf"));
  EXPECT_EQ(default_destination("../../etc/passwd"), fs::path("passwd"));
  EXPECT_EQ(default_destination("/abs/name.txt"), fs::path("name.txt"));
  // A backslash is an ordinary character in a POSIX file name, so this name is kept whole and not
  // split.
  EXPECT_EQ(default_destination("..\\x"), fs::path("..\\x"));
  // Names whose last component is empty, a dot or two dots, and one with a NUL byte inside. That
  // one is built with an explicit length of 3, because a plain conversion from the literal would
  // stop at the NUL and test the harmless name a.
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "a/..", "dir/", "/", std::string("a\0b", 3)}) {
    // The exception is caught by hand because its message is checked as well as its type.
    try {
      (void)default_destination(name);
      // Reached when nothing was thrown, so a name that is wrongly accepted fails the test instead
      // of passing unnoticed.
      ADD_FAILURE() << "accepted " << name;
    } catch (const common::Error& e) {
      EXPECT_EQ(e.message(),
                "attachment name `" + name + "` gives no usable file name; pass --output <path>");
    }
  }
}

// ---- list, add, remove

class Attachment : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// Runs the attachment commands that touch no local file; those that read or write one are in
// AttachmentFiles below.
TEST_P(Attachment, Runs) {
  check(GetParam());
}

// The first entry is complete: 1152 bytes shows as 1.12 KB, and 1772356500000 milliseconds is
// 2026-03-01 09:15 in UTC. The second has just an id and a name, to show what is printed for a
// missing size, date and author.
const std::string k_two_attachments =
    R"([{"id":"8-1","name":"log.txt","url":"/api/files/8-1","size":1152,"mimeType":"text/plain",)"
    R"("created":1772356500000,"author":{"login":"dev","fullName":"Dev One"}},)"
    R"({"id":"8-2","name":"empty"}])";

// Missing members are filled in, not omitted: the table shows 0 B and unknown-date, the JSON empty
// strings, zeros and an author object with empty texts. The table is printed even under -q, since
// it is the result asked for. Removing accepts a 200 with an empty body and does not list the
// attachments first, so a dry run reports success even for an id that does not exist. The id "PROJ
// 1" is encoded in the path but shown as typed in the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, Attachment,
    ::testing::Values(
        RunCase{"list_table",
                {"-q", "issue", "attachment", "list", "PROJ-1"},
                {{"GET", "/api/issues/PROJ-1/attachments", {Answer::json(200, k_two_attachments)}}},
                {"GET " + k_attachments_read + "&$top=100&$skip=0"},
                0,
                "+-----+---------+---------+------------------+\n"
                "| ID  | NAME    | SIZE    | CREATED          |\n"
                "+============================================+\n"
                "| 8-1 | log.txt | 1.12 KB | 2026-03-01 09:15 |\n"
                "|-----+---------+---------+------------------|\n"
                "| 8-2 | empty   | 0 B     | unknown-date     |\n"
                "+-----+---------+---------+------------------+\n"},
        RunCase{"list_json",
                {"issue", "attachment", "list", "PROJ-1", "--json"},
                {{"GET",
                  "/api/issues/PROJ-1/attachments",
                  {Answer::json(200, R"([{"id":"8-2","name":"empty"}])")}}},
                {"GET " + k_attachments_read + "&$top=100&$skip=0"},
                0,
                "[\n  {\n    \"id\": \"8-2\",\n    \"name\": \"empty\",\n    \"url\": \"\",\n    "
                "\"size\": 0,\n    \"mimeType\": \"\",\n    \"created\": 0,\n    \"author\": {\n  "
                "    \"login\": \"\",\n      \"fullName\": \"\"\n    }\n  }\n]\n"},
        RunCase{"list_empty",
                {"issue", "attachment", "list", "PROJ-1"},
                {{"GET", "/api/issues/PROJ-1/attachments", {Answer::json(200, "[]")}}},
                {"GET " + k_attachments_read + "&$top=100&$skip=0"},
                0,
                "No attachments on PROJ-1.\n"},
        RunCase{"list_fails",
                {"issue", "attachment", "list", "PROJ-1", "--json"},
                {{"GET", "/api/issues/PROJ-1/attachments", {Answer::text(404, "gone")}}},
                {"GET " + k_attachments_read + "&$top=100&$skip=0"},
                1,
                "",
                error_text("list attachments", "HTTP 404 from {base}" + k_attachments_read +
                                                   "&$top=100&$skip=0: gone")},
        RunCase{"remove_trusts_a_2xx",
                {"issue", "attachment", "remove", "PROJ 1", "8-1"},
                {{"DELETE", "/api/issues/PROJ%201/attachments/8-1", {Answer::json(200, "")}}},
                {"DELETE /api/issues/PROJ%201/attachments/8-1"},
                0,
                "Removed attachment 8-1 from PROJ 1.\n"},
        RunCase{"remove_dry_run_looks_nothing_up",
                {"--dry-run", "issue", "attachment", "remove", "PROJ-1", "nope"},
                {},
                {},
                0,
                "DRY-RUN: would remove attachment nope from PROJ-1.\n"},
        RunCase{"remove_unknown_id",
                {"-q", "issue", "attachment", "remove", "PROJ-1", "9-9"},
                {{"DELETE", "/api/issues/PROJ-1/attachments/9-9", {Answer::text(404, "unknown")}}},
                {"DELETE /api/issues/PROJ-1/attachments/9-9"},
                1,
                "",
                error_text("delete attachment 9-9",
                           "HTTP 404 from {base}/api/issues/PROJ-1/attachments/9-9: unknown")}),
    case_name);

// Adds helpers for tests that work with real files below the fixture's root directory.
class AttachmentFiles : public IssueCmdTest {
 protected:
  // Creates the file and returns its path as a string, ready to be passed as a command argument
  // and compared with messages.
  std::string file(const std::string& name, const std::string& bytes) {
    const auto path = root() / name;
    write_file(path, bytes);
    return path.string();
  }
  // Scripts the attachment list that get reads first to turn a name into a download url.
  void list_answer(const std::string& attachments) {
    server().on("GET", "/api/issues/PROJ-1/attachments", Answer::json(200, attachments));
  }
};

// Looks into the raw multipart request, which the one-line form used by the RunCase tests is not
// suited to.
TEST_F(AttachmentFiles, UploadSendsOneFilePart) {
  const auto path = file("notes.md", "# notes\n");
  server().on("POST", "/api/issues/PROJ-1/attachments",
              Answer::json(200, R"([{"id":"8-3","name":"notes.md"}])"));
  const Outcome o = tix({"issue", "attachment", "add", "PROJ-1", path});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Attached notes.md to PROJ-1.\n");
  const auto requests = server().requests();
  // An ASSERT, because the lines below index the first request and must not run on an empty list.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, k_attachments_read);
  EXPECT_THAT(requests[0].header("Content-Type"), ::testing::StartsWith("multipart/form-data"));
  const std::string& body = requests[0].body;
  // The blank line follows directly after the disposition header, so this also shows that the part
  // has no further headers and that the content is sent unchanged. The file name is the last
  // component of the path, not the full path.
  EXPECT_THAT(body, HasSubstr("Content-Disposition: form-data; name=\"file\"; "
                              "filename=\"notes.md\"\r\n\r\n# notes\n"));
  // The search covers the body alone. The request's own Content-Type is a header, checked above,
  // so a match here could come only from the part.
  EXPECT_EQ(body.find("Content-Type"), std::string::npos);
}

// The server's answer normally supplies the name in the message. An empty array has none, and the
// upload still counts as done: the message falls back to the path as it was given on the command
// line.
TEST_F(AttachmentFiles, UploadAnsweredWithNothingNamesThePath) {
  const auto path = file("a.bin", "x");
  server().on("POST", "/api/issues/PROJ-1/attachments", Answer::json(200, "[]"));
  const Outcome o = tix({"issue", "attachment", "add", "PROJ-1", path});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Attached " + path + " to PROJ-1.\n");
}

// The path is checked on the local side, before the dry run takes effect, so a directory is
// refused even with --dry-run. A dry run for a valid file prints its line, and nothing at all with
// -q.
TEST_F(AttachmentFiles, AddRefusalsAndDryRun) {
  const auto path = file("a.bin", "x");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string dir = root().string();
  // Every element is written as Case{...} so that the braces form one initializer list; the loop
  // could not deduce a type from nested bare braces.
  for (const auto& c : {
           Case{{"--dry-run", "issue", "attachment", "add", "PROJ-1", path},
                0,
                "DRY-RUN: would attach " + path + " to PROJ-1.\n",
                ""},
           Case{{"--dry-run", "-q", "issue", "attachment", "add", "PROJ-1", path}, 0, "", ""},
           Case{{"--dry-run", "issue", "attachment", "add", "PROJ-1", dir},
                1,
                "",
                "Error: " + dir + " is not a regular file\n"},
           Case{{"issue", "attachment", "add", "PROJ-1", dir + "/missing"},
                1,
                "",
                "Error: " + dir + "/missing is not a regular file\n"},
       }) {
    const Outcome o = tix(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
  // Checked once after the loop, which covers the four runs together: neither a refusal nor a dry
  // run may have sent anything.
  EXPECT_TRUE(sent().empty());
}

// --quiet silences the success line but not the error. The message names the local path and
// repeats the server's text.
TEST_F(AttachmentFiles, UploadRefused) {
  const auto path = file("big.bin", "x");
  server().on("POST", "/api/issues/PROJ-1/attachments", Answer::text(413, "too large"));
  const Outcome o = tix({"--quiet", "issue", "attachment", "add", "PROJ-1", path});
  EXPECT_EQ(o.status, 1);
  // The address is read from the running server, where the RunCase tables write {base} instead.
  EXPECT_EQ(o.err, error_text("upload " + path, "HTTP 413 from " + server().base_url() +
                                                    k_attachments_read + ": too large"));
}

// Three names compete: LOG.TXT differs in case, and log.txt appears twice. The exact match that
// comes first, 8-1, must be chosen. The run also has --dry-run and --quiet, yet the file is
// written and the message printed, so neither flag changes what get does.
TEST_F(AttachmentFiles, GetToAnOutputPath) {
  list_answer(R"([{"id":"8-0","name":"LOG.TXT","url":"/x"},)"
              R"({"id":"8-1","name":"log.txt","url":"/api/files/8-1?sign=abc"},)"
              R"({"id":"8-2","name":"log.txt","url":"/api/files/8-2"}])");
  // The content looks like a web page but is declared as application/octet-stream. It must be
  // saved, because the declared type decides and not the bytes.
  server().on("GET", "/api/files/8-1",
              Answer::text(200, "<html>kept</html>", "application/octet-stream"));
  const auto out = (root() / "saved.txt").string();
  // The old text has 28 characters and the download 17. If the file were overwritten without being
  // cut to length, the tail of the old text would remain and the comparison below would fail.
  write_file(out, "old contents that are longer");
  const Outcome o = tix(
      {"--dry-run", "--quiet", "issue", "attachment", "get", "PROJ-1", "log.txt", "--output", out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Saved log.txt (17 bytes) to " + out + ".\n");
  EXPECT_EQ(read_text(out), "<html>kept</html>");
  const auto requests = server().requests();
  // One read of the list and one download, in that order; the index 1 below relies on it.
  ASSERT_EQ(requests.size(), 2u);
  // The query part of the attachment's url must survive, as it may be needed to fetch the file.
  EXPECT_EQ(requests[1].target, "/api/files/8-1?sign=abc");
  // The file may be of any type, so the download must not ask for JSON.
  EXPECT_EQ(requests[1].header("Accept"), "*/*");
}

// Without --output the file goes into the current directory under the last component of its name.
// The message still shows the full name the user asked for, followed by the shorter one that was
// written.
TEST_F(AttachmentFiles, GetWithoutOutputStaysInTheCurrentDirectory) {
  list_answer(R"([{"id":"8-1","name":"../../outside.txt","url":"/api/files/8-1"},)"
              R"({"id":"8-2","name":"report.pdf","url":"/api/files/8-2"}])");
  server().on("GET", "/api/files/8-1", Answer::text(200, "inside", "text/plain"));
  server().on("GET", "/api/files/8-2", Answer::text(200, "", "application/pdf"));
  // Two levels below the root, to match the two steps up in ../../outside.txt: followed literally,
  // that name would end at outside.txt in the root, which is where the test later checks that
  // nothing appeared.
  const auto work = root() / "work" / "deep";
  fs::create_directories(work);
  InDirectory here(work);
  // An existing file of the same name, which the second download is expected to replace without
  // asking.
  write_file(work / "report.pdf", "old");

  const Outcome up = tix({"issue", "attachment", "get", "PROJ-1", "../../outside.txt"});
  ASSERT_EQ(up.status, 0) << up.err;
  EXPECT_EQ(up.out, "Saved ../../outside.txt (6 bytes) to outside.txt.\n");
  EXPECT_EQ(read_text(work / "outside.txt"), "inside");
  EXPECT_FALSE(fs::exists(root() / "outside.txt"));

  // An empty answer is a valid file of 0 bytes: the command succeeds and leaves the old three
  // bytes replaced by nothing.
  const Outcome empty = tix({"issue", "attachment", "get", "PROJ-1", "report.pdf"});
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "Saved report.pdf (0 bytes) to report.pdf.\n");
  EXPECT_EQ(read_text(work / "report.pdf"), "");
}

// Two refusals without --output: a name that leaves no file name, and a usable name that is
// already taken by a symbolic link in the current directory.
TEST_F(AttachmentFiles, GetRefusesNamesAndLinksItCannotUseSafely) {
  list_answer(R"([{"id":"8-1","name":"..","url":"/api/files/8-1"},)"
              R"({"id":"8-2","name":"link.txt","url":"/api/files/8-2"}])");
  server().on("GET", "/api/files/8-2", Answer::text(200, "payload", "text/plain"));
  InDirectory here(root());
  const auto target = root() / "victim.txt";
  write_file(target, "untouched");
  // Opening link.txt for writing in the usual way would follow the link and overwrite victim.txt,
  // so the text in victim.txt shows whether the link was followed.
  fs::create_symlink(target, root() / "link.txt");

  const Outcome dots = tix({"issue", "attachment", "get", "PROJ-1", ".."});
  EXPECT_EQ(dots.status, 1);
  EXPECT_EQ(dots.err,
            "Error: attachment name `..` gives no usable file name; pass --output <path>\n");

  // The name itself is acceptable, so the refusal comes from the write step. The test does not fix
  // whether the bytes were fetched before that.
  const Outcome link = tix({"issue", "attachment", "get", "PROJ-1", "link.txt"});
  EXPECT_EQ(link.status, 1);
  EXPECT_EQ(link.err, error_text("write link.txt", "refusing to write through a symbolic link"));
  EXPECT_EQ(read_text(target), "untouched");

  // Nothing was downloaded for the refused name.
  EXPECT_EQ(server().requests_to("GET", "/api/files/8-1").size(), 0u);
}

// The name is compared with its case, so A.txt does not find a.txt. The other two cases find the
// attachment and fail on the output path: a directory cannot be written as a file, and a missing
// parent directory is not created. Those messages carry the system's own error text.
TEST_F(AttachmentFiles, GetFailures) {
  list_answer(R"([{"id":"8-1","name":"a.txt","url":"/api/files/8-1"}])");
  server().on("GET", "/api/files/8-1", Answer::text(200, "bytes", "text/plain"));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string dir = root().string();
  for (const auto& c : {
           Case{{"issue", "attachment", "get", "PROJ-1", "A.txt"},
                "Error: no attachment named `A.txt` on PROJ-1\n"},
           Case{{"issue", "attachment", "get", "PROJ-1", "a.txt", "--output", dir},
                error_text("write " + dir, "Is a directory")},
           Case{{"issue", "attachment", "get", "PROJ-1", "a.txt", "--output", dir + "/no/such"},
                error_text("write " + dir + "/no/such", "No such file or directory")},
       }) {
    const Outcome o = tix(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
  }
}

// An instance below a context path: the attachment's relative url is fetched under it, and a
// web page served instead of the file is refused.
TEST_F(AttachmentFiles, HtmlPageUnderAContextPathIsRefused) {
  // Replaces the instance's configuration with an address that has a path and a trailing slash.
  // The routes below have a single slash after youtrack, so joining must neither drop the path nor
  // double the slash.
  write_file(instance_file("acme"), "url: " + server().base_url() + "/youtrack/\ntoken: t\n");
  server().on("GET", "/youtrack/api/issues/PROJ-1/attachments",
              Answer::json(200, R"([{"id":"8-1","name":"a.txt","url":"api/files/8-1"}])"));
  // Mixed case, a charset and a leading space: the type has to be recognised as HTML regardless of
  // these. The message shows the header as sent, but without the leading space.
  server().on("GET", "/youtrack/api/files/8-1",
              Answer::text(200, "<!DOCTYPE html>", " Text/HTML; charset=utf-8"));
  const auto out = (root() / "a.txt").string();
  const Outcome o = tix({"issue", "attachment", "get", "PROJ-1", "a.txt", "--output", out});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, error_text("download api/files/8-1",
                              "attachment download from " + server().base_url() +
                                  "/youtrack/api/files/8-1 returned an HTML page (Content-Type: "
                                  "Text/HTML; charset=utf-8) instead of file bytes; the YouTrack "
                                  "web UI was served rather than the file endpoint"));
  // The refusal must come before the output file is created, so that no empty or partial file is
  // left behind.
  EXPECT_FALSE(fs::exists(out));
}

// ---- timeline

const std::string k_timeline_fields =
    "?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name,minutes)),"
    "links(direction,linkType(name,sourceToTarget,targetToSource),issues(idReadable))";

// The start is 2024-03-01 and there is no due date, so the end has to be calculated: 2024-03-03,
// two days on, although 600 minutes are ten hours by the clock. The presentation 1d 2h equals 600
// at 480 minutes a day. The list of assignees drops the entry without a fullName. "Depends On"
// counts despite its capitals, but the inward link of that type reads "is required for", so PROJ-9
// is no dependency. The outward Subtask link supplies two children.
const std::string k_issue_a =
    R"({"idReadable":"PROJ-1","summary":"A summary that runs on and on,\nwell past forty bytes",)"
    R"("customFields":[{"name":"Start date","value":1709251200000},)"
    R"({"name":"Estimation","value":{"minutes":600,"presentation":"1d 2h"}},)"
    R"({"name":"Assignee","value":[{"fullName":"Ann"},{"login":"x"},{"fullName":"Bob"}]}],)"
    R"("links":[{"direction":"OUTWARD","linkType":{"name":"Depend","sourceToTarget":"Depends On",)"
    R"("targetToSource":"is required for"},"issues":[{"idReadable":"PROJ-2"}]},)"
    R"({"direction":"INWARD","linkType":{"name":"Depend","sourceToTarget":"depends on",)"
    R"("targetToSource":"is required for"},"issues":[{"idReadable":"PROJ-9"}]},)"
    R"({"direction":"OUTWARD","linkType":{"name":"Subtask","sourceToTarget":"parent for",)"
    R"("targetToSource":"subtask of"},"issues":[{"idReadable":"PROJ-3"},{"idReadable":"PROJ-4"}]}]})";
// Has a due date, 1709510400000 or 2024-03-04, which is used as the end as it stands. The start
// date is wrapped in an object here, unlike in k_issue_a, and must be read all the same. Of two
// inward Subtask links the first one gives the parent, PROJ-7.
const std::string k_issue_b =
    R"({"idReadable":"PROJ-2","summary":"B","customFields":[{"name":"Due date","value":1709510400000},)"
    R"({"name":"Start date","value":{"value":1709251200000}}],)"
    R"("links":[{"direction":"INWARD","linkType":{"name":"Subtask","sourceToTarget":"parent for",)"
    R"("targetToSource":"subtask of"},"issues":[{"idReadable":"PROJ-7"}]},)"
    R"({"direction":"INWARD","linkType":{"name":"Subtask","sourceToTarget":"parent for",)"
    R"("targetToSource":"subtask of"},"issues":[{"idReadable":"PROJ-8"}]}]})";
// A start so late that adding the estimation would overflow: no end date, and no start date
// either, since the instant lies past the year 9999.
const std::string k_issue_c =
    R"({"idReadable":"PROJ-3","customFields":[{"name":"Start date","value":9223372036854775000},)"
    R"({"name":"Estimation","value":{"minutes":600}}]})";

class Timeline : public IssueCmdTest {
 protected:
  // Answers for the three issues; a test calls it before running the command.
  void script() {
    server().on("GET", "/api/issues/PROJ-1", Answer::json(200, k_issue_a));
    server().on("GET", "/api/issues/PROJ-2", Answer::json(200, k_issue_b));
    server().on("GET", "/api/issues/PROJ-3", Answer::json(200, k_issue_c));
  }
  // The reads expected for these issues: one for each, in the order of the arguments, with links
  // and fields fetched in the same request.
  std::vector<std::string> reads() {
    return {"GET /api/issues/PROJ-1" + k_timeline_fields,
            "GET /api/issues/PROJ-2" + k_timeline_fields,
            "GET /api/issues/PROJ-3" + k_timeline_fields};
  }
};

// Uses the name gantt, which must behave like timeline, and --quiet, which must not suppress the
// table. The newline in the summary becomes a space, and the text is cut to 37 characters plus
// three dots to fill the 40 of the column. Missing values show as a dash, except for an empty
// summary.
TEST_F(Timeline, Table) {
  script();
  const Outcome o = tix({"--quiet", "issue", "gantt", "PROJ-1", "PROJ-2", "PROJ-3"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "+--------+------------------------------------------+------------+------------+----"
            "-------+----------+------------+--------+----------------+\n"
            "| ID     | SUMMARY                                  | START      | END        | EST "
            "(MIN) | ASSIGNEE | DEPENDS ON | PARENT | CHILDREN       |\n"
            "+===================================================================================="
            "=======================================================+\n"
            "| PROJ-1 | A summary that runs on and on, well p... | 2024-03-01 | 2024-03-03 | 600 "
            "      | Ann, Bob | PROJ-2     | -      | PROJ-3, PROJ-4 |\n"
            "|--------+------------------------------------------+------------+------------+----"
            "-------+----------+------------+--------+----------------|\n"
            "| PROJ-2 | B                                        | 2024-03-01 | 2024-03-04 | -   "
            "      | -        | -          | PROJ-7 | -              |\n"
            "|--------+------------------------------------------+------------+------------+----"
            "-------+----------+------------+--------+----------------|\n"
            "| PROJ-3 |                                          | -          | -          | 600 "
            "      | -        | -          | -      | -              |\n"
            "+--------+------------------------------------------+------------+------------+----"
            "-------+----------+------------+--------+----------------+\n");
  EXPECT_EQ(sent(), reads());
}

// Unlike the table, the JSON keeps the summary whole, with its newline. A missing date,
// estimation, assignee or parent is left out, while dependencies and children are always arrays.
// end_date_stored comes with end_date and tells a stored due date (true, PROJ-2) from a calculated
// one (false, PROJ-1).
TEST_F(Timeline, Json) {
  script();
  const Outcome o = tix({"issue", "timeline", "PROJ-1", "PROJ-2", "PROJ-3", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, R"({
  "entries": [
    {
      "id": "PROJ-1",
      "summary": "A summary that runs on and on,\nwell past forty bytes",
      "start_date": "2024-03-01",
      "estimation_minutes": 600,
      "end_date": "2024-03-03",
      "end_date_stored": false,
      "assignee": "Ann, Bob",
      "dependencies": [
        "PROJ-2"
      ],
      "children": [
        "PROJ-3",
        "PROJ-4"
      ]
    },
    {
      "id": "PROJ-2",
      "summary": "B",
      "start_date": "2024-03-01",
      "end_date": "2024-03-04",
      "end_date_stored": true,
      "dependencies": [],
      "parent": "PROJ-7",
      "children": []
    },
    {
      "id": "PROJ-3",
      "summary": "",
      "estimation_minutes": 600,
      "dependencies": [],
      "children": []
    }
  ]
}
)");
}

// After the subcommand -q means --query, whereas before issue it stands for --quiet in other
// tests. No matches is a success in both output forms.
TEST_F(Timeline, QueryWithNoIssues) {
  server().on("GET", "/api/issues", Answer::json(200, "[]"));
  const Outcome table = tix({"issue", "timeline", "-q", "project: PROJ"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out, "No issues.\n");
  // An empty query is still a query: it is sent as query= and not rejected as missing.
  const Outcome json = tix({"issue", "timeline", "--query", "", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "{\n  \"entries\": []\n}\n");
  // The parentheses keep the commas inside the braces from being read as separators of macro
  // arguments.
  EXPECT_EQ(sent(),
            (std::vector<std::string>{
                "GET /api/issues?fields=idReadable&query=project%3A%20PROJ&$top=100&$skip=0",
                "GET /api/issues?fields=idReadable&query=&$top=100&$skip=0"}));
}

// The first issue is read successfully, yet nothing of it is printed: output begins once all
// issues are there, so a failure leaves no partial table behind.
TEST_F(Timeline, UnknownIssueFailsTheWhole) {
  server().on("GET", "/api/issues/PROJ-1", Answer::json(200, k_issue_c));
  server().on("GET", "/api/issues/NOPE-1", Answer::text(404, "no such issue"));
  const Outcome o = tix({"issue", "timeline", "PROJ-1", "NOPE-1"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, error_text("build timeline", "HTTP 404 from " + server().base_url() +
                                                    "/api/issues/NOPE-1" + k_timeline_fields +
                                                    ": no such issue"));
}

}  // namespace
}  // namespace tix_cmd_test
