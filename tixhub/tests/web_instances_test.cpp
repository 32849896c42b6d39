// The instance store on a real database file, the per-account client built from it, and the
// client source that hands it to each call over HTTP.

#include <algorithm>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <common/error.hpp>
#include <gatekit/web/auth_mw/require_bearer.hpp>
#include <tixhub/mcp/handler.hpp>
#include <tixhub/server/per_account.hpp>

#include "server_fixture.hpp"
#include "web_fixture.hpp"

namespace {

using ::testing::HasSubstr;
using web_test::WebState;

// Drives one account's stored instance at three levels: the tixhub::db functions on the row
// itself, client_for_account, which turns the row into a client, and ClientSource::PerAccount,
// which takes the account from the principal on a call. The tests share a fixture whose WebState
// supplies the pool, the crypto and the account, so a token encrypted here can be opened by the
// code under test. Failure cases catch the exception and check its outermost message, or the code
// and text of an RpcError.
class InstanceStore : public ::testing::Test {
 protected:
  std::optional<tixhub::db::YouTrackInstance> row() const {
    return tixhub::db::get_youtrack_instance(web.pool(), account);
  }
  // Has no WHERE clause and so changes each row in the table; that fits here because a test stores
  // one account's row. updated_at gets the created value too.
  void set_times(std::int64_t created, std::int64_t verified) const {
    web.exec("UPDATE youtrack_instances SET created_at = " + std::to_string(created) +
             ", updated_at = " + std::to_string(created) +
             ", verified_at = " + std::to_string(verified));
  }

  WebState web;
  // Must stay below web, since members are initialised in order of declaration and this one calls
  // web.
  std::int64_t account = web.account("a@example.com");
};

TEST_F(InstanceStore, ASecondSaveReplacesTheValuesKeepsCreatedAtAndClearsTheVerification) {
  EXPECT_FALSE(row());
  tixhub::db::upsert_youtrack_instance(web.pool(), account, "https://one.example.com",
                                       web.state->crypto.encrypt("perm:1"), "first");
  // Back-dates the row far from the present clock, so an updated_at above 1000 proves the second
  // save wrote it, while created_at must still be exactly 1000.
  set_times(1000, 2000);
  tixhub::db::upsert_youtrack_instance(web.pool(), account, "https://two.example.com",
                                       web.state->crypto.encrypt("perm:2"), std::nullopt);
  const auto second = row();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->base_url, "https://two.example.com");
  EXPECT_EQ(second->label, std::nullopt);
  EXPECT_EQ(second->created_at, 1000);
  EXPECT_GT(second->updated_at, 1000);
  EXPECT_EQ(second->verified_at, std::nullopt);
  EXPECT_EQ(web.state->crypto.decrypt(second->token_enc).as_text(), "perm:2");

  tixhub::db::mark_youtrack_instance_verified(web.pool(), account);
  EXPECT_TRUE(row()->verified_at);
}

TEST_F(InstanceStore, MarkingAndDeletingWithoutARowSucceed) {
  // Capture starts before the calls, at debug level: the delete raises no error for an absent row,
  // so its log event is what shows that nothing was removed.
  server_test::LogCapture logs("tixhub::db=debug");
  tixhub::db::mark_youtrack_instance_verified(web.pool(), account);
  tixhub::db::delete_youtrack_instance(web.pool(), account);
  const auto events = logs.events();
  const auto deleted = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return e["fields"]["message"] == "db: delete youtrack instance";
  });
  ASSERT_NE(deleted, events.end());
  EXPECT_EQ((*deleted)["fields"]["deleted"], false) << deleted->dump();
  EXPECT_FALSE(row());
}

struct ClientFailure {
  std::string name;
  std::string token_hex;  // the stored blob, as SQL hex; empty: no row
  std::string message;
};

class ClientForAccount : public InstanceStore,
                         public ::testing::WithParamInterface<ClientFailure> {};

TEST_P(ClientForAccount, FailsWithTheOutermostMessage) {
  if (!GetParam().token_hex.empty()) {
    // Written with plain SQL rather than the upsert, so the blob can be bytes that never came from
    // encrypt: 60 hex digits 'a' make 30 bytes of 0xAA.
    web.exec(
        "INSERT INTO youtrack_instances (account_id, base_url, token_enc, created_at, "
        "updated_at) VALUES (" +
        std::to_string(account) + ", 'https://y.example.com', X'" + GetParam().token_hex +
        "', 1, 1)");
  }
  try {
    tixhub::web::client_for_account(*web.state, account);
    // FAIL() records the failure and returns from the test, so the catch below sees just what
    // client_for_account throws.
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_THAT(common::error_chain(e).front(), HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClientForAccount,
    ::testing::Values(
        ClientFailure{"NoRow", "",
                      "This account has no YouTrack instance yet, so there is nothing to call. "
                      "Add one (base URL + permanent token) at https://mcp.example.com/instance, "
                      "then try again."},
        ClientFailure{"DamagedBlob", std::string(60, 'a'), ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(InstanceStore, TheTokenMustOpenAsUtf8) {
  // The bytes FF and FE never occur in UTF-8. Encrypting them properly lets decryption succeed, so
  // the error must come from the check on the opened text.
  tixhub::db::upsert_youtrack_instance(web.pool(), account, "https://y.example.com",
                                       web.state->crypto.encrypt(std::string("\xff\xfe")),
                                       std::nullopt);
  try {
    tixhub::web::client_for_account(*web.state, account);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(common::error_chain(e).front(), "the stored YouTrack token is not valid UTF-8");
  }
}

TEST_F(InstanceStore, TheSourceRefusesCallsWithoutAPrincipalOrInstanceAsInvalidRequests) {
  const tixhub::server::ClientSource::PerAccount source(web.state);
  EXPECT_EQ(source.transport(), tixhub::server::Transport::Http);
  const common::log::Span span;

  // No transport is set on this context, so there is nowhere to find a principal and the account
  // lookup is never reached.
  tixhub::mcp::CallContext bare;
  try {
    source.resolve(bare, span);
    FAIL() << "no error";
  } catch (const tixhub::mcp::RpcError& e) {
    EXPECT_EQ(e.code(), tixhub::mcp::error_code::k_invalid_request);
    EXPECT_STREQ(e.what(), "no authenticated principal on the request");
  }

  tixhub::server::HttpRequestParts parts;
  // The principal is inserted by hand because no HTTP request passes the bearer check here. It
  // names a real account that has no instance yet, which moves the refusal on to the next step.
  parts.extensions.insert(gatekit::web::auth_mw::Principal{account, "client-1", std::nullopt});
  tixhub::mcp::CallContext context;
  context.transport = parts;
  try {
    source.resolve(context, span);
    FAIL() << "no error";
  } catch (const tixhub::mcp::RpcError& e) {
    EXPECT_EQ(e.code(), tixhub::mcp::error_code::k_invalid_request);
    EXPECT_THAT(e.what(), HasSubstr("https://mcp.example.com/instance"));
  }

  // The same source and context that were just refused now resolve, so the row is looked up at
  // each call and not when the source is built.
  web.store_instance(account, "https://y.example.com", "perm:x");
  EXPECT_NE(source.resolve(context, span), nullptr);
}

}  // namespace
