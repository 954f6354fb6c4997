// The coordinator with this build's own neighbours over the stand-in engine:
// what the engine learns at a profile load, what an extension hears back,
// and a shell window whose released browser refuses to close.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_wait_for_shell.h"
#include "ixo_encoding.h"
#include "ixo_i18n.h"
#include "ixo_import_controller.h"
#include "ixo_preferences.h"
#include "ixo_reader_bridge.h"
#include "ixo_shell_window.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

size_t CountEvents(const ixo_engine::IxoStandInFramework& engine, const std::string& part) {
  size_t n = 0;
  for (const std::string& e : engine.events()) {
    if (e.find(part) != std::string::npos) ++n;
  }
  return n;
}

// A user window the engine opens, hosted by the coordinator in a real shell
// window; null when none took it.
IxoShellWindow* OpenShellWindow(BuiltInCoordinator& built, WindowId* window) {
  *window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                "https://page.test/");
  IxoShellWindow* shell = nullptr;
  EXPECT_TRUE(WaitForShellOf(built.coordinator(), *window, &shell));
  return shell;
}

// --- Stored preferences at the first profile load --------------------------------

void StoreUnusualPreferences(const std::wstring& dir) {
  IxoPreferences preferences(nullptr);
  preferences.Load(dir);
  preferences.SetRestoreLastSession(false);
  preferences.SetPeekViewEnabled(false);
  preferences.SetAutoPeekViewEnabled(false);
  preferences.SetAutoPeekSameSiteLinksEnabled(true);
  preferences.SetOpenKioskOnCommandOptionClick(false);
  preferences.SetUserAppearanceChoice(2);
  preferences.SetCommandTMode(1);
  preferences.SetSidebarMediaPlayer(false, "dynamic");
  ASSERT_TRUE(preferences.Save());
}

TEST(IxoCoordinatorBuiltInEngineTest, TheFirstProfileLoadHandsTheEngineTheStoredPreferences) {
  BuiltInCoordinator built(StoreUnusualPreferences);
  ASSERT_TRUE(built.started());
  ixo_engine::IxoStandInFramework& engine = built.engine();
  ASSERT_FALSE(built.coordinator().preferences().data().restore_last_session)
      << "the stored file was not read";
  // The engine loads its start-up profile after the ready sequence.
  built.coordinator().delegate()->OnProfileLoaded("Default");
  const struct {
    const char* name;
    std::string value;
  } expected[] = {
      {"restoreLastSession:Default", "false"},
      {"peekView", "false,false"},
      {"autoPeekSameSiteLinks", "true"},
      {"openKioskOnCommandClick", "false"},
      {"appearance", "2"},
      {"ctrlTMode", "true"},
      {"sidebarMediaPlayer", "false"},
      {"displayLanguage", I18nUserLocale()},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    auto it = engine.preferences().find(e.name);
    ASSERT_NE(it, engine.preferences().end()) << "never sent";
    EXPECT_EQ(it->second, e.value);
  }

  // A second load sends the profile's restore flag again and nothing else;
  // an unnamed profile sends nothing.
  built.coordinator().delegate()->OnProfileLoaded("Profile 2");
  built.coordinator().delegate()->OnProfileLoaded("");
  built.coordinator().delegate()->OnProfileLoaded(nullptr);
  EXPECT_EQ(engine.preferences().at("restoreLastSession:Profile 2"), "false");
  for (const char* once : {"\"peekView\"", "\"appearance\"", "\"ctrlTMode\"",
                           "\"sidebarMediaPlayer\"", "\"displayLanguage\""}) {
    EXPECT_EQ(CountEvents(engine, once), 1u) << once;
  }
  EXPECT_EQ(CountEvents(engine, "restoreLastSession:"), 2u);
}

// --- Extension messages nobody takes ------------------------------------------------

TEST(IxoCoordinatorBuiltInEngineTest, AnExtensionMessageNobodyTakesIsAnsweredWithAnError) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  const struct {
    int64_t handle;
    const char* type;
    bool answered;
  } cases[] = {
      {41, "no.such.message", true},
      {42, "", true},
      {0, "no.such.message", false},  // no handle: nothing to answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const size_t before = built.engine().extension_replies().size();
    built.coordinator().delegate()->OnExtensionMessage(c.handle, "abcdefghijklmnopabcdefghijklmnop",
                                                       c.type, nullptr);
    const auto& replies = built.engine().extension_replies();
    ASSERT_EQ(replies.size(), before + (c.answered ? 1 : 0));
    if (!c.answered) continue;
    EXPECT_EQ(replies.back().handle, c.handle);
    EXPECT_TRUE(replies.back().error);
    EXPECT_EQ(replies.back().text, "Unhandled message type");
  }
  // A message a component takes is its own: the sidecar toggle, which the
  // surfaces take and never answer, gets no error answer either.
  const size_t before = built.engine().extension_replies().size();
  built.coordinator().delegate()->OnExtensionMessage(43, "abcdefghijklmnopabcdefghijklmnop",
                                                     "toggleChatSidebar", R"({"windowId":1})");
  EXPECT_EQ(built.engine().extension_replies().size(), before);
}

TEST(IxoCoordinatorBuiltInEngineTest, AWindowThemeRequestIsAnsweredForTheHostingShell) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  WindowId window = 0;
  IxoShellWindow* shell = OpenShellWindow(built, &window);
  ASSERT_NE(shell, nullptr);
  const std::string id = std::to_string(window);
  const struct {
    std::string payload;
    bool error;
    std::string text;  // the error, or a part of the theme
  } cases[] = {
      {R"({"windowId":)" + id + ".9}", false, R"("windowId":)" + id},
      {R"({"windowId":)" + id + "}", false, R"("appearance":")"},
      {R"({"windowId":")" + id + R"("})", true, "Invalid window theme request"},
      {"not json", true, "Invalid window theme request"},
      {R"({"windowId":4242})", true, "Window not found"},
  };
  int64_t handle = 100;
  const size_t first = built.engine().extension_replies().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    built.coordinator().delegate()->OnExtensionMessage(
        ++handle, std::string(kCompanionExtensionId).c_str(), "getWindowTheme", c.payload.c_str());
    ASSERT_FALSE(built.engine().extension_replies().empty());
    const auto& reply = built.engine().extension_replies().back();
    EXPECT_EQ(reply.handle, handle);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_NE(reply.text.find(c.text), std::string::npos) << reply.text;
  }
  // The theme is the window's own palette.
  EXPECT_EQ(built.engine().extension_replies().at(first + 1).text, shell->WindowThemeJson(window));
}

// A message sent in chunks is put back together and routed once its last
// chunk is in; the inner handler answers the last chunk's handle.
TEST(IxoCoordinatorBuiltInEngineTest, ChunkedExtensionMessagesAreReassembledAndRouted) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  WindowId window = 0;
  ASSERT_NE(OpenShellWindow(built, &window), nullptr);
  const std::string sender(kCompanionExtensionId);
  int64_t handle = 300;
  auto send = [&](const std::string& chunk) {
    built.coordinator().delegate()->OnExtensionMessage(++handle, sender.c_str(), "bridge.chunk",
                                                       chunk.c_str());
    const auto& replies = built.engine().extension_replies();
    EXPECT_FALSE(replies.empty());
    EXPECT_EQ(replies.back().handle, handle);
    return replies.empty() ? std::string() : (replies.back().error ? "!" : "") + replies.back().text;
  };
  auto chunk = [](const std::string& id, const std::string& type, const std::string& bytes,
                  const std::string& seq, const std::string& total) {
    return R"({"id":")" + id + R"(","type":")" + type + R"(","data":")" + Base64Encode(bytes) +
           R"(","seq":)" + seq + R"(,"total":)" + total + "}";
  };
  const std::string theme = R"({"windowId":)" + std::to_string(window) + "}";

  // Three chunks in order: two acknowledgements, then the theme itself.
  EXPECT_EQ(send(chunk("t", "getWindowTheme", theme.substr(0, 5), "0", "3")), "{}");
  EXPECT_EQ(send(chunk("t", "getWindowTheme", theme.substr(5, 5), "1", "3")), "{}");
  EXPECT_NE(send(chunk("t", "getWindowTheme", theme.substr(10), "2", "3")).find(R"("theme":)"),
            std::string::npos);
  // A one-chunk message nobody takes is answered as any such message.
  EXPECT_EQ(send(chunk("u", "no.such.message", "{}", "0", "1")), "!Unhandled message type");
  // The last index while a slot is empty ends the message; the next chunk
  // starts afresh.
  EXPECT_EQ(send(chunk("g", "getWindowTheme", "{", "0", "3")), "{}");
  EXPECT_EQ(send(chunk("g", "getWindowTheme", "}", "2", "3")), R"({"error":"incomplete"})");
  EXPECT_EQ(send(chunk("g", "getWindowTheme", "{", "1", "3")), "{}");
  // A chunk sent again takes its slot's place and is counted once.
  EXPECT_EQ(send(chunk("r", "getWindowTheme", theme.substr(0, 5), "0", "3")), "{}");
  EXPECT_EQ(send(chunk("r", "getWindowTheme", "junk", "1", "3")), "{}");
  EXPECT_EQ(send(chunk("r", "getWindowTheme", theme.substr(5, 5), "1", "3")), "{}");
  EXPECT_NE(send(chunk("r", "getWindowTheme", theme.substr(10), "2", "3")).find(R"("theme":)"),
            std::string::npos);
  // Sent again empty, a slot holds nothing: the last index ends the message.
  EXPECT_EQ(send(chunk("e", "getWindowTheme", "{", "0", "3")), "{}");
  EXPECT_EQ(send(chunk("e", "getWindowTheme", "", "0", "3")), "{}");
  EXPECT_EQ(send(chunk("e", "getWindowTheme", "\"windowId\":1", "1", "3")), "{}");
  EXPECT_EQ(send(chunk("e", "getWindowTheme", "}", "2", "3")), R"({"error":"incomplete"})");
  // Chunks that cannot be one.
  const std::string invalid = R"({"error":"invalid"})";
  for (const std::string& bad :
       {chunk("b", "x", "a", "0", "0"), chunk("b", "x", "a", "0", "1025"),
        chunk("b", "x", "a", "-1", "2"), chunk("b", "x", "a", "2", "2"),
        chunk("b", "x", "a", "1.5", "2"), chunk("b", "bridge.chunk", "a", "0", "1"),
        std::string(R"({"id":"b","type":"x","data":"%%%","seq":0,"total":1})"),
        std::string("[]")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(send(bad), invalid);
  }
  // A chunk whose total differs from its message's drops the message.
  EXPECT_EQ(send(chunk("d", "x", "a", "0", "2")), "{}");
  EXPECT_EQ(send(chunk("d", "x", "b", "1", "3")), invalid);
  EXPECT_EQ(send(chunk("d", "x", "b", "0", "2")), "{}") << "a new message, waiting for its last";
}

class RecordedTimers final : public IxoCoordinator::Timers {
 public:
  void Arm(UINT id, UINT milliseconds) override { armed[id] = milliseconds; }
  void Kill(UINT id) override { armed.erase(id); }
  std::map<UINT, UINT> armed;
};

// The Arc migration is the coordinator's own and its waits run on the
// coordinator's timers, so a test's clock and timers drive them too.
TEST(IxoCoordinatorBuiltInEngineTest, TheArcMigrationWaitsOnTheCoordinatorsOwnTimers) {
  RecordedTimers timers;
  BuiltInCoordinator built([] { return uint64_t{5000}; }, &timers);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  IxoCoordinatorArcMigration* migration = coordinator.import_controller().attached_migration();
  ASSERT_NE(migration, nullptr);
  EXPECT_EQ(&coordinator.import_controller().migration(),
            static_cast<IxoArcMigrationAccess*>(migration));

  // The wait for a profile Chromium saves polls every 250 ms on timer 14.
  migration->ArcMigrationAwaitPersisted("Profile 9");
  ASSERT_EQ(timers.armed.count(14), 1u) << "armed through the injected timers";
  EXPECT_EQ(timers.armed[14], 250u);
  // Nothing saves the profile here: the wait gives up after its last tick.
  for (int i = 0; i < 300 && timers.armed.count(14); ++i) {
    SendMessageW(coordinator.control_window(), WM_TIMER, 14, 0);
  }
  EXPECT_EQ(timers.armed.count(14), 0u) << "killed through them too";
}

// What unfinished chunked messages may hold is bounded per sender, per
// message and in all; a quiet sender's chunks go on a timer of their own, and
// a payload with a zero byte is read up to that byte.
TEST(IxoCoordinatorBuiltInEngineTest, ChunkedMessagesAreBoundedExpireOnATimerAndEndAtAZeroByte) {
  uint64_t now = 5000;
  RecordedTimers timers;
  BuiltInCoordinator built([&now] { return now; }, &timers);
  ASSERT_TRUE(built.started());
  WindowId window = 0;
  ASSERT_NE(OpenShellWindow(built, &window), nullptr);
  IxoCoordinator& coordinator = built.coordinator();
  int64_t handle = 500;
  auto send = [&](const std::string& sender, const std::string& chunk) {
    coordinator.delegate()->OnExtensionMessage(++handle, sender.c_str(), "bridge.chunk",
                                               chunk.c_str());
    const auto& replies = built.engine().extension_replies();
    if (replies.empty() || replies.back().handle != handle) return std::string("(no reply)");
    return (replies.back().error ? "!" : "") + replies.back().text;
  };
  auto chunk = [](const std::string& id, const std::string& encoded, int seq, int total) {
    return R"({"id":")" + id + R"(","type":"getWindowTheme","data":")" + encoded +
           R"(","seq":)" + std::to_string(seq) + R"(,"total":)" + std::to_string(total) + "}";
  };
  const std::string busy = R"({"error":"busy"})";
  const std::string too_large = R"({"error":"tooLarge"})";

  // One sender cannot keep more than sixteen messages open; another still can.
  const std::string small = Base64Encode("{");
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(send("ext-a", chunk("m" + std::to_string(i), small, 0, 2)), "{}") << i;
  }
  EXPECT_EQ(send("ext-a", chunk("m16", small, 0, 2)), busy);
  EXPECT_EQ(send("ext-a", chunk("m3", small, 0, 2)), "{}") << "an open message takes its chunks";
  EXPECT_EQ(send("ext-b", chunk("m0", small, 0, 2)), "{}");
  EXPECT_EQ(coordinator.extension_messages().pending_bridge_chunks(), 17u);

  // Nothing more arrives: the sweep timer drops them once they are a minute old.
  ASSERT_EQ(timers.armed.count(kTimerBridgeChunks), 1u) << "armed while messages wait";
  now += 30000;
  SendMessageW(coordinator.control_window(), WM_TIMER, kTimerBridgeChunks, 0);
  EXPECT_EQ(coordinator.extension_messages().pending_bridge_chunks(), 17u) << "not yet a minute";
  now += 30001;
  SendMessageW(coordinator.control_window(), WM_TIMER, kTimerBridgeChunks, 0);
  EXPECT_EQ(coordinator.extension_messages().pending_bridge_chunks(), 0u);
  EXPECT_EQ(timers.armed.count(kTimerBridgeChunks), 0u) << "nothing left to sweep";

  // The 64 MiB limit holds while a message grows, before its last chunk.
  const std::string four_mib = Base64Encode(std::string(4u << 20, 'x'));
  for (int i = 0; i < 16; ++i) ASSERT_EQ(send("ext-a", chunk("big", four_mib, i, 1024)), "{}") << i;
  EXPECT_EQ(send("ext-a", chunk("big", four_mib, 16, 1024)), too_large);
  EXPECT_EQ(coordinator.extension_messages().pending_bridge_chunks(), 0u)
      << "the message is dropped at once";
  // And for all the messages of one sender together.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(send("ext-a", chunk("x", four_mib, i, 1024)), "{}") << i;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(send("ext-a", chunk("y", four_mib, i, 1024)), "{}") << i;
  EXPECT_EQ(send("ext-a", chunk("y", four_mib, 4, 1024)), too_large);
  EXPECT_EQ(send("ext-b", chunk("y", four_mib, 0, 1024)), "{}") << "another sender is not held up";
  EXPECT_EQ(coordinator.extension_messages().pending_bridge_chunks(), 2u);

  // A whole message with a zero byte in it is read up to the zero.
  const std::string theme = R"({"windowId":)" + std::to_string(window) + "}";
  EXPECT_NE(send("ext-c", chunk("z", Base64Encode(theme), 0, 1)).find(R"("theme":)"),
            std::string::npos);
  EXPECT_NE(send("ext-c", chunk("z", Base64Encode(theme + std::string(1, '\0') + "junk"), 0, 1))
                .find(R"("theme":)"),
            std::string::npos);
  EXPECT_EQ(send("ext-c", chunk("y", Base64Encode(std::string(1, '\0') + theme), 0, 1)),
            "!Invalid window theme request")
      << "nothing before the zero";
}

// --- The release pump ---------------------------------------------------------------

TEST(IxoCoordinatorBuiltInEngineTest, AReleasedBrowserThatRefusesToCloseIsAskedOnce) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  ixo_engine::IxoStandInFramework& engine = built.engine();
  WindowId window = 0;
  IxoShellWindow* shell = OpenShellWindow(built, &window);
  ASSERT_NE(shell, nullptr);
  // The window shows the default Space (its id is empty for a user window).
  const std::string space = shell->CurrentSpaceId();
  ASSERT_EQ(shell->ActiveBrowserId(), window);
  // A second Space comes in first: a window whose every Space browser is
  // released keeps them until another Space takes their place.
  built.coordinator().windows().CreateNumberedSpace(shell->shell_id(), false);
  const ULONGLONG until = GetTickCount64() + 5000;
  while (shell->CurrentSpaceId() == space && GetTickCount64() < until) {
    ixo_test::PumpMessagesFor(20);
  }
  ASSERT_NE(shell->CurrentSpaceId(), space);
  ASSERT_TRUE(shell->HostsSpace(space));
  std::string error;
  ASSERT_TRUE(engine.RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(window) + R"(,"mode":"refuse"})",
      &error))
      << error;
  const std::string refused = "\"closeRefused\",\"window\":" + std::to_string(window);

  // The page refuses: the window keeps it and stays responsive.
  shell->ReleaseSpace(space);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return CountEvents(engine, refused) > 0; },
                                     "the page to refuse the close"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CountEvents(engine, refused), 1u);
  ASSERT_NE(engine.FindWindow(window), nullptr);
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(shell->window_handle(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer),
            0);

  // Other work of the window does not ask again; a new release does.
  shell->InvalidateModel();
  PostMessageW(shell->window_handle(), kMsgPumpReleases, 0, 0);
  // A second asking would have come before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CountEvents(engine, refused), 1u);
  shell->ReleaseSpace(space);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return CountEvents(engine, refused) > 1; },
                                     "the page to refuse the second close"));
  EXPECT_EQ(CountEvents(engine, refused), 2u);

  // Once the page lets go, the release closes the browser.
  ASSERT_TRUE(engine.RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(window) + R"(,"mode":"allow"})",
      &error))
      << error;
  shell->ReleaseSpace(space);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return engine.FindWindow(window) == nullptr; },
                                     "the released browser to close"));
}

// --- Tab recency -------------------------------------------------------------------

TEST(IxoCoordinatorBuiltInEngineTest, TabsOpenedInTheBackgroundJoinTheRecencyBeforeTheActiveOne) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  ixo_engine::IxoStandInFramework& engine = built.engine();
  WindowId window = 0;
  IxoShellWindow* shell = OpenShellWindow(built, &window);
  ASSERT_NE(shell, nullptr);
  const ixo_framework::TabId first = engine.FindWindow(window)->tabs.front().id;
  ASSERT_NE(shell->TabLastActiveTick(static_cast<int>(first)), 0u);

  // Three tabs open and the first is active again before the window looks.
  std::vector<ixo_framework::TabId> opened(3);
  for (size_t i = 0; i < opened.size(); ++i) {
    engine.OpenTab(&opened[i], window, ("https://bg" + std::to_string(i) + ".test/").c_str());
    ASSERT_GT(opened[i], 0);
  }
  ASSERT_TRUE(engine.ActivateTab(window, first));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  uint64_t previous = 0;
  for (ixo_framework::TabId tab : opened) {
    const uint64_t seq = shell->TabLastActiveTick(static_cast<int>(tab));
    EXPECT_GT(seq, previous) << "background tabs are stamped in list order";
    previous = seq;
  }
  EXPECT_GT(shell->TabLastActiveTick(static_cast<int>(first)), previous)
      << "the active tab stays the most recent";

  // Nothing new: another refresh changes no number.
  const uint64_t active = shell->TabLastActiveTick(static_cast<int>(first));
  shell->InvalidateModel();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(shell->TabLastActiveTick(static_cast<int>(first)), active);
}

}  // namespace
}  // namespace ixo_client
