// Seeds a web-service database for end-to-end tests and benchmarks, through the storage layer
// the service itself uses (migrating a fresh file first):
//
//   web_seed DATABASE_URL account EMAIL     prints {"id", "token", "cookie"}: the new account,
//                                           a live access token and a signed-in session cookie
//   web_seed DATABASE_URL instance ID URL TOKEN
//                                           stores the account's YouTrack instance
//
// The keys come from TIXHUB_MASTER_KEY and TIXHUB_SESSION_KEY, as for `tix mcp serve`.

#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include <common/error.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/web/session.hpp>
#include <tixhub/db/instances.hpp>
#include <tixhub/db/open.hpp>

namespace {

namespace gdb = gatekit::db;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    throw common::Error(std::string(name) + " is not set");
  }
  return value;
}

constexpr std::string_view k_client_id = "e2e-client";

int run(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: web_seed DATABASE_URL account EMAIL | instance ID URL TOKEN\n";
    return 2;
  }
  const gdb::Pool pool = tixhub::db::open_pool(argv[1]);
  const std::string command = argv[2];
  if (command == "account" && argc == 4) {
    const auto account = gdb::create_account(pool, argv[3], "not-a-password-hash", false);
    if (!gdb::get_oauth_client(pool, k_client_id)) {
      gdb::insert_oauth_client(pool, k_client_id, std::nullopt, R"(["http://localhost/cb"])",
                               std::nullopt, std::nullopt);
    }
    const std::string token = gatekit::crypto::generate_token();
    gdb::insert_access_token(pool, gatekit::crypto::sha256_hex(token), k_client_id, account.id,
                             std::nullopt, gdb::now_unix() + 3600);
    const gatekit::web::session::SessionSigner signer(
        gatekit::web::session::decode_session_key(env("TIXHUB_SESSION_KEY")).view());
    gatekit::web::session::BrowserSession session;
    session.account_id = account.id;
    session.session_epoch = account.session_epoch;
    std::cout << nlohmann::json{{"id", account.id},
                                {"token", token},
                                {"cookie", "gatekit_session=" + session.seal(signer)}}
                     .dump()
              << "\n";
    return 0;
  }
  if (command == "instance" && argc == 6) {
    const gatekit::crypto::Crypto crypto(
        gatekit::crypto::decode_master_key(env("TIXHUB_MASTER_KEY")).view());
    tixhub::db::upsert_youtrack_instance(pool, std::stoll(argv[3]), argv[4],
                                         crypto.encrypt(argv[5]), std::nullopt);
    return 0;
  }
  std::cerr << "web_seed: unknown command\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << common::render_error(e) << "\n";
    return 1;
  }
}
