// The sync setup window in this process over a recording key service: every
// page reached through real clicks and typing (xdotool), the recovery code
// shown, copied privately and typed back, joining by approval with its poll
// and countdown, the profiles page, removal and its prompt, the closing
// rules, and the log kept free of the code. Screenshots land beside the test
// program as sync-setup-*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "common/ixo_edit_hint.h"
#include "common/ixo_popup_watch.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_clipboard_text.h"
#include "ixo_dispatched_calls.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_conversion.h"
#include "sync_ui/ixo_sync_setup_test_driver.h"
#include "sync_ui/ixo_sync_setup_test_service.h"

namespace ixo_client {
namespace {

using namespace ixo_sync_ui_test;  // NOLINT
using Service = RecordingSetupService;

// Letters and digits are mixed so that a missing change to upper case shows when the code is typed
// in lower case. The first group is also looked for alone in the log.
constexpr char kCode[] = "7K3QD-MX2PA-RT9VW-4HCNE-8GBYJ-6";

// The 32-bit value stored under a registered format; -1 when absent.
// Holds the clipboard open on a thread of its own, as another program does,
// for `hold_ms` or until it goes.
class ClipboardHolder {
 public:
  // The constructor returns once the thread has tried to open the clipboard, whether or not that
  // worked, so callers must check held() before relying on it. Both events are manual-reset and
  // stay set once signalled.
  explicit ClipboardHolder(DWORD hold_ms)
      : opened_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_([this, hold_ms] {
          // Opened for a window: the clipboard then refuses every other opener.
          HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        nullptr, nullptr);
          held_ = window && OpenClipboard(window) != 0;
          // held_ is written before the event is set, so the constructor's thread can read it
          // after its wait without a lock.
          SetEvent(opened_);
          if (held_) {
            // With INFINITE the clipboard stays shut until the destructor signals; with 20 it is
            // given up after 20 ms even while the holder lives. Opening, closing and destroying
            // the window all stay on this thread, because Windows ties both the open clipboard and
            // the window to it.
            WaitForSingleObject(release_, hold_ms);
            CloseClipboard();
          }
          if (window) DestroyWindow(window);
        }) {
    WaitForSingleObject(opened_, 10000);
  }
  // The thread has to be joined before the handles are closed, since it may still be waiting on
  // release_. After this the clipboard is free again.
  ~ClipboardHolder() {
    SetEvent(release_);
    thread_.join();
    CloseHandle(opened_);
    CloseHandle(release_);
  }
  bool held() const { return held_; }

 private:
  HANDLE opened_;
  HANDLE release_;
  bool held_ = false;
  // Declared last so that it is initialised last: the thread starts at once and uses both events
  // and held_, which must exist by then.
  std::thread thread_;
};

// The 64-bit result keeps -1 apart from each possible stored value: a stored 0xFFFFFFFF comes back
// as 4294967295. Registering a name again yields the same format number, so the marker is found by
// its name.
int64_t ClipboardMarker(const wchar_t* name) {
  int64_t out = -1;
  const UINT format = RegisterClipboardFormatW(name);
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE data = GetClipboardData(format)) {
    if (GlobalSize(data) >= sizeof(uint32_t)) {
      if (const void* p = GlobalLock(data)) {
        uint32_t v = 0;
        std::memcpy(&v, p, sizeof(v));
        out = v;
        GlobalUnlock(data);
      }
    }
  }
  // Reached on each path after a successful open. Leaving the clipboard open would make later
  // copies and reads in this program fail.
  CloseClipboard();
  return out;
}

std::wstring Label(int action) {
  const SetupButton* b = Window() ? Window()->FindButton(action) : nullptr;
  return b ? b->label : L"<none>";
}

// False also when the window or the button is missing, so a test that expects false does not prove
// that the button is there.
bool Enabled(int action) {
  const SetupButton* b = Window() ? Window()->FindButton(action) : nullptr;
  return b && b->enabled;
}

// Each test gets its own service, host and log file. The window holds pointers to host_ and
// through it to service_, so it must be closed while the fixture still lives.
class SyncSetupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.service = &service_;
    log_path_ = dir_.Child(L"setup.log");
    LoggingSettings settings;
    settings.destinations = kLogToFile | kLogToStderr;
    settings.log_file_path = log_path_;
    ASSERT_TRUE(InitLogging(settings));
  }
  // The window goes first, then the prompt observer, then the messages still queued, which may
  // call back into the host or the service. Logging is set up anew last, so that those messages
  // still reach this test's log.
  void TearDown() override {
    CloseSyncSetupWindow();
    SetPromptObserverForTesting(nullptr, nullptr);
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    InitLogging(LoggingSettings());
  }
  // The window must be in the foreground before a test types, because simulated keys go to
  // whichever window has the focus. Returns null when no window was opened.
  IxoSyncSetupWindow* Open() {
    OpenSyncSetupWindow(&host_, nullptr);
    if (Window()) {
      SetForegroundWindow(Window()->Hwnd());
      EXPECT_TRUE(ixo_test::WaitForForeground(Window()->Hwnd()));
    }
    return Window();
  }
  // Answers the oldest waiting setup check and lets the posted messages run before the caller
  // reads the page. A failed ASSERT here leaves this helper but not the test, so most callers
  // check the page next.
  void Route(SyncSetupRoute route, int32_t code = 0) {
    ASSERT_TRUE(Service::Answer(service_.begin, route, Status(code)));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  std::string Log() { return ixo_test::ReadIfThere(log_path_); }
  void ShotOk(const std::wstring& name) { EXPECT_TRUE(Shot(name)) << WideToUtf8(name); }

  ixo_test::TempDir dir_;
  std::wstring log_path_;
  Service service_;
  RecordingSetupHost host_;
};

TEST_F(SyncSetupWindowTest, OpensOnlyWithAServiceAndASecondOpenOnlyRaisesIt) {
  host_.service = nullptr;
  EXPECT_EQ(Open(), nullptr);
  host_.service = &service_;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Page(), "working");
  EXPECT_EQ(service_.Count("BeginSetup"), 1);
  RECT content{};
  Window()->ContentRect(&content);
  EXPECT_EQ(content.right - content.left, Window()->Scale(720));
  EXPECT_EQ(content.bottom - content.top, Window()->Scale(560)) << "below the caption band";
  ShotOk(L"working");
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(service_.Count("BeginSetup"), 1) << "the open window is raised, not restarted";
  // A check that answers after the window went away does nothing.
  CloseSyncSetupWindow();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The host hears of the closing once. The setup check is still unanswered at this point, and the
  // next line answers it with no window left to take it.
  EXPECT_EQ(host_.closed, 1);
  Route(SyncSetupRoute::kIntroduction);
  EXPECT_EQ(Window(), nullptr);
}

TEST_F(SyncSetupWindowTest, FirstDeviceShowsCopiesAndConfirmsTheRecoveryCodeTypedBack) {
  ASSERT_NE(Open(), nullptr);
  Route(SyncSetupRoute::kIntroduction);
  ASSERT_EQ(Page(), "introduction");
  ShotOk(L"introduction");

  // Return presses the page's main button, so the introduction is passed without a click. The page
  // changes to working at once, before the service has answered.
  ASSERT_TRUE(Keys(L"Return"));
  EXPECT_EQ(service_.Count("Bootstrap"), 1);
  EXPECT_EQ(Page(), "working");
  EXPECT_EQ(State().FindBool("busy"), std::optional<bool>(true));
  ASSERT_TRUE(Service::Answer(service_.bootstrap, Status(0), std::string(kCode)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "showingRecoveryCode");
  EXPECT_EQ(*State().FindString("recoveryCode"), kCode);
  EXPECT_EQ(State().FindBool("canClose"), std::optional<bool>(false));
  ShotOk(L"code-shown");

  // The code cannot be dismissed unsaved.
  ASSERT_TRUE(Keys(L"Escape"));
  ASSERT_TRUE(Keys(L"alt+F4"));
  // Escape, Alt+F4 and a posted WM_CLOSE are separate ways to close, and the automation action
  // below is a fourth. All have to be refused while the code is on screen, as the user may not
  // have saved it yet.
  PostMessageW(Window()->Hwnd(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->RunAutomationAction("finishLater", ""), "busy");

  // While another program keeps the clipboard, Copy does not claim "Copied".
  ASSERT_TRUE(CopyTextToClipboard(nullptr, L"something else"));
  {
    ClipboardHolder holder(INFINITE);
    // If the holder had not got the clipboard, the copy would succeed and the label check would
    // test nothing.
    ASSERT_TRUE(holder.held());
    // The button's own action, run to its end while the clipboard is held.
    SendMessageW(Window()->Hwnd(), IxoSyncSetupWindow::kMsgRunAction, 4, 0);
    // SendMessage returns after the action has run, so the label is read while the clipboard is
    // still held and a failed copy is certain.
    EXPECT_EQ(Label(4), I18nString("sync.setup.code.copy"));
  }
  // Read outside the block, once the holder has let go; inside it this read could not open the
  // clipboard either.
  EXPECT_EQ(ClipboardText(), "something else");

  // Copy puts the code on the clipboard with the three private markers.
  ASSERT_TRUE(ClickAction(4));
  EXPECT_EQ(ClipboardText(), kCode);
  // Each marker has to be present with the value 0; ClipboardMarker gives -1 for one that is
  // missing.
  for (const wchar_t* name : kPrivateClipboardFormats) {
    EXPECT_EQ(ClipboardMarker(name), 0) << WideToUtf8(name);
  }
  EXPECT_EQ(Label(4), I18nString("sync.setup.code.copied"));
  ShotOk(L"code-copied");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return Label(4) == I18nString("sync.setup.code.copy"); },
                                     "the copy button's label to revert"));
  EXPECT_EQ(Label(4), I18nString("sync.setup.code.copy")) << "the label reverts after 1.2 s";

  ASSERT_TRUE(ClickAction(2));
  ASSERT_EQ(Page(), "confirmingRecoveryCode");
  EXPECT_EQ(State().FindBool("canGoBack"), std::optional<bool>(true));
  // The field has the focus as soon as the page appears. The paste and the typing below depend on
  // it, as no click goes into the field.
  EXPECT_EQ(GetFocus(), Window()->recovery_code_field());
  EXPECT_FALSE(Enabled(9)) << "nothing typed yet";
  ShotOk(L"confirm-empty");

  // The copied code pastes back with Ctrl+V.
  ASSERT_TRUE(Keys(L"ctrl+v"));
  EXPECT_EQ(FieldText(), Utf8ToWide(kCode));
  ShotOk(L"confirm-pasted");

  // A wrong code typed in lower case over all of it (Ctrl+A) is shown and
  // sent in upper case, and refused with the message under the field.
  ASSERT_TRUE(Keys(L"End ctrl+a"));
  ASSERT_TRUE(Type(L"7k3qd-mx2pa-wrong"));
  EXPECT_EQ(FieldText(), L"7K3QD-MX2PA-WRONG");
  EXPECT_TRUE(Enabled(9));
  ASSERT_TRUE(Keys(L"Return"));
  // The service got exactly one code, and until it is answered the page stays busy with both
  // Confirm and Back switched off, so the same code cannot be sent twice.
  ASSERT_EQ(service_.codes.size(), 1u);
  EXPECT_EQ(service_.codes.back(), "7K3QD-MX2PA-WRONG");
  EXPECT_EQ(State().FindBool("busy"), std::optional<bool>(true));
  EXPECT_FALSE(Enabled(9));
  EXPECT_FALSE(Enabled(3));
  ASSERT_TRUE(Keys(L"Escape"));
  ASSERT_NE(Window(), nullptr) << "Escape does nothing while the code is checked";
  ASSERT_TRUE(Service::Answer(service_.recovery, Status(keys::kBadRecoveryCode)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "confirmingRecoveryCode");
  EXPECT_EQ(*State().FindString("inputError"),
            WideToUtf8(I18nString("sync.setup.error.badRecoveryCode")));
  ShotOk(L"confirm-refused");

  // Typing again clears the message; leading spaces and a trailing tab are
  // not sent. (The tab moves the focus, so it goes in by automation.)
  ASSERT_TRUE(Keys(L"End shift+Home BackSpace"));
  EXPECT_EQ(FieldText(), L"");
  // The key is missing from the state, not empty, once there is no message.
  EXPECT_EQ(State().FindString("inputError"), nullptr);
  ASSERT_TRUE(Type(L"   7k3qd-mx2pa-rt9vw-4hcne-8gbyj-6"));
  // The field keeps the spaces as typed; they are dropped when the code is read for sending, which
  // the next line and the service's record show.
  EXPECT_EQ(FieldText(), L"   " + Utf8ToWide(kCode));
  EXPECT_EQ(Window()->ReadRecoveryCodeField(), Utf8ToWide(kCode));
  ASSERT_TRUE(Keys(L"Return"));
  ASSERT_EQ(service_.codes.size(), 2u);
  EXPECT_EQ(service_.codes.back(), kCode);
  ASSERT_TRUE(Service::Answer(service_.recovery, Status(0)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "working");
  EXPECT_EQ(service_.Count("StartPairing"), 1);
  // The state is kept in a variable because removal points into it. Taking the pointer from a
  // temporary State() would leave it dangling on the next line.
  const base::DictValue paired = State();
  const base::DictValue* removal = paired.FindDict("removal");
  ASSERT_NE(removal, nullptr) << "pairing offers removal";
  EXPECT_EQ(removal->FindBool("enabled"), std::optional<bool>(false)) << "not while working";

  // One local default profile, the account's default and a profile nobody
  // here has: the new one is created on this device.
  keys::PairingCandidates candidates;
  // The default local is fixed to Personal, the account's default, so that pair needs no choice.
  // Travel matches no local by name and stays undecided, which keeps Continue off.
  candidates.locals = {{"Default", "Work", true}};
  candidates.remotes = {{"8d3c0f4e-aaaa", std::string("Personal"), true},
                        {"19fe77b2-bbbb", std::string("Travel"), std::nullopt}};
  ASSERT_TRUE(Service::Answer(service_.pairing, Status(0), candidates));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "profiles");
  EXPECT_EQ(State().FindBool("canContinue"), std::optional<bool>(false));
  EXPECT_FALSE(Enabled(13));
  ShotOk(L"profiles-undecided");
  // The value is the remote's index and the choice, so this decides Travel, index 1, and with it
  // the last open question.
  EXPECT_EQ(Window()->RunAutomationAction("remote", "1:create"), "");
  EXPECT_TRUE(Enabled(13));
  ShotOk(L"profiles-decided");
  ASSERT_TRUE(ClickAction(13));
  EXPECT_EQ(Page(), "submitting");
  // The decision for Travel needs a local profile id, which exists only once the host has made the
  // profile. The window therefore asks the host first and holds all decisions back until the
  // answer comes.
  ASSERT_EQ(host_.created.size(), 1u);
  EXPECT_EQ(host_.created[0], "Travel");
  ShotOk(L"submitting");
  EXPECT_EQ(Window()->RunAutomationAction("finishLater", ""), "busy");
  OnSyncSetupProfileCreated("Other", "Profile 9");
  EXPECT_EQ(service_.Count("ApplyDecisions"), 0) << "an answer for another name is ignored";
  // The answer is matched by the name asked for, and its id, Profile 2, goes into the create
  // decision below. Creations come before adoptions in the list that is sent.
  OnSyncSetupProfileCreated("Travel", "Profile 2");
  ASSERT_EQ(service_.Count("ApplyDecisions"), 1);
  ASSERT_EQ(service_.decisions.size(), 2u);
  EXPECT_EQ(service_.decisions[0].kind, keys::PairingDecisionKind::kCreateLocal);
  EXPECT_EQ(service_.decisions[0].localProfileId, "Profile 2");
  EXPECT_EQ(service_.decisions[0].remoteUuid, "19fe77b2-bbbb");
  EXPECT_EQ(service_.decisions[1].kind, keys::PairingDecisionKind::kAdopt);
  EXPECT_EQ(service_.decisions[1].remoteUuid, "8d3c0f4e-aaaa");
  ASSERT_TRUE(Service::Answer(service_.apply, Status(0)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Window(), nullptr) << "setup is complete";
  EXPECT_EQ(host_.closed, 1);
  EXPECT_EQ(Log().find(kCode), std::string::npos) << "the recovery code never reaches the log";
  // Searching for the first group alone also catches a log line that holds just part of the code.
  EXPECT_EQ(Log().find("7K3QD"), std::string::npos);
}

TEST_F(SyncSetupWindowTest, JoiningByApprovalPollsCountsDownAndEndsExpiredOrApproved) {
  ASSERT_NE(Open(), nullptr);
  Route(SyncSetupRoute::kChooseJoin);
  ASSERT_EQ(Page(), "chooseJoinMethod");
  ShotOk(L"choose-join");

  ASSERT_TRUE(ClickAction(6));
  EXPECT_EQ(Page(), "working");
  ASSERT_TRUE(Service::Answer(service_.join, Status(0), keys::JoinTicket{"req-1", "4F-9A-C2"}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "waitingForApproval");
  base::DictValue state = State();
  EXPECT_EQ(*state.FindString("verificationCode"), "4F-9A-C2");
  EXPECT_EQ(*state.FindString("requestId"), "req-1");
  // A ticket lasts 15 minutes, 900000 ms. The lower bound allows up to ten seconds to pass between
  // the ticket and this read.
  const double left = state.FindDouble("expiresInMs").value_or(0);
  EXPECT_GT(left, 890000);
  EXPECT_LE(left, 900000);
  ShotOk(L"waiting");

  ASSERT_TRUE(ixo_test::WaitForState([&] { return service_.Count("PollJoin req-1") >= 1; },
                                     "the poll timer to ask"));
  // The wait accepts one or more polls; this then pins the count to one, with that poll still
  // unanswered.
  ASSERT_EQ(service_.Count("PollJoin req-1"), 1) << "the poll timer asks every 3 s";
  // A failed poll keeps the page with a message until a poll succeeds.
  ASSERT_TRUE(Service::Answer(service_.poll, Status(keys::kTransport), keys::JoinPoll{}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "waitingForApproval");
  EXPECT_EQ(*State().FindString("inputError"),
            WideToUtf8(I18nString("sync.setup.error.connection")));
  ShotOk(L"waiting-poll-failed");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return service_.Count("PollJoin req-1") >= 2; },
                                     "the poll timer to ask"));
  ASSERT_EQ(service_.Count("PollJoin req-1"), 2);
  // Pending past the deadline: the request is cancelled and expires here.
  keys::JoinPoll late{keys::JoinState::kPending, UnixTimeMs() - 1000};
  // The service still says pending, but the deadline it sends lies a second in the past. The
  // window takes the new deadline over, ends the wait itself and tells the service to drop the
  // request.
  ASSERT_TRUE(Service::Answer(service_.poll, Status(0), late));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "joinExpired");
  EXPECT_EQ(service_.Count("CancelJoin req-1"), 1);
  ShotOk(L"expired");

  EXPECT_EQ(Window()->RunAutomationAction("tryAnother", ""), "");
  EXPECT_EQ(Page(), "chooseJoinMethod");
  EXPECT_EQ(Window()->RunAutomationAction("requestApproval", ""), "");
  ASSERT_TRUE(Service::Answer(service_.join, Status(0), keys::JoinTicket{"req-2", "11-22"}));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return service_.Count("PollJoin req-2") >= 1; },
                                     "the poll timer to ask"));
  ASSERT_EQ(service_.Count("PollJoin req-2"), 1);
  // The approval carries a deadline of 0, long past, and must still count: the deadline matters
  // just for a request that is pending.
  ASSERT_TRUE(Service::Answer(service_.poll, Status(0), keys::JoinPoll{keys::JoinState::kApproved, 0}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "working");
  EXPECT_EQ(service_.Count("StartPairing"), 1);
  // No remote profiles: every local is registered as new without the page.
  keys::PairingCandidates candidates;
  // With no remotes there is nothing to choose between, so the window builds the decisions and
  // submits them straight after loading.
  candidates.locals = {{"Default", "Me", true}};
  ASSERT_TRUE(Service::Answer(service_.pairing, Status(0), candidates));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "submitting");
  ASSERT_EQ(service_.decisions.size(), 1u);
  EXPECT_EQ(service_.decisions[0].kind, keys::PairingDecisionKind::kRegisterNew);
  // A failed apply brings the profiles page back through a fresh load, with
  // the notice.
  ASSERT_TRUE(Service::Answer(service_.apply, Status(keys::kDefaultMismatch)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The profiles are loaded a second time instead of showing the old lists again, since the
  // refusal may mean that they no longer hold.
  EXPECT_EQ(service_.Count("StartPairing"), 2);
  // With no name to show, the row is labelled with the first eight characters of the uuid, so
  // aaaa1111-cc appears as aaaa1111.
  candidates.remotes = {{"aaaa1111-cc", std::nullopt, std::nullopt}};
  ASSERT_TRUE(Service::Answer(service_.pairing, Status(0), candidates));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "profiles");
  EXPECT_EQ(*State().FindString("inputError"),
            WideToUtf8(I18nString("sync.setup.error.defaultProfileMismatch")));
  const base::DictValue loaded = State();
  const base::ListValue* remotes = loaded.FindList("remotes");
  ASSERT_TRUE(remotes && remotes->size() == 1);
  EXPECT_EQ(*(*remotes)[0].GetDict().FindString("name"),
            WideToUtf8(I18nFormat("sync.setup.profiles.unnamed", {L"aaaa1111"})));
  EXPECT_EQ(State().FindBool("canContinue"), std::optional<bool>(true))
      << "an unreadable remote never blocks";
  ShotOk(L"profiles-unreadable");
}

// Answers can arrive after the user has moved on. A poll that was asked for by a page since left
// must change nothing, even when it brings an approval.
TEST_F(SyncSetupWindowTest, LeavingTheWaitingPageCancelsAndDropsTheLatePoll) {
  ASSERT_NE(Open(), nullptr);
  Route(SyncSetupRoute::kChooseJoin);
  ASSERT_TRUE(ClickAction(6));
  ASSERT_TRUE(Service::Answer(service_.join, Status(0), keys::JoinTicket{"req-9", "AB-CD"}));
  // The test waits until a poll is out before it cancels, so that there is an answer left to come
  // late.
  ASSERT_TRUE(ixo_test::WaitForState([&] { return service_.Count("PollJoin req-9") >= 1; },
                                     "the poll timer to ask"));
  ASSERT_EQ(service_.Count("PollJoin req-9"), 1);
  ASSERT_TRUE(ClickAction(8));
  EXPECT_EQ(Page(), "chooseJoinMethod");
  EXPECT_EQ(service_.Count("CancelJoin req-9"), 1);
  ASSERT_TRUE(Service::Answer(service_.poll, Status(0), keys::JoinPoll{keys::JoinState::kApproved, 0}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "chooseJoinMethod") << "the late approval belongs to the old page";
  EXPECT_EQ(service_.Count("StartPairing"), 0);

  // A denied request, then closing while waiting cancels it by its id.
  ASSERT_TRUE(ClickAction(6));
  ASSERT_TRUE(Service::Answer(service_.join, Status(0), keys::JoinTicket{"req-10", "EF"}));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return service_.Count("PollJoin req-10") >= 1; },
                                     "the poll timer to ask"));
  ASSERT_TRUE(Service::Answer(service_.poll, Status(0), keys::JoinPoll{keys::JoinState::kDenied, 0}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "joinDenied");
  ShotOk(L"denied");
  // This button leads from the denied page back to the choice of method, from which a new request
  // can be made.
  ASSERT_TRUE(ClickAction(10));
  ASSERT_TRUE(ClickAction(6));
  ASSERT_TRUE(Service::Answer(service_.join, Status(0), keys::JoinTicket{"req-11", "GH"}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "waitingForApproval");
  // Closing is allowed while waiting, unlike on the page that shows the code, but the open request
  // has to be cancelled with the service on the way out.
  ASSERT_TRUE(Keys(L"Escape"));
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(service_.Count("CancelJoin req-11"), 1);
}

TEST_F(SyncSetupWindowTest, RequestOutcomesAndTheRecoveryEntryPage) {
  ASSERT_NE(Open(), nullptr);
  Route(SyncSetupRoute::kChooseJoin);
  ASSERT_TRUE(ClickAction(6));
  ASSERT_TRUE(Service::Answer(service_.join, Status(keys::kTooManyPending), keys::JoinTicket{}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Page(), "error");
  EXPECT_EQ(*State().FindString("error"),
            WideToUtf8(I18nString("sync.setup.error.tooManyRequests")));
  EXPECT_EQ(Log().find("join request failed"), std::string::npos) << "code 8 is not logged";
  ShotOk(L"error");
  // Trying again starts from the setup check, so a second BeginSetup is waiting and Route answers
  // that one.
  ASSERT_TRUE(ClickAction(11));
  EXPECT_EQ(service_.Count("BeginSetup"), 2);
  Route(SyncSetupRoute::kChooseJoin);

  ASSERT_TRUE(ClickAction(7));
  ASSERT_EQ(Page(), "enteringRecoveryCode");
  EXPECT_EQ(GetFocus(), Window()->recovery_code_field());
  ASSERT_NE(Window()->FindButton(5), nullptr) << "the forgotten-code link";
  ShotOk(L"enter-code");
  // Tab walks the field, the link and submit (when enabled), wrapping.
  ASSERT_TRUE(Type(L"abc"));
  ASSERT_TRUE(Keys(L"Tab"));
  // A painted control's focus id here is its action number times 1000, so 5000 is the link and
  // 9000 the submit button. While the text field has the focus the id is -1.
  EXPECT_EQ(Window()->focus_id(), 5000);
  ShotOk(L"enter-code-focus");
  ASSERT_TRUE(Keys(L"Tab"));
  EXPECT_EQ(Window()->focus_id(), 9000);
  ASSERT_TRUE(Keys(L"Tab"));
  EXPECT_EQ(GetFocus(), Window()->recovery_code_field());
  EXPECT_EQ(Window()->focus_id(), -1);
  // Going backwards from the field wraps round to the last control. The submit button is in the
  // order because the typed letters have enabled it.
  ASSERT_TRUE(Keys(L"shift+Tab"));
  EXPECT_EQ(Window()->focus_id(), 9000);
  ASSERT_TRUE(Keys(L"space"));
  ASSERT_EQ(service_.codes.size(), 1u) << "Space on the focused submit button submits";
  EXPECT_EQ(service_.codes[0], "ABC");
  // An HTTP 401 becomes the message to sign in, shown under the field, and the page stays so the
  // code can be sent again.
  ASSERT_TRUE(Service::Answer(service_.recovery, keys::MakeHttpKeyStatus(401)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(*State().FindString("inputError"),
            WideToUtf8(I18nString("sync.setup.error.signInRequired")));
  // Automation input goes through the same clean-up as typing: the spaces are trimmed and the
  // letters raised, so the service gets ZZ9.
  EXPECT_EQ(Window()->RunAutomationAction("code", "  zz9  "), "");
  EXPECT_EQ(State().FindString("inputError"), nullptr) << "a new code clears the message";
  EXPECT_EQ(Window()->RunAutomationAction("submit", ""), "");
  ASSERT_EQ(service_.codes.size(), 2u);
  EXPECT_EQ(service_.codes[1], "ZZ9");
  ASSERT_TRUE(Service::Answer(service_.recovery, Status(keys::kTransport)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The log names the failed step and its cause; the next line checks that the code tried is not
  // in it.
  EXPECT_NE(Log().find("[SyncSetup] recovery join failed: transport"), std::string::npos);
  EXPECT_EQ(Log().find("ZZ9"), std::string::npos);
  ASSERT_TRUE(Keys(L"Escape"));
  EXPECT_EQ(Window(), nullptr) << "Escape in the field closes once nothing runs";
}

// The recovery-code field shows its grey hint while empty and focused; the
// first typed letters take it away and clearing them brings it back.
TEST_F(SyncSetupWindowTest, TheEmptyRecoveryCodeFieldShowsItsHintUntilTyped) {
  ASSERT_NE(Open(), nullptr);
  Route(SyncSetupRoute::kChooseJoin);
  ASSERT_TRUE(ClickAction(7));
  ASSERT_EQ(Page(), "enteringRecoveryCode");
  HWND field = Window()->recovery_code_field();
  ASSERT_EQ(GetFocus(), field);
  // Pumps messages while it waits, because the field is on this thread and paints only when its
  // messages run. The condition is tested once more at the end, so one that comes true at the
  // deadline still counts.
  auto waitFor = [](const std::function<bool()>& done) {
    const uint64_t until = GetTickCount64() + 4000;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  };
  EXPECT_TRUE(waitFor([&] { return ixo_test::EditHintShows(field); })) << "no hint";
  ShotOk(L"enter-code-hint");
  ASSERT_TRUE(Type(L"k"));
  ASSERT_TRUE(waitFor([&] { return GetWindowTextLengthW(field) == 1; }));
  // The text has already arrived by the check above, so hint pixels left after this wait are not
  // due to slow typing.
  EXPECT_TRUE(waitFor([&] { return ixo_test::EditHintInk(field) == 0; }))
      << "the hint stays over the typed code";
  ASSERT_TRUE(Keys(L"BackSpace"));
  ASSERT_TRUE(waitFor([&] { return GetWindowTextLengthW(field) == 0; }));
  EXPECT_TRUE(waitFor([&] { return ixo_test::EditHintShows(field); })) << "the hint does not return";
}

TEST_F(SyncSetupWindowTest, RemovalIsConfirmedAndTurnsIntoTheResetOfferOnTheLastDevice) {
  // Lives for the whole test, because each prompt runs its own message loop inside the action that
  // opened it, and something has to answer from within that loop or the action would not finish.
  PromptClicker prompts(L"remove-prompt");

  ASSERT_NE(Open(), nullptr);
  Route(SyncSetupRoute::kReadyToPair);
  ASSERT_EQ(service_.Count("StartPairing"), 1);
  const base::DictValue working = State();
  ASSERT_NE(working.FindDict("removal"), nullptr);
  EXPECT_EQ(Window()->RunAutomationAction("removeDevice", ""), "busy");
  // The failed load leads to the error page, which keeps offering removal because pairing had been
  // reached.
  ASSERT_TRUE(Service::Answer(service_.pairing, Status(keys::kTransport), keys::PairingCandidates{}));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "error");
  EXPECT_NE(Log().find("[SyncSetup] pairing load failed: transport"), std::string::npos);
  EXPECT_TRUE(Enabled(16));
  ShotOk(L"error-removal");
  // The reset cannot be asked for until the service has refused a removal because this is the last
  // device.
  EXPECT_EQ(Window()->RunAutomationAction("resetSync", ""), "wrong_page");

  // Cancelling the prompt changes nothing.
  prompts.confirm = false;
  // The action reports success with an empty answer although the user then cancels: it says that
  // the request was accepted, not that the device was removed.
  EXPECT_EQ(Window()->RunAutomationAction("removeDevice", ""), "");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !prompts.titles.empty(); }, "the prompt"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(prompts.titles.size(), 1u);
  EXPECT_EQ(prompts.titles[0], I18nString("settings.sync.remove.title"));
  EXPECT_TRUE(prompts.shot);
  EXPECT_EQ(service_.Count("RemoveThisDevice"), 0);

  // Confirmed: the last active device is refused and offered the reset.
  prompts.confirm = true;
  ASSERT_TRUE(ClickAction(16));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return service_.Count("RemoveThisDevice") > 0; },
                                     "the removal to be asked for"));
  ASSERT_EQ(service_.Count("RemoveThisDevice"), 1);
  const base::DictValue leaving = State();
  ASSERT_NE(leaving.FindDict("removal"), nullptr);
  EXPECT_EQ(leaving.FindDict("removal")->FindBool("leaving"), std::optional<bool>(true));
  EXPECT_FALSE(Enabled(16)) << "every control is off while leaving";
  EXPECT_FALSE(Enabled(11));
  // This refusal turns the removal control into the reset offer. The action, its note and its
  // automation name change together, so removeDevice is answered with wrong_page from here on.
  ASSERT_TRUE(Service::Answer(service_.remove, Status(keys::kLastActiveDevice)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  base::DictValue refused = State();
  const base::DictValue* removal = refused.FindDict("removal");
  ASSERT_NE(removal, nullptr);
  EXPECT_EQ(*removal->FindString("action"), "resetSync");
  EXPECT_EQ(removal->FindBool("enabled"), std::optional<bool>(true));
  EXPECT_EQ(*removal->FindString("note"),
            WideToUtf8(I18nString("sync.removal.lastDeviceResetOffer")));
  EXPECT_EQ(Window()->RunAutomationAction("removeDevice", ""), "wrong_page");
  ShotOk(L"reset-offer");

  EXPECT_EQ(Window()->RunAutomationAction("resetSync", ""), "");
  ASSERT_TRUE(
      ixo_test::WaitForState([&] { return service_.Count("ResetSyncAndRemoveThisDevice") > 0; },
                             "the reset to be asked for"));
  // Three prompts so far: the cancelled removal, the confirmed removal and the reset. The reset
  // asks again although the removal had been confirmed, and under its own title.
  ASSERT_EQ(prompts.titles.size(), 3u);
  EXPECT_EQ(prompts.titles[2], I18nString("sync.removal.resetConfirmTitle"));
  ASSERT_EQ(service_.Count("ResetSyncAndRemoveThisDevice"), 1);
  // The opposite refusal: another device is active after all, so the control goes back to plain
  // removal.
  ASSERT_TRUE(Service::Answer(service_.reset, Status(keys::kNotLastDevice)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  refused = State();
  // Looked up again because the old pointer led into the state that the line above has just
  // replaced.
  removal = refused.FindDict("removal");
  ASSERT_NE(removal, nullptr);
  EXPECT_EQ(*removal->FindString("action"), "removeDevice");
  EXPECT_EQ(*removal->FindString("note"),
            WideToUtf8(I18nString("sync.removal.resetRefusedNotLastDevice.windows")));
  ShotOk(L"reset-refused");
  ASSERT_TRUE(ClickAction(16));
  // Waits for an unanswered removal and not for the count, which has been above zero since the
  // first one.
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !service_.remove.empty(); },
                                     "the removal to be asked for again"));
  ASSERT_TRUE(Service::Answer(service_.remove, Status(0)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Window(), nullptr) << "this device left sync";
}

TEST_F(SyncSetupWindowTest, AutomationAnswersWrongPagesValuesAndNames) {
  ASSERT_NE(Open(), nullptr);
  IxoSyncSetupWindow* w = Window();
  // Action names are case-sensitive, so Continue is unknown while continue is known and merely
  // refused on this page.
  EXPECT_EQ(w->RunAutomationAction("Continue", ""), "unknown_action");
  EXPECT_EQ(w->RunAutomationAction("nonsense", ""), "unknown_action");
  EXPECT_EQ(w->RunAutomationAction("continue", ""), "wrong_page");
  EXPECT_EQ(w->RunAutomationAction("continueProfiles", ""), "wrong_page");
  // On this route the window starts at the confirmation without having shown a code, so there is
  // nothing to go back to: the state, the action and the missing Back button must agree.
  Route(SyncSetupRoute::kConfirmRecoveryCode);
  ASSERT_EQ(Page(), "confirmingRecoveryCode");
  EXPECT_EQ(State().FindBool("canGoBack"), std::optional<bool>(false));
  EXPECT_EQ(w->RunAutomationAction("back", ""), "wrong_page") << "no code held";
  EXPECT_EQ(w->FindButton(3), nullptr);
  ShotOk(L"confirm-after-restart");
  EXPECT_EQ(w->RunAutomationAction("finishLater", ""), "");
  EXPECT_EQ(Window(), nullptr);

  ASSERT_NE(Open(), nullptr);
  // Fetched again, as the old pointer belonged to the window that finishLater closed.
  w = Window();
  Route(SyncSetupRoute::kReadyToPair);
  keys::PairingCandidates c;
  c.locals = {{"Default", "Work", true}, {"P1", "Home", false}};
  c.remotes = {{"r0-uuid-x", std::string("Home"), false},
               {"r1-uuid-y", std::string("Personal"), true},
               {"r2-uuid-z", std::nullopt, std::nullopt}};
  ASSERT_TRUE(Service::Answer(service_.pairing, Status(0), c));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "profiles");
  base::DictValue s = State();
  const base::ListValue* locals = s.FindList("locals");
  ASSERT_TRUE(locals && locals->size() == 2);
  EXPECT_EQ(*(*locals)[0].GetDict().FindString("choice"), "1");
  EXPECT_EQ(*(*locals)[1].GetDict().FindString("choice"), "0");
  EXPECT_EQ(s.FindBool("canContinue"), std::optional<bool>(true));
  ShotOk(L"profiles-matched");
  // The cases run in order on one page and build on each other: the first makes Home a new
  // profile, which frees local 1 for the last. In between, 2:new and 1:3 are out of range, 1:2
  // names the unreadable remote, and 1 has no choice after the index.
  const struct {
    const char* action;
    const char* value;
    const char* answer;
  } cases[] = {{"local", "1:new", ""},        {"local", "1", "invalid_value"},
               {"local", "2:new", "invalid_value"}, {"local", "1:3", "invalid_value"},
               {"local", "1:2", "invalid_value"},   {"local", "x:0", "invalid_value"},
               {"remote", "0:bogus", "invalid_value"}, {"remote", "0:assign:5", "invalid_value"},
               {"remote", "0:assign:1", ""}};
  for (const auto& k : cases) {
    EXPECT_EQ(w->RunAutomationAction(k.action, k.value), k.answer) << k.action << " " << k.value;
  }
  s = State();
  EXPECT_EQ(*(*s.FindList("locals"))[1].GetDict().FindString("choice"), "new");
  // Both choices are stored side by side: the local's own says new, while the remote's names local
  // 1 as its taker.
  EXPECT_EQ(*(*s.FindList("remotes"))[0].GetDict().FindString("choice"), "assign:1");
  EXPECT_EQ(w->RunAutomationAction("remote", "0:none"), "");
  // Taking the remote's choice back leaves Home unclaimed, and continuing is refused with a word
  // of its own instead of dropping the profile silently.
  EXPECT_EQ(w->RunAutomationAction("continueProfiles", ""), "undecided");
  s = State();
  EXPECT_EQ(*(*s.FindList("remotes"))[0].GetDict().FindString("choice"), "undecided");
  ShotOk(L"profiles-unclaimed");
  EXPECT_EQ(w->RunAutomationAction("local", "1:0"), "");
  EXPECT_EQ(w->RunAutomationAction("continueProfiles", ""), "");
  // Two decisions for three remotes: the unreadable one gets none.
  ASSERT_EQ(service_.decisions.size(), 2u);
  EXPECT_EQ(service_.decisions[1].remoteUuid, "r0-uuid-x");
}

TEST_F(SyncSetupWindowTest, TheRowChoosersOfferWhatEachProfileMayTakeInAMenu) {
  ASSERT_NE(Open(), nullptr);
  Route(SyncSetupRoute::kReadyToPair);
  keys::PairingCandidates c;
  c.locals = {{"Default", "Work", true}, {"P1", "Home", false}};
  c.remotes = {{"r0-home", std::string("Home"), false},
               {"r1-personal", std::string("Personal"), true},
               {"r2-extra", std::string("Extra"), std::nullopt}};
  ASSERT_TRUE(Service::Answer(service_.pairing, Status(0), c));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "profiles");
  IxoSyncSetupWindow* w = Window();
  // Opens one row's menu with a click and picks an entry by keys. The keys are sent when the popup
  // is reported open, since sent earlier they would go to the window. A failed ASSERT inside ends
  // this lambda but not the test.
  auto click_chooser = [&](size_t row, const std::wstring& keys, const std::wstring& shot) {
    ixo_test::PopupWatch watch(4000);
    watch.onOpen = [&](HWND popup) {
      if (!shot.empty()) {
        RECT r{};
        GetWindowRect(popup, &r);
        EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(r, ixo_test::ExeDir() + L"\\sync-setup-" + shot +
                                                        L".png"));
      }
      ixo_test::RunXdotool(L"key --delay 60 " + keys);
    };
    ASSERT_LT(row, w->rows().size());
    const RECT chooser = w->rows()[row].chooser;
    POINT p{(chooser.left + chooser.right) / 2, (chooser.top + chooser.bottom) / 2};
    ClientToScreen(w->Hwnd(), &p);
    ASSERT_TRUE(ClickScreen(p));
    // Waiting for the menu to have opened and closed again makes sure that the pick is over before
    // the state is read.
    ASSERT_TRUE(ixo_test::WaitForState([&] { return watch.openings() > 0 && !watch.open(); },
                                       "the chooser's menu to open and close"));
    EXPECT_EQ(watch.openings(), 1);
  };
  // The fixed default row offers nothing; the unclaimed Extra offers
  // "Choose" and "Create on this device" (no local is free to take it).
  ASSERT_EQ(w->rows().size(), 5u);
  EXPECT_TRUE(w->rows()[0].fixed);
  // Every chooser is there for automation as an enabled button, the fixed
  // one included.
  int choosers = 0;
  for (const ProfileRow& row : w->rows()) {
    // Claimed remotes stay in the list, which is why there are five rows, but have nothing to
    // click.
    if (row.choiceLabel.empty() || IsRectEmpty(&row.chooser)) continue;
    // The same numbering as the focus ids: the row's kind times 1000 plus its index, so row 1 of a
    // kind has an id of its own.
    const int id = row.kind * 1000 + row.index;
    const auto& hits = w->HitRects();
    auto hit = std::find_if(hits.begin(), hits.end(), [id](const HitRect& h) { return h.id == id; });
    ASSERT_NE(hit, hits.end()) << id;
    EXPECT_TRUE(hit->enabled) << id;
    ++choosers;
  }
  // Keeps the loop from passing by having skipped all rows.
  EXPECT_GE(choosers, 2);
  // Row 4 is the third remote, after the two locals. The first Down selects Choose and the second
  // the creation, which Return takes.
  click_chooser(4, L"Down Down Return", L"remote-menu");
  base::DictValue s = State();
  EXPECT_EQ(*(*s.FindList("remotes"))[2].GetDict().FindString("choice"), "create");
  EXPECT_EQ(s.FindBool("canContinue"), std::optional<bool>(true));
  // Home gives up its match: "Sync as a new profile" is the menu's last entry.
  click_chooser(1, L"Up Return", L"local-menu");
  // Up in a menu with nothing selected goes to the last entry, so this pick holds whatever number
  // of remotes is listed above it.
  s = State();
  EXPECT_EQ(*(*s.FindList("locals"))[1].GetDict().FindString("choice"), "new");
  EXPECT_EQ(*(*s.FindList("remotes"))[0].GetDict().FindString("choice"), "undecided");
  EXPECT_EQ(s.FindBool("canContinue"), std::optional<bool>(false)) << "Home is now unclaimed";
  ShotOk(L"profiles-after-menus");
}

TEST_F(SyncSetupWindowTest, ButtonRowsStandFlushRightEightApartAndRemovalBottomLeft) {
  ASSERT_NE(Open(), nullptr);
  // The kError route carries the cause in its status, which gives both the page and the log line.
  Route(SyncSetupRoute::kError, keys::kTransport);
  IxoSyncSetupWindow* w = Window();
  ASSERT_EQ(Page(), "error");
  EXPECT_NE(Log().find("[SyncSetup] setup check failed: transport"), std::string::npos);
  RECT content{};
  w->ContentRect(&content);
  const SetupButton* again = w->FindButton(11);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->bounds.right, content.right - w->Scale(40));
  EXPECT_EQ(again->bounds.bottom, content.bottom - w->Scale(28));
  EXPECT_EQ(again->bounds.bottom - again->bounds.top, w->Scale(32));
  EXPECT_GE(again->bounds.right - again->bounds.left, w->Scale(100));
  EXPECT_EQ(w->FindButton(16), nullptr) << "no removal before pairing was offered";

  // Trying again changes the page and its buttons, so the pointers are looked up anew below, while
  // the content rectangle still holds because the window keeps its size.
  ASSERT_TRUE(ClickAction(11));
  Route(SyncSetupRoute::kReadyToPair);
  keys::PairingCandidates c;
  c.locals = {{"Default", "Work", true}};
  // The remote is not known to be the default and its name differs, so the local stays unmatched
  // and its chooser reads as registering new.
  c.remotes = {{"r0-uuid-x", std::string("Ok"), std::nullopt}};
  ASSERT_TRUE(Service::Answer(service_.pairing, Status(0), c));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Page(), "profiles");
  const SetupButton* later = w->FindButton(12);
  const SetupButton* go = w->FindButton(13);
  const SetupButton* remove = w->FindButton(16);
  ASSERT_TRUE(later && go && remove);
  EXPECT_EQ(go->bounds.right, content.right - w->Scale(40));
  EXPECT_EQ(later->bounds.right, go->bounds.left - w->Scale(8));
  EXPECT_GE(go->bounds.right - go->bounds.left, w->Scale(100));
  EXPECT_EQ(remove->bounds.left, content.left + w->Scale(40));
  EXPECT_EQ(remove->bounds.bottom, content.bottom - w->Scale(28));
  // The local row's chooser stands at the right edge of the text column.
  ASSERT_GE(w->rows().size(), 1u);
  const ProfileRow& row = w->rows()[0];
  EXPECT_EQ(row.chooser.right, content.right - w->Scale(40));
  EXPECT_EQ(row.chooser.right - row.chooser.left, w->Scale(280));
  EXPECT_EQ(row.choiceLabel, I18nString("sync.setup.profiles.registerNew"));
}

TEST_F(SyncSetupWindowTest, AtOneAndAHalfTimesTheDpiEveryLengthScales) {
  ASSERT_NE(Open(), nullptr);
  Route(SyncSetupRoute::kConfirmRecoveryCode);
  IxoSyncSetupWindow* w = Window();
  RECT before{};
  GetWindowRect(w->Hwnd(), &before);
  // The same corner with both sides times 3/2, the ratio of 144 to 96. The message carries a
  // pointer to this local, which is valid because SendMessage returns after it has been handled.
  RECT suggested{before.left, before.top, before.left + (before.right - before.left) * 3 / 2,
                 before.top + (before.bottom - before.top) * 3 / 2};
  SendMessageW(w->Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(w->dpi(), 144);
  RECT content{};
  w->ContentRect(&content);
  const RECT box = w->code_box();
  // The lengths below are those of the layout at 96 dpi times 1.5: the margin of 40 becomes 60,
  // the field's insets of 12 and 10 become 18 and 15, its height of 28 becomes 42 and a button's
  // 32 becomes 48.
  EXPECT_EQ(box.bottom - box.top, 72) << "48 at 96 dpi";
  EXPECT_EQ(box.left, content.left + 60);
  RECT field{};
  GetWindowRect(w->recovery_code_field(), &field);
  // GetWindowRect gives screen positions while the box is in the window's own, so the field's two
  // corners are converted before they are compared.
  MapWindowPoints(nullptr, w->Hwnd(), reinterpret_cast<POINT*>(&field), 2);
  EXPECT_EQ(field.left - box.left, 18);
  EXPECT_EQ(field.top - box.top, 15);
  EXPECT_EQ(field.bottom - field.top, 42);
  const SetupButton* submit = w->FindButton(9);
  ASSERT_NE(submit, nullptr);
  EXPECT_EQ(submit->bounds.bottom - submit->bounds.top, 48);
  EXPECT_GE(submit->bounds.right - submit->bounds.left, 150);
  EXPECT_EQ(submit->bounds.right, content.right - 60);
  ShotOk(L"confirm-144dpi");
}

TEST(SyncSetupRulesTest, HelpAddressCarriesOnlyTheListedLocales) {
  EXPECT_EQ(RecoveryHelpAddress("en"), L"https://ixo.app/help/sync/#forgot-your-recovery-code");
  EXPECT_EQ(RecoveryHelpAddress("pt-BR"), L"https://ixo.app/help/sync/#forgot-your-recovery-code");
  EXPECT_EQ(RecoveryHelpAddress("zh-Hans"),
            L"https://ixo.app/help/zh-Hans/sync/#forgot-your-recovery-code");
  EXPECT_EQ(RecoveryHelpAddress("de"), L"https://ixo.app/help/de/sync/#forgot-your-recovery-code");
  // The match is exact, including case, so zh-hans falls back to the plain address just as a
  // locale that is not listed does.
  EXPECT_EQ(RecoveryHelpAddress("zh-hans"), L"https://ixo.app/help/sync/#forgot-your-recovery-code");
  EXPECT_EQ(CountdownText(900000), L"15:00");
  // Part of a second counts as a whole one: 61001 ms is shown as 62 seconds. The display thus
  // reaches 0:00 when the time is really up, and it stays there for negative values.
  EXPECT_EQ(CountdownText(61001), L"1:02");
  EXPECT_EQ(CountdownText(9000), L"0:09");
  EXPECT_EQ(CountdownText(-5000), L"0:00");
}

TEST(SyncSetupClipboardTest, ACopyWaitsOutAMomentaryHolderOfTheClipboard) {
  // Both ways of copying are tried, as each has to keep trying while the clipboard is held for a
  // short time.
  for (const bool is_private : {false, true}) {
    SCOPED_TRACE(is_private ? "private" : "plain");
    {
      // The holder lets go after 20 ms by itself, so a copy that gives up on its first failed try
      // fails this test.
      ClipboardHolder holder(20);
      ASSERT_TRUE(holder.held());
      ASSERT_TRUE(is_private ? CopyPrivateTextToClipboard(nullptr, L"AFTER-A-MOMENT", 60000)
                             : CopyTextToClipboard(nullptr, L"AFTER-A-MOMENT"));
    }
    EXPECT_EQ(ClipboardText(), "AFTER-A-MOMENT");
  }
}

// A timer of the clear's own kind (a dispatched timer of this thread) set
// just after a private copy: the system hands out timers in the order they
// fall due, so once this one has run, a clear due no later has run too.
class DeadlineMarker {
 public:
  // Resets the shared flag, so an older marker must have passed before a new one is made; the
  // older object itself may still exist.
  explicit DeadlineMarker(UINT ms) {
    passed_ = false;
    timer_ = ixo_win::SetDispatchedTimer(ms, [](HWND, UINT, UINT_PTR id, DWORD) {
      ixo_win::KillDispatchedTimer(id);
      passed_ = true;
    });
  }
  // Ends a timer that has not run yet, which could otherwise set the flag while a later marker is
  // waiting.
  ~DeadlineMarker() { ixo_win::KillDispatchedTimer(timer_); }
  DeadlineMarker(const DeadlineMarker&) = delete;
  DeadlineMarker& operator=(const DeadlineMarker&) = delete;

  // Dispatches one message at a time, so nothing due after the marker runs
  // before the caller looks.
  ::testing::AssertionResult PumpUntilPassed() {
    if (!timer_) return ::testing::AssertionFailure() << "no marker timer";
    const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
    while (!passed_ && GetTickCount64() < until) {
      // The 10 ms limit matters: this call wakes for new messages, not for ones already seen in
      // the queue, and the loop has to come back to look at its own deadline.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      // The flag is tested before each message and not just once per round, so the loop stops
      // right behind the marker even when more messages are waiting.
      while (!passed_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (passed_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the marker timer never ran";
  }

 private:
  // Static because the timer's callback gets no pointer to the marker and captures nothing.
  static inline bool passed_ = false;
  UINT_PTR timer_ = 0;
};

TEST(SyncSetupClipboardTest, APrivateCopyIsClearedLaterUnlessSomethingElseWasCopied) {
  // Empty text is refused, and nothing is put on the clipboard.
  EXPECT_FALSE(CopyPrivateTextToClipboard(nullptr, L"", 100));
  ASSERT_TRUE(CopyPrivateTextToClipboard(nullptr, L"SECRET-ONE", 300));
  EXPECT_EQ(ClipboardText(), "SECRET-ONE");
  ASSERT_TRUE(ixo_test::WaitForState([] { return ClipboardText().empty(); },
                                     "the private copy to be cleared"));
  EXPECT_EQ(ClipboardText(), "") << "unchanged, so cleared";
  ASSERT_TRUE(CopyPrivateTextToClipboard(nullptr, L"SECRET-TWO", 300));
  // Set after the copy and with the same 300 ms, so it falls due no earlier than the clear.
  DeadlineMarker second(300);
  ASSERT_TRUE(CopyTextToClipboard(nullptr, L"the user's own text"));
  // Past the private copy's deadline: what the clear would have done is
  // done by then. The deadlines are what this test is about.
  ASSERT_TRUE(second.PumpUntilPassed());
  // The clear has to notice that the clipboard has changed since its own copy and leave the newer
  // text alone.
  EXPECT_EQ(ClipboardText(), "the user's own text");
  // A second copy replaces the pending clear: only the later deadline counts.
  ASSERT_TRUE(CopyPrivateTextToClipboard(nullptr, L"SECRET-THREE", 300));
  // Marks the moment at which the third copy's clear would have run, halfway to the fourth's 600
  // ms.
  DeadlineMarker third(300);
  ASSERT_TRUE(CopyPrivateTextToClipboard(nullptr, L"SECRET-FOUR", 600));
  // Past the third copy's deadline; the fourth's comes after this marker's.
  ASSERT_TRUE(third.PumpUntilPassed());
  // If the first clear were still pending, it would have emptied the clipboard by now, or the
  // fourth text would have lost its full time.
  EXPECT_EQ(ClipboardText(), "SECRET-FOUR");
  ASSERT_TRUE(ixo_test::WaitForState([] { return ClipboardText().empty(); },
                                     "the later copy to be cleared"));
  EXPECT_EQ(ClipboardText(), "");
}

}  // namespace
}  // namespace ixo_client
