// A shell window stand-in for the Spaces strip: every host slot answers from
// plain fields and records what the strip asked for; Space, appearance and
// agent sources from lists; a clock the test moves. Optionally a real window
// (class IxoStripTestShell) that paints the strip and routes mouse, wheel,
// timer and the swap message to it the way the shell window does.
#pragma once

#include "ixo_create_space_access.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_spaces_strip_host.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace ixo_test {

// The strip's injected clocks read these.
struct TestClock {
  static uint64_t tick;
  static double highRes;
  static uint64_t Tick() { return tick; }
  static double HighRes() { return highRes; }
  static void Advance(int ms) {
    tick += ms;
    highRes += ms;
  }
  static ixo_client::StripClock Clock() { return {&Tick, &HighRes}; }
};

struct FakeSpaces : ixo_client::IxoSpacesHost {
  std::vector<ixo_client::SpaceListEntry> entries;
  std::vector<std::string> profiles;
  std::map<std::string, std::string> themes;
  std::string createAnswer = "space-new";
  std::vector<std::string> created;  // "<window>|<name>|<surface>"
  std::vector<ixo_client::SpaceListEntry> ListSpaces() override { return entries; }
  std::string SpaceThemeId(const std::string& id) override {
    auto it = themes.find(id);
    return it == themes.end() ? std::string() : it->second;
  }
  std::vector<std::string> ListProfiles() override { return profiles; }
  std::string CreateSpaceAndSwitch(int64_t window, const ixo_client::NewSpaceRequest& request,
                                   const std::string& surface) override {
    created.push_back(std::to_string(window) + "|" + request.name + "|" + surface);
    return createAnswer;
  }
  void Add(const std::string& id, const std::string& name, const std::string& icon = "",
           const std::string& profile = "Default") {
    ixo_client::SpaceListEntry e;
    e.id = id;
    e.name = name;
    e.iconText = icon;
    e.profileId = profile;
    entries.push_back(e);
  }
};

struct FakeAppearance : ixo_client::IxoAppearanceSource {
  int32_t layoutMode = 1;
  std::string themeId = "pure";
  int32_t appearance = 0;
  int32_t saturation = 50;
  int32_t LayoutMode() override { return layoutMode; }
  std::string CurrentThemeId() override { return themeId; }
  int32_t AppearanceChoice() override { return appearance; }
  int32_t Saturation() override { return saturation; }
};

struct FakeAgents : ixo_client::IxoAgentSpaceSource {
  std::vector<ixo_client::AgentSpaceSummary> summaries;
  std::vector<int64_t> filters;
  std::vector<ixo_client::AgentSpaceSummary> ListSummaries(int64_t filter) override {
    filters.push_back(filter);
    return summaries;
  }
  void Add(const std::string& spaceId, int32_t state, const std::wstring& agent = L"Claw",
           int32_t number = 1) {
    ixo_client::AgentSpaceSummary s;
    s.taskId = "task-" + spaceId;
    s.spaceId = spaceId;
    s.agentName = agent;
    s.number = number;
    s.state = state;
    s.profileId = "Default";
    summaries.push_back(s);
  }
};

struct RecordingPanel : ixo_client::IxoCreateSpacePanelAccess {
  std::vector<std::string>* calls;
  explicit RecordingPanel(std::vector<std::string>* log) : calls(log) {}
  void Show(const RECT& b, const std::string& profile, const std::string& theme,
            int32_t saturation) override {
    calls->push_back("show " + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                     std::to_string(b.right) + "," + std::to_string(b.bottom) + " " + profile +
                     " " + theme + " " + std::to_string(saturation));
  }
  void Hide(bool animate) override { calls->push_back(animate ? "hide animated" : "hide"); }
  void SetBounds(const RECT& b) override {
    calls->push_back("bounds " + std::to_string(b.top));
  }
  void FocusNameField() override { calls->push_back("focus"); }
  void SelectProfile(const std::string& id) override { calls->push_back("profile " + id); }
  void RefreshColors() override { calls->push_back("colors"); }
};

struct RecordingSurfaces : ixo_client::IxoCreateSpaceSurfaces {
  std::vector<std::string> calls;
  std::unique_ptr<ixo_client::IxoCreateSpacePanelAccess> CreatePanel(
      ixo_client::IxoHostedShell*) override {
    calls.push_back("panel");
    return std::make_unique<RecordingPanel>(&calls);
  }
  void ShowFlyout(ixo_client::IxoHostedShell*, const RECT& anchor, const std::string& profile,
                  const std::string& theme, int32_t) override {
    calls.push_back("flyout " + std::to_string(anchor.left) + " " + profile + " " + theme);
  }
  void OpenWindow(ixo_client::IxoHostedShell*, const std::string& profile,
                  const std::string& theme, int32_t) override {
    calls.push_back("window " + profile + " " + theme);
  }
};

class FakeStripHost : public ixo_client::IxoSpacesStripHost {
 public:
  FakeStripHost();
  ~FakeStripHost();

  // Creates the real window (client size w x h) at screen (x, y) and shows it.
  bool CreateWindowAt(int x, int y, int w, int h);
  void DestroyTestWindow();
  // Pumps messages of this thread for `ms` of real time (the bench's frames).
  static void Pump(int ms);
  // Pumps messages of this thread until `done` holds, at most `ms`; whether
  // it held.
  static bool PumpUntil(const std::function<bool()>& done, int ms = 15000);

  HWND Hwnd() override { return hwnd; }
  ixo_client::IxoHostedShell* OwnerWindow() override { return nullptr; }
  int64_t WindowId() override { return windowId; }
  bool IsIncognitoWindow() override { return incognito; }
  bool IsAgentWindow() override { return agentWindow; }
  int32_t Scale(int32_t px) override { return MulDiv(px, dpi, 96); }
  ixo_client::SpacesStripLayout StripLayout() override { return layout; }
  const std::string& CurrentSpaceId() override { return current; }
  bool HostsSpace(const ixo_client::SpaceListEntry& e) override {
    return hosted.count(e.id) != 0;
  }
  ixo_client::IxoPalette CurrentPalette() override {
    return strip ? strip->PaletteFor(palette) : palette;
  }
  bool IsSidebarBusy() override { return sidebarBusy; }
  int32_t HoveredPipIndex() override { return hoveredPip; }
  bool IsAddButtonHovered() override { return addHovered; }
  RECT StripInvalidRect() override;
  void ClearHoverTarget() override;
  void RefreshHoverTarget() override;
  void InvalidateModel() override { Log("invalidateModel"); }
  void RefreshLayout() override { Log("refreshLayout"); }
  void ApplyTheme() override { Log("applyTheme"); }
  void RepaintAddressField() override { Log("repaintAddress"); }
  void FocusBrowser() override { Log("focusBrowser"); }
  void SyncAddressField(bool opening) override { Log(opening ? "address hide" : "address show"); }
  void CompleteSpaceSwitch() override { Log("complete"); }
  void SwapSidebarSnapshots() override { Log("swapSnapshots"); }
  void ClearSidebarSnapshot() override { Log("clearSnapshot"); }
  HFONT UiFont() override { return uiFont; }
  HFONT SmallUiFont() override { return smallFont; }
  HFONT EmojiFont() override { return nullptr; }
  HFONT IconFont() override { return nullptr; }
  HFONT LargeIconFont() override { return nullptr; }
  HFONT LargeEmojiFont() override { return nullptr; }
  HFONT LargeUiFont() override { return largeFont; }
  int32_t SpaceTabCount(const std::string&) override { return 0; }
  bool CanShowInlinePanel(const RECT& r) override {
    return inlinePanelAllowed && r.right - r.left > Scale(120) && r.bottom - r.top > Scale(200);
  }
  bool FlyoutAnchor(RECT* out) override {
    if (!flyoutAnchor) return false;
    *out = RECT{11, 12, 13, 14};
    return true;
  }
  HWND ModalOwner() override { return hwnd; }

  void Log(const std::string& call) { calls.push_back(call); }
  int Count(const std::string& call) const;
  // Lays the strip out like the shell window: a sidebar of `sidebarWidth`,
  // the strip band at `top`, compact row with an add button or expanded row.
  void SetSidebar(int sidebarWidth, int top, bool atBottom, int pipSize = 28);
  void OnMouseMove(POINT p);

  ixo_client::IxoSpacesStrip* strip = nullptr;  // Not owned.
  HWND hwnd = nullptr;
  int64_t windowId = 7;
  bool incognito = false;
  bool agentWindow = false;
  int dpi = 96;
  ixo_client::SpacesStripLayout layout;
  std::string current;
  std::set<std::string> hosted;
  ixo_client::IxoPalette palette;
  bool sidebarBusy = false;
  int32_t hoveredPip = -1;
  bool addHovered = false;
  bool inlinePanelAllowed = true;
  bool flyoutAnchor = true;
  std::vector<std::string> calls;
  std::vector<std::string> switchedTo;  // pip clicks
  int swapMessages = 0;
  HFONT uiFont = nullptr;
  HFONT smallFont = nullptr;
  HFONT largeFont = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  void PaintWindow(HDC dc);
};

// The host and sources a strip under test is built on; a test fixture derives
// from it first, so they exist before its strip.
struct StripTestBed {
  FakeStripHost host;
  FakeSpaces spaces;
  FakeAppearance appearance;
  FakeAgents agents;
  RecordingSurfaces surfaces;
};

// A light palette of the built-in first theme.
ixo_client::IxoPalette TestPalette(bool dark = false);

}  // namespace ixo_test
