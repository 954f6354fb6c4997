// The shell window's look as the coordinator makes it over the stand-in engine
// with this build's own neighbours: every hosted browser and its side surfaces
// get their own Space's colours, the system look follows the Space's palette
// and the preferences (DWM answered by a recording host, since Wine composes
// no backdrop), and a model change repaints only the chrome it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_appearance.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_caption_island.h"
#include "ixo_json_reader.h"
#include "ixo_library_overlay.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_overlay_color.h"
#include "ixo_preferences.h"
#include "ixo_reader_bridge.h"
#include "ixo_shell_theme_sync.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_shell_width_drags.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_tab_preview.h"
#include "ixo_space_theme.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

uint32_t OpaqueArgb(COLORREF c) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

void StoreDarkAppearance(const std::wstring& dir) {
  IxoPreferences preferences(nullptr);
  preferences.Load(dir);
  preferences.SetUserAppearanceChoice(2);
  ASSERT_TRUE(preferences.Save());
}

// Answers the window's DWM calls as Windows 11 would, and records them.
class RecordingDwm final : public IxoShellAppearance::Host {
 public:
  bool SetDarkMode(bool dark) override { return Log("dark " + std::to_string(dark), true); }
  bool SetSystemBackdrop(int type) override {
    return Log("backdrop " + std::to_string(type), backdropWorks);
  }
  bool SetAccentAcrylic(bool enable, bool) override {
    return Log("accent " + std::to_string(enable), true);
  }
  bool ExtendFrame(int margin) override { return Log("margins " + std::to_string(margin), true); }
  bool SetCaptionColor(COLORREF color) override {
    return Log("caption " + std::to_string(color), true);
  }
  void SetSystemMenu(bool present) override { Log("sysmenu " + std::to_string(present), true); }
  bool Saw(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  bool backdropWorks = true;
  std::vector<std::string> calls;

 private:
  bool Log(const std::string& call, bool answer) {
    calls.push_back(call);
    return answer;
  }
};

class IxoCoordinatorShellLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    engine().SetExtensionMessagesDeliveredForTesting(true);
    engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                  "https://first.example/");
    ASSERT_TRUE(PumpUntil([&] { return !coordinator().shell_table().Live().empty(); }));
    for (const auto& [shell_id, entry] : coordinator().shell_table().shells()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(entry.shell.get());
      if (shell && shell->window_handle()) shell_ = shell;
    }
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 40, 40, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  }
  IxoCoordinator& coordinator() { return built_.coordinator(); }
  ixo_engine::IxoStandInFramework& engine() { return built_.engine(); }
  IxoSpaceManager& manager() { return *coordinator().services().space_manager().manager(); }
  static bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 5000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }
  // A Space of the theme, made from the create form's fields and shown here.
  std::string MakeSpace(const std::string& name, const std::string& theme) {
    NewSpaceFields fields;
    fields.name = name;
    fields.theme_id = theme;
    const std::string id =
        coordinator().windows().CreateSpaceAndSwitch(shell_->shell_id(), fields, "sidebar");
    EXPECT_FALSE(id.empty());
    EXPECT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == id; })) << name;
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    return id;
  }
  // The performance layout's window controls, once they are shown.
  HWND ShowWindowControls() {
    coordinator().settings_controller().shell_preferences().SetLayoutMode(
        kIxoShellLayoutPerformance);
    EXPECT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutPerformance; }));
    IxoCaptionIsland& caption = shell_->hosts()->caption();
    EXPECT_TRUE(PumpUntil([&] {
      return caption.island_window() && IsWindowVisible(caption.island_window());
    }));
    return caption.island_window();
  }
  // The last theme message each window got, by window id.
  std::map<int64_t, std::string> ThemeAccents() {
    std::map<int64_t, std::string> accents;
    for (const std::string& e : engine().events()) {
      std::optional<base::DictValue> event = ParseJsonDict(e, 0, kJsonDepthLimit);
      if (!event || !event->FindString("type") || *event->FindString("type") != "windowThemechanged") {
        continue;
      }
      const std::string* json = event->FindString("json");
      std::optional<base::DictValue> theme = json ? ParseJsonDict(*json, 0, kJsonDepthLimit)
                                                  : std::nullopt;
      if (!theme || !theme->FindDouble("windowId") || !theme->FindStringByDottedPath("theme.accent")) {
        continue;
      }
      accents[static_cast<int64_t>(*theme->FindDouble("windowId"))] =
          *theme->FindStringByDottedPath("theme.accent");
    }
    return accents;
  }
  // The window's look sent to `dwm` from now on, over the glass and in
  // front, sent once already.
  void RecordLookInFront(RecordingDwm* dwm) {
    shell_->set_appearance_host_for_testing(dwm);
    shell_->set_foreground_override_for_testing(true);
    coordinator().preferences().SetSidebarTransparency(50);
    Nudge();
  }
  void StopRecordingLook() {
    shell_->set_appearance_host_for_testing(nullptr);
    shell_->set_foreground_override_for_testing(std::nullopt);
  }
  void Nudge() {
    // A size change lays the window out again, as a person dragging its edge.
    RECT r{};
    GetWindowRect(hwnd_, &r);
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left + 2, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  }
  void Screenshot(const wchar_t* name) {
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // Nothing waits to be painted; then the model refresh runs at once, so what
  // it invalidated is still the window's update region.
  RECT RefreshAndReadUpdate() {
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    UpdateWindow(hwnd_);
    ValidateRect(hwnd_, nullptr);
    return RECT{};
  }
  RECT ModelRefreshUpdate() {
    coordinator().window_cache().Refresh(&engine(), shell_->ActiveBrowserId());
    shell_->InvalidateModel();
    SendMessageW(hwnd_, kMsgModelRefresh, 0, 0);
    RECT update{};
    GetUpdateRect(hwnd_, &update, FALSE);
    return update;
  }

  BuiltInCoordinator built_{StoreDarkAppearance};
  IxoShellWindow* shell_ = nullptr;  // Owned by the coordinator.
  HWND hwnd_ = nullptr;
};

// --- Colours handed to the engine and the pages --------------------------------

TEST_F(IxoCoordinatorShellLookTest, EachBrowserAndItsSurfacesGetTheirOwnSpacesColours) {
  const std::string mint = MakeSpace("Mint", "mint");
  const std::string coral = MakeSpace("Coral", "coral");
  const std::map<std::string, WindowId> browsers = shell_->SpaceBrowsers();
  ASSERT_GT(browsers.at(mint), 0);
  ASSERT_GT(browsers.at(coral), 0);
  ASSERT_EQ(shell_->CurrentSpaceId(), coral);
  const COLORREF mintAccent = manager().PaletteForSpace(mint)->accent;
  const COLORREF coralAccent = manager().PaletteForSpace(coral)->accent;
  ASSERT_NE(mintAccent, coralAccent) << "the two themes differ";

  // A peek opened from the hidden Mint browser's tab belongs to that browser.
  const WindowId mintBrowser = browsers.at(mint);
  coordinator().window_cache().Refresh(&engine(), mintBrowser);
  const WindowSnapshotTab* tab = coordinator().window_cache().ActiveTab(mintBrowser);
  ASSERT_NE(tab, nullptr);
  const WindowId peek = engine().OpenSurfaceWindowForTesting(ixo_framework::kPeek, mintBrowser,
                                                             tab->tab_id, "Peek",
                                                             "https://peek.example/");
  ASSERT_GT(peek, 0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  Nudge();
  // A new look of the window (as the coordinator gives it on a theme change)
  // sends the pages their themes.
  shell_->RefreshLayout();

  struct Case {
    const char* what;
    WindowId window;
    COLORREF accent;
    bool engineColours;
  };
  const auto expectColours = [&](const std::vector<Case>& cases) {
    const auto& colours = engine().window_colors();
    const auto& accents = ThemeAccents();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.engineColours) {
        ASSERT_EQ(colours.count(c.window), 1u) << "no colours handed over";
        EXPECT_EQ(colours.at(c.window).argb[2], OpaqueArgb(c.accent));
      }
      ASSERT_EQ(accents.count(c.window), 1u) << "no theme message";
      EXPECT_EQ(accents.at(c.window), ThemeColorText(c.accent));
      // The answer to a page asking for its window's theme agrees.
      EXPECT_NE(shell_->WindowThemeJson(c.window).find(ThemeColorText(c.accent)),
                std::string::npos);
    }
  };
  expectColours({
      {"Mint browser", browsers.at(mint), mintAccent, true},
      {"Coral browser", browsers.at(coral), coralAccent, true},
      {"peek of the Mint browser", peek, mintAccent, false},
  });

  // An incognito Space shown in this regular window has its own colours; the
  // Spaces behind it keep theirs.
  coordinator().windows().OpenIncognitoSpace(shell_->shell_id());
  ASSERT_TRUE(PumpUntil([&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()); }));
  const std::string secret = shell_->CurrentSpaceId();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const WindowId secretBrowser = shell_->SpaceBrowsers()[secret];
  ASSERT_GT(secretBrowser, 0);
  const COLORREF secretAccent = manager().PaletteForSpace(secret)->accent;
  ASSERT_NE(secretAccent, mintAccent);
  ASSERT_NE(secretAccent, coralAccent);
  Nudge();
  shell_->RefreshLayout();
  expectColours({
      {"Mint browser behind the incognito Space", browsers.at(mint), mintAccent, true},
      {"Coral browser behind the incognito Space", browsers.at(coral), coralAccent, true},
      {"peek of the Mint browser behind it", peek, mintAccent, false},
      {"incognito Space's browser", secretBrowser, secretAccent, true},
  });
}

// A page asking the engine for its window's theme, of the second of two
// windows as of the first: the answer names the id it asked about and
// carries the colours of the Space that window holds the page in, its side
// surface's and an incognito Space's included.
TEST_F(IxoCoordinatorShellLookTest, ThemeRequestsThroughTheEngineAnswerTheWindowHoldingThePage) {
  const std::string mint = MakeSpace("Mint", "mint");
  const WindowId mintBrowser = shell_->SpaceBrowsers().at(mint);
  ASSERT_GT(mintBrowser, 0);
  const WindowId secondWindow = engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Second", "https://second.example/");
  IxoShellWindow* second = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    second = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(secondWindow));
    return second && second != shell_ && second->window_handle();
  })) << "no second window came";
  NewSpaceFields fields;
  fields.name = "Coral";
  fields.theme_id = "coral";
  const std::string coral =
      coordinator().windows().CreateSpaceAndSwitch(second->shell_id(), fields, "sidebar");
  ASSERT_FALSE(coral.empty());
  ASSERT_TRUE(PumpUntil([&] { return second->CurrentSpaceId() == coral; }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const WindowId coralBrowser = second->SpaceBrowsers()[coral];
  ASSERT_GT(coralBrowser, 0);
  coordinator().window_cache().Refresh(&engine(), coralBrowser);
  const WindowSnapshotTab* tab = coordinator().window_cache().ActiveTab(coralBrowser);
  ASSERT_NE(tab, nullptr);
  const WindowId peek = engine().OpenSurfaceWindowForTesting(
      ixo_framework::kPeek, coralBrowser, tab->tab_id, "Peek", "https://peek.example/");
  ASSERT_GT(peek, 0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  coordinator().windows().OpenIncognitoSpace(second->shell_id());
  ASSERT_TRUE(PumpUntil([&] { return IsIncognitoSpaceId(second->CurrentSpaceId()); }));
  const std::string secret = second->CurrentSpaceId();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const WindowId secretBrowser = second->SpaceBrowsers()[secret];
  ASSERT_GT(secretBrowser, 0);

  const COLORREF mintAccent = manager().PaletteForSpace(mint)->accent;
  const COLORREF coralAccent = manager().PaletteForSpace(coral)->accent;
  const COLORREF secretAccent = manager().PaletteForSpace(secret)->accent;
  ASSERT_NE(mintAccent, coralAccent);
  ASSERT_NE(secretAccent, coralAccent);
  const struct {
    const char* what;
    WindowId window;
    COLORREF accent;
  } kCases[] = {
      {"the first window's browser", mintBrowser, mintAccent},
      {"the second window's browser behind its incognito Space", coralBrowser, coralAccent},
      {"a peek of the second window's browser", peek, coralAccent},
      {"the incognito Space's browser in the second window", secretBrowser, secretAccent},
  };
  int64_t handle = 700;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string request = R"({"windowId":)" + std::to_string(c.window) + "}";
    coordinator().delegate()->OnExtensionMessage(++handle, std::string(kCompanionExtensionId).c_str(),
                                                 "getWindowTheme", request.c_str());
    const auto& replies = engine().extension_replies();
    ASSERT_FALSE(replies.empty());
    ASSERT_EQ(replies.back().handle, handle) << "the request went unanswered";
    ASSERT_FALSE(replies.back().error) << replies.back().text;
    std::optional<base::DictValue> theme = ParseJsonDict(replies.back().text, 0, kJsonDepthLimit);
    ASSERT_TRUE(theme) << replies.back().text;
    ASSERT_TRUE(theme->FindDouble("windowId"));
    EXPECT_EQ(static_cast<WindowId>(*theme->FindDouble("windowId")), c.window);
    const std::string* accent = theme->FindStringByDottedPath("theme.accent");
    ASSERT_NE(accent, nullptr) << replies.back().text;
    EXPECT_EQ(*accent, ThemeColorText(c.accent));
  }
}

// --- The system look ----------------------------------------------------------

TEST_F(IxoCoordinatorShellLookTest, TheSystemLookFollowsTheSpaceAndThePreferences) {
  MakeSpace("Mint", "mint");
  // Wine composes nothing behind a window: the window's own DWM calls leave it opaque.
  Nudge();
  ShellWindowStateValues values;
  shell_->WindowStateValues(&values);
  EXPECT_EQ(values.backdrop, "none");
  EXPECT_FALSE(shell_->HasTranslucentBackdrop());

  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
  IxoShellLayout performance;
  shell_->ComputeLayout(&performance, false);
  ASSERT_GT(performance.content.left, 0);
  ASSERT_EQ(performance.content.right, performance.window.right);
  ASSERT_EQ(performance.content.bottom, performance.window.bottom);
  RecordingDwm dwm;
  shell_->set_appearance_host_for_testing(&dwm);
  shell_->set_foreground_override_for_testing(true);
  const struct {
    const char* what;
    int transparency;
    bool backdropWorks;
    bool foreground;
    const char* name;
    std::vector<std::string> sawCalls;
  } cases[] = {
      {"system backdrop", 50, true, true, "acrylic",
       {"dark 1", "backdrop 3", "margins -1", "caption 4294967294"}},
      {"opaque by preference", 0, true, true, "none", {"backdrop 1", "margins 0"}},
      {"no system backdrop, in front", 50, false, true, "accent", {"backdrop 3", "accent 1"}},
      {"no system backdrop, behind", 60, false, false, "none", {"accent 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dwm.calls.clear();
    dwm.backdropWorks = c.backdropWorks;
    if (c.transparency == 0) {
      // Only a change of type is sent again: the opaque case resets it.
      dwm.backdropWorks = true;
    }
    shell_->set_foreground_override_for_testing(c.foreground);
    coordinator().preferences().SetSidebarTransparency(c.transparency);
    Nudge();
    for (const std::string& call : c.sawCalls) EXPECT_TRUE(dwm.Saw(call)) << call;
    shell_->WindowStateValues(&values);
    EXPECT_EQ(values.backdrop, c.name);
    const bool active = std::string(c.name) != "none";
    EXPECT_EQ(shell_->HasTranslucentBackdrop(), active);
    EXPECT_FALSE(shell_->header_tinted()) << "the toolbar sits in the sidebar here";

    // The page card's corners (the page reaches the right and bottom edges
    // here) and the colours the engine draws around it.
    int radius = 0;
    EXPECT_EQ(shell_->ContentCornerMask(&radius), active ? 4 | 1 : 1 | 2);
    // Side surfaces are backed by the sidebar's colour half-way down: over
    // the glass as the see-through colour that shows it over black.
    const COLORREF middle = manager().PaletteForSpace(shell_->CurrentSpaceId())->BackgroundAt(0.5);
    const uint32_t card = shell_->CardBackdropColor();
    const uint32_t alpha = card >> 24;
    if (!active) {
      EXPECT_EQ(card, OpaqueArgb(middle));
    } else {
      EXPECT_LT(alpha, 255u);
      auto over_black = [&](int shift) { return static_cast<int>(((card >> shift) & 0xFF) * alpha / 255); };
      EXPECT_NEAR(over_black(16), GetRValue(middle), 2);
      EXPECT_NEAR(over_black(8), GetGValue(middle), 2);
      EXPECT_NEAR(over_black(0), GetBValue(middle), 2);
    }
    const auto& colours = engine().window_colors();
    ASSERT_EQ(colours.count(shell_->ActiveBrowserId()), 1u);
    EXPECT_EQ(colours.at(shell_->ActiveBrowserId()).argb[0] >> 24 < 255u, active)
        << "the backdrop colour is see-through only over a backdrop";
  }

  // The card layout over the glass: the header row carries the page colour,
  // and the card's corners round only where it stands free of the frame.
  dwm.backdropWorks = true;
  coordinator().preferences().SetSidebarTransparency(0);
  Nudge();
  coordinator().preferences().SetSidebarTransparency(50);
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  Nudge();
  ASSERT_TRUE(shell_->HasTranslucentBackdrop());
  EXPECT_TRUE(shell_->header_tinted());
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  const bool inset = layout.content.right < layout.window.right ||
                     layout.content.bottom < layout.window.bottom;
  int radius = 0;
  EXPECT_EQ(shell_->ContentCornerMask(&radius), 4 | (inset ? 8 : 0));
  EXPECT_EQ(shell_->CardBackdropColor(),
            OpaqueArgb(manager().PaletteForSpace(shell_->CurrentSpaceId())->surface));
  shell_->set_appearance_host_for_testing(nullptr);
  shell_->set_foreground_override_for_testing(std::nullopt);
}

// A regular window showing an incognito Space takes its frame's dark mode from
// that Space's own palette, as for any other Space, as the Space comes in: the
// strip's cross-fade of the colours does not decide it.
TEST_F(IxoCoordinatorShellLookTest, AnIncognitoSpaceInARegularWindowKeepsItsOwnDarkFrame) {
  // The user's Spaces light; an incognito Space is dark whatever they are.
  coordinator().preferences().SetUserAppearanceChoice(kAppearanceLight);
  ASSERT_TRUE(PumpUntil([&] { return !manager().PaletteForSpace(shell_->CurrentSpaceId())->dark; }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RecordingDwm dwm;
  RecordLookInFront(&dwm);
  ASSERT_TRUE(dwm.Saw("dark 0")) << ::testing::PrintToString(dwm.calls);
  const auto lastDark = [&]() -> std::string {
    for (auto it = dwm.calls.rbegin(); it != dwm.calls.rend(); ++it) {
      if (it->rfind("dark ", 0) == 0) return *it;
    }
    return "none";
  };

  dwm.calls.clear();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
  ASSERT_TRUE(PumpUntil([&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()); }, 10000));
  ASSERT_FALSE(shell_->params().incognito) << "a regular window";
  ASSERT_TRUE(manager().PaletteForSpace(shell_->CurrentSpaceId())->dark);
  // The frame turned dark as the Space came in, not only once the strip's
  // colours had faded over to it.
  EXPECT_EQ(lastDark(), "dark 1") << ::testing::PrintToString(dwm.calls);
  ASSERT_TRUE(PumpUntil([&] { return !shell_->IsSpaceTransitionActive(); }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(lastDark(), "dark 1") << ::testing::PrintToString(dwm.calls);
  StopRecordingLook();
}

// A theme, composition or setting change sends the window's whole look to the
// system again, though none of its values changed: the system may have
// dropped them. The performance layout's window controls are drawn again
// for the same reason: their shape and picture are made anew.
TEST_F(IxoCoordinatorShellLookTest, ASystemChangeSendsTheWholeLookAgain) {
  HWND island = ShowWindowControls();
  ASSERT_TRUE(island && IsWindowVisible(island))
      << "the performance layout shows its window controls";
  RecordingDwm dwm;
  RecordLookInFront(&dwm);
  ASSERT_TRUE(dwm.Saw("backdrop 3")) << "the look was never sent";
  constexpr COLORREF kDropped = RGB(255, 0, 255);
  // How much of the controls the screen shows blank: the part inside the window.
  const auto blank = [&] {
    RECT r{}, client{};
    GetWindowRect(island, &r);
    GetClientRect(hwnd_, &client);
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    IntersectRect(&r, &r, &client);
    const std::vector<COLORREF> pixels = ixo_test::XScreenAreaPixels(r);
    return std::count(pixels.begin(), pixels.end(), kDropped);
  };
  const struct {
    const char* name;
    UINT msg;
    const wchar_t* text;
  } cases[] = {
      {"theme", WM_THEMECHANGED, nullptr},
      {"composition", WM_DWMCOMPOSITIONCHANGED, nullptr},
      {"colour setting", WM_SETTINGCHANGE, L"ImmersiveColorSet"},
      {"window metrics", WM_SETTINGCHANGE, L"WindowMetrics"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The picture the system lost: no shape, a blank surface, nothing to repaint.
    SetWindowRgn(island, nullptr, FALSE);
    HDC dc = GetDC(island);
    RECT all{};
    GetClientRect(island, &all);
    HBRUSH brush = CreateSolidBrush(kDropped);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(island, dc);
    ValidateRect(island, nullptr);
    // Most of its sliver: Wine's border of the captured area may differ.
    ASSERT_TRUE(PumpUntil([&] {
      RECT r{};
      GetWindowRect(island, &r);
      return blank() * 2 > (r.right - r.left) * shell_->Scale(8);
    })) << "the blank surface never showed";
    dwm.calls.clear();
    SendMessageW(hwnd_, c.msg, 0, reinterpret_cast<LPARAM>(c.text));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    const bool dark = std::any_of(dwm.calls.begin(), dwm.calls.end(),
                                  [](const std::string& call) { return call.rfind("dark ", 0) == 0; });
    EXPECT_TRUE(dark) << "the dark mode was not sent again";
    for (const char* call : {"backdrop 3", "margins -1", "caption 4294967294"}) {
      EXPECT_TRUE(dwm.Saw(call)) << call;
    }
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(island, shape), COMPLEXREGION) << "the controls' shape was not made again";
    DeleteObject(shape);
    EXPECT_TRUE(PumpUntil([&] { return blank() == 0; })) << "the controls were not drawn again";
  }
  StopRecordingLook();
}

// An incognito Space in a regular window keeps its own dark frame while the
// window paints the create-Space form's colours: the frame follows the Space
// the window shows, only a window opened incognito takes its painted colours.
TEST_F(IxoCoordinatorShellLookTest, AnIncognitoSpacesFrameStaysDarkUnderTheFormsColours) {
  // A light appearance, which the form's colours take.
  coordinator().preferences().SetUserAppearanceChoice(1);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RecordingDwm dwm;
  RecordLookInFront(&dwm);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0 &&
               !shell_->IsSlideActive();
      },
      10000))
      << "the chord opened an incognito Space in the window";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(manager().PaletteForSpace(shell_->CurrentSpaceId())->dark);
  ASSERT_TRUE(dwm.Saw("dark 1")) << "the incognito Space's frame is dark";

  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  const RECT row = shell_->hosts()->ComputeLayout(true).stripRow;
  POINT over{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(hwnd_, &over);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(over.x) + L" " +
                                         std::to_wstring(over.y)));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !IsRectEmpty(&strip->addButtonRect()) && strip->AddButtonAlpha() == 255; },
      "the strip's add button to fade in"));
  const RECT add = strip->addButtonRect();
  POINT press{(add.left + add.right) / 2, (add.top + add.bottom) / 2};
  ClientToScreen(hwnd_, &press);
  dwm.calls.clear();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(press.x) + L" " +
                                   std::to_wstring(press.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return strip->panelOpen() && strip->previewActive(); }))
      << "the click opened the form with its colours";
  IxoPalette painted;
  shell_->CurrentPalette(&painted);
  ASSERT_FALSE(painted.dark) << "the form's colours are light";
  Nudge();
  EXPECT_FALSE(dwm.Saw("dark 0")) << "the frame took the form's colours";
  Screenshot(L"shell_look_incognito_space_form.png");
  StopRecordingLook();
}

// The tab hover card made in a light Space and shown again once the window
// shows an incognito Space fills with the colours the window paints now.
TEST_F(IxoCoordinatorShellLookTest, ATabCardShownAgainInAnIncognitoSpaceTakesItsColours) {
  coordinator().preferences().SetUserAppearanceChoice(1);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const auto shownCard = [] {
    HWND card = FindWindowW(kTabPreviewClass, nullptr);
    return card && IsWindowVisible(card) ? card : nullptr;
  };
  // The real pointer rests on the window's first tab row until its card shows.
  const auto restOnFirstRow = [&] {
    const SidebarTabRow* row = nullptr;
    EXPECT_TRUE(PumpUntil(
        [&] {
          const auto& rows = shell_->hosts()->sidebar_view()->TabRows();
          row = !rows.empty() && !rows.front().panes.empty() &&
                        rows.front().panes.front().tabId > 0
                    ? &rows.front()
                    : nullptr;
          return row != nullptr;
        },
        15000))
        << "the tab has its row";
    if (!row) return false;
    RECT r = row->rect;
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(r.left + (r.right - r.left) / 3) +
                                     L" " + std::to_wstring((r.top + r.bottom) / 2)));
    return PumpUntil([&] { return shownCard() != nullptr; }, 15000);
  };
  ASSERT_TRUE(restOnFirstRow()) << "the card shows in the light Space";
  ASSERT_FALSE(shell_->CurrentPalette().dark);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  ASSERT_TRUE(PumpUntil([&] { return shownCard() == nullptr; }, 15000)) << "the card went";

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0 &&
               !shell_->IsSlideActive();
      },
      15000))
      << "the chord opened an incognito Space in the window";
  // The strip's cross-fade into the Space's colours ends first.
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentPalette().dark; }, 15000))
      << "the window paints the incognito Space dark";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const IxoPalette palette = shell_->CurrentPalette();
  ASSERT_TRUE(restOnFirstRow()) << "the card shows in the incognito Space";
  HWND card = shownCard();
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(card, ixo_test::kStateWaitMs));
  UpdateWindow(card);
  ASSERT_TRUE(ixo_test::WaitForPainted(card));
  RECT area{};
  GetWindowRect(card, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\shell_look_incognito_space_tab_card.png"));
  HDC screen = GetDC(nullptr);
  const COLORREF fill = GetPixel(screen, area.left + 4, area.bottom - 6);
  ReleaseDC(nullptr, screen);
  const auto alike = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 12 &&
           std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 12;
  };
  EXPECT_TRUE(alike(fill, palette.popupBackground))
      << std::hex << fill << " for " << palette.popupBackground;
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
}

// Back from an incognito Space to a light one, the address field ends the
// switch's cross-fade in the colours it paints with now, not in a blend.
TEST_F(IxoCoordinatorShellLookTest, TheAddressFieldEndsASwitchOutOfAnIncognitoSpaceInItsNewColours) {
  coordinator().preferences().SetUserAppearanceChoice(1);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const std::string regular = shell_->CurrentSpaceId();
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0 &&
               !shell_->IsSlideActive() && strip->paletteStart() == 0 &&
               shell_->CurrentPalette().dark;
      },
      15000))
      << "the chord opened an incognito Space in the window";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  // The regular Space's pip, as a person clicks it.
  RECT pip{};
  ASSERT_TRUE(PumpUntil([&] { return shell_->menus()->spaces().SpacePipScreenRect(regular, &pip); }))
      << "the strip shows the regular Space";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((pip.left + pip.right) / 2) +
                                   L" " + std::to_wstring((pip.top + pip.bottom) / 2) + L" click 1"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        return shell_->CurrentSpaceId() == regular && !shell_->IsSlideActive() &&
               strip->paletteStart() == 0 && !shell_->CurrentPalette().dark;
      },
      15000))
      << "the click went back to the regular Space";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  HWND field = shell_->omnibox_session() ? shell_->omnibox_session()->MainField() : nullptr;
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  ASSERT_TRUE(ixo_test::WaitForPainted(field));
  RECT box{};
  GetWindowRect(field, &box);
  const std::vector<uint32_t> shown = ixo_test::ScreenAreaPixels(box);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      box, nullptr, ixo_test::ExeDir() + L"\\shell_look_field_after_incognito_space.png"));
  // Painted afresh, the field shows what it should have shown already.
  RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(field));
  const std::vector<uint32_t> fresh = ixo_test::ScreenAreaPixels(box);
  ASSERT_EQ(shown.size(), fresh.size());
  ASSERT_FALSE(shown.empty());
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != fresh[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u) << "the field kept a blend of the two Spaces' colours";
}

// A page that fills the window (the engine's contents-fill report) turns the
// backdrop off until it leaves; the window itself going fullscreen does not.
TEST_F(IxoCoordinatorShellLookTest, OnlyAPageFillingTheWindowTurnsTheBackdropOff) {
  RecordingDwm dwm;
  RecordLookInFront(&dwm);
  ShellWindowStateValues values;
  auto backdrop = [&] {
    shell_->WindowStateValues(&values);
    return values.backdrop;
  };
  ASSERT_EQ(backdrop(), "acrylic");
  const WindowId browser = shell_->ActiveBrowserId();
  ASSERT_GT(browser, 0);

  dwm.calls.clear();
  coordinator().delegate()->OnWindowValue15(browser, 1);
  EXPECT_TRUE(PumpUntil([&] { return backdrop() == "none"; })) << backdrop();
  EXPECT_TRUE(dwm.Saw("backdrop 1"));
  coordinator().delegate()->OnWindowValue15(browser, 0);
  EXPECT_TRUE(PumpUntil([&] { return backdrop() == "acrylic"; })) << backdrop();

  HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{sizeof(info)};
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  const RECT& m = info.rcMonitor;
  bool answered = false;
  coordinator().delegate()->OnWindowFullscreenChanged(browser, 1, m.left, m.top, m.right - m.left,
                                                      m.bottom - m.top, &answered);
  ASSERT_TRUE(PumpUntil([&] { return shell_->host().window_fullscreen(); }));
  dwm.calls.clear();
  shell_->RefreshLayout();
  EXPECT_EQ(backdrop(), "acrylic") << "the window's own fullscreen keeps the backdrop";
  EXPECT_FALSE(dwm.Saw("backdrop 1"));
  coordinator().delegate()->OnWindowFullscreenChanged(browser, 0, 0, 0, 0, 0, &answered);
  EXPECT_TRUE(PumpUntil([&] { return !shell_->host().window_fullscreen(); }));
  StopRecordingLook();
}

// --- The pointer over the sidebar ------------------------------------------------

TEST_F(IxoCoordinatorShellLookTest, ThePointerIsOverTheSidebarOnlyOnTheSidebar) {
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, true);
  ASSERT_FALSE(IsRectEmpty(&layout.sidebar));
  RECT window{};
  GetWindowRect(hwnd_, &window);
  const struct {
    const char* what;
    POINT client;
    bool over;
  } cases[] = {
      {"sidebar", {layout.sidebar.left + 20, (layout.sidebar.top + layout.sidebar.bottom) / 2}, true},
      {"page", {(layout.content.left + layout.content.right) / 2,
                (layout.content.top + layout.content.bottom) / 2}, false},
      {"beside the window", {window.right - window.left + 40, 60}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    POINT screen = c.client;
    ClientToScreen(hwnd_, &screen);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(screen.x) + L" " +
                                           std::to_wstring(screen.y)));
    EXPECT_EQ(shell_->IsCursorOverSidebar(), c.over);
  }
  // A hidden sidebar is never under the pointer.
  shell_->SetSidebarHidden(true);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  POINT screen{layout.sidebar.left + 20, (layout.sidebar.top + layout.sidebar.bottom) / 2};
  ClientToScreen(hwnd_, &screen);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(screen.x) + L" " +
                                         std::to_wstring(screen.y)));
  EXPECT_FALSE(shell_->IsCursorOverSidebar());
  shell_->SetSidebarHidden(false);
}

// --- Partial repaint ------------------------------------------------------------

TEST_F(IxoCoordinatorShellLookTest, AModelChangeRepaintsOnlyWhatItChanged) {
  const WindowId browser = shell_->ActiveBrowserId();
  TabId second = 0, third = 0;
  engine().OpenTab(&second, browser, "https://second.example/");
  engine().OpenTab(&third, browser, "https://third.example/");
  ASSERT_GT(second, 0);
  coordinator().window_cache().Refresh(&engine(), browser);
  shell_->InvalidateModel();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);

  // A tab that is not the active one changes its title: only its row repaints.
  RECT row{};
  int active = 0;
  for (const SidebarTabRow& r : view->TabRows()) {
    if (r.active) ++active;
    if (!r.active && !r.panes.empty() && r.panes.front().tabId == second) row = r.rect;
  }
  ASSERT_FALSE(IsRectEmpty(&row)) << "the row is shown";
  RefreshAndReadUpdate();
  std::string error;
  ASSERT_TRUE(engine().RunControlCommand(
      R"({"cmd":"setTabTitle","window":)" + std::to_string(browser) + R"(,"tab":)" +
          std::to_string(second) + R"(,"title":"Renamed"})",
      &error))
      << error;
  RECT update = ModelRefreshUpdate();
  EXPECT_FALSE(IsRectEmpty(&update)) << "the renamed row repaints";
  EXPECT_TRUE(Inside(update, row)) << Text(update) << " outside the row " << Text(row);
  bool renamed = false;
  for (const SidebarTabRow& r : view->TabRows()) {
    renamed = renamed || (!r.panes.empty() && r.panes.front().title == L"Renamed");
  }
  EXPECT_TRUE(renamed) << "the view shows the new title";

  // Nothing changed: nothing repaints.
  RefreshAndReadUpdate();
  update = ModelRefreshUpdate();
  EXPECT_TRUE(IsRectEmpty(&update)) << Text(update);

  // A wider sidebar moves everything: the whole window repaints, and the
  // stored width is kept within 193 to 500.
  RECT client{};
  GetClientRect(hwnd_, &client);
  const struct {
    int stored, used;
  } widths[] = {{300, 300}, {150, 193}, {650, 500}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.stored);
    RefreshAndReadUpdate();
    coordinator().preferences().SetLastKnownSidebarWidth(w.stored);
    update = ModelRefreshUpdate();
    EXPECT_EQ(shell_->sidebar_width(), w.used);
    EXPECT_TRUE(EqualRect(&update, &client)) << Text(update);
  }
}

TEST_F(IxoCoordinatorShellLookTest, APointerOverAToolbarButtonRepaintsTheToolbarNotTheWindow) {
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, true);
  ASSERT_FALSE(IsRectEmpty(&layout.back));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 1 1"));
  RefreshAndReadUpdate();
  POINT at{(layout.back.left + layout.back.right) / 2, (layout.back.top + layout.back.bottom) / 2};
  ClientToScreen(hwnd_, &at);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y)));
  // Only the pointer's messages, so what they invalidate is still unpainted,
  // until the shell takes the pointer as on the button.
  MSG msg;
  const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
  while (shell_->hosts()->hover().kind != kHoverChromeButton && GetTickCount64() < until) {
    while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (shell_->hosts()->hover().kind != kHoverChromeButton) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_MOUSE);
    }
  }
  ASSERT_EQ(shell_->hosts()->hover().kind, kHoverChromeButton) << "the pointer is on a button";
  const RECT update = ModelRefreshUpdate();
  RECT client{};
  GetClientRect(hwnd_, &client);
  EXPECT_FALSE(IsRectEmpty(&update)) << "the button shows its hover";
  EXPECT_FALSE(EqualRect(&update, &client)) << "the whole window repainted for a hover";
  // The sidebar's rows below the toolbar keep their pixels.
  RECT rows = layout.sidebar;
  rows.top = layout.tabsTop;
  RECT overlap{};
  EXPECT_FALSE(IntersectRect(&overlap, &update, &rows)) << Text(update) << " reaches the rows";
  ixo_test::RunXdotool(L"mousemove 1 1");
}

// --- What it looks like -----------------------------------------------------------

TEST_F(IxoCoordinatorShellLookTest, DarkSpacesPaintInTheirOwnColours) {
  const std::string mint = MakeSpace("Mint", "mint");
  Nudge();
  Screenshot(L"shell_look_dark_mint.png");
  const IxoPalette mintPalette = *manager().PaletteForSpace(mint);
  EXPECT_TRUE(mintPalette.dark);
  const std::string coral = MakeSpace("Coral", "coral");
  Nudge();
  Screenshot(L"shell_look_dark_coral.png");
  // The sidebar's backdrop under the first row shows each Space's own colours.
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  const IxoPalette coralPalette = *manager().PaletteForSpace(coral);
  EXPECT_NE(mintPalette.background, coralPalette.background);
  HDC screen = GetDC(nullptr);
  POINT probe{layout.sidebar.left + 4, layout.sidebar.bottom - 4};
  ClientToScreen(hwnd_, &probe);
  const COLORREF shown = GetPixel(screen, probe.x, probe.y);
  ReleaseDC(nullptr, screen);
  const COLORREF expected = coralPalette.BackgroundAt(
      static_cast<double>(layout.sidebar.bottom - 4) / std::max<LONG>(1, layout.window.bottom - 1));
  auto alike = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 12 &&
           std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 12;
  };
  EXPECT_TRUE(alike(shown, expected)) << std::hex << shown << " vs " << expected;
}

// The sidebar's rows are chrome the backdrop is laid under: on a Space whose
// colours run in a gradient, the active row's fill shows over the gradient
// where the row is, as over every other height of the sidebar, not flat.
TEST_F(IxoCoordinatorShellLookTest, TheActiveRowsFillLiesOverTheGradientWhereTheRowIs) {
  NewSpaceFields fields;
  fields.name = "Dusk";
  fields.palette = SpaceTheme::Make(0.62, 0.9, 1.0, kHarmonyAnalogousThree, 0.5, 0.9).WithNoise(0);
  const std::string dusk =
      coordinator().windows().CreateSpaceAndSwitch(shell_->shell_id(), fields, "sidebar");
  ASSERT_FALSE(dusk.empty());
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == dusk; }));
  const IxoPalette palette = *manager().PaletteForSpace(dusk);
  ASSERT_GE(palette.stopCount, 2) << "the Space's colours run in a gradient";
  // The switch's cross-fade has reached the Space's colours.
  ASSERT_TRUE(PumpUntil([&] {
    const IxoPalette shown = shell_->CurrentPalette();
    return shown.background == palette.background && shown.raised == palette.raised &&
           shown.gradient[1] == palette.gradient[1] && shown.gradient[2] == palette.gradient[2];
  }));
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  RECT row{};
  ASSERT_TRUE(PumpUntil([&] {
    for (const SidebarTabRow& r : view->TabRows()) {
      if (r.active && !IsRectEmpty(&r.rect)) row = r.rect;
    }
    return !IsRectEmpty(&row);
  })) << "the Space's tab shows as the active row";
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Screenshot(L"shell_look_gradient_row.png");

  // Just inside the fill's top edge, above the row's title and icon.
  const POINT probe{(row.left + row.right) / 2, row.top + 5};
  RECT client{};
  GetClientRect(hwnd_, &client);
  auto px = [](COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
  };
  const COLORREF under =
      palette.BackgroundAt(static_cast<double>(probe.y) / std::max<LONG>(1, client.bottom - 1));
  const uint32_t laid = OverlayColorForTinted(px(palette.raised), px(palette.background),
                                              0xFF000000u | px(under), 0);
  const COLORREF expected = RGB((laid >> 16) & 0xFF, (laid >> 8) & 0xFF, laid & 0xFF);
  auto alike = [](COLORREF a, COLORREF b, int by) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= by &&
           std::abs(GetGValue(a) - GetGValue(b)) <= by &&
           std::abs(GetBValue(a) - GetBValue(b)) <= by;
  };
  ASSERT_FALSE(alike(expected, palette.raised, 2))
      << "the gradient at the row differs from the flat colour the fill was drawn over";
  POINT screenProbe = probe;
  ClientToScreen(hwnd_, &screenProbe);
  HDC screen = GetDC(nullptr);
  const COLORREF shown = GetPixel(screen, screenProbe.x, screenProbe.y);
  ReleaseDC(nullptr, screen);
  EXPECT_TRUE(alike(shown, expected, 1))
      << std::hex << shown << " where the fill over the gradient is " << expected
      << " and the flat fill " << palette.raised;
}

// The chrome's paint places the window controls of the performance layout
// and leaves where they are stacked: an open Library stays over them through
// a paint of the whole window, and a sidebar-width drag, which hides the
// window's children and paints at once, has them back with that paint.
TEST_F(IxoCoordinatorShellLookTest, TheChromePaintPlacesTheWindowControlsUnderAnOpenLibrary) {
  HWND island = ShowWindowControls();
  ASSERT_TRUE(island && IsWindowVisible(island))
      << "the performance layout shows its window controls";
  const auto over = [island](HWND window) {
    for (HWND w = GetWindow(island, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
      if (w == window) return true;
    }
    return false;
  };

  ASSERT_TRUE(coordinator().settings_controller().ShowLibrary());
  HWND library = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (library = LibraryOverlayViewHwnd(shell_)) != nullptr; }));
  ASSERT_TRUE(over(library)) << "the Library opens over the window controls";
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_TRUE(over(library)) << "a paint of the window lifted its controls over the Library";
  EXPECT_TRUE(IsWindowVisible(island));
  CloseLibraryOverlay();
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen() && ClosingLibraryOverlays().empty(); }));

  IxoShellWidthDrags& drags = shell_->hosts()->width_drags();
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  POINT edge{shell_->Scale(shell_->sidebar_width()) - shell_->Scale(4),
             (layout.content.top + layout.content.bottom) / 2};
  ASSERT_TRUE(drags.IsOnSidebarResizeEdge(edge));
  ClientToScreen(hwnd_, &edge);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(edge.x) + L" " +
                                   std::to_wstring(edge.y) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return drags.sidebar_resizing() && drags.has_snapshot(); }))
      << "the press on the sidebar's edge drags its width";
  EXPECT_TRUE(IsWindowVisible(island)) << "the drag's paint leaves the window controls hidden";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !drags.sidebar_resizing(); }));
  EXPECT_TRUE(IsWindowVisible(island));
}

// A Space whose browser the window takes in new, with a page of its own
// (no new tab page of the shell's that lifts the children itself): the
// engine's window comes in at the top of the shell's children, and the
// window controls of the performance layout go back over it.
TEST_F(IxoCoordinatorShellLookTest, ThePageOfANewSpacesBrowserLiesUnderTheWindowControls) {
  HWND island = ShowWindowControls();
  ASSERT_TRUE(island && IsWindowVisible(island))
      << "the performance layout shows its window controls";
  HWND first = shell_->host().presented_handle();
  ASSERT_NE(first, nullptr);

  SpaceRestoreRecord record;
  record.name = "Docs";
  record.profileId = "Default";
  const std::string space = coordinator().services().space_manager().CreateSpaceFrom(record);
  ASSERT_FALSE(space.empty());
  WindowRequest request;
  request.urls = {"https://docs.example/"};
  bool requested = false;
  ASSERT_TRUE(coordinator().windows().ShowSpaceInWindow(shell_->shell_id(), space, nullptr,
                                                        &requested, &request));
  ASSERT_TRUE(requested) << "the window asks the engine for the Space's browser";
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == space; }, 8000));
  HWND page = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        page = shell_->host().presented_handle();
        return page && page != first && IsWindowVisible(page) && !shell_->IsSlideActive();
      },
      8000))
      << "the new Space's browser is presented";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(IsWindowVisible(island));
  bool under = false;
  for (HWND w = GetWindow(island, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == page) under = true;
  }
  EXPECT_TRUE(under) << "the new page lies over the window controls";
  Screenshot(L"shell_look_new_space_controls.png");
}

// Window controls the pointer slid in stay hidden once a layout without them
// is chosen: the island still slides back when the pointer has left it, out
// of sight, and is not shown over the other layout's own caption buttons.
TEST_F(IxoCoordinatorShellLookTest, WindowControlsLeftSlidInStayHiddenInAnotherLayout) {
  ShellPreferencesHost& preferences = coordinator().settings_controller().shell_preferences();
  preferences.SetLayoutMode(kIxoShellLayoutPerformance);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutPerformance; }));
  IxoCaptionIsland& caption = shell_->hosts()->caption();
  ASSERT_TRUE(PumpUntil([&] {
    return caption.island_window() && IsWindowVisible(caption.island_window());
  }));
  HWND island = caption.island_window();
  ShellCaptionLayout l;
  shell_->hosts()->caption_host().CaptionLayout(&l);
  POINT top{(l.close.left + l.close.right) / 2, l.close.top + 1};
  ClientToScreen(hwnd_, &top);
  for (int y = top.y + 120; y >= top.y; y -= 30) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(top.x) + L" " +
                                     std::to_wstring(std::max<LONG>(y, top.y))));
  }
  ASSERT_TRUE(PumpUntil([&] { return caption.revealed(); })) << "the island slides in";

  preferences.SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(island); }));
  // Its slide back ends with its sliver at the top edge.
  shell_->hosts()->caption_host().CaptionLayout(&l);
  const int h = l.close.bottom - l.minimize.top;
  const int collapsed = l.minimize.top - (h - std::min(shell_->Scale(8), h));
  const auto atRest = [&] {
    RECT r{};
    GetWindowRect(island, &r);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r.top == collapsed;
  };
  ASSERT_TRUE(PumpUntil([&] {
    return IsWindowVisible(island) || (!caption.revealed() && atRest());
  })) << "the island slides back";
  EXPECT_FALSE(IsWindowVisible(island)) << "the island's slide showed it in the balanced layout";
}

// The sizes a page window was given, as it was given them.
std::vector<SIZE> g_page_sizes;
WNDPROC g_page_proc = nullptr;

LRESULT CALLBACK NotePageSize(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_WINDOWPOSCHANGED) {
    const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lp);
    if (!(pos->flags & SWP_NOSIZE)) g_page_sizes.push_back(SIZE{pos->cx, pos->cy});
  }
  return CallWindowProcW(g_page_proc, hwnd, msg, wp, lp);
}

// Back from a new Space, whose new tab page shows the bookmarks bar, with
// Ctrl+1: the first Space's page, which has no bar, comes in at its own full
// size at once, never first at the size the other Space's bar left it.
TEST_F(IxoCoordinatorShellLookTest, SwitchingBackFromANewSpacePlacesThePageAtItsOwnSize) {
  coordinator().preferences().SetShowBookmarkBarOnNewTabPage(true);
  coordinator().settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutComfortable);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutComfortable; }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const std::string first = shell_->CurrentSpaceId();
  const RECT noBar = shell_->hosts()->ComputeLayout(false).bookmarksBar;
  ASSERT_TRUE(IsRectEmpty(&noBar)) << "no bar over the first Space's page";
  HWND page = shell_->host().presented_handle();
  ASSERT_NE(page, nullptr);
  RECT full{};
  GetClientRect(page, &full);

  ASSERT_FALSE(MakeSpace("Fresh", "pure").empty());
  ASSERT_TRUE(PumpUntil(
      [&] {
        const RECT bar = shell_->hosts()->ComputeLayout(false).bookmarksBar;
        return !IsRectEmpty(&bar) && !shell_->IsSlideActive();
      },
      8000))
      << "the new Space's new tab page shows the bar";

  g_page_sizes.clear();
  g_page_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotePageSize)));
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+1"));
  ASSERT_TRUE(PumpUntil([&] { return shell_->CurrentSpaceId() == first; }, 8000))
      << "Ctrl+1 went back";
  RECT now{};
  const bool settled = PumpUntil(
      [&] {
        GetClientRect(page, &now);
        return shell_->host().presented_handle() == page && !shell_->IsSlideActive() &&
               EqualRect(&now, &full);
      },
      8000);
  SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_page_proc));
  EXPECT_TRUE(settled) << "the page is " << now.bottom << " high, not " << full.bottom;
  std::string sizes;
  for (const SIZE& size : g_page_sizes) {
    sizes += " " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
  }
  for (const SIZE& size : g_page_sizes) {
    EXPECT_EQ(size.cy, full.bottom) << "the page was given" << sizes;
  }
}

}  // namespace
}  // namespace ixo_client
