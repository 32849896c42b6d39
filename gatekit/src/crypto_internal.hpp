#pragma once
// The AEAD with an explicit nonce and associated data, for the published test vectors; the
// service itself only seals through Crypto (random nonce, no associated data).

#include <optional>
#include <string_view>

#include <gatekit/crypto.hpp>

namespace gatekit::crypto::detail {

// Initialises libsodium once; throws if it cannot.
void ensure_sodium();

// Ciphertext followed by the 16-byte tag.
Bytes aead_seal(ByteView key, ByteView nonce, ByteView plaintext, ByteView associated_data);
// Nothing when the tag does not verify.
std::optional<SecretBytes> aead_open(ByteView key, ByteView nonce, ByteView sealed,
                                     ByteView associated_data);

// A 32-byte key from its text form (see decode_master_key); `variable` names the key in the
// base64 message, `what` in the length message ("master key", "session key").
SecretBytes decode_key(std::string_view text, std::string_view variable, std::string_view what);

}  // namespace gatekit::crypto::detail
