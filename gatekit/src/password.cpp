/*
 * Hashes passwords with libsodium's Argon2id and checks them against stored PHC strings. Hashing
 * throws on failure, while verification answers false for a malformed string, another algorithm or
 * a failed library start, just as for a wrong password.
 */
#include <gatekit/password.hpp>

#include <cerrno>
#include <cstring>

#include <sodium.h>

#include <common/error.hpp>
#include <common/log.hpp>

#include "crypto_internal.hpp"
#include "phc.hpp"

namespace gatekit::password {

namespace {

constexpr std::string_view k_target = "gatekit::password";
// These costs shape new hashes only; a stored hash is checked with the costs written in it.
// libsodium takes memory in bytes, so 19456 KiB is passed as 19922944.
constexpr unsigned long long k_iterations = 2;
constexpr std::size_t k_memory_bytes = 19456u * 1024u;

}  // namespace

std::string hash_password(std::string_view password) {
  crypto::detail::ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), k_iterations, k_memory_bytes,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    common::fail("hashing password failed: {}",
                 errno == ENOMEM ? "out of memory" : "the hasher refused the input");
  }
  return std::string(out);
}

bool verify_password(std::string_view password, std::string_view stored_hash) {
  // Its fields are views into stored_hash, which must stay alive while they are read.
  detail::PhcString phc;
  try {
    phc = detail::parse_phc(stored_hash);
  } catch (const std::exception& e) {
    common::log::error(k_target, "stored password hash is not a valid PHC string",
                       {{"error", e.what()}});
    return false;
  }
  // libsodium recomputes with what the string records; it knows argon2i and argon2id.
  if (phc.id != "argon2id" && phc.id != "argon2i") {
    return false;
  }
  try {
    crypto::detail::ensure_sodium();
  } catch (const std::exception&) {
    return false;
  }
  std::string stored(stored_hash);  // libsodium wants it NUL-terminated
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

}  // namespace gatekit::password
