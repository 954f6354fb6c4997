// The developer page over this build's own coordinator and agent endpoint:
// an agent refused while agent control is off is let in once a real click on
// the page's switch turns it on; the agents' reach into Spaces and profiles
// follows the page's other switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_agent_identity.h"
#include "ixo_agent_skill_installer.h"
#include "ixo_builtin_icons.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_service.h"
#include "ixo_settings_window_shot.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    ixo_test::PumpMessagesFor(20);
  }
  return true;
}

// Any prompt the product opens is closed, as a user dismissing it would.
void ClosePrompt(IxoPrompt* prompt, void*) {
  HWND hwnd = prompt->Hwnd();
  std::thread([hwnd] {
    // Closed once it shows, as a person sees it before dismissing it.
    const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
    while (IsWindow(hwnd) && !IsWindowVisible(hwnd) && GetTickCount64() < until) Sleep(20);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }).detach();
}

class SettingsWindowDeveloperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    built_.coordinator().GrantAccess(1);
    window_ = built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                  "https://page.test/");
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return built_.coordinator().shell_table().FindByKey(window_) != nullptr; },
        "the shell window of the engine's window"));
    ASSERT_NE(built_.coordinator().shell_table().FindByKey(window_), nullptr);
    SetPromptObserverForTesting(ClosePrompt, nullptr);
    ReadPointerFile();
  }
  void TearDown() override { SetPromptObserverForTesting(nullptr, nullptr); }

  IxoSettingsWindowHost& host() { return built_.coordinator().settings_controller(); }
  IxoPreferences& prefs() { return built_.coordinator().preferences(); }
  IxoSettingsWindow* Settings() {
    auto* service =
        dynamic_cast<IxoSettingsWindowService*>(&built_.coordinator().services().settings_window());
    return service ? service->window() : nullptr;
  }

  void ReadPointerFile() {
    const std::wstring pointer = built_.user_data() + L"\\CDPAgentSocket";
    std::string content;
    ASSERT_TRUE(PumpUntil(
        [&] {
          content = ixo_test::FileExists(pointer) ? ixo_test::ReadFileBytes(pointer) : "";
          return std::count(content.begin(), content.end(), '\n') >= 2;
        },
        5000));
    const size_t lf = content.find('\n');
    pipe_ = Utf8ToWide(content.substr(0, lf));
    token_ = content.substr(lf + 1, 64);
  }
  // One agent request on its pipe, answered while this thread pumps.
  std::string AgentRequest() {
    std::string reply;
    std::atomic<bool> done{false};
    std::thread agent([&] {
      HANDLE pipe = INVALID_HANDLE_VALUE;
      for (int i = 0; i < 200 && pipe == INVALID_HANDLE_VALUE; ++i) {
        pipe = CreateFileW(pipe_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) Sleep(20);
      }
      if (pipe != INVALID_HANDLE_VALUE) {
        const std::string head =
            "GET /nowhere HTTP/1.1\r\nX-Ixo-Token: " + token_ + "\r\n\r\n";
        DWORD written = 0;
        WriteFile(pipe, head.data(), static_cast<DWORD>(head.size()), &written, nullptr);
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(pipe, chunk, sizeof(chunk), &got, nullptr) && got > 0) {
          reply.append(chunk, got);
        }
        CloseHandle(pipe);
      }
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20000));
    agent.join();
    return reply;
  }

  const Item* Find(const std::string& command, const std::string& arg = {}) {
    IxoSettingsWindow* w = Settings();
    return w ? w->FindItem(command, arg) : nullptr;
  }
  // A real click at the middle of the item.
  bool Click(const Item* found) {
    if (!found || !Settings()) return false;
    const Item item = *found;
    const bool in_front = GetForegroundWindow() == Settings()->Hwnd();
    SetForegroundWindow(Settings()->Hwnd());
    if (!ixo_test::WaitForForeground(Settings()->Hwnd())) return false;
    // Under Wine the X server restacks the window that was in front (the
    // shell, once a prompt it owns has closed) over the settings window a
    // little after the foreground changes, and no window state shows when.
    if (!in_front) ixo_test::PumpMessagesFor(300);
    POINT p{(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
    ClientToScreen(Settings()->Hwnd(), &p);
    return ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                      std::to_wstring(p.y) + L" click 1") &&
           ixo_test::WaitForPostedMessages();
  }

  BuiltInCoordinator built_;
  WindowId window_ = 0;
  std::wstring pipe_;
  std::string token_;
};

TEST_F(SettingsWindowDeveloperTest, TheSwitchOnThePageLetsARefusedAgentIn) {
  // Without developer mode the page is not on the rail.
  built_.coordinator().windows().OpenSettingsAtSection("developer");
  ASSERT_TRUE(ixo_test::WaitForState([&] { return Settings() && IsWindowVisible(Settings()->Hwnd()); },
                                     "the settings window to show"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(Settings(), nullptr);
  EXPECT_NE(Settings()->section(), "developer");
  EXPECT_EQ(Find("section", "developer"), nullptr);

  // The agent asks while agent control is off; the user dismisses the
  // consent prompt, and the endpoint refuses it, naming this page.
  const std::string refused = AgentRequest();
  EXPECT_NE(refused.find("403"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Settings > Developer"), std::string::npos) << refused;
  EXPECT_NE(AgentRequest().find("403"), std::string::npos) << "refused for this session";

  host().SetDeveloperMode(true);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return Find("section", "developer") != nullptr; },
                                     "the developer page on the rail"))
      << "developer mode puts the page on the rail";
  ASSERT_TRUE(Click(Find("section", "developer")));
  ASSERT_EQ(Settings()->section(), "developer");
  const Item* toggle = Find("agentcontrol");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->checked);
  EXPECT_EQ(Find("installskill"), nullptr) << "no skill row while agents are off";
  ShotSettingsWindow(Settings(), L"settings-window-developer-off.png");

  ASSERT_TRUE(Click(toggle));
  EXPECT_TRUE(prefs().CdpAgentAccessEnabled());
  ASSERT_NE(Find("agentcontrol"), nullptr);
  EXPECT_TRUE(Find("agentcontrol")->checked);
  EXPECT_NE(Find("installskill"), nullptr) << "the skill row comes with agent control";
  const std::string admitted = AgentRequest();
  EXPECT_EQ(admitted.find("403"), std::string::npos) << admitted;
  EXPECT_NE(admitted.find("No such path."), std::string::npos) << admitted;
  ShotSettingsWindow(Settings(), L"settings-window-developer-light.png");

  // The Spaces switch and each profile's switch reach the preferences.
  ASSERT_TRUE(Click(Find("agentuserspaces")));
  EXPECT_TRUE(prefs().data().agent_user_space_operations_enabled);
  const Item* profile = Find("agentprofile", "Default");
  ASSERT_NE(profile, nullptr) << "the Default profile has its switch";
  EXPECT_TRUE(profile->checked);
  ASSERT_TRUE(Click(profile));
  EXPECT_FALSE(prefs().IsAgentAllowedProfile("Default"));
  ASSERT_NE(Find("agentprofile", "Default"), nullptr);
  EXPECT_FALSE(Find("agentprofile", "Default")->checked);

  host().SetAppearanceChoice(2);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return prefs().Palette().dark; }, "the dark look"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages()) << "the windows told of the look";
  ShotSettingsWindow(Settings(), L"settings-window-developer-dark.png");
  host().SetAppearanceChoice(0);

  // Turning agent control off on the page refuses the agent again.
  ASSERT_TRUE(Click(Find("agentcontrol")));
  EXPECT_FALSE(prefs().CdpAgentAccessEnabled());
  EXPECT_NE(AgentRequest().find("403"), std::string::npos);
}

// Set when a person's key missed the open menu: its loop is ended instead.
std::atomic<bool> g_end_menu{false};

// The pixels of a 32-bit menu bitmap, top row first; empty when it is none.
std::vector<uint8_t> BitmapPixels(HBITMAP bitmap, int* side) {
  DIBSECTION dib{};
  if (!bitmap || GetObjectW(bitmap, sizeof(dib), &dib) != static_cast<int>(sizeof(dib)) ||
      dib.dsBm.bmBitsPixel != 32 || !dib.dsBm.bmBits) {
    return {};
  }
  *side = dib.dsBm.bmWidth;
  const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
  return std::vector<uint8_t>(bits, bits + static_cast<size_t>(dib.dsBm.bmWidth) *
                                               std::abs(dib.dsBm.bmHeight) * 4);
}

TEST_F(SettingsWindowDeveloperTest, TheSkillMenuShowsEachAgentsMarkBesideItsName) {
  host().SetDeveloperMode(true);
  host().SetAgentControlEnabled(true);
  built_.coordinator().windows().OpenSettingsAtSection("developer");
  ASSERT_TRUE(PumpUntil([&] { return Find("installskill") != nullptr; }, 5000));
  ASSERT_EQ(Settings()->section(), "developer");
  const std::vector<IxoSkillTarget>& targets = SkillTargets();
  ASSERT_GE(targets.size(), 2u);
  const COLORREF ink = GetSysColor(COLOR_MENUTEXT);
  const int px = MulDiv(14, GetDpiForWindow(Settings()->Hwnd()), 96);
  const Item* skill = Find("installskill");
  ASSERT_NE(skill, nullptr);

  // A person looks at the open menu, then dismisses it with Escape.
  struct Seen {
    std::string label;
    HBITMAP bitmap = nullptr;
    std::vector<uint8_t> pixels;
    int side = 0;
  };
  std::vector<Seen> seen;
  std::string failure;
  std::atomic<bool> looked{false};
  std::thread person([&] {
    HMENU menu = nullptr;
    HWND popup = nullptr;
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!menu && GetTickCount64() < end) {
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
           w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
        HMENU m = IsWindowVisible(w) ? reinterpret_cast<HMENU>(SendMessageW(w, MN_GETHMENU, 0, 0))
                                     : nullptr;
        if (m && GetMenuItemCount(m) == static_cast<int>(targets.size()) + 2) {
          menu = m;
          popup = w;
        }
      }
      if (!menu) Sleep(30);
    }
    if (!menu) {
      failure = "the skill menu never opened";
    } else {
      for (size_t i = 0; i < targets.size(); ++i) {
        const UINT id = static_cast<UINT>(i) + 2;
        wchar_t text[256] = {};
        GetMenuStringW(menu, id, text, 256, MF_BYCOMMAND);
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_BITMAP;
        GetMenuItemInfoW(menu, id, FALSE, &info);
        Seen s;
        s.label = WideToUtf8(text);
        s.bitmap = info.hbmpItem;
        s.pixels = BitmapPixels(info.hbmpItem, &s.side);
        seen.push_back(std::move(s));
      }
      // The picture once the menu's reveal has ended and it stands opaque.
      const ULONGLONG shown = GetTickCount64() + 5000;
      auto opaque = [&] {
        BYTE alpha = 0;
        DWORD flags = 0;
        return !(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_LAYERED) ||
               (GetLayeredWindowAttributes(popup, nullptr, &alpha, &flags) && alpha == 255);
      };
      while (!opaque() && GetTickCount64() < shown) Sleep(20);
      RECT area{};
      GetWindowRect(popup, &area);
      if (HWND owner = Settings()->Hwnd()) {
        RECT window{};
        GetWindowRect(owner, &window);
        UnionRect(&area, &area, &window);
      }
      ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\settings-window-skill-menu.png");
    }
    looked = true;
    ixo_test::RunXdotool(L"key Escape");
    // A lost key must not leave the menu's loop running for good.
    const ULONGLONG closing = GetTickCount64() + 5000;
    while (popup && IsWindowVisible(popup) && GetTickCount64() < closing) Sleep(20);
    if (popup && IsWindowVisible(popup)) {
      if (failure.empty()) failure = "Escape left the menu open";
      g_end_menu = true;
    }
  });
  g_end_menu = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (g_end_menu) EndMenu();
  });
  const bool clicked = Click(skill);
  const bool closed = PumpUntil(
      [&] {
        return looked.load() && !IsWindowVisible(FindWindowW(L"#32768", nullptr));
      },
      15000);
  person.join();
  KillTimer(nullptr, guard);
  ASSERT_TRUE(clicked);
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(closed) << "Escape closed the menu";

  ASSERT_EQ(seen.size(), targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i].id);
    EXPECT_NE(seen[i].label.find(WideToUtf8(targets[i].displayName)), std::string::npos)
        << seen[i].label;
    ASSERT_NE(seen[i].bitmap, nullptr) << "no mark beside " << seen[i].label;
    EXPECT_EQ(seen[i].side, px);
    // The tool's own mark, in the menu's text colour.
    HBITMAP own = RenderGlyphBitmapWithAlpha(AgentMarkForId(targets[i].markId), px, ink);
    int ownSide = 0;
    const std::vector<uint8_t> expected = BitmapPixels(own, &ownSide);
    DeleteObject(own);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(seen[i].pixels, expected) << "not the mark of " << targets[i].markId;
    int inked = 0;
    for (size_t p = 0; p + 3 < seen[i].pixels.size(); p += 4) {
      if (seen[i].pixels[p + 3] > 128) ++inked;
    }
    EXPECT_GT(inked, 0) << "the mark draws nothing";
    // Tracking is over: the menu's pictures are gone with it.
    EXPECT_EQ(GetObjectType(seen[i].bitmap), 0u) << "a mark's bitmap outlived the menu";
  }
  EXPECT_NE(seen[0].pixels, seen[1].pixels) << "two tools show the same mark";
}

}  // namespace
}  // namespace ixo_client
