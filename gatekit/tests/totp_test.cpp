// TOTP codes against RFC 6238's SHA1 vectors, the skew window and the replay rule, and the
// enrolment URI.

#include <gatekit/totp.hpp>

#include <gtest/gtest.h>

namespace totp = gatekit::totp;
namespace crypto = gatekit::crypto;

namespace {

// The ASCII digits themselves are the 20-byte key; nothing decodes them. The string has static
// storage, so a byte view into it stays valid for the whole run.
const std::string k_rfc_secret = "12345678901234567890";

crypto::ByteView rfc_secret() {
  return crypto::as_bytes(k_rfc_secret);
}

// The code is kept as text because leading zeros count: "005924" as a number would lose two
// digits.
struct Vector {
  // Needs 64 bits, since the last vector, 20000000000, does not fit in 32.
  std::int64_t unix_time;
  std::string code;
};

class RfcVectors : public ::testing::TestWithParam<Vector> {};

// Integer division turns seconds into a step: 59 / 30 is step 1. The vectors 1111111109 and
// 1111111111 are two seconds apart but fall in steps 37037036 and 37037037, so their codes differ.
TEST_P(RfcVectors, GiveTheLastSixDigitsOfTheRfcValue) {
  EXPECT_EQ(totp::code_at_step(rfc_secret(), GetParam().unix_time / 30), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Sha1, RfcVectors,
                         ::testing::Values(Vector{59, "287082"}, Vector{1111111109, "081804"},
                                           Vector{1111111111, "050471"},
                                           Vector{1234567890, "005924"},
                                           Vector{2000000000, "279037"},
                                           Vector{20000000000, "353130"}));

constexpr std::int64_t k_now = 1'700'000'015;  // inside step 56666667
// Step 56666667 starts at 1700000010, so k_now lies five seconds into it.
constexpr std::int64_t k_step = k_now / 30;

std::string code(std::int64_t step) {
  return totp::code_at_step(rfc_secret(), step);
}

struct Check {
  std::string name;
  std::string typed;
  // Empty means that no code has been accepted yet, so the replay rule excludes nothing.
  std::optional<std::int64_t> last_step;
  // The step whose code fitted, not merely a yes; empty means the code is refused.
  std::optional<std::int64_t> matched;
};

class VerifyCode : public ::testing::TestWithParam<Check> {};

TEST_P(VerifyCode, MatchesWithinOneStepAndNeverAtOrBelowTheLastStep) {
  EXPECT_EQ(totp::verify_code(rfc_secret(), GetParam().typed, k_now, GetParam().last_step),
            GetParam().matched);
}

// The replay cases type codes that lie inside the window, so last_step alone decides: with
// last_step equal to k_step, the codes of k_step and k_step - 1 fail and that of k_step + 1
// passes. White space is dropped at the ends but not inside, and the full-width digits show that
// characters which merely look like digits do not count.
INSTANTIATE_TEST_SUITE_P(
    Window, VerifyCode,
    ::testing::Values(Check{"Current", code(k_step), std::nullopt, k_step},
                      Check{"PreviousStep", code(k_step - 1), std::nullopt, k_step - 1},
                      Check{"NextStep", code(k_step + 1), std::nullopt, k_step + 1},
                      Check{"TwoStepsBack", code(k_step - 2), std::nullopt, std::nullopt},
                      Check{"TwoStepsAhead", code(k_step + 2), std::nullopt, std::nullopt},
                      Check{"ReplayOfTheLastStep", code(k_step), k_step, std::nullopt},
                      Check{"OlderThanTheLastStep", code(k_step - 1), k_step, std::nullopt},
                      Check{"AfterTheLastStep", code(k_step + 1), k_step, k_step + 1},
                      Check{"SurroundingWhiteSpace", " \t" + code(k_step) + "\r\n", std::nullopt,
                            k_step},
                      Check{"InnerSpace", code(k_step).insert(3, " "), std::nullopt, std::nullopt},
                      Check{"FiveDigits", code(k_step).substr(1), std::nullopt, std::nullopt},
                      Check{"SevenDigits", code(k_step) + "0", std::nullopt, std::nullopt},
                      Check{"FullWidthDigits",
                            "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95"
                            "\xEF\xBC\x96",
                            std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The colon between issuer and account becomes %3A and the at sign %40, while dots, hyphens and
// digits stay as they are.
TEST(OtpauthUri, EncodesLabelAndIssuerAndNamesTheParameters) {
  const std::string secret(20, '\x01');
  const std::string uri =
      totp::otpauth_uri("mcp.example.com", "Ann.Lee-1@example.com", crypto::as_bytes(secret));
  EXPECT_EQ(uri, "otpauth://totp/mcp.example.com%3AAnn.Lee-1%40example.com?secret=" +
                     totp::base32_encode(crypto::as_bytes(secret)) +
                     "&issuer=mcp.example.com&algorithm=SHA1&digits=6&period=30");
  // A space becomes %20 rather than a plus sign, and é is escaped as its two UTF-8 bytes.
  EXPECT_EQ(totp::urlencode("a b+c/é~"), "a%20b%2Bc%2F%C3%A9~");
}

// Each character carries five bits: "foobar" has 48 bits and needs ten characters, and 20 bytes
// have 160 bits and fill exactly 32. The temporary strings live until the end of each full
// expression, which is long enough for the views into them.
TEST(Base32, IsUnpaddedUpperCaseRfc4648) {
  EXPECT_EQ(totp::base32_encode(crypto::as_bytes(std::string_view("foobar"))), "MZXW6YTBOI");
  EXPECT_EQ(totp::base32_encode(crypto::as_bytes(std::string_view("f"))), "MY");
  EXPECT_EQ(totp::base32_encode(crypto::as_bytes(std::string(20, 'x'))).size(), 32u);
  EXPECT_EQ(totp::base32_encode(crypto::as_bytes(std::string(10, 'x'))).size(), 16u);
  EXPECT_EQ(totp::base32_encode(crypto::as_bytes(k_rfc_secret)),
            "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
}

}  // namespace
