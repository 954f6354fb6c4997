// The sync status and key verbs through the coordinator's own dispatcher over
// the stand-in engine, signed in at the tests' identity provider and talking
// to the tests' own sync and key server: what the engine's sync is told, the
// profile keys handed to it by hand, and each key operation's outcome read
// back through the status, the server's own state and the synced data.
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "account/ixo_account_test_support.h"
#include "common/ixo_screen_capture.h"
#include "ixo_coordinator.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_sync_bridge_access.h"
#include "ixo_sync_key_service.h"
#include "sync/ixo_sync_test_server.h"
#include "ixo_verbs_account_peers.h"

namespace ixo_client {
namespace {

using ixo_verbs_account_test::Text;
using ixo_verbs_account_test::Verb;
using ixo_verbs_account_test::WaitForKeyOp;

// Joins the reply's error name and message as "name/message", with "-" for a part that is missing
// or not a string. A reply without an error therefore reads "-/-", and an expected "op/-" also
// pins that no message came with the error.
std::string ErrorOf(const base::DictValue& reply) {
  const std::string* name = reply.FindStringByDottedPath("error.error");
  const std::string* message = reply.FindStringByDottedPath("error.message");
  return (name ? *name : "-") + "/" + (message ? *message : "-");
}

// Writes whatever value lies at the path as JSON, so that a missing list ("<absent>") and an empty
// one ("[]") compare differently.
std::string ListText(const base::DictValue& dict, const char* path) {
  const base::Value* value = dict.FindByDottedPath(path);
  if (!value) return "<absent>";
  return WriteJsonToString(*value, kJsonDepthLimit).value_or("?");
}

// Gives three outcomes instead of two: a missing or non-boolean value reads "<absent>" and cannot
// pass for "false".
std::string BoolText(const base::DictValue& dict, const char* path) {
  const base::Value* value = dict.FindByDottedPath(path);
  const std::optional<bool> flag = value ? value->GetIfBool() : std::nullopt;
  return flag ? (*flag ? "true" : "false") : "<absent>";
}

// The number a keyOp call was given, which WaitForKeyOp then takes to pick out that call's record.
// A refused call has no result.seq and gives -1.
int SeqOf(const base::DictValue& reply) {
  const base::Value* seq = reply.FindByDottedPath("result.seq");
  return seq ? seq->GetIfInt().value_or(-1) : -1;
}

// A value that is missing or not a string reads "<absent>", which is itself a non-empty text;
// checks for "not empty" or "not equal" pass on it, so they need a second check beside them.
std::string Str(const base::DictValue& dict, const char* path) {
  const std::string* text = dict.FindStringByDottedPath(path);
  return text ? *text : "<absent>";
}

// Holds COM and the service hosts around each test. The coordinator is a local of the test body,
// so it is destroyed before TearDown gives up the apartment it ran in.
class SyncVerbsTest : public testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    // Puts the built-in hosts back, so that hosts set for one test do not carry over into the
    // next.
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }
};

// 64 lowercase hex digits, the form setProfileKey accepts. The refused keys below are each made
// from it by one change.
constexpr char kKey[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST_F(SyncVerbsTest, StatusKeysAndEveryKeyOperationAgainstTheSyncServer) {
  bool prepared = false;
  // An ASSERT inside the lambda would leave only the lambda, so the outcome is carried out in
  // prepared and asserted in the test body.
  BuiltInCoordinator built([&](const std::wstring& dir) {
    prepared = ixo_verbs_account_test::ServePeersSignedInBefore(dir);
  });
  built.KeepSignInGate();
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(ixo_verbs_account_test::WaitForTheGate(coordinator));
  ixo_sync_test::SyncTestServer& server = ixo_sync_test::SyncTestServer::Get();
  const std::string server_url = server.TlsBaseUrl() + "/chromium-sync";

  // Signed out: nothing of an account, no key layer, no operation yet.
  base::DictValue status = Verb(coordinator, "agentSpace.sync.status");
  // The whole text is compared, so an additional field such as keyLayer or lastOp would fail here
  // too. The expected fields stand in alphabetical order, as the writer puts them out.
  EXPECT_EQ(Text(status), R"({"ok":true,"result":{"account":"signedOut","hasToken":false,)"
                          R"("profileKeys":[],"serverUrl":")" + server_url + R"("}})");
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"unlock"})")),
            "no_key_layer/-");
  EXPECT_EQ(Verb(coordinator, "agentSpace.sync.status").FindByDottedPath("result.lastOp"), nullptr)
      << "a call without a key layer takes no number";

  // Profile keys by hand: refused keys change nothing.
  IxoSyncBridgeAccess& bridge = coordinator.services().sync_bridge();
  std::string upper = kKey;
  // Only the letters a to f change; length and digits stay, so the refusal of this key can come
  // from nothing but its case.
  for (char& ch : upper) ch = static_cast<char>(toupper(ch));
  // One payload and the error expected for it, in the "name/message" form of ErrorOf.
  struct Case {
    std::string payload;
    const char* error;
  };
  // The first four payloads fail on a field's presence, type or emptiness and get a message naming
  // the field. The other four are well formed but carry a bad key: uppercase, 63 digits, 65
  // digits, and 64 characters ending in "g". Those get the bare error "passphrase".
  const Case refused[] = {
      {R"({})", "invalid_payload/missing required field `profileId`"},
      {R"({"profileId":7,"uuid":"u-1"})", "invalid_payload/field `profileId` must be a string"},
      {R"({"profileId":"","uuid":"u-1"})", "invalid_payload/field `profileId` must not be empty"},
      {R"({"profileId":"Default","uuid":5})", "invalid_payload/field `uuid` must be a string"},
      {R"({"profileId":"Default","uuid":"u-1","passphrase":")" + upper + R"("})",
       "passphrase/-"},
      {R"({"profileId":"Default","uuid":"u-1","passphrase":")" + std::string(kKey).substr(1) + R"("})",
       "passphrase/-"},
      {R"({"profileId":"Default","uuid":"u-1","passphrase":")" + std::string(kKey) + R"(0"})",
       "passphrase/-"},
      {R"({"profileId":"Default","uuid":"u-1","passphrase":")" + std::string(kKey).substr(0, 63) +
           R"(g"})",
       "passphrase/-"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.setProfileKey", c.payload)), c.error)
        << c.payload;
  }
  EXPECT_EQ(bridge.ProfileKeyUuids().size(), 0u) << "no refused key reached the bridge";
  base::DictValue set = Verb(coordinator, "agentSpace.sync.setProfileKey",
                             R"({"profileId":"Default","uuid":"u-1","passphrase":")" +
                                 std::string(kKey) + R"("})");
  EXPECT_EQ(ListText(set, "result.profileKeys"),
            R"([{"profileId":"Default","uuid":"u-1"}])")
      << Text(set);
  EXPECT_EQ(Text(set).find(kKey), std::string::npos) << "the key is never reported";
  set = Verb(coordinator, "agentSpace.sync.setProfileKey",
             R"({"profileId":"Profile 2","uuid":"u-2","passphrase":")" + std::string(kKey) + R"("})");
  EXPECT_EQ(ListText(set, "result.profileKeys"),
            R"([{"profileId":"Default","uuid":"u-1"},{"profileId":"Profile 2","uuid":"u-2"}])");
  // The passphrase field is left out altogether, which counts as an empty one. Only the entry of
  // the named profile goes; "Profile 2" stays.
  set = Verb(coordinator, "agentSpace.sync.setProfileKey", R"({"profileId":"Default","uuid":"u-1"})");
  EXPECT_EQ(ListText(set, "result.profileKeys"),
            R"([{"profileId":"Profile 2","uuid":"u-2"}])")
      << "an empty passphrase removes the profile's key";
  // An empty uuid removes the entry as well, even with a valid key beside it: an entry needs both.
  // The list is empty from here on, so a key seen after pairing cannot be left over from these
  // calls.
  set = Verb(coordinator, "agentSpace.sync.setProfileKey",
             R"({"profileId":"Profile 2","uuid":"","passphrase":")" + std::string(kKey) + R"("})");
  EXPECT_EQ(ListText(set, "result.profileKeys"), "[]");

  // Signed in: the account, its token and the key layer.
  ASSERT_TRUE(ixo_verbs_account_test::SignInThroughTheVerb(built));
  // Unlocking goes on after the sign-in has returned, so the status is polled until it leaves
  // "working". A missing key layer would end the wait too, which is why its presence is asserted
  // below.
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] {
        return Str(Verb(coordinator, "agentSpace.sync.status"), "result.keyLayer.unlock") != "working";
      },
      20000));
  status = Verb(coordinator, "agentSpace.sync.status");
  // Points into status, so status must not be assigned again until the last check through sync is
  // done.
  const base::DictValue* sync = status.FindDict("result");
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(Str(*sync, "account"), "signedIn") << Text(status);
  EXPECT_EQ(Str(*sync, "subject"), ixo_verbs_account_test::kLogin);
  EXPECT_EQ(Str(*sync, "email"), "hana@example.test");
  EXPECT_EQ(BoolText(status, "result.hasToken"), "true");
  // The status says only whether there is a token; the token's own text must not appear in it.
  EXPECT_EQ(Text(status).find(coordinator.services().account().AccessTokenNoWait()),
            std::string::npos);
  ASSERT_NE(sync->FindDict("keyLayer"), nullptr);
  EXPECT_EQ(Str(*sync, "keyLayer.unlock"), "needsJoin") << "the server holds no keys yet";
  ASSERT_NE(sync->FindDict("nativeSync"), nullptr);
  // Only the presence of a phase is checked, not which one it is.
  EXPECT_NE(Str(*sync, "nativeSync.phase"), "<absent>");
  EXPECT_EQ(sync->Find("lastOp"), nullptr);

  // Refusals: each takes its number and leaves its unfinished record.
  const Case ops[] = {
      {R"({"op":"Unlock"})", "op/-"},
      {R"({"op":"bootstrap"})", "confirm/-"},
      {R"({"op":"bootstrap","confirm":"Bootstrap"})", "confirm/-"},
      {R"({"op":"applyDecisions","decisions":[{"kind":"adopt"},{"localProfileId":"Default"}]})",
       "decisions/-"},
      {R"({"op":"applyDecisions","decisions":["adopt"]})", "decisions/-"},
      {R"({"op":"approve","requestId":"r-1"})", "requestId/-"},
      {R"({"op":"deny","requestId":"r-1"})", "requestId/-"},
      {R"({})", "invalid_payload/missing required field `op`"},
      {R"({"op":"unlock","decisions":"all"})", "invalid_payload/field `decisions` must be a list"},
  };
  for (const Case& c : ops) {
    EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.keyOp", c.payload)), c.error) << c.payload;
  }
  EXPECT_EQ(Text(*Verb(coordinator, "agentSpace.sync.status").FindDictByDottedPath("result.lastOp")),
            R"({"done":false,"op":"deny","seq":7})")
      << "the refused calls took numbers 1 to 7; the invalid payloads none";
  // Position 1 is right behind the opening brace: the account is the first field of the server's
  // answer, and it is still null.
  EXPECT_EQ(server.Control("GET", "/control/keys").find("\"account\":null"), 1u)
      << "no refused operation reached the key server: " << server.Control("GET", "/control/keys");

  // The setup check, then the first device's keys.
  base::DictValue call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"beginSetup"})");
  // Seven refused calls came before, so the first accepted one gets 8.
  ASSERT_EQ(SeqOf(call), 8) << Text(call);
  std::optional<base::DictValue> record = WaitForKeyOp(coordinator, 8);
  ASSERT_TRUE(record);
  // With no keys on the server the setup check leads to "introduction". The same operation gives
  // "readyToPair" further down, once the keys exist and the recovery code has been typed back.
  EXPECT_EQ(Text(*record),
            R"({"done":true,"op":"beginSetup","result":{"route":"introduction"},"seq":8,"status":"ok"})");
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"bootstrap","confirm":"bootstrap"})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "status"), "ok") << Text(*record);
  const std::string code = Str(*record, "result.recoveryCode");
  EXPECT_EQ(code.size(), 32u) << Text(*record);
  EXPECT_NE(server.Control("GET", "/control/keys").find("\"account\":{"), std::string::npos)
      << "the account's keys are on the key server";
  // The finished bootstrap record does not by itself show that the key layer is open, so the
  // unlock is awaited separately.
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] { return Str(Verb(coordinator, "agentSpace.sync.status"), "result.keyLayer.unlock") == "unlocked"; },
      20000))
      << Text(Verb(coordinator, "agentSpace.sync.status"));

  // The code typed back: a wrong one is refused by the key service, not by
  // the verb; the right one readies the pairing.
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"recover","code":"0000-not-the-code"})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "status"), "bad_recovery_code") << Text(*record);
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"recover","code":")" + code + R"("})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  // The first 44 characters end inside the word "seq", just before the number, so the check pins
  // an empty result without depending on how many calls came before.
  EXPECT_EQ(Text(*record).substr(0, 44), R"({"done":true,"op":"recover","result":{},"seq)") << Text(*record);
  EXPECT_EQ(Str(*record, "status"), "ok");
  EXPECT_EQ(Text(*record).find(code), std::string::npos) << "the code is not echoed";

  // A newer call wins over an older one's late outcome.
  const int slow = SeqOf(Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"beginSetup"})"));
  const base::DictValue quick = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"resolve"})");
  ASSERT_EQ(SeqOf(quick), slow + 1);
  const std::string resolved = R"({"done":true,"op":"resolve","result":{},"seq":)" +
                               std::to_string(slow + 1) + R"(,"status":"ok"})";
  // Read without waiting: resolve is already done when its verb returns.
  EXPECT_EQ(Text(*Verb(coordinator, "agentSpace.sync.status").FindDictByDottedPath("result.lastOp")),
            resolved);
  // Asked again under a new number, since the record of the unawaited call was superseded by
  // resolve.
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"beginSetup"})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "result.route"), "readyToPair") << Text(*record);

  // Pairing this device's one profile as a new account profile.
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"startPairing"})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "status"), "ok");
  EXPECT_EQ(ListText(*record, "result.remotes"), "[]") << "a new account has no profiles yet";
  const base::ListValue* locals = record->FindListByDottedPath("result.locals");
  ASSERT_NE(locals, nullptr);
  ASSERT_EQ(locals->size(), 1u) << Text(*record);
  EXPECT_EQ(Str(*(*locals)[0].GetIfDict(), "profileId"), "Default");
  // Any kind but adopt and createLocal registers the profile anew.
  call = Verb(coordinator, "agentSpace.sync.keyOp",
              R"({"op":"applyDecisions","decisions":[{"kind":"anew","localProfileId":"Default",)"
              R"("remoteUuid":7,"displayName":"Main"}]})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "status"), "ok") << Text(*record);
  // lastSuccessMs appears only with a first successful sync, so its presence is the signal to wait
  // for. The pointer is compared within the same expression, while the temporary reply it points
  // into still lives.
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] {
        return Verb(coordinator, "agentSpace.sync.status").FindByDottedPath("result.nativeSync.lastSuccessMs") !=
               nullptr;
      },
      30000))
      << Text(Verb(coordinator, "agentSpace.sync.status"));
  status = Verb(coordinator, "agentSpace.sync.status");
  EXPECT_EQ(BoolText(status, "result.keyLayer.paired"), "true") << Text(status);
  EXPECT_EQ(Str(status, "result.nativeSync.outcome"), "ok");
  const base::ListValue* keys = status.FindListByDottedPath("result.profileKeys");
  ASSERT_NE(keys, nullptr);
  // No setProfileKey call was made since the list was emptied, so this one entry comes from the
  // pairing.
  ASSERT_EQ(keys->size(), 1u) << "the paired profile's key reached the engine: " << Text(status);
  EXPECT_EQ(Str(*(*keys)[0].GetIfDict(), "profileId"), "Default");
  EXPECT_FALSE(Str(*(*keys)[0].GetIfDict(), "uuid").empty());
  // Needed together with the check above: an empty uuid would be found in any text, and a missing
  // one, read as "<absent>", would not be empty.
  EXPECT_NE(server.Control("GET", "/control/keys").find(Str(*(*keys)[0].GetIfDict(), "uuid")),
            std::string::npos)
      << "the account profile is the key server's";

  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"refresh"})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "status"), "ok");
  const base::ListValue* devices = record->FindListByDottedPath("result.devices");
  ASSERT_NE(devices, nullptr) << Text(*record);
  ASSERT_EQ(devices->size(), 1u) << Text(*record);
  // The one device listed must be this one, so its id is compared with the id the status reports
  // for the local key layer.
  EXPECT_EQ(Str(*(*devices)[0].GetIfDict(), "deviceKeyId"),
            Str(Verb(coordinator, "agentSpace.sync.status"), "result.keyLayer.deviceKeyId"));
  EXPECT_EQ(ListText(*record, "result.pending"), "[]");
  // The same call was refused before any refresh. Now the list of approvals has been fetched and
  // is empty, and the answer is the same.
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"approve","requestId":"r-1"})")),
            "requestId/-")
      << "no such request among the refreshed approvals";

  // One sync round now, then a look at what the account holds on the server.
  const std::string before_rounds = server.Control("GET", "/control/requests");
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"syncNow"})");
  // syncNow is recorded as "ok" as soon as the verb returns, which does not yet prove an exchange.
  // That is shown by the change in the server's request list, awaited next.
  EXPECT_EQ(Str(*Verb(coordinator, "agentSpace.sync.status").FindDictByDottedPath("result.lastOp"), "status"),
            "ok");
  EXPECT_TRUE(ixo_account_test::PumpUntil(
      [&] { return server.Control("GET", "/control/requests") != before_rounds; }, 20000))
      << "sync now made no exchange with the server";
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"peek"})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "status"), "ok");
  const base::DictValue* peek = record->FindDict("result");
  ASSERT_NE(peek, nullptr);
  // The operation's status can be "ok" while its result carries an error of its own, so both are
  // checked.
  EXPECT_EQ(peek->Find("error"), nullptr) << Text(*peek);
  EXPECT_EQ(BoolText(*peek, "hasBirthday"), "true") << Text(*peek);
  ASSERT_NE(peek->FindList("spaces"), nullptr) << Text(*peek);
  EXPECT_FALSE(peek->FindList("spaces")->empty()) << "the round published the account's Spaces: "
                                                  << Text(*peek);

  // The account's last device may not just leave; it may end the account's sync.
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"removeDevice"})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "status"), "last_active_device") << Text(*record);
  // The refused removal must leave the account's keys in place on the server.
  EXPECT_NE(server.Control("GET", "/control/keys").find("\"account\":{"), std::string::npos);
  // Unlike bootstrap, this operation is sent without a confirm word.
  call = Verb(coordinator, "agentSpace.sync.keyOp", R"({"op":"resetAccount"})");
  record = WaitForKeyOp(coordinator, SeqOf(call));
  ASSERT_TRUE(record);
  EXPECT_EQ(Str(*record, "status"), "ok") << Text(*record);
  EXPECT_EQ(server.Control("GET", "/control/keys").find("\"account\":null"), 1u)
      << "the account's sync data is gone: " << server.Control("GET", "/control/keys");
}

}  // namespace
}  // namespace ixo_client
