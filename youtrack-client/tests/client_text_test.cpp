/*
 * Checks the text helpers behind the client's requests and error messages, from header values and
 * multipart bodies to URL resolution, origin comparison and the certificate bundle. Most of it is
 * table-driven: a struct holds one case, a parameterized fixture carries it, one TEST_P compares
 * the helper's result with the expected field, and the instantiation lists the rows. To cover a
 * new input, add a row; the test body stays as it is. The tests share only constant strings, so
 * their order does not matter.
 */
#include <youtrack_client/client.hpp>

#include <gtest/gtest.h>

#include "client/ca_bundle.hpp"
#include "client/origin.hpp"
#include "client/text.hpp"

namespace {

using namespace youtrack_client::client;

struct HeaderTextCase {
  std::string value;
  bool visible;
};

class VisibleHeaderText : public testing::TestWithParam<HeaderTextCase> {};

TEST_P(VisibleHeaderText, AllowsOnlyTabsAndPrintableAscii) {
  EXPECT_EQ(detail::is_visible_header_text(GetParam().value), GetParam().visible);
}

// An empty value passes, and so does a tab inside the text. DEL (0x7F) is refused although it is
// ASCII, as are the UTF-8 bytes C3 A9 and the control byte 0x01.
INSTANTIATE_TEST_SUITE_P(Values, VisibleHeaderText,
                         testing::Values(HeaderTextCase{"text/plain; charset=utf-8", true},
                                         HeaderTextCase{"a\tb ~", true}, HeaderTextCase{"", true},
                                         HeaderTextCase{"text/\x7F", false},
                                         HeaderTextCase{"text/\xC3\xA9", false},
                                         HeaderTextCase{"a\x01", false}));

// Quote, CR and LF in the file name become %22, %0D and %0A, because raw they would end the quoted
// parameter or the header line. The content is copied untouched, its own CRLF included; the CRLF
// after it belongs to the closing delimiter.
TEST(Multipart, OnePartNamedFileWithEscapedNameAndNoContentType) {
  EXPECT_EQ(detail::multipart_body("B", "a \"b\"\r\n.txt", "x\r\ny"),
            "--B\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"a %22b%22%0D%0A.txt\"\r\n"
            "\r\n"
            "x\r\ny\r\n"
            "--B--\r\n");
}

// Equal content must still give two different boundaries, so the result cannot depend on the
// content alone.
TEST(Multipart, BoundaryNeverOccursInTheBytesAndVaries) {
  auto a = detail::multipart_boundary("content");
  auto b = detail::multipart_boundary("content");
  EXPECT_NE(a, b);
  EXPECT_GE(a.size(), 30u);
  EXPECT_EQ(std::string("content").find(a), std::string::npos);
}

struct ResolveCase {
  std::string base;
  std::string raw;
  std::string expected;
};

class ResolveYoutrackUrl : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveYoutrackUrl, MakesResourceUrlsAbsolute) {
  EXPECT_EQ(resolve_youtrack_url(GetParam().base, GetParam().raw), GetParam().expected);
}

const std::string k_yt = "https://yt.example.com/youtrack";

// The base path is not doubled: "/youtrack/api/files/7" and "/api/files/7" end up at the same
// place. It matches only as a whole segment, so "/youtrackx/a" is appended in full. The base
// itself is normalized, losing its query, fragment, trailing slashes and default port; a base
// without a scheme is joined as plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveYoutrackUrl,
    testing::Values(
        ResolveCase{k_yt, "/youtrack/api/files/7?sign=x", k_yt + "/api/files/7?sign=x"},
        ResolveCase{k_yt, "/api/files/7", k_yt + "/api/files/7"},
        ResolveCase{k_yt, "api/files/7", k_yt + "/api/files/7"},
        ResolveCase{k_yt, "/youtrack", k_yt},
        ResolveCase{k_yt, "/youtrackx/a", k_yt + "/youtrackx/a"}, ResolveCase{k_yt, "", k_yt + "/"},
        ResolveCase{k_yt, "http://files.example.com/f", "http://files.example.com/f"},
        ResolveCase{k_yt, "HTTPS://files.example.com/f", k_yt + "/HTTPS://files.example.com/f"},
        ResolveCase{k_yt + "//", "/api/x", k_yt + "/api/x"},
        ResolveCase{"yt.example.com", "a/b", "yt.example.com/a/b"}, ResolveCase{"", "/a", "/a"},
        ResolveCase{"HTTPS://YT.Example.com:443/", "/api/x", "https://yt.example.com/api/x"},
        ResolveCase{"http://host:8080/yt/?q=1#frag", "/api", "http://host:8080/yt/api"},
        ResolveCase{"http://[0:0::1]:80/", "/x", "http://[::1]/x"}));

struct OriginCase {
  std::string a;
  std::string b;
  bool same;
};

class SameOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(SameOrigin, ComparesSchemeHostAndEffectivePort) {
  EXPECT_EQ(detail::same_origin(GetParam().a, GetParam().b), GetParam().same);
}

// A missing port counts as the scheme's default, so https without a port equals port 443. Text
// that has no host to compare is not the same origin even as itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameOrigin,
    testing::Values(OriginCase{"https://yt.example.com/a", "https://YT.example.com:443/b", true},
                    OriginCase{"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
                    OriginCase{"http://h/a", "https://h/a", false},
                    OriginCase{"http://h/a", "http://h.evil/a", false},
                    OriginCase{"not a url", "not a url", false},
                    OriginCase{"mailto:x", "mailto:x", false}));

struct ErrorCase {
  ClientError error;
  ClientErrorKind kind;
  std::vector<std::string> chain;
};

class ClientErrorText : public testing::TestWithParam<ErrorCase> {};

TEST_P(ClientErrorText, DisplaysAndChainsTheSource) {
  const auto& c = GetParam();
  EXPECT_EQ(c.error.kind(), c.kind);
  EXPECT_EQ(c.error.chain(), c.chain);
}

// A status error has a single link with the response text folded in. Decode and transport errors
// repeat their cause as a second link.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClientErrorText,
    testing::Values(ErrorCase{ClientError::status_error(404, "http://h/api", "nope"),
                              ClientErrorKind::Status,
                              {"HTTP 404 from http://h/api: nope"}},
                    ErrorCase{ClientError::decode("http://h/api", "invalid JSON"),
                              ClientErrorKind::Decode,
                              {"decode response from http://h/api: invalid JSON", "invalid JSON"}},
                    ErrorCase{ClientError::transport("http://h/api", "connection refused"),
                              ClientErrorKind::Transport,
                              {"transport error to http://h/api: connection refused",
                               "connection refused"}}));

// The size floor rules out a nearly empty bundle, and the marker shows that it is PEM text.
TEST(CaBundle, HoldsPemRootCertificates) {
  auto pem = detail::ca_bundle();
  EXPECT_GT(pem.size(), 10000u);
  EXPECT_NE(pem.find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);
}

}  // namespace
