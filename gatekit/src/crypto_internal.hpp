#pragma once
// The AEAD with an explicit nonce and associated data, for the published test vectors; the
// service itself only seals through Crypto (random nonce, no associated data).

#include <optional>

#include <gatekit/crypto.hpp>

namespace gatekit::crypto::detail {

// Initialises libsodium once; throws if it cannot.
void ensure_sodium();

// Ciphertext followed by the 16-byte tag.
Bytes aead_seal(ByteView key, ByteView nonce, ByteView plaintext, ByteView associated_data);
// Nothing when the tag does not verify.
std::optional<SecretBytes> aead_open(ByteView key, ByteView nonce, ByteView sealed,
                                     ByteView associated_data);

}  // namespace gatekit::crypto::detail
