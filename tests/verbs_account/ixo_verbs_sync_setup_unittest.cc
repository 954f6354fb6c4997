// The sync setup window driven through the test rig's verbs, over the
// coordinator's own sync key service, signed in at the tests' identity
// provider against the tests' own sync and key server: the first device
// through introduction, recovery code and its confirmation; a further device
// through the join choices, the recovery code and the profile pairing.
// Screenshots land beside the test program as verbs-sync-setup-*.png.
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "account/ixo_account_test_support.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_coordinator.h"
#include "ixo_identity.h"
#include "ixo_json_writer.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_conversion.h"
#include "sync/ixo_sync_test_server.h"
#include "ixo_verbs_account_peers.h"

namespace ixo_client {
namespace {

using ixo_verbs_account_test::Text;
using ixo_verbs_account_test::Verb;
using ixo_verbs_account_test::WaitForKeyOp;

// Puts the error's name and message in one string with "-" for a missing part, so a refusal
// without a sentence reads "wrong_page/-". Drive returns this form for every refused action.
std::string ErrorOf(const base::DictValue& reply) {
  const std::string* name = reply.FindStringByDottedPath("error.error");
  const std::string* message = reply.FindStringByDottedPath("error.message");
  return (name ? *name : "-") + "/" + (message ? *message : "-");
}

// A field that is absent or not a string becomes "<absent>", which differs from an empty string
// and from every page name, so comparisons fail readably instead of dereferencing null.
std::string Str(const base::DictValue& dict, const char* path) {
  const std::string* text = dict.FindStringByDottedPath(path);
  return text ? *text : "<absent>";
}

// Gives three outcomes as text, so a failure message tells a field that is false from one that is
// not there.
std::string BoolText(const base::DictValue& dict, const char* path) {
  const base::Value* value = dict.FindByDottedPath(path);
  const std::optional<bool> flag = value ? value->GetIfBool() : std::nullopt;
  return flag ? (*flag ? "true" : "false") : "<absent>";
}

// Asks the status verb anew each time. When the window is closed the reply has no page and this
// gives "<absent>".
std::string Page(IxoCoordinator& coordinator) {
  return Str(Verb(coordinator, "agentSpace.sync.setup.status"), "result.page");
}

// Returns the page after an accepted action or the error of a refused one, so a single comparison
// tells both cases apart. A value is always sent, empty when the action has none. Both strings go
// into the JSON unescaped, so they must not contain quotes or backslashes. An accepted reply
// without a page, as finishLater gives, comes back as "<absent>".
std::string Drive(IxoCoordinator& coordinator, const std::string& action,
                  const std::string& value = "") {
  const base::DictValue reply = Verb(coordinator, "agentSpace.sync.setup.drive",
                                     R"({"action":")" + action + R"(","value":")" + value + R"("})");
  return reply.FindBool("ok") == true ? Str(reply, "result.page") : ErrorOf(reply);
}

bool WaitForPage(IxoCoordinator& coordinator, const std::string& page, int ms = 30000) {
  const bool reached = ixo_account_test::PumpUntil([&] { return Page(coordinator) == page; }, ms);
  // After the page is reached the messages already posted are run too, so work that follows the
  // page change is done before the caller acts. False means that either wait failed.
  return reached && ixo_test::WaitForPostedMessages();
}

void Shot(const std::wstring& name) {
  IxoSyncSetupWindow* window = CurrentSyncSetupWindow();
  // A failed ASSERT returns from this helper only; the calling test carries on without the
  // screenshot.
  ASSERT_NE(window, nullptr);
  ixo_verbs_account_test::Screenshot(window->Hwnd(), L"verbs-sync-setup-" + name + L".png");
}

// Gives an empty string when the clipboard cannot be opened, holds no Unicode text or cannot be
// locked. The data handle stays the clipboard's, so it is unlocked but not freed, and the
// clipboard is closed on each path that opened it.
std::string ClipboardText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
      out = WideToUtf8(text);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return out;
}

class SyncSetupVerbsTest : public testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    // A test that stops at a failed assertion can leave the setup window open. The window is found
    // without a coordinator, so the next test would meet it; it is closed while COM is still up.
    CloseSyncSetupWindow();
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }
};

// Walks one device through every page in order, on one account and one coordinator. The refusals
// are tried on the introduction page before any keys exist, and the recovery code read halfway
// through is needed to finish.
TEST_F(SyncSetupVerbsTest, FirstDeviceSetsUpThroughTheWindowsPages) {
  bool prepared = false;
  BuiltInCoordinator built([&](const std::wstring& dir) {
    prepared = ixo_verbs_account_test::ServePeersSignedInBefore(dir);
  });
  built.KeepSignInGate();
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(ixo_verbs_account_test::WaitForTheGate(coordinator));

  // Signed out there is no key layer to set up.
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.setup.open")), "no_key_layer/-");
  // The refused open must not leave a window behind. Status and drive then answer not_open, since
  // they ask about the window and not about the key layer.
  EXPECT_EQ(CurrentSyncSetupWindow(), nullptr);
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.setup.status")), "not_open/-");
  EXPECT_EQ(Drive(coordinator, "continue"), "not_open/-");
  // Signing in gives the coordinator the key layer whose absence caused the refusal above, so the
  // same verb can now open the window.
  ASSERT_TRUE(ixo_verbs_account_test::SignInThroughTheVerb(built));

  const base::DictValue opened = Verb(coordinator, "agentSpace.sync.setup.open");
  ASSERT_EQ(opened.FindBool("ok"), true) << Text(opened);
  ASSERT_NE(CurrentSyncSetupWindow(), nullptr);
  const double hwnd = static_cast<double>(reinterpret_cast<intptr_t>(CurrentSyncSetupWindow()->Hwnd()));
  // The handle is compared as a double, which holds it exactly. A field of another type gives
  // nullopt and fails the comparison.
  EXPECT_EQ(opened.FindByDottedPath("result.hwnd")->GetIfDouble(), hwnd);
  ASSERT_TRUE(WaitForPage(coordinator, "introduction")) << Page(coordinator);
  Shot(L"introduction");

  // Controls of other pages, unknown names and bad payloads change nothing.
  struct Case {
    const char* payload;
    const char* error;
  };
  // The payload's types are checked before the page: continue is valid here, yet a number as its
  // value is refused. The wrong_page rows are actions of later pages, such as saved and copy for
  // the recovery code and local for the profiles. "Continue" shows that names are case-sensitive.
  const Case refused[] = {
      {R"({})", "invalid_payload/missing required field `action`"},
      {R"({"action":true})", "invalid_payload/field `action` must be a string"},
      {R"({"action":"continue","value":3})", "invalid_payload/field `value` must be a string"},
      {R"({"action":"saved"})", "wrong_page/-"},
      {R"({"action":"copy"})", "wrong_page/-"},
      {R"({"action":"local","value":"0:new"})", "wrong_page/-"},
      {R"({"action":"continueProfiles"})", "wrong_page/-"},
      {R"({"action":"removeDevice"})", "wrong_page/-"},
      {R"({"action":"Continue"})", "unknown_action/-"},
  };
  // The full status text is compared before and after, so a refused action that altered any
  // reported field would be noticed.
  const std::string before = Text(Verb(coordinator, "agentSpace.sync.setup.status"));
  for (const Case& c : refused) {
    EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.setup.drive", c.payload)), c.error) << c.payload;
  }
  EXPECT_EQ(Text(Verb(coordinator, "agentSpace.sync.setup.status")), before);

  // Later: the window closes; opening again starts the setup over.
  EXPECT_EQ(Text(Verb(coordinator, "agentSpace.sync.setup.drive", R"({"action":"finishLater"})")),
            R"({"ok":true,"result":{"closed":true}})");
  // The window is expected to be gone by the time the verb has answered, so nothing is waited for.
  EXPECT_EQ(CurrentSyncSetupWindow(), nullptr);
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.setup.status")), "not_open/-");
  ASSERT_EQ(Verb(coordinator, "agentSpace.sync.setup.open").FindBool("ok"), true);
  ASSERT_TRUE(WaitForPage(coordinator, "introduction")) << Page(coordinator);
  // Opening the open window only raises it.
  const double second = static_cast<double>(reinterpret_cast<intptr_t>(CurrentSyncSetupWindow()->Hwnd()));
  const base::DictValue again = Verb(coordinator, "agentSpace.sync.setup.open");
  EXPECT_EQ(Str(again, "result.page"), "introduction") << "not started over";
  EXPECT_EQ(again.FindByDottedPath("result.hwnd")->GetIfDouble(), second);

  // This device makes the account's keys and shows the recovery code.
  EXPECT_EQ(Drive(coordinator, "continue"), "working");
  // The drive answered with the passing page "working"; the keys are made after that reply, so the
  // next page has to be waited for.
  ASSERT_TRUE(WaitForPage(coordinator, "showingRecoveryCode")) << Page(coordinator);
  const std::string code = Str(Verb(coordinator, "agentSpace.sync.setup.status"), "result.recoveryCode");
  ASSERT_EQ(code.size(), 32u) << code;
  Shot(L"recovery-code");
  // The same action closed the window from the introduction. Here it is refused, because the keys
  // now exist and the code has not been confirmed.
  EXPECT_EQ(Drive(coordinator, "finishLater"), "busy/-") << "the code must be seen through";
  EXPECT_EQ(Drive(coordinator, "copy"), "showingRecoveryCode");
  // Reads the system clipboard itself, so the check covers what a person would paste and not just
  // the verb's answer.
  EXPECT_EQ(ClipboardText(), code);
  EXPECT_EQ(Drive(coordinator, "saved"), "confirmingRecoveryCode");
  // Copy is offered only while the code is shown, so the confirming page refuses it; back returns
  // to the page that has it.
  EXPECT_EQ(Drive(coordinator, "copy"), "wrong_page/-");
  EXPECT_EQ(Drive(coordinator, "back"), "showingRecoveryCode");
  EXPECT_EQ(Drive(coordinator, "saved"), "confirmingRecoveryCode");

  // A wrong code is refused on the page; the right one finishes the setup.
  EXPECT_EQ(Drive(coordinator, "code", "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-FF"), "confirmingRecoveryCode");
  // The wrong code has 32 characters like the real one, 27 letters and 5 hyphens, so it is not
  // refused for its length. Submit answers with the page unchanged because the check is still
  // running; the refusal appears later as result.inputError.
  EXPECT_EQ(Drive(coordinator, "submit"), "confirmingRecoveryCode");
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] {
        return Verb(coordinator, "agentSpace.sync.setup.status").FindByDottedPath("result.inputError") !=
               nullptr;
      },
      30000))
      << Text(Verb(coordinator, "agentSpace.sync.setup.status"));
  EXPECT_EQ(Page(coordinator), "confirmingRecoveryCode");
  Shot(L"confirm-refused");
  // The page takes another code after a refusal, so the setup goes on from here without starting
  // over.
  EXPECT_EQ(Drive(coordinator, "code", code), "confirmingRecoveryCode");
  EXPECT_EQ(Drive(coordinator, "submit"), "confirmingRecoveryCode");
  // A new account has no synced profiles: the one local profile is
  // registered anew and the window closes.
  ASSERT_TRUE(ixo_account_test::PumpUntil([] { return CurrentSyncSetupWindow() == nullptr; }, 30000))
      << Text(Verb(coordinator, "agentSpace.sync.setup.status"));
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.sync.setup.status")), "not_open/-");
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] {
        // The window may close before the key layer reports the pairing, so the sync status is
        // polled separately. A missing field counts as not yet paired.
        const base::DictValue s = Verb(coordinator, "agentSpace.sync.status");
        const base::Value* paired = s.FindByDottedPath("result.keyLayer.paired");
        return paired && paired->GetIfBool() == true;
      },
      30000))
      << Text(Verb(coordinator, "agentSpace.sync.status"));
  // Asks the key server directly, so that the account's keys are confirmed by the server and not
  // only by the client that made them.
  const std::string keys = ixo_sync_test::SyncTestServer::Get().Control("GET", "/control/keys");
  EXPECT_NE(keys.find("\"account\":{"), std::string::npos) << keys;
}


// A first device sets the account up through the key verbs; a second one
// joins through the window: an approval asked for and withdrawn, then the
// recovery code, then its profile paired with the account's.
TEST_F(SyncSetupVerbsTest, FurtherDeviceJoinsByCodeAndPairsItsProfile) {
  // Both values are filled by the first device and used by the second, so they live outside the
  // block. The first coordinator ends with that block, before the second one is built.
  std::string code;
  std::string remote_uuid;
  {
    bool prepared = false;
    BuiltInCoordinator first([&](const std::wstring& dir) {
      prepared = ixo_verbs_account_test::ServePeersSignedInBefore(dir);
    });
    first.KeepSignInGate();
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(first.started());
    IxoCoordinator& coordinator = first.coordinator();
    ASSERT_TRUE(ixo_verbs_account_test::SignInThroughTheVerb(first));
    // The verb only starts an operation and answers with its sequence number; the outcome is read
    // from the record once that number is done. Waiting here keeps the calls below in order. The
    // checks are EXPECTs because an ASSERT cannot be used in a lambda that returns a value, and a
    // failed operation yields an empty record.
    const auto op = [&](const std::string& payload) {
      const base::DictValue call = Verb(coordinator, "agentSpace.sync.keyOp", payload);
      const base::Value* seq = call.FindByDottedPath("result.seq");
      EXPECT_NE(seq, nullptr) << payload << " " << Text(call);
      std::optional<base::DictValue> record;
      if (seq) record = WaitForKeyOp(coordinator, seq->GetIfInt().value_or(0));
      EXPECT_TRUE(record && Str(*record, "status") == "ok") << payload << " " << (record ? Text(*record) : "");
      return record ? std::move(*record) : base::DictValue();
    };
    // The order matters: bootstrap makes the account's keys and yields the code, recover enters
    // that code, and only then are the profiles paired.
    code = Str(op(R"({"op":"bootstrap","confirm":"bootstrap"})"), "result.recoveryCode");
    op(R"({"op":"recover","code":")" + code + R"("})");
    op(R"({"op":"startPairing"})");
    // Registers this device's only profile as a new one, so the account has exactly one synced
    // profile for the second device to pair with.
    op(R"({"op":"applyDecisions","decisions":[{"kind":"registerNew","localProfileId":"Default"}]})");
    ASSERT_TRUE(ixo_account_test::PumpUntil(
        [&] {
          const base::DictValue s = Verb(coordinator, "agentSpace.sync.status");
          const base::ListValue* keys = s.FindListByDottedPath("result.profileKeys");
          if (!keys || keys->empty()) return false;
          // The uuid is copied out here because the reply it is read from ends with this lambda.
          remote_uuid = Str(*(*keys)[0].GetIfDict(), "uuid");
          return true;
        },
        30000));
  }
  ASSERT_FALSE(code.empty());

  bool prepared = false;
  BuiltInCoordinator built([&](const std::wstring& dir) {
    // False keeps the sync server's accounts. With the default the server would forget the first
    // device's keys, and this device would be offered the introduction instead of the join
    // choices.
    prepared = ixo_verbs_account_test::ServePeersSignedInBefore(dir, false);
  });
  built.KeepSignInGate();
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(ixo_verbs_account_test::SignInThroughTheVerb(built));
  ASSERT_EQ(Verb(coordinator, "agentSpace.sync.setup.open").FindBool("ok"), true);
  // The account already has keys, so the setup opens on the join choices and skips the
  // introduction.
  ASSERT_TRUE(WaitForPage(coordinator, "chooseJoinMethod")) << Page(coordinator);
  Shot(L"choose-join");
  EXPECT_EQ(Drive(coordinator, "tryAnother"), "wrong_page/-");
  // Cancel is a real action, but it belongs to the page that waits for approval, where it is used
  // further down.
  EXPECT_EQ(Drive(coordinator, "cancel"), "wrong_page/-");

  // Asking the first device for approval, then choosing the code instead.
  EXPECT_EQ(Drive(coordinator, "requestApproval"), "working");
  ASSERT_TRUE(WaitForPage(coordinator, "waitingForApproval")) << Page(coordinator);
  const base::DictValue waiting = Verb(coordinator, "agentSpace.sync.setup.status");
  const std::string request = Str(waiting, "result.requestId");
  EXPECT_FALSE(request.empty()) << Text(waiting);
  EXPECT_FALSE(Str(waiting, "result.verificationCode").empty());
  // The id shown in the window is looked up in the key server's own listing, which proves that the
  // request reached the server.
  EXPECT_NE(ixo_sync_test::SyncTestServer::Get().Control("GET", "/control/keys").find(request),
            std::string::npos)
      << "the join request is the key server's";
  Shot(L"waiting");
  // Cancelling goes back to the choices and leaves the window open, so the recovery code can be
  // chosen next.
  EXPECT_EQ(Drive(coordinator, "cancel"), "chooseJoinMethod");
  EXPECT_EQ(Drive(coordinator, "useRecovery"), "enteringRecoveryCode");
  // This page takes a code but is not the one that confirms a newly made code, so saved is refused
  // here.
  EXPECT_EQ(Drive(coordinator, "saved"), "wrong_page/-");
  EXPECT_EQ(Drive(coordinator, "code", code), "enteringRecoveryCode");
  Shot(L"entering-code");
  EXPECT_EQ(Drive(coordinator, "submit"), "enteringRecoveryCode");
  // Submit answered with the page unchanged; a correct code is recognised by the profiles page
  // appearing later.
  ASSERT_TRUE(WaitForPage(coordinator, "profiles")) << Text(Verb(coordinator, "agentSpace.sync.setup.status"));

  // One local row, one account row; values that name no row change nothing.
  base::DictValue state = Verb(coordinator, "agentSpace.sync.setup.status");
  // Both lists point into `state` and are not used after it is reassigned below; the later checks
  // look them up again.
  const base::ListValue* locals = state.FindListByDottedPath("result.locals");
  const base::ListValue* remotes = state.FindListByDottedPath("result.remotes");
  ASSERT_TRUE(locals && locals->size() == 1) << Text(state);
  ASSERT_TRUE(remotes && remotes->size() == 1) << Text(state);
  // The account's row must be the profile the first device registered, recognised by its uuid.
  EXPECT_EQ(Str(*(*remotes)[0].GetIfDict(), "uuid"), remote_uuid);
  const std::string before = Text(state);
  // A local value is a row, a colon, then "new" or the index of an account row. With one row on
  // each side, "0:7" names a missing account row, "1:new" a missing local row, "0" has no choice,
  // and "x:new" and "0:-1" have no usable index. The remote values fail likewise: row 7 to assign,
  // row 1, the unknown word "keep", and no choice at all.
  const char* const invalid[][2] = {
      {"local", "0:7"}, {"local", "1:new"}, {"local", "0"},        {"local", "x:new"},
      {"local", "0:-1"}, {"remote", "0:assign:7"}, {"remote", "1:create"}, {"remote", "0:keep"},
      {"remote", "0"},
  };
  for (const auto& c : invalid) {
    EXPECT_EQ(Drive(coordinator, c[0], c[1]), "invalid_value/-") << c[0] << " " << c[1];
  }
  EXPECT_EQ(Text(Verb(coordinator, "agentSpace.sync.setup.status")), before);
  Shot(L"profiles");
  ASSERT_EQ(Drive(coordinator, "local", "0:new"), "profiles");
  // Choosing "none" for the account's row is reported as "undecided", while "new" for the local
  // row is reported as it was sent.
  ASSERT_EQ(Drive(coordinator, "remote", "0:none"), "profiles");
  state = Verb(coordinator, "agentSpace.sync.setup.status");
  ASSERT_NE(state.FindListByDottedPath("result.remotes"), nullptr) << Text(state);
  EXPECT_EQ(Str(*state.FindListByDottedPath("result.locals")->begin()->GetIfDict(), "choice"), "new");
  EXPECT_EQ(Str(*state.FindListByDottedPath("result.remotes")->begin()->GetIfDict(), "choice"),
            "undecided");
  // Pairs local row 0 with account row 0, replacing the earlier "new". The choice is then reported
  // as the index "0", and the window can continue.
  ASSERT_EQ(Drive(coordinator, "local", "0:0"), "profiles");
  state = Verb(coordinator, "agentSpace.sync.setup.status");
  ASSERT_NE(state.FindListByDottedPath("result.locals"), nullptr) << Text(state);
  EXPECT_EQ(Str(*state.FindListByDottedPath("result.locals")->begin()->GetIfDict(), "choice"), "0");
  EXPECT_EQ(BoolText(state, "result.canContinue"), "true");
  Shot(L"profiles-paired");
  const base::DictValue applied = Verb(coordinator, "agentSpace.sync.setup.drive",
                                       R"({"action":"continueProfiles"})");
  // Only acceptance is checked and not the page in the reply; the closing of the window is the
  // sign that the pairing went through.
  ASSERT_EQ(applied.FindBool("ok"), true) << Text(applied);
  ASSERT_TRUE(ixo_account_test::PumpUntil([] { return CurrentSyncSetupWindow() == nullptr; }, 30000))
      << Text(Verb(coordinator, "agentSpace.sync.setup.status"));
  // The local profile took the account's profile and its key.
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] {
        const base::DictValue s = Verb(coordinator, "agentSpace.sync.status");
        const base::ListValue* keys = s.FindListByDottedPath("result.profileKeys");
        // Exactly one key under the first device's uuid means that the profile joined the existing
        // one. Had it been registered anew, its uuid would not match.
        return keys && keys->size() == 1 && Str(*(*keys)[0].GetIfDict(), "uuid") == remote_uuid;
      },
      30000))
      << Text(Verb(coordinator, "agentSpace.sync.status"));
}

}  // namespace
}  // namespace ixo_client
