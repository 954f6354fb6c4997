// The router's neighbours for tests: a Space manager that holds a real rule
// list, shell windows whose model the test sets, and a host over a real shell
// table that files browser requests as the coordinator does.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ixo_space_manager_service.h"
#include "ixo_stand_in_framework.h"
#include "ixo_url_rule_router.h"

namespace ixo_client {

// Holds the Spaces as plain public lists that a test fills directly, so a case can delete every
// Space by clearing a vector. The rule list is the real class, which means folding, refusals and
// revision counting run unfaked. The other overrides do nothing or return a fixed answer.
class FakeSpaces final : public IxoSpaceManagerService {
 public:
  void Attach(const SpaceManagerStores&) override {}
  void Create(ixo_framework::IxoFramework*, SpaceManagerHost*, std::function<void()>) override {}
  void Load() override {}
  IxoSpaceManager* manager() override { return nullptr; }
  void AddObserver(SpacesObserver*) override {}
  bool Exists() const override { return true; }
  bool IsApplyingRemoteChanges() const override { return false; }
  void RebuildPalettes() override {}
  // The order of the visible list matters, because its first entry is the default Space. With no
  // visible Space the id is empty.
  std::string DefaultSpaceId() const override { return visible.empty() ? "" : visible[0].id; }
  // Searches the visible Spaces only. For an unknown id, and for an incognito id that is not
  // listed there, it returns false and leaves *profile untouched.
  bool FindSpace(const std::string& id, std::string* profile) const override {
    for (const SpaceSummary& space : visible) {
      if (space.id == id) {
        *profile = space.profile_id;
        return true;
      }
    }
    return false;
  }
  std::vector<SpaceSummary> VisibleSpaces() const override { return visible; }
  std::vector<std::string> IncognitoSpaceIds() const override { return incognito; }
  // The number comes from the list size before the push, so an empty list yields
  // "space.incognito.new-1" and a list of two yields "space.incognito.new-3". Clearing the list
  // starts the numbering again, and tests rely on that for a predictable id.
  std::string CreateIncognitoSpace() override {
    incognito.push_back("space.incognito.new-" + std::to_string(incognito.size() + 1));
    return incognito.back();
  }
  // Hands out the fake's own list, so an edit made through the router shows up in the rules member
  // that the test reads.
  IxoUrlRuleList* url_rules() override { return &rules; }
  std::vector<SpaceSummary> AllSpaces() const override { return VisibleSpaces(); }
  void SetSpaceTheme(const std::string&, const std::string&, int) override {}
  void SetSpaceThemePalette(const std::string&, const SpaceTheme&) override {}
  std::vector<std::string> SpaceIds() const override {
    std::vector<std::string> out;
    for (const auto& space : visible) out.push_back(space.id);
    return out;
  }
  void CloseIncognitoSpace(const std::string&) override {}
  bool Save() override { return true; }
  void PublishSpaces() override {}
  void Shutdown() override {}

  std::vector<SpaceSummary> visible;
  std::vector<std::string> incognito;
  IxoUrlRuleList rules;
};

// A shell window: the Spaces it holds with their engine windows, the current
// one, and every call the router makes.
class RouterShell final : public IxoHostedShell {
 public:
  explicit RouterShell(HWND hwnd = nullptr) : hwnd_(hwnd) {}
  HWND window_handle() const override { return hwnd_; }
  void RefreshLayout() override {}
  void RefreshChrome() override {}
  void SyncActiveBrowser(bool) override {}
  bool FocusInActiveBrowser() const override { return false; }
  void set_focus_in_active_browser(bool) override {}
  bool closing() const override { return false; }
  std::string CurrentSpaceId() const override { return current; }
  std::string WindowThemeJson(ixo_framework::WindowId) override { return std::string(); }
  // Prefers the engine window of the current Space. If that is missing or 0, it takes the first
  // positive window in key order, and 0 if there is none. With {"home", 12} and {"work", 0} and
  // "work" current, the answer is 12.
  ixo_framework::WindowId ActiveBrowserId() const override {
    auto it = browsers.find(current);
    if (it != browsers.end() && it->second > 0) return it->second;
    for (const auto& [space, window] : browsers) {
      if (window > 0) return window;
    }
    return 0;
  }
  // The map sorts its keys, so the order is alphabetical by Space id and not the order in which a
  // test listed them.
  std::vector<std::string> SpaceOrder() const override {
    std::vector<std::string> order;
    for (const auto& [space, window] : browsers) order.push_back(space);
    return order;
  }
  std::map<std::string, ixo_framework::WindowId> SpaceBrowsers() const override {
    return browsers;
  }
  // A Space counts as held even when its engine window is 0. {"work", 0} therefore models a window
  // that lists the Space before a browser exists for it.
  bool HostsSpace(const std::string& space) const override { return browsers.count(space) != 0; }
  // Succeeds for every id, also one the window does not hold, and makes it current at once. A
  // wrong Space from the router thus shows up in the call log and not as a failure here.
  bool PresentSpace(const std::string& space) override {
    calls.push_back("present " + space);
    current = space;
    return true;
  }
  // The texts pushed by these overrides are part of the tests' expectations, which compare the
  // whole log. Changing a word here breaks those comparisons.
  void InvalidateModel() override { calls.push_back("invalidate"); }
  void ReselectAfterTabClose(ixo_framework::WindowId window) override {
    calls.push_back("reselect " + std::to_string(window));
  }
  void BringToFront() override { calls.push_back("front"); }
  void ContinueWithProfile(const std::string&) override {}
  std::string PreviousSpaceId() const override { return std::string(); }
  bool CloseSidebarPopup() override { return false; }
  bool CloseOverlay() override { return false; }
  bool HasSidebarPopup() const override { return false; }
  bool HasOverlay() const override { return false; }
  bool CloseIncognitoIfLastTab() override { return false; }
  std::string LastUserSpaceId() const override { return std::string(); }
  void AttachSpaceBrowser(const std::string&, ixo_framework::WindowId, HWND) override {}
  void AttachSpaceBrowserInBackground(const std::string&, ixo_framework::WindowId,
                                      HWND) override {}
  bool RemoveEngineWindow(ixo_framework::WindowId) override { return false; }
  void KeepBehind(HWND) override {}
  void NoteDistillable(ixo_framework::TabId, bool) override {}
  std::string TabKindName(ixo_framework::TabId) const override { return "normal"; }
  void SetLayoutMode(IxoShellLayoutMode) override {}
  void RefreshAddressText() override {}
  void RebuildAppMenu() override {}
  bool NeedsDefaultSpace() const override { return false; }
  void CloseSpace(const std::string& space) override { calls.push_back("close " + space); }
  void ReleaseSpace(const std::string& space) override { calls.push_back("release " + space); }
  void DropSpace(const std::string& space) override { calls.push_back("drop " + space); }
  void OpenFeedback() override {}
  bool RefreshMediaCard() override { return false; }
  void ApplyMediaPlayerSettings(bool, const std::string&) override {}
  bool OnWindowTabEvent(ixo_framework::WindowId, int32_t) override { return false; }
  void OnFullscreenChanged(ixo_framework::WindowId, bool, const RECT&) override {}
  int32_t FocusAddressField(ixo_framework::WindowId window) override {
    calls.push_back("focus address " + std::to_string(window));
    return 1;
  }
  void OnStatusText(ixo_framework::WindowId, const std::wstring&) override {}
  void OnSuggestionsText(ixo_framework::WindowId, const std::string&) override {}
  void OnBusyChanged(ixo_framework::WindowId, int32_t) override {}
  int64_t OnWindowValue(ixo_framework::WindowId, int32_t) override { return 0; }
  void OnContentsChanged(ixo_framework::WindowId) override {}
  bool QueryFrame(ixo_framework::WindowId, RECT*) override { return false; }
  bool OnWindowData(int32_t, const void*, int32_t, int32_t) override { return false; }
  void OnTabRequest(ixo_framework::WindowId, ixo_framework::TabId, ixo_framework::TabId,
                    const std::string&) override {}

  std::string current;
  std::map<std::string, ixo_framework::WindowId> browsers;
  // The log in call order. Overrides with an empty body or a fixed answer leave no trace in it, so
  // an empty log means only that none of the recorded calls was made.
  std::vector<std::string> calls;

 private:
  HWND hwnd_;
};

// Stands between the router and a real shell table. Notifications are only counted, while browser
// requests are both kept for the test and filed in the table, so that the router can find a
// pending one again.
class FakeRouterHost final : public UrlRuleRouterHost {
 public:
  struct Requested {
    std::string profile;
    WindowRequest request;
  };

  void PublishSpacesAndRules() override { ++spaces_published; }
  void PublishRules() override { ++rules_published; }
  void PostOpenInSpaceMenu() override { ++menus_posted; }
  ShellTable& RouterShellTable() override { return table; }
  void RequestSpaceBrowser(const std::string& profile, WindowRequest request) override {
    // This copy is a snapshot of the request as the router first made it. URLs added to the
    // pending request later are found in the table's record, not here.
    requested.push_back({profile, request});
    // The coordinator files the request under the engine's token.
    table.AddRequest(++last_token, request);
  }
  std::string IncognitoSpaceId(const std::string&, int64_t) override {
    // Incognito Spaces are appended as they are made, so the front one is the oldest. The spaces
    // pointer must be set before this runs, since it is used without a check.
    const std::vector<std::string> ids = spaces->IncognitoSpaceIds();
    return ids.empty() ? spaces->CreateIncognitoSpace() : ids.front();
  }

  // Adds a shell window linked from each of its engine windows.
  RouterShell* AddShell(int64_t id, std::map<std::string, ixo_framework::WindowId> browsers,
                        const std::string& current, bool agent = false, bool incognito = false,
                        HWND hwnd = nullptr) {
    auto shell = std::make_unique<RouterShell>(hwnd);
    shell->browsers = std::move(browsers);
    shell->current = current;
    // The table takes ownership in the next statement, so the pointer for the caller has to be
    // fetched before the move. It is valid only while the table keeps the shell.
    RouterShell* raw = shell.get();
    table.Add(id, std::move(shell), nullptr, agent, incognito);
    // Reads the map through raw, because the browsers parameter and the shell pointer have both
    // been moved from by now.
    for (const auto& [space, window] : raw->browsers) table.Link(window, id);
    return raw;
  }

  // Not owned. It stays null until the fixture or the test sets it, and a test that builds its own
  // host must do so too.
  FakeSpaces* spaces = nullptr;
  ShellTable table;
  std::vector<Requested> requested;
  // Raised before use, so the first request is filed under token 1 and 0 is never handed out.
  uint64_t last_token = 0;
  int spaces_published = 0;
  int rules_published = 0;
  int menus_posted = 0;
};

// The router over the stand-in engine (hidden windows), the fake Spaces
// "home" (profile Default) and "work" (profile Work), and the host.
class RouterTestBase {
 protected:
  // Hidden() has to be static, as it runs before any member of this object is constructed.
  RouterTestBase() : engine_(Hidden(), nullptr) {
    // "home" comes first and is therefore the default Space. The profile "Work" differs from
    // "Default", so a test can tell which Space a request was made for.
    spaces_.visible = {{"home", "Home", "Default"}, {"work", "Work", "Work"}};
    host_.spaces = &spaces_;
  }
  bool Start() {
    if (!engine_.Start()) return false;
    // The router is connected only after the engine has started. When the start fails it is never
    // given an engine or a host, so a test must not go on after false.
    router_.Create(&engine_, &host_, [this] { ++rules_saved_; });
    return true;
  }
  ixo_framework::WindowId OpenEngineWindow() {
    // Each window starts with a single "about:blank" tab, which is why tests expect that URL first
    // and treat a list holding nothing else as untouched.
    return engine_.OpenWindowForTesting(1, "Default", "start", "about:blank");
  }
  // The URLs of the engine window's tabs, in order.
  std::vector<std::string> Urls(ixo_framework::WindowId window) const {
    // An unknown window gives an empty list, the same as a window without tabs. Tests that care
    // about the difference look the window up first.
    std::vector<std::string> urls;
    if (const auto* w = engine_.FindWindow(window)) {
      for (const auto& tab : w->tabs) urls.push_back(tab.url);
    }
    return urls;
  }
  bool HasUrl(ixo_framework::WindowId window, const std::string& url) const {
    // The comparison is exact, with no normalising of case or of a trailing slash.
    for (const std::string& u : Urls(window)) {
      if (u == url) return true;
    }
    return false;
  }

  static ixo_engine::IxoStandInFramework::Options Hidden() {
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    return options;
  }

  // The declaration order carries meaning. The router is bound to spaces_ when it is constructed,
  // so spaces_ must come before it. Members are destroyed in reverse, so the router goes away
  // before the host, the Spaces and the engine it was given.
  ixo_engine::IxoStandInFramework engine_;
  FakeSpaces spaces_;
  FakeRouterHost host_;
  IxoUrlRuleRouter router_{spaces_};
  // Raised by the callback given to the router in Start(), once for each time the router asks for
  // the rules to be saved.
  int rules_saved_ = 0;
};

}  // namespace ixo_client
