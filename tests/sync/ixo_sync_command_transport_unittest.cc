// The command client over the real transport against the tests' own sync
// server: the bytes both sides speak, conflicts, paging, birthdays, token
// refresh and every failure mode.
#include "ixo_sync_command_transport.h"

#include <gtest/gtest.h>

#include <atomic>

#include "ixo_sync_protocol.h"
#include "ixo_sync_test_server.h"

namespace ixo_client {
namespace {

using ixo_sync_test::SyncTestServer;

// Fixture for the exchange tests. The transport's token provider and refusal callback work on
// members here, so a test can choose the token and count the refusals. Both lambdas capture this,
// so a transport must not outlive the test that made it.
class IxoSyncServerExchangeTest : public ixo_sync_test::SyncServerTest {
 protected:
  // The provider reads token_ when it is called, not when the transport is built. A second
  // Transport() call in one test therefore also changes the token of the first transport.
  std::unique_ptr<SyncCommandTransport> Transport(std::string token = "sync-test-token") {
    token_ = std::move(token);
    return std::make_unique<SyncCommandTransport>(
        server_->BaseUrl(), [this] { return token_; }, [this] { ++unauthorized_; });
  }

  // The tag doubles as the name. Version 0 suits an item that was not committed before; an update
  // or deletion passes the version it is based on, and the caller also sets serverId from an
  // earlier outcome.
  static CommitItem Item(const std::string& tag, const std::string& payload, int64_t version = 0) {
    CommitItem item;
    item.clientTagHash = tag;
    item.name = tag;
    item.sealedPayload = payload;
    item.version = version;
    return item;
  }

  std::string token_;
  // Counts the refusal callbacks. The token refresh test also uses it as the switch between the
  // old and the new token.
  int unauthorized_ = 0;
};

TEST_F(IxoSyncServerExchangeTest, CommittedEntitiesReachAnotherClient) {
  auto transport = Transport();
  // The clients take a raw pointer, so the transport is declared first and destroyed after them.
  // Both share it and differ only in the id they give.
  SyncCommandClient one(transport.get(), [] { return std::string("device-1"); });
  SyncCommandClient two(transport.get(), [] { return std::string("device-2"); });
  GetUpdatesResult first;
  ASSERT_EQ(one.SyncGetUpdates("", "", first).code, SyncTransportResult::kOk);
  EXPECT_TRUE(first.entities.empty());
  ASSERT_FALSE(first.storeBirthday.empty());
  EXPECT_TRUE(one.server_time_ms().has_value());

  std::vector<CommitOutcome> outcomes;
  // The explicit length of 9 counts 0x01, 0x00 and the seven letters. Without it the string would
  // end at the zero byte, and the test would no longer show that binary payloads survive the trip.
  ASSERT_EQ(one.SyncCommit({Item("tag-a", std::string("\x01\x00payload", 9))},
                           first.storeBirthday, outcomes)
                .code,
            SyncTransportResult::kOk);
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_EQ(outcomes[0].kind, CommitOutcomeKind::kCommitted);
  EXPECT_FALSE(outcomes[0].id.empty());
  EXPECT_GT(outcomes[0].version, 0);
  EXPECT_EQ(outcomes[0].storeBirthday, first.storeBirthday);

  GetUpdatesResult seen;
  ASSERT_EQ(two.SyncGetUpdates("", first.storeBirthday, seen).code, SyncTransportResult::kOk);
  ASSERT_EQ(seen.entities.size(), 1u);
  // The second client must see the very id and version that the commit reported to the first,
  // since later updates are built on both.
  EXPECT_EQ(seen.entities[0].id, outcomes[0].id);
  EXPECT_EQ(seen.entities[0].clientTagHash, "tag-a");
  EXPECT_EQ(seen.entities[0].sealedPayload, std::string("\x01\x00payload", 9));
  EXPECT_EQ(seen.entities[0].version, outcomes[0].version);
  EXPECT_FALSE(seen.more);

  // From the token it got, nothing new.
  GetUpdatesResult again;
  ASSERT_EQ(two.SyncGetUpdates(seen.token, seen.storeBirthday, again).code,
            SyncTransportResult::kOk);
  EXPECT_TRUE(again.entities.empty());
  // An answer without news returns the same token, so a caller can store whatever token comes back
  // and keep its place.
  EXPECT_EQ(again.token, seen.token);
}

TEST_F(IxoSyncServerExchangeTest, AStaleVersionIsAConflictAndADeletionTravels) {
  auto transport = Transport();
  SyncCommandClient client(transport.get(), [] { return std::string("d"); });
  std::vector<CommitOutcome> outcomes;
  ASSERT_EQ(client.SyncCommit({Item("t", "v1")}, "", outcomes).code, SyncTransportResult::kOk);
  // Copied, because the next commits overwrite outcomes while the first id and version are still
  // needed.
  const CommitOutcome created = outcomes[0];
  CommitItem update = Item("t", "v2", created.version);
  update.serverId = created.id;
  ASSERT_EQ(client.SyncCommit({update}, "", outcomes).code, SyncTransportResult::kOk);
  ASSERT_EQ(outcomes[0].kind, CommitOutcomeKind::kCommitted);
  const int64_t current = outcomes[0].version;
  EXPECT_GT(current, created.version);

  // Another device still at the first version.
  CommitItem stale = Item("t", "v3", created.version);
  stale.serverId = created.id;
  ASSERT_EQ(client.SyncCommit({stale}, "", outcomes).code, SyncTransportResult::kOk);
  // A conflict belongs to the item, not to the exchange: the call returns kOk and the caller has
  // to read the outcome. conflictVersion is the version the server holds, here that of v2.
  EXPECT_EQ(outcomes[0].kind, CommitOutcomeKind::kConflict);
  EXPECT_EQ(outcomes[0].conflictVersion, std::optional<int64_t>(current));

  CommitItem deletion = Item("t", "", current);
  deletion.serverId = created.id;
  // Item() always sets a payload, even an empty one, so it has to be reset to be absent.
  deletion.sealedPayload.reset();
  deletion.deleted = true;
  // Two items, one invalid (no payload and not a deletion): one outcome each.
  CommitItem invalid = Item("u", "");
  invalid.sealedPayload.reset();
  ASSERT_EQ(client.SyncCommit({deletion, invalid}, "", outcomes).code, SyncTransportResult::kOk);
  // Outcomes follow the order of the items, and the invalid one does not stop its neighbour. The
  // size of 2 also shows that a call replaces earlier outcomes instead of appending to them.
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].kind, CommitOutcomeKind::kCommitted);
  EXPECT_EQ(outcomes[1].kind, CommitOutcomeKind::kInvalid);
  GetUpdatesResult seen;
  ASSERT_EQ(client.SyncGetUpdates("", "", seen).code, SyncTransportResult::kOk);
  // The deletion stays readable as an entity marked deleted, which is how other devices learn of
  // it. The invalid item left nothing behind, hence one entity and not two.
  ASSERT_EQ(seen.entities.size(), 1u);
  EXPECT_TRUE(seen.entities[0].deleted);
  EXPECT_TRUE(seen.entities[0].sealedPayload.empty());
}

TEST_F(IxoSyncServerExchangeTest, PagesFollowTheProgressToken) {
  server_->Control("POST", "/control/page-size", "2");
  auto transport = Transport();
  SyncCommandClient client(transport.get(), [] { return std::string("d"); });
  std::vector<CommitItem> items;
  for (int i = 0; i < 5; ++i) items.push_back(Item("tag-" + std::to_string(i), "p"));
  std::vector<CommitOutcome> outcomes;
  ASSERT_EQ(client.SyncCommit(items, "", outcomes).code, SyncTransportResult::kOk);
  std::string token;
  std::vector<std::string> tags;
  int pages = 0;
  // The limit of 10 ends the loop should more never turn false; the page count below then fails
  // instead of the test hanging.
  for (bool more = true; more && pages < 10; ++pages) {
    GetUpdatesResult page;
    ASSERT_EQ(client.SyncGetUpdates(token, "", page).code, SyncTransportResult::kOk);
    EXPECT_LE(page.entities.size(), 2u);
    for (const SyncServerEntity& e : page.entities) tags.push_back(e.clientTagHash);
    token = page.token;
    more = page.more;
  }
  // Five items at two a page arrive as 2, 2 and 1, so more is true twice and false on the third
  // page.
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(tags, (std::vector<std::string>{"tag-0", "tag-1", "tag-2", "tag-3", "tag-4"}));
}

TEST_F(IxoSyncServerExchangeTest, AResetServerAnswersNotMyBirthday) {
  auto transport = Transport();
  SyncCommandClient client(transport.get(), [] { return std::string("d"); });
  GetUpdatesResult first;
  ASSERT_EQ(client.SyncGetUpdates("", "", first).code, SyncTransportResult::kOk);
  // After the reset the store no longer has the birthday the client learned from the first
  // exchange.
  server_->Reset();
  GetUpdatesResult after;
  // A marker in the out parameter: a failed exchange must leave it alone, or the caller would lose
  // its progress token.
  after.token = "kept";
  const SyncExchangeResult r = client.SyncGetUpdates("", first.storeBirthday, after);
  EXPECT_EQ(r.code, SyncTransportResult::kNotMyBirthday);
  // Server error 2 gets a result code of its own, while error 3 in ServerFailuresAreToldApart
  // comes back as kServer.
  EXPECT_EQ(r.serverError, 2);
  EXPECT_EQ(after.token, "kept");
}

TEST_F(IxoSyncServerExchangeTest, ARefusedTokenIsRefreshedOnceThenReported) {
  // The server takes only the fresh token; the account hands it out after
  // the stale one was invalidated.
  server_->Control("POST", "/control/tokens", "fresh");
  // Built by hand because the token depends on unauthorized_. The first attempt sends stale and is
  // refused, the callback raises the count to 1, and the second attempt gets fresh and passes.
  auto transport = std::make_unique<SyncCommandTransport>(
      server_->BaseUrl(), [this] { return unauthorized_ ? std::string("fresh") : "stale"; },
      [this] { ++unauthorized_; });
  SyncCommandClient client(transport.get(), [] { return std::string("d"); });
  GetUpdatesResult result;
  EXPECT_EQ(client.SyncGetUpdates("", "", result).code, SyncTransportResult::kOk);
  EXPECT_EQ(unauthorized_, 1);

  // Back at 0 the provider starts with stale again. The server now refuses fresh as well, so the
  // second 401 is reported to the caller without another callback.
  unauthorized_ = 0;
  server_->Control("POST", "/control/tokens", "neither");
  const SyncExchangeResult refused = client.SyncGetUpdates("", "", result);
  EXPECT_EQ(refused.code, SyncTransportResult::kHttp);
  EXPECT_EQ(refused.httpStatus, 401);
  EXPECT_EQ(unauthorized_, 1);  // never a third attempt

  auto no_token = Transport("");
  SyncCommandClient nobody(no_token.get(), [] { return std::string("d"); });
  const std::string before = server_->Control("GET", "/control/requests");
  EXPECT_EQ(nobody.SyncGetUpdates("", "", result).code, SyncTransportResult::kNoToken);
  EXPECT_EQ(server_->Control("GET", "/control/requests"), before) << "nothing was sent";
}

TEST_F(IxoSyncServerExchangeTest, ServerFailuresAreToldApart) {
  struct Case {
    const char* failure;
    SyncTransportResult code;
    int32_t status;
    int32_t server_error;
  } cases[] = {
      {R"({"count":1,"status":503})", SyncTransportResult::kHttp, 503, 0},
      {R"({"count":1,"mode":"malformed"})", SyncTransportResult::kMalformed, 0, 0},
      {R"({"count":1,"mode":"error","errorCode":3})", SyncTransportResult::kServer, 0, 3},
      {R"({"count":1,"mode":"close"})", SyncTransportResult::kTransport, 0, 0},
  };
  auto transport = Transport();
  SyncCommandClient client(transport.get(), [] { return std::string("d"); });
  for (const Case& c : cases) {
    // A count of 1 spoils a single exchange. A transport that retried by itself would succeed on
    // the second try and hide the failure, so these cases also show that only a refused token is
    // sent again.
    server_->Control("POST", "/control/fail", c.failure);
    GetUpdatesResult result;
    const SyncExchangeResult r = client.SyncGetUpdates("", "", result);
    EXPECT_EQ(r.code, c.code) << c.failure;
    EXPECT_EQ(r.httpStatus, c.status) << c.failure;
    EXPECT_EQ(r.serverError, c.server_error) << c.failure;
    // The next exchange is served normally.
    EXPECT_EQ(client.SyncGetUpdates("", "", result).code, SyncTransportResult::kOk) << c.failure;
  }
}

TEST_F(IxoSyncServerExchangeTest, TheClientIdIsPercentEncodedInTheCommandUrl) {
  auto transport = Transport();
  EXPECT_EQ(transport->CommandUrl("a+b/c=d-._~Z9"),
            server_->BaseUrl() + "/chromium-sync/ixo/command/?client_id=a%2Bb%2Fc%3Dd-._~Z9");
  // Encoding works byte by byte with uppercase hex: the two bytes of the UTF-8 letter become
  // %C3%A9, and a space becomes %20 rather than a plus sign.
  EXPECT_EQ(transport->CommandUrl("\xc3\xa9 "),
            server_->BaseUrl() + "/chromium-sync/ixo/command/?client_id=%C3%A9%20");
  SyncCommandClient client(transport.get(), [] { return std::string("a+b/c=d"); });
  GetUpdatesResult result;
  ASSERT_EQ(client.SyncGetUpdates("", "", result).code, SyncTransportResult::kOk);
  // The server logs the id after decoding, so the encoded form must turn back into the original
  // characters.
  EXPECT_NE(server_->Control("GET", "/control/requests").find("\"clientId\":\"a+b/c=d\""),
            std::string::npos);
}

}  // namespace
}  // namespace ixo_client
