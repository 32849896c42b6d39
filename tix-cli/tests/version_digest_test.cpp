/*
 * Checks how a SHA-256 digest is picked out of a checksum file and how bytes are turned into one.
 * A digest is exactly 64 hex digits and comes back in lowercase; text without one gives nullopt.
 */
#include <tix/commands/version/update.hpp>

#include <string>

#include <gtest/gtest.h>

namespace tix::commands::version::update {
namespace {

const std::string k_digest = "3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b";
// The same digest in capitals, so a match with k_digest proves the lowercasing.
const std::string k_upper = "3A7BD3E2360A3D29EEA436FCFB7E44C735D117C42D1C1835420B6B9942DD4F1B";

struct SidecarCase {
  const char* name;
  std::string text;
  std::optional<std::string> digest;
};

class Sidecar : public ::testing::TestWithParam<SidecarCase> {};

TEST_P(Sidecar, YieldsTheLowercaseDigest) {
  EXPECT_EQ(parse_sha256_sidecar(GetParam().text), GetParam().digest);
}

// In the `a=b` row the text after the equals sign is no digest, so the parser goes back to the
// first token. Tokens of 63 and 65 digits are refused, not padded or cut.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Sidecar,
    ::testing::Values(
        SidecarCase{"bare", k_digest, k_digest},
        SidecarCase{"bare_newline", k_digest + "\n", k_digest},
        SidecarCase{"labelled", "SHA256 (tix-linux-x86_64) = " + k_digest + "\n", k_digest},
        SidecarCase{"digest_then_name_crlf", k_digest + "  tix-linux-x86_64\r\n", k_digest},
        SidecarCase{"later_line", "# checksums\r\n\r\n" + k_digest + " *tix\r\n", k_digest},
        SidecarCase{"uppercase", k_upper + "  tix-linux-x86_64\n", k_digest},
        SidecarCase{"equals_without_digest_falls_back", k_digest + "  a=b\n", k_digest},
        SidecarCase{"short_token", k_digest.substr(1), std::nullopt},
        SidecarCase{"long_token", k_digest + "0", std::nullopt},
        SidecarCase{"not_hex", std::string(64, 'g'), std::nullopt},
        SidecarCase{"empty", "", std::nullopt},
        SidecarCase{"html", "<html>Not Found</html>", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstHex64, TakesTheFirstTokenOnly) {
  EXPECT_EQ(first_hex_64("  " + k_upper + " trailing"), k_digest);
  // U+2003 is an em space, so leading Unicode blanks are skipped as well as ASCII ones.
  EXPECT_EQ(first_hex_64("\u2003" + k_digest), k_digest);
  EXPECT_EQ(first_hex_64("name " + k_digest), std::nullopt);
  EXPECT_EQ(first_hex_64(""), std::nullopt);
}

TEST(Sha256Hex, KnownVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The explicit length keeps the zero byte and the b; the literal alone would end after a.
  EXPECT_EQ(sha256_hex(std::string("a\0b", 3)),
            "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138");
}

}  // namespace
}  // namespace tix::commands::version::update
