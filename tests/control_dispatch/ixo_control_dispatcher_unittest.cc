/*
 * Runs an IxoControlDispatcher against a fake host, with the test thread as the one that pumps
 * window messages. Calls that may block, such as Admit and RunCommand, go out on worker threads
 * while the test thread pumps, since a verb or an admission may need that thread to make progress.
 * Workers hand results back through locals and then set an atomic, which the pump polls before the
 * join. Dispatcher time comes from a hand-set clock, so lifetimes pass by adding to a number,
 * while pump limits run in real time.
 */
#include "ixo_control_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ixo_control_dispatch_fixture.h"
#include "ixo_modal_loop.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"

namespace ixo_client {
namespace {

using ixo_test::FakeDispatchHost;
using ixo_test::PumpUntil;

// Dispatches until the dispatcher's queue timer has fired once.
bool PumpUntilDrainTimerFired(HWND window) {
  // Real time, not now_, so a timer that never fires gives false after ten seconds instead of a
  // hang.
  const ULONGLONG end = GetTickCount64() + 10'000;
  while (GetTickCount64() <= end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      const bool drain = msg.hwnd == window && msg.message == WM_TIMER &&
                         msg.wParam == IxoControlDispatcher::kDrainTimer;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      // Returns only after DispatchMessageW, so the window procedure has already handled the timer
      // when the caller checks what ran.
      if (drain) return true;
    }
    // With no handles this sleeps until new input or 5 ms, so the deadline above is still tested
    // when the queue stays quiet.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return false;
}

class IxoControlDispatcherTest : public ::testing::Test {
 protected:
  IxoControlDispatcherTest() { Make(); }
  void Make() {
    IxoControlDispatcher::Limits limits;
    limits.carryMs = 20'000;
    limits.pendingMs = 5'000;
    dispatcher_ = std::make_unique<IxoControlDispatcher>(host_, [this] { return now_; }, limits);
    // Each payload must hold an integer n, as the handler dereferences it unchecked. {"n":2}
    // appends 2 to ran_ and answers {"ok":true,"n":2}, so tests can check both the order of runs
    // and which reply went to which caller.
    dispatcher_->RegisterVerb("echo", {}, false,
                              [this](IxoControlDispatcher&, const IxoVerbCall& call) {
                                ran_.push_back(*call.payload.FindInt("n"));
                                return R"({"ok":true,"n":)" +
                                       std::to_string(*call.payload.FindInt("n")) + "}";
                              });
    dispatcher_->Create(nullptr);
  }
  // Admits connection `id` on the setting from another thread.
  std::string AdmitOnSetting(int64_t id) {
    // Stays on for the rest of the test, so later admissions are settled by the setting too.
    host_.controlOn = true;
    std::string cap;
    std::atomic<bool> done{false};
    std::thread t([&] {
      dispatcher_->Admit(id, {7, L"C:\\agents\\claude.exe", ""}, &cap);
      done = true;
    });
    // Pumping comes before the join because a blocked join would stop the messages Admit may wait
    // on. EXPECT is used since a fatal assertion returns: that does not compile in a non-void
    // function, and it would destroy a joinable thread, which terminates the process.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    t.join();
    return cap;
  }

  FakeDispatchHost host_;
  // Not atomic: the tests move it only while no worker is running.
  uint64_t now_ = 1'000;
  // Appended to without a lock, which relies on handlers running one at a time.
  std::vector<int> ran_;
  // Declared last and so destroyed first, while the host, clock and list its callbacks use are
  // still alive.
  std::unique_ptr<IxoControlDispatcher> dispatcher_;
};

TEST_F(IxoControlDispatcherTest, CommandsWaitOutAModalLoopAndRunInArrivalOrder) {
  AdmitOnSetting(5);
  // Sized up front so each thread writes its own element, with no lock and no reallocation.
  std::vector<std::string> replies(3);
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  {
    ModalLoopScope modal(nullptr);
    for (int i = 0; i < 3; ++i) {
      threads.emplace_back([&, i] {
        replies[i] = dispatcher_->RunCommand(5, "echo", "{\"n\":" + std::to_string(i) + "}");
        ++answered;
      });
      // Each arrives before the next is posted.
      ASSERT_TRUE(PumpUntil([&] { return dispatcher_->queued_count() == size_t(i + 1); }));
    }
    // Without a handled timer, an empty ran_ could just mean the queue had not been tried yet.
    ASSERT_TRUE(PumpUntilDrainTimerFired(dispatcher_->window()))
        << "the queue's timer never fired inside the loop";
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(answered.load(), 0);
  }
  // The modal scope has ended, so this pump is what lets the held commands run.
  ASSERT_TRUE(PumpUntil([&] { return answered.load() == 3; }));
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran_, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(replies[2], R"({"ok":true,"n":2})");
}

TEST_F(IxoControlDispatcherTest, DestructionAnswersQueuedAndPendingCallsNotReady) {
  AdmitOnSetting(5);
  const int64_t slot = dispatcher_->BeginPendingReply(false, false);
  std::string queued_reply, pending_reply;
  std::atomic<int> answered{0};
  std::thread queued, pending;
  {
    // Keeps the echo call queued, so Shutdown meets it before it has started; ran_ staying empty
    // confirms that.
    ModalLoopScope modal(nullptr);
    queued = std::thread([&] {
      queued_reply = dispatcher_->RunCommand(5, "echo", R"({"n":1})");
      ++answered;
    });
    ASSERT_TRUE(PumpUntil([&] { return dispatcher_->queued_count() == 1; }));
    pending = std::thread([&] {
      pending_reply = dispatcher_->WaitPendingReply(slot, 20'000);
      ++answered;
    });
    // Makes sure the second thread is really waiting on the slot, so Shutdown has to wake it.
    ASSERT_TRUE(PumpUntil([&] { return dispatcher_->PendingReplyWaited(slot); }))
        << "the pending call never waited";
    const ULONGLONG start = GetTickCount64();
    // The order of shutdown: answer everyone, let the connection threads end,
    // then free the dispatcher.
    dispatcher_->Shutdown();
    queued.join();
    pending.join();
    dispatcher_.reset();
    // Far below the 20'000 ms given to WaitPendingReply, so a waiter left to time out fails here.
    EXPECT_LT(GetTickCount64() - start, 5'000u);
  }
  EXPECT_EQ(answered.load(), 2);
  EXPECT_EQ(queued_reply, R"({"ok":false,"error":"not_ready"})");
  EXPECT_EQ(pending_reply, R"({"ok":false,"error":"not_ready"})");
  EXPECT_TRUE(ran_.empty());
  // The count is static, so it can still be read after the dispatcher is gone.
  EXPECT_EQ(IxoControlDispatcher::live_request_count(), 0);
}

// A slot's age counts from its completion, not its start. Both slots begin at 1'000; the first is
// completed then and is gone at 41'000, while the second, completed at 41'000, is kept.
TEST_F(IxoControlDispatcherTest, CompletedSlotsNobodyWaitsForExpire) {
  bool a = false, b = false;
  const int64_t unclaimed = dispatcher_->BeginPendingReply(true, false);
  dispatcher_->CompletePendingReply(unclaimed, R"({"ok":true})");
  EXPECT_TRUE(dispatcher_->PendingCallFlags(unclaimed, &a, &b));
  EXPECT_TRUE(a);
  const int64_t open = dispatcher_->BeginPendingReply(false, true);
  now_ += 40'000;
  dispatcher_->CompletePendingReply(open, R"({"ok":true,"late":1})");
  EXPECT_FALSE(dispatcher_->PendingCallFlags(unclaimed, &a, &b));
  // A slot completed just now is still there for its waiter.
  EXPECT_TRUE(dispatcher_->PendingCallFlags(open, &a, &b));
  // The reply is already there, so the test thread can collect it itself. Collecting removes the
  // slot, which brings the count to 0.
  EXPECT_EQ(dispatcher_->WaitPendingReply(open, 1'000), R"({"ok":true,"late":1})");
  EXPECT_EQ(dispatcher_->pending_slot_count(), 0u);
}

TEST_F(IxoControlDispatcherTest, PendingReplyReachesTheAgentAndUnknownVerbsAreNamed) {
  AdmitOnSetting(5);
  int64_t slot = 0;
  // A {"pendingReply":N} answer is a promise: RunCommand keeps its caller waiting and returns what
  // later completes slot N, not this marker. The pump below reads slot without a lock, so the
  // handler must run on the pumping thread.
  dispatcher_->RegisterVerb("later", {}, false, [&](IxoControlDispatcher& d, const IxoVerbCall&) {
    slot = d.BeginPendingReply(false, false);
    return "{\"pendingReply\":" + std::to_string(slot) + "}";
  });
  std::string reply;
  std::atomic<bool> done{false};
  std::thread t([&] {
    reply = dispatcher_->RunCommand(5, "later", "{}");
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return slot != 0; }));
  dispatcher_->CompletePendingReply(slot, R"({"ok":true,"windowId":3.0})");
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  t.join();
  // The text passes through as given: 3.0 is not rewritten as 3.
  EXPECT_EQ(reply, R"({"ok":true,"windowId":3.0})");
  EXPECT_EQ(dispatcher_->RunVerbText("unknown.verb", "{}", 0, 0),
            R"({"ok":false,"error":"unknown_verb","message":"no verb named `unknown.verb`"})");
}

TEST_F(IxoControlDispatcherTest, SixteenConnectionsThousandCallsEachAnsweredOnceNothingLeaks) {
  for (int64_t id = 1; id <= 16; ++id) AdmitOnSetting(id);
  std::atomic<int> wrong{0}, answered{0};
  std::vector<std::thread> threads;
  for (int64_t id = 1; id <= 16; ++id) {
    threads.emplace_back([&, id] {
      for (int i = 0; i < 1000; ++i) {
        const std::string reply =
            dispatcher_->RunCommand(id, "echo", "{\"n\":" + std::to_string(i) + "}");
        // Each thread sends its next call only after an answer, so at most 16 are in flight. A
        // reply crossed between threads shows up when their values of i differ.
        if (reply != R"({"ok":true,"n":)" + std::to_string(i) + "}") ++wrong;
        ++answered;
      }
    });
  }
  ASSERT_TRUE(PumpUntil([&] { return answered.load() == 16'000; }, 120'000));
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(ran_.size(), 16'000u);
  EXPECT_EQ(IxoControlDispatcher::live_request_count(), 0);
  EXPECT_EQ(dispatcher_->pending_slot_count(), 0u);
}

TEST_F(IxoControlDispatcherTest, AgentsWithoutARecordOrAccessAreRefusedInProcessIsNot) {
  dispatcher_->RegisterVerb("host.verb", {0, ixo_access::kHost, 0}, false,
                            [](IxoControlDispatcher&, const IxoVerbCall&) {
                              return std::string(R"({"ok":true})");
                            });
  // Three callers of one verb: 42 was never admitted and has no record, 5 is admitted but lacks
  // host access, and the in-process call with 0, 0 runs, even with a payload that is not JSON.
  EXPECT_EQ(dispatcher_->RunVerbText("host.verb", "{}", 1, 42),
            R"({"ok":false,"error":"capability_required"})");
  AdmitOnSetting(5);
  EXPECT_EQ(dispatcher_->RunVerbText("host.verb", "{}", 1, 5),
            R"({"ok":false,"error":"test_rig_only"})");
  EXPECT_EQ(dispatcher_->RunVerbText("host.verb", "not json", 0, 0), R"({"ok":true})");
}

TEST_F(IxoControlDispatcherTest, AdmissionSharesOneCapabilityUntilItExpiresOrIsRevoked) {
  const std::string first = AdmitOnSetting(1);
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(AdmitOnSetting(2), first);
  // Moves the clock by exactly one lifetime, so a capability whose age equals its life already
  // counts as expired.
  now_ += IxoAgentConnections::kCapabilityLifeMs;
  const std::string second = AdmitOnSetting(3);
  EXPECT_NE(second, first);
  dispatcher_->RevokeAgentControl();
  EXPECT_EQ(host_.shadowsClosed, 1);
  EXPECT_EQ(host_.severed, 1);
  EXPECT_EQ(dispatcher_->connections().FindCapability(second), nullptr);
}

TEST_F(IxoControlDispatcherTest, ConsentRefusalIsRememberedUntilTheSettingChanges) {
  // Gives the prompt a window to appear over; with none, an admission is parked instead.
  host_.askIn = GetDesktopWindow();
  auto admit = [&](int64_t id) {
    bool admitted = false;
    std::atomic<bool> done{false};
    std::thread t([&] {
      std::string cap;
      admitted = dispatcher_->Admit(id, {9, L"", "ignored-capability-value-xxxxxxxxxxxx"}, &cap);
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    t.join();
    return admitted;
  };
  std::wstring text;
  // A result of -1 refuses and 0 approves. The empty image path is what puts <unknown image> in
  // the text.
  host_.consent = [&](HWND, const std::wstring& t) {
    text = t;
    return -1;
  };
  EXPECT_FALSE(admit(1));
  EXPECT_NE(text.find(L"<unknown image> (pid 9)"), std::wstring::npos);
  // Refused from memory: consentAsked stays at 1.
  EXPECT_FALSE(admit(2));
  EXPECT_EQ(host_.consentAsked, 1);
  // Forgets the refusal, so the next admission asks again, and approval then switches the setting
  // on once.
  dispatcher_->ClearPendingAdmission();
  host_.consent = [](HWND, const std::wstring&) { return 0; };
  EXPECT_TRUE(admit(3));
  EXPECT_EQ(host_.switchedOn, 1);
}

TEST_F(IxoControlDispatcherTest, AdmissionWithoutAWindowWaitsForOne) {
  bool admitted = false;
  std::atomic<bool> done{false};
  std::thread t([&] {
    std::string cap;
    admitted = dispatcher_->Admit(1, {9, L"a.exe", ""}, &cap);
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return dispatcher_->parked_count() == 1; }));
  host_.controlOn = true;  // switched on in Settings meanwhile
  // No call tells the dispatcher of the change; pumping alone lets the parked admission see the
  // setting, and no prompt is shown.
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  t.join();
  EXPECT_TRUE(admitted);
  EXPECT_EQ(host_.consentAsked, 0);
}

// Answers the guarded prompt with posted input only.
void PostedApproval(IxoPrompt* prompt, void*) {
  SendMessageW(prompt->body_control(), LB_SETCURSEL, 0, 0);
  PostMessageW(prompt->Hwnd(), WM_COMMAND, IDOK, 0);
  // Queued behind the IDOK, so the prompt still ends when the posted approval is ignored.
  PostMessageW(prompt->Hwnd(), WM_CLOSE, 0, 0);
}

TEST_F(IxoControlDispatcherTest, PostedApprovalOfTheRealConsentPromptDoesNotAdmit) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                               100, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  host_.askIn = owner;
  host_.consent = [](HWND o, const std::wstring& t) { return AskAgentConsent(o, t); };
  SetPromptObserverForTesting(PostedApproval, nullptr);
  // Starts true so that only an answer from Admit can make it false.
  bool admitted = true;
  std::atomic<bool> done{false};
  std::thread t([&] {
    std::string cap;
    admitted = dispatcher_->Admit(1, {9, L"x.exe", ""}, &cap);
    done = true;
  });
  // Not fatal, so the observer, which outlives this test, is cleared and the owner window
  // destroyed even on a timeout.
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  t.join();
  SetPromptObserverForTesting(nullptr, nullptr);
  DestroyWindow(owner);
  EXPECT_FALSE(admitted);
  EXPECT_TRUE(dispatcher_->denied_this_session());
  EXPECT_EQ(host_.switchedOn, 0);
}

TEST_F(IxoControlDispatcherTest, ConnectionsSeeOnlyTheirTasksAndTheirSpacesWindows) {
  host_.AddStandardShells();
  host_.targetWindows = {{"own", 31}, {"user", 11}, {"incog", 21}, {"other", 12}};
  const std::string cap = AdmitOnSetting(5);
  IxoAgentConnection record = dispatcher_->connections().Snapshot(5, 0xC7);
  dispatcher_->connections().RecordTaskOwner(record, "t1");
  dispatcher_->connections().RecordSpaceUse(record, "s1");
  // Recorded on purpose: use of an incognito Space must still not expose its window.
  dispatcher_->connections().RecordSpaceUse(record, "space.incognito.a");
  using Targets = std::vector<std::pair<std::string, std::string>>;
  const Targets targets = {{"own", "page"},  {"user", "page"},          {"incog", "page"},
                           {"other", "tab"}, {"own", "service_worker"}, {"unknown", "page"}};
  auto filter = [&] {
    std::vector<bool> result;
    std::atomic<bool> done{false};
    std::thread t([&] {
      result = dispatcher_->FilterTargets(5, targets);
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    t.join();
    return result;
  };
  EXPECT_EQ(filter(), (std::vector<bool>{true, false, false, false, false, false}));
  host_.userSpaces = true;
  // With user Spaces on, only window 11 joins, as it shows the recorded s1. Window 12 is in s2,
  // the service worker is no page, and the unknown target has no window.
  EXPECT_EQ(filter(), (std::vector<bool>{true, true, false, false, false, false}));
  EXPECT_EQ(dispatcher_->FilterTargets(77, {}), std::vector<bool>{});
  // Events about the task reach only its owner's connections.
  EXPECT_EQ(dispatcher_->EventRecipients("e", R"({"taskId":"t1"})"), std::set<int64_t>{5});
  EXPECT_EQ(dispatcher_->EventRecipients("e", R"({"taskId":"t9"})"), std::set<int64_t>{});
  // An event without a task gives no value, which callers must tell apart from the empty set for
  // the unowned t9.
  EXPECT_FALSE(dispatcher_->EventRecipients("e", R"({})").has_value());
  // The name comes from the image path: C:\agents\claude.exe loses its folder and extension.
  EXPECT_EQ(dispatcher_->connections().AgentName(dispatcher_->connections().Snapshot(5, 0xC7)),
            "claude");
  // Another live capability may not act on the task; a stale one frees it.
  IxoAgentConnection stranger;
  stranger.capability = "other";
  EXPECT_FALSE(dispatcher_->connections().IsTaskAccessible(stranger, "t1"));
  dispatcher_->RevokeAgentControl();
  EXPECT_TRUE(dispatcher_->connections().IsTaskAccessible(stranger, "t1"));
  dispatcher_->OnConnectionClosed(5);
  EXPECT_EQ(dispatcher_->connections().connection_count(), 0u);
}

}  // namespace
}  // namespace ixo_client
