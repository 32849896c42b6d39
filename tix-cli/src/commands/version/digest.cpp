/*
 * Computes SHA-256 digests as lower-case hex and extracts them from checksum sidecar text in the
 * same form, so that the two can be compared as strings.
 */
#include <tix/commands/version/update.hpp>

#include <openssl/evp.h>

#include <common/error.hpp>
#include <common/text.hpp>

namespace tix::commands::version::update {

std::optional<std::string> first_hex_64(std::string_view input) {
  std::string token(common::text::first_token(input));
  // A SHA-256 digest is 32 bytes, hence 64 hex digits.
  if (token.size() != 64) {
    return std::nullopt;
  }
  for (char& c : token) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return std::nullopt;
    }
  }
  return token;
}

std::optional<std::string> parse_sha256_sidecar(std::string_view input) {
  // Handles the `SHA256 (file) = <hex>` style first. When no digest follows the last equals sign,
  // the scan below tries each line for the `<hex>  file` style and returns the first match.
  if (auto eq = input.rfind('='); eq != std::string_view::npos) {
    if (auto digest = first_hex_64(common::text::trim(input.substr(eq + 1)))) {
      return digest;
    }
  }
  while (!input.empty()) {
    size_t nl = input.find('\n');
    std::string_view line = input.substr(0, nl);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (auto digest = first_hex_64(common::text::trim(line))) {
      return digest;
    }
    if (nl == std::string_view::npos) {
      break;
    }
    input.remove_prefix(nl + 1);
  }
  return std::nullopt;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) {
    common::fail("SHA-256 digest failed");
  }
  static constexpr char k_hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // The high half of the byte comes first: 0xaf gives index 10, `a`, then index 15, `f`.
    out.push_back(k_hex[md[i] >> 4]);
    out.push_back(k_hex[md[i] & 0x0f]);
  }
  return out;
}

}  // namespace tix::commands::version::update
