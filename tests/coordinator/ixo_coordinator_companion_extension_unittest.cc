// The stand-in engine's scripted companion extension and the coordinator:
// the shell window's theme notice reaches the extension, whose scripted
// answers come back as extension messages that the coordinator answers
// through the reply handles; every handle is completed once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_reader_bridge.h"
#include "ixo_shell_window.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

ixo_engine::IxoStandInFramework::Options WithProfile(const std::wstring& dir) {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.profile_dir = dir;
  return options;
}

size_t Count(const std::vector<std::string>& events, const std::string& a, const std::string& b) {
  size_t n = 0;
  for (const std::string& e : events) n += e.find(a) != std::string::npos && e.find(b) != std::string::npos;
  return n;
}

class CompanionExtensionTest : public ::testing::Test {
 protected:
  void Script(const std::string& lines) {
    ixo_test::WriteFileBytes(profile_.Child(L"companion-extension.jsonl"), lines);
  }
  bool PumpUntil(const std::function<bool()>& done, int ms) {
    const uint64_t end = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    return done();
  }

  ixo_test::TempDir profile_;
};

TEST_F(CompanionExtensionTest, TheThemeNoticeIsAnsweredByScriptedRequestsThatTheClientCompletes) {
  Script(
      R"({"on":"windowThemechanged","send":"getWindowTheme","payload":"$sent"})"
      "\n"
      R"({"on":"windowThemechanged","send":"getWindowTheme","payload":"{\"windowId\":424242}"})"
      "\r\n\n"
      "not a rule\n"
      R"({"on":"windowThemechanged","send":"no.such.message","sender":"other"})"
      "\n"
      R"({"on":"somethingElse","send":"getWindowTheme","payload":"{}"})"
      "\n");
  BuiltInCoordinator built(WithProfile(profile_.path()));
  ASSERT_TRUE(built.started());
  ixo_engine::IxoStandInFramework& engine = built.engine();
  const WindowId window =
      engine.OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", "https://page.test/");
  ASSERT_GT(window, 0);
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    shell = dynamic_cast<IxoShellWindow*>(built.coordinator().shell_table().FindByKey(window));
    return shell && engine.extension_replies().size() >= 3 && engine.companion_pending().empty();
  }, 5000)) << engine.extension_replies().size() << " replies";

  // Each rule of the notice sent one message; each was answered once.
  const auto& replies = engine.extension_replies();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_FALSE(replies[0].error);
  EXPECT_EQ(replies[0].text, shell->WindowThemeJson(window));
  EXPECT_TRUE(replies[1].error);
  EXPECT_EQ(replies[1].text, "Window not found");
  EXPECT_TRUE(replies[2].error);
  EXPECT_EQ(replies[2].text, "Unhandled message type");
  EXPECT_NE(replies[0].handle, replies[1].handle);
  const std::vector<std::string>& events = engine.events();
  EXPECT_EQ(Count(events, "\"companionReceived\"", "\"windowThemechanged\""), 1u);
  EXPECT_EQ(Count(events, "\"companionAnswered\"", "\"getWindowTheme\""), 2u);
  EXPECT_EQ(Count(events, "\"companionScriptError\"", "\"line\":4"), 1u) << "the bad line";
  EXPECT_EQ(Count(events, "\"refused\"", "ReplyToExtension"), 0u);

  // A handle the extension never gave, or gave and got answered, is refused.
  engine.ReplyToExtension(replies[0].handle, "{}");
  engine.ReplyToExtensionError(999, "late");
  EXPECT_EQ(Count(engine.events(), "\"refused\"", "\"ReplyToExtension\""), 1u);
  EXPECT_EQ(Count(engine.events(), "\"refused\"", "\"ReplyToExtensionError\""), 1u);
  // The theme notice is sent again only when the theme changes: nothing new
  // came by the time what was posted before has been handled.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(engine.extension_replies().size(), 5u);
}

TEST_F(CompanionExtensionTest, WithoutAScriptThereIsNoExtensionToSendTo) {
  BuiltInCoordinator built(WithProfile(profile_.path()));
  ASSERT_TRUE(built.started());
  EXPECT_FALSE(built.engine().SendToExtension("windowThemechanged", "{}"));
  EXPECT_EQ(Count(built.engine().events(), "\"refused\"", "\"SendToExtension\""), 1u);
  Script(R"({"on":"ping","send":"getWindowTheme","payload":"{\"windowId\":1}"})" "\n");
  EXPECT_TRUE(built.engine().SendToExtension("ping", "{}"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !built.engine().extension_replies().empty(); },
                                     "the companion's reply"));
  ASSERT_EQ(built.engine().extension_replies().size(), 1u);
  EXPECT_EQ(built.engine().extension_replies()[0].text, "Window not found");
  EXPECT_TRUE(built.engine().companion_pending().empty());
}

}  // namespace
}  // namespace ixo_client
