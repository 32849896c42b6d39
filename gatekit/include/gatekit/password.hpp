#pragma once
// Passwords are stored as Argon2id hashes in PHC string form. Both operations cost about
// 19 MiB and two passes of CPU time; callers keep them off the I/O threads.

#include <string>
#include <string_view>

namespace gatekit::password {

// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>" with a fresh 16-byte salt and a 32-byte
// hash. Throws "hashing password failed: ...".
std::string hash_password(std::string_view password);

// Recomputes the hash with the algorithm, version, parameters and salt the stored string
// names, so hashes made with other parameters still verify. Never throws: a stored text that
// is not a PHC string is logged at ERROR and answers no; a mismatch, or parameters the hasher
// refuses, answers no silently.
bool verify_password(std::string_view password, std::string_view stored_hash);

}  // namespace gatekit::password
