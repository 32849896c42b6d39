/*
 * Checks password hashing and verification with Argon2 strings in PHC format. New hashes must
 * carry the service's parameters and a salt of their own, and must verify against their password
 * alone. Hashes made by the reference tool show that verification takes its parameters from the
 * stored string rather than from the service's settings. A last suite feeds in strings that cannot
 * be verified: the answer is false for all of them, and an error is logged only where the string
 * is not valid PHC.
 */
#include <gatekit/password.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

namespace pw = gatekit::password;

namespace {

// The pattern must match the whole string. Its lengths follow from base64 without padding: a
// 16-byte salt is 128 bits, at 6 bits a character 22 characters, and a 32-byte hash is 256 bits,
// 43 characters. The memory cost m is in KiB, so 19456 is 19 MiB.
TEST(HashPassword, WritesArgon2idWithTheServiceParametersAndAFreshSalt) {
  std::string first = pw::hash_password("correct horse battery staple");
  std::string second = pw::hash_password("correct horse battery staple");
  EXPECT_THAT(first,
              ::testing::MatchesRegex(
                  R"(\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})"));
  // The same password gives two different strings because each call draws its own salt; both must
  // still verify.
  EXPECT_NE(first, second);
  EXPECT_TRUE(pw::verify_password("correct horse battery staple", first));
  EXPECT_TRUE(pw::verify_password("correct horse battery staple", second));
  // One extra letter at the end must be enough to fail, as must an empty password.
  EXPECT_FALSE(pw::verify_password("correct horse battery stapler", first));
  EXPECT_FALSE(pw::verify_password("", first));
}

// Made with the Argon2 reference implementation's command-line tool (Debian's `argon2`), e.g.
//   echo -n "correct horse battery staple" | argon2 saltsaltsalt1234 -id -t 3 -m 12 -p 1 -e
struct ForeignHash {
  // Becomes the last part of the test's name, so it must be unique in the suite and use only
  // letters, digits and underscores.
  std::string name;
  std::string password;
  // The complete stored string: variant, version, costs, salt and hash.
  std::string phc;
};

class VerifyForeignHash : public ::testing::TestWithParam<ForeignHash> {};

// The costs, the variant and the hash length differ between the cases, so a verifier that assumed
// the service's own parameters would fail most of them. The altered password shows that the match
// is not accepted blindly.
TEST_P(VerifyForeignHash, RecomputesWithTheRecordedParameters) {
  EXPECT_TRUE(pw::verify_password(GetParam().password, GetParam().phc));
  EXPECT_FALSE(pw::verify_password(GetParam().password + "x", GetParam().phc));
}

// Each case departs from the service's format in one respect or more, except the first, which
// matches it. The 64-byte hash takes 86 characters instead of 43. The UTF-8 password is written as
// byte escapes, so the bytes hashed do not depend on the source file's encoding.
INSTANTIATE_TEST_SUITE_P(
    ReferenceTool, VerifyForeignHash,
    ::testing::Values(
        ForeignHash{"service_parameters", "correct horse battery staple",
                    "$argon2id$v=19$m=19456,t=2,p=1$YW5vdGhlci1zYWx0LTE2Yg$"
                    "cEpgZ0BVBLoj9/sPkCnTOjr83XoLyKec6iUFz72LnD8"},
        ForeignHash{"more_iterations", "correct horse battery staple",
                    "$argon2id$v=19$m=4096,t=3,p=1$c2FsdHNhbHRzYWx0MTIzNA$"
                    "XdmqIEJkc4eVBWf7odYsggjqi9ZKAl6ZbXYFNFpAE0E"},
        ForeignHash{"two_lanes", "correct horse battery staple",
                    "$argon2id$v=19$m=8192,t=1,p=2$bGFuZXMtc2FsdC1hYmNkIQ$"
                    "MGugf3fFnAeabvl05rxFCLXWLJ3cTwpQfVJNdtsZVVo"},
        ForeignHash{
            "hash_of_64_bytes", "correct horse battery staple",
            "$argon2id$v=19$m=1024,t=2,p=1$bG9uZ2VyLWhhc2gtc2FsdA$"
            "lAczPplnp6IcxcknlOUTiQUren2ORzA+oaCnzHAAwxQR8Xex01UwGyXa5dWG1wCTREcbZA2QyeLtmpN8"
            "tjN8JQ"},
        ForeignHash{"argon2i", "correct horse battery staple",
                    "$argon2i$v=19$m=4096,t=3,p=1$YXJnb24yaS1zYWx0LXh5eg$"
                    "eCA8jxvmvX2RyDA9YlI4LpKARRM0of/GliGHE9B1Du0"},
        ForeignHash{"utf8_password", "p\xc3\xa4ssw\xc3\xb6rd \xc3\xbcnicode",
                    "$argon2id$v=19$m=4096,t=2,p=1$dW5pY29kZS1zYWx0LWFiYw$"
                    "UlAsWa/onGLaCWUKmUWVnT+lYPEKQ2B7l+xuyPNjBQY"}),
    [](const auto& info) { return info.param.name; });

// A stored string that must never verify, and whether the refusal is also logged.
struct Refused {
  std::string name;
  std::string stored;
  bool logged;  // not a PHC string at all
};

class VerifyRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(VerifyRefuses, AnswersNoAndLogsOnlyWhatIsNotAPhcString) {
  // Captures this module's events at all levels, so an empty capture means that nothing was
  // logged, not merely no error.
  gatekit_test::LogCapture logs("gatekit::password=trace");
  // Bad stored data gives false, not an exception.
  EXPECT_FALSE(pw::verify_password("correct horse battery staple", GetParam().stored));
  auto events = logs.events();
  if (GetParam().logged) {
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["level"], "ERROR");
    EXPECT_EQ(events[0]["fields"]["message"], "stored password hash is not a valid PHC string");
    // Only the presence of a reason is checked, so its wording can change freely.
    EXPECT_TRUE(events[0]["fields"]["error"].is_string());
  } else {
    EXPECT_TRUE(events.empty()) << events.size();
  }
}

// The first six break the PHC format itself, for example by padding the hash with "=" or adding a
// field after it. The other four are well formed but unusable: argon2d is refused although argon2i
// verifies above, version 16 is refused although 19 is accepted, another algorithm is named, or
// the hash is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyRefuses,
    ::testing::Values(
        Refused{"empty", "", true}, Refused{"plain_text", "hunter2", true},
        Refused{"upper_case_id", "$ARGON2ID$v=19$m=4096,t=3,p=1$c2FsdA$aGFzaA", true},
        Refused{"hash_not_base64", "$argon2id$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$not*base64", true},
        Refused{"padded_hash", "$argon2id$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaA==", true},
        Refused{"extra_field", "$argon2id$v=19$m=4096,t=3,p=1$c2FsdA$aGFzaA$more", true},
        // PHC strings this hasher cannot or will not recompute: no log.
        Refused{"argon2d",
                "$argon2d$v=19$m=4096,t=3,p=1$YXJnb24yZC1zYWx0LXh5eg$"
                "eFhy0B18H3hMmSOfd2goCDQl/yvetpBYOUIL5ZhgYB8",
                false},
        Refused{"old_version",
                "$argon2id$v=16$m=4096,t=3,p=1$b2xkLXZlcnNpb24tc2FsdA$"
                "bYyMIVmg396m8ZWVKMUNS7k4iOh7WGiXBcLa9NixkWs",
                false},
        Refused{"other_algorithm", "$scrypt$ln=15,r=8,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo", false},
        Refused{"no_hash", "$argon2id$v=19$m=4096,t=3,p=1$c2FsdHNhbHRzYWx0MTIzNA", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
