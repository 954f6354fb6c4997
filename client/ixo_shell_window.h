// IxoShellWindow: the product's own top-level browser window (class
// "IxoClientShell"): a custom frame around the engine browser windows of its
// Spaces, which it hosts as children of its content area. The coordinator owns
// it through the shell table; the window procedure never deletes the object,
// and the destructor gives every hosted engine window back to the desktop
// before it destroys the window. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_browser_host_delegate.h"
#include "ixo_create_space_panel.h"
#include "ixo_create_space_window.h"
#include "ixo_download_items.h"
#include "ixo_download_watch_state.h"
#include "ixo_frame_style.h"
#include "ixo_framed_window.h"
#include "ixo_hosted_shell.h"
#include "ixo_keyboard_hook.h"
#include "ixo_living_downloads.h"
#include "ixo_tab_recency.h"
#include "ixo_page_color.h"
#include "ixo_shell_backdrop.h"
#include "ixo_shell_browser_host.h"
#include "ixo_shell_chrome_metrics.h"
#include "ixo_shell_paint.h"
#include "ixo_shell_corner_caps.h"
#include "ixo_shell_layout_cache.h"
#include "ixo_shell_address_field.h"
#include "ixo_dwm_appearance_host.h"
#include "ixo_chrome_snapshot.h"
#include "ixo_shell_windows_service.h"
#include "ixo_sidebar_actions_adapter.h"
#include "ixo_site_security.h"
#include "ixo_slide_capture_wait.h"
#include "ixo_space_theme_panel.h"
#include "ixo_space_swipe.h"
#include "ixo_status_bubble.h"

namespace ixo_client {

class IxoHistoryPage;

inline constexpr wchar_t kShellWindowClass[] = L"IxoClientShell";

class IxoShellAutomationHost;
class IxoShellWindowHosts;
class IxoShellWindowMenus;
class IxoShellSlideWaitHost;
class IxoShellSplitHost;
class IxoExtensionShelf;
class IxoShellExtensionShelfHost;
class IxoOmniboxSessionAccess;
class IxoShellPaneChrome;
class IxoBookmarkManager;
class PaneChrome;
class IxoRevealVeil;

// Private messages and timers of the shell window.
inline constexpr UINT kMsgModelRefresh = WM_APP + 24;
inline constexpr UINT kMsgPumpReleases = WM_APP + 26;
// kMsgFocusCycle (F6) is the keyboard hook's message, ixo_keyboard_hook.h.
inline constexpr UINT_PTR kTimerReleaseRetry = 1317;
inline constexpr UINT_PTR kTimerCloseVeto = 1326;
inline constexpr UINT kCloseVetoMs = 2000;
// While the window is active and owns a shown dialog.
inline constexpr UINT_PTR kTimerOwnedDialogs = 1328;
inline constexpr UINT kOwnedDialogsMs = 100;
inline constexpr UINT kMsgSlidePoll = WM_APP + 25;
inline constexpr UINT_PTR kTimerSlide = 1309;
// After a Space slide in the performance layout: the pane pages are checked
// again once the incoming page has settled.
inline constexpr UINT_PTR kTimerPaneRefresh = 1324;
inline constexpr UINT kPaneRefreshMs = 250;

// The geometry the window-layout automation verb reports for a window.
struct ShellWindowStateValues {
  RECT content{}, urlField{}, back{}, forward{}, reader{}, sidebarToggle{}, update{},
      bottomBar{}, feedback{}, chat{}, pane{};
  int tabsTop = 0, rowHeight = 0, rowGap = 0, titleBar = 0, sidebarWidth = 0,
      contentMargin = 0, pageMargin = 0;
  // Bounces of the Spaces strip at the ends of the list ("spaceBounces").
  int spaceBounces = 0;
  POINT frameOffset{};  // client origin minus the window's top-left
  std::string backdrop;  // "none", "accent", "mica" or "acrylic"
};

class IxoShellWindow final : public IxoHostedShell,
                             public IxoBrowserHostDelegate,
                             public IxoMediaCardHost,
                             public IxoCreateSpaceShell,
                             public IxoSpaceThemeShell,
                             public IxoNewSpaceThemeEditors {
 public:
  explicit IxoShellWindow(const ShellWindowParams& params);
  ~IxoShellWindow() override;
  IxoShellWindow(const IxoShellWindow&) = delete;
  IxoShellWindow& operator=(const IxoShellWindow&) = delete;

  // The shell window of this thread behind `window`; null for any other
  // window, including a window of the same class in another process.
  static IxoShellWindow* FromHwnd(HWND window);
  // The keyboard focus goes back to the page shown (a closing layer over it).
  bool FocusActiveContent() { return FocusPageZone(); }
  // True when the sidebar has a multi-selection; it drops it once the call
  // posted for it runs (the keyboard hook asks).
  bool ClearSidebarSelection();

  HWND window_handle() const override;
  void RefreshLayout() override;
  void RefreshChrome() override;
  void SyncActiveBrowser(bool forward) override;
  bool FocusInActiveBrowser() const override { return focus_in_active_; }
  void set_focus_in_active_browser(bool focused) override { focus_in_active_ = focused; }
  bool closing() const override { return closing_; }
  std::string CurrentSpaceId() const override { return host_.current_space(); }
  ixo_framework::WindowId ActiveBrowserId() const override;
  std::vector<std::string> SpaceOrder() const override { return host_.order(); }
  std::string WindowThemeJson(ixo_framework::WindowId window) override;
  std::map<std::string, ixo_framework::WindowId> SpaceBrowsers() const override {
    return host_.spaces();
  }
  bool HostsSpace(const std::string& space_id) const override;
  bool PresentSpace(const std::string& space_id) override;
  void InvalidateModel() override;
  void ReselectAfterTabClose(ixo_framework::WindowId window) override;
  void BringToFront() override;
  std::string LastUserSpaceId() const override { return last_user_space_; }
  void AttachSpaceBrowser(const std::string& space_id, ixo_framework::WindowId window,
                          HWND handle) override;
  void AttachSpaceBrowserInBackground(const std::string& space_id,
                                      ixo_framework::WindowId window, HWND handle) override;
  bool RemoveEngineWindow(ixo_framework::WindowId window) override;
  void KeepBehind(HWND front) override { PlaceBelow(front); }
  void NoteDistillable(ixo_framework::TabId tab, bool distillable) override;
  std::string TabKindName(ixo_framework::TabId tab) const override;
  void PlaceArrivingTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  void PickSuccessorTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  void PlaceActiveTab(ixo_framework::WindowId window) override;
  void SetLayoutMode(IxoShellLayoutMode mode) override;
  // The omnibox session writes its text again (ixo_shell_omnibox_host.cc).
  void RefreshAddressText() override;
  void RebuildAppMenu() override;
  bool NeedsDefaultSpace() const override;
  void CloseSpace(const std::string& space_id) override;
  void ReleaseSpace(const std::string& space_id) override;
  void DropSpace(const std::string& space_id) override;
  // Runs the window's Report an Issue command.
  void OpenFeedback() override;
  bool RefreshMediaCard() override;
  void ApplyMediaPlayerSettings(bool enabled, const std::string& mode) override;
  bool OnWindowTabEvent(ixo_framework::WindowId window, int32_t value) override;
  void OnFullscreenChanged(ixo_framework::WindowId window, bool fullscreen,
                           const RECT& bounds) override;
  int32_t FocusAddressField(ixo_framework::WindowId window) override;
  void OnStatusText(ixo_framework::WindowId window, const std::wstring& text) override;
  void OnSuggestionsText(ixo_framework::WindowId window, const std::string& text) override;
  void OnBusyChanged(ixo_framework::WindowId window, int32_t value) override;
  // The engine's contents-fill-the-window flag for one of the window's browsers.
  int64_t OnWindowValue(ixo_framework::WindowId window, int32_t value) override;
  // The presented engine window's contents changed: the window is laid out again.
  void OnContentsChanged(ixo_framework::WindowId window) override;
  bool QueryFrame(ixo_framework::WindowId window, RECT* frame) override;
  bool OnWindowData(int32_t id, const void* data, int32_t a, int32_t b) override;
  void OnTabRequest(ixo_framework::WindowId window, ixo_framework::TabId tab,
                    ixo_framework::TabId opener, const std::string& text) override;
  void ContinueWithProfile(const std::string& profile_id) override;
  std::string PreviousSpaceId() const override { return host_.previous_space(); }
  bool CloseSidebarPopup() override;
  bool CloseOverlay() override;
  bool HasSidebarPopup() const override;
  bool HasOverlay() const override;
  bool HasSidebarDrag() const override;
  bool CancelSidebarDrag() override;
  bool CloseIncognitoIfLastTab() override;
  // Offers to close the incognito Space this (ordinary) window shows.
  void CloseCurrentIncognitoSpace();

  // Asks every hosted browser to close; see the .cc for the order.
  void Close();
  void CheckCloseVeto();
  void PumpSpaceReleases();
  void ForgetCloseAsked(const std::string& space_id);
  // F6's focus cycle through the address field, the sidebar and the page:
  // 0 forward, 1 backward, 2 out of the sidebar to the page.
  void CycleFocus(WPARAM direction);
  // The window rectangle (left, top, width, height); false without a window.
  bool GetBounds(int* x, int* y, int* width, int* height) const;
  // Moves and sizes without activating; a DPI change the move causes keeps
  // the size asked for. False without a window or when the move failed.
  bool SetBounds(int x, int y, int width, int height);
  // What UI Automation is told: the hit list changed, and which entry
  // (-1: none) the sidebar's keyboard focus is on.
  void NoteHitRectsChanged();
  void NotifySidebarFocus(int index, bool raise);
  // Null before the window exists.
  IxoShellAutomationHost* automation() { return automation_.get(); }
  // Where the focus was when the window was last deactivated (kFocusZone*).
  int remembered_focus_zone() const { return remembered_focus_zone_; }
  // Tests that lay out sizes below the window's minimum turn the floor off.
  void set_size_floor_for_testing(bool on) { size_floor_ = on; }
  static constexpr int kFocusZoneNone = 0;
  static constexpr int kFocusZoneAddress = 1;
  static constexpr int kFocusZoneSidebar = 2;
  static constexpr int kFocusZoneSidePanel = 3;

  IxoBrowserHost& host() { return host_; }
  const IxoBrowserHost& host() const { return host_; }
  int64_t shell_id() const { return params_.shell_id; }
  // The coordinator's window commands; null when the window was made without.
  ShellCommandsHost* commands() const { return params_.commands; }
  // What the window was made with: its engine, cache and coordinator services.
  const ShellWindowParams& params() const { return params_; }
  RECT content_rect() const;

  // The parts reached through host interfaces (caption, strip, floating sidebar).
  IxoShellWindowHosts* hosts() { return hosts_.get(); }
  // The application menu and the chrome's context menus; null without a window.
  IxoShellWindowMenus* menus() { return menus_.get(); }
  int layout_mode() const { return layout_mode_; }
  // Geometry (ixo_shell_window_layout.cc).
  void FillLayoutInput(ShellLayoutInput* out, bool allowFloating) const;
  void ComputeLayout(IxoShellLayout* out, bool allowFloating) const;
  // Client edges to the content rectangle (left, top, right, bottom) for a
  // client of the given size.
  RECT ContentInsets(int clientWidth, int clientHeight) const;
  void ApplyLayout();
  // Tells the surface coordinator that this window's content slot moved.
  void NoteContentLayoutChanged();
  void PlaceBrowser(const IxoShellLayout& layout);
  // Whether the address field belongs on screen now: not over a fullscreen
  // page, an open inline create-Space form or folder preview, nor in a
  // performance layout whose sidebar is hidden.
  bool AddressFieldWanted() const;
  // Shows or hides the field as AddressFieldWanted says.
  void SyncAddressFieldShown();
  void SidecarBounds(RECT* out);
  // Bits 1, 2, 4, 8 of the page card's rounded corners; `radius` gets S(8).
  int ContentCornerMask(int* radius);
  bool IsCardLayout() const { return layout_mode_ != kIxoShellLayoutPerformance; }
  void SetSidecar(bool open, int widthDip);
  // The surface coordinator's word that a side surface (the sidecar pane)
  // is open beside the presented page: the window lays itself out again.
  void SetSurfaceOpen(bool open);
  const ShellSidecarState& sidecar_state() const { return sidecar_; }
  void SetSidebarHidden(bool hidden);
  // The docked sidebar's width (DIP) and hidden flag: the one copy the
  // layout, the hosts and the width drags read and write.
  int sidebar_width() const { return sidebar_width_; }
  void set_sidebar_width(int width) { sidebar_width_ = width; }
  // A sidebar hidden in another layout is not hidden in the comfortable one,
  // whose tabs run across the title band; it is hidden again on the way back.
  bool sidebar_hidden() const {
    return sidebar_hidden_ && layout_mode_ != kIxoShellLayoutComfortable;
  }
  void set_sidebar_hidden(bool hidden) { sidebar_hidden_ = hidden; }
  bool IsIncognito() const;
  void WindowStateValues(ShellWindowStateValues* out) const;
  // The engine said the tab's page can be shown as an article.
  bool IsTabDistillable(ixo_framework::TabId tab) const { return distillable_.count(tab) != 0; }
  // The main address field's edit control while it exists; null otherwise.
  HWND AddressEditHwnd() const;
  const IxoShellLayoutCache& layout_cache() const { return layout_cache_; }

  // Spaces (ixo_shell_window_spaces.cc).
  int SwitchSpace(const std::string& space_id);
  bool ShowBrowser(ixo_framework::WindowId browser, bool activate);
  void PlaceBelow(HWND other);
  // Under Wine a window just shown behind another comes up over it as it
  // paints its first frames, without a message: it goes back below.
  void KeepBelowRevealTarget();
  // Hidden behind the sign-in gate, or made there, the window is held hidden
  // until Reveal, once the user may use it.
  void HideForGate() override;
  void Reveal() override;
  // The coordinator's one hiding of a window; no caller is named for it yet.
  void HideOnce();
  bool hold_hidden() const { return hold_hidden_; }
  bool HeldByGate() const override { return hold_hidden_; }
  bool destroying() const { return destroying_; }
  bool IsSpaceTransitionActive();
  // The windows a Space slide swaps wait for the slide's end.
  bool HasSlidePair() const { return slide_new_browser_ || slide_old_browser_; }
  // The strip's laid-out pips; 0 without a strip.
  int StripItemCount();
  void ArmSpaceSlide(const std::string& space_id, int64_t browser_id);
  // The address field has no place now: a fullscreen page, the create form,
  // the performance layout's hidden sidebar or a running slide.
  bool IsChromeBlocked() const;
  bool SlidesForward(const std::string& space_id);
  // Settles the windows of a Space switch: the incoming one in the page's
  // place, the outgoing one hidden, the focus on the page.
  void FinishSpaceSlide();
  // Covers the content with the veil while a native page shows there.
  void VeilContentForSwitch();
  // Hides the veil at once: the window moved or changed size under it.
  void LiftVeil();
  void set_clock(std::function<int64_t()> now) { now_ = std::move(now); }
  IxoContentSlideAccess* content_slide() { return slide_.get(); }
  // Tests drive the slide's wait against a slide that only moves when told.
  void set_content_slide_for_testing(std::unique_ptr<IxoContentSlideAccess> slide) {
    slide_ = std::move(slide);
  }
  IxoMediaCardAccess* media_card() { return media_card_.get(); }
  IxoCornerCaps& corner_caps() { return *caps_; }
  IxoStatusBubble& status_bubble() { return *bubble_; }

  // Child-window refresh (ixo_shell_window_refresh.cc).
  void SyncChildWindows();
  void ScheduleSplitHover();
  void NoteTabActivated(int tab);
  // The tab's recency stamp; 0 for a tab never noted.
  uint64_t TabLastActiveTick(int tab) const { return tab_recency_.Seq(tab); }
  // The tab the sidebar marks as active; 0 when none.
  int SelectedTabId() const { return SidebarActiveTabId(); }
  // Whether Ctrl+Tab also offers the tabs of the window's other Spaces.
  bool TabSwitcherIncludesAllSpaces() const;
  size_t recent_tab_count() const { return tab_recency_.size(); }
  // Tabs of the presented window that opened since the last refresh.
  void RefreshTabRecency();
  // The sidebar's rows and its running drag, as the window layout verb reports
  // them.
  base::ListValue SidebarRowsJson() const;
  base::DictValue SidebarDragJson() const;
  // The states of the window's parts that its automation layout state
  // embeds: "livingDownloads" ("[]" without downloads) and "miniPlayer"
  // ("{}" without a media card) (ixo_shell_window_media_card.cc).
  base::DictValue ComponentStatesJson() const;

  // Gestures (ixo_shell_window_gestures.cc).
  bool SwitchSpaceBy(int step);
  bool OnSideButton(POINT client, bool forward, bool anywhere);
  bool IsInSideButtonArea(POINT client);
  bool OnShiftWheel(POINT client, int delta, bool fromFloatingSidebar);
  bool OnSwipeWheel(POINT client, bool horizontal, int delta, bool fromFloatingSidebar);
  bool IsInSwipeArea(POINT client, bool fromFloatingSidebar);

  // Agent windows and temporary Spaces (ixo_shell_window_agent.cc).
  bool IsAgentDriven() const override;
  void SetAgentDriving(bool driving) override;
  void BeginTemporarySpace(const std::string& space_id, ixo_framework::WindowId browser,
                           HWND handle, const AgentSpaceSummary& summary);
  void EndTemporarySpace(const std::string& return_to);
  void CommitSpaceHandover();
  void ShowAgentWindow(bool show, const RECT* over, HWND owner);
  HWND ReleaseAgentBrowser();
  void TakeBackAgentBrowser(HWND handle);
  void ForegroundUnlessAgent(bool skip);
  const std::string& temporary_space() const { return temporary_space_id_; }
  // IxoHostedShell's agent tasks, over the operations above.
  bool IsAgentShell() const override { return params_.agent; }
  std::string HandedOverTask() const override { return temporary_task_id_; }
  // The task whose browser is still on its way back to the agent: once handed
  // back, the task is shown nowhere and any window may list and watch it.
  std::string PreviousHandedOverTask() const override { return return_task_id_; }
  HWND DetachAgentBrowser(bool reuse, HWND target) override;
  void ReattachAgentBrowser(HWND browser) override { TakeBackAgentBrowser(browser); }
  void AdoptAgentBrowser(const std::string& space_id, ixo_framework::WindowId window,
                         HWND browser, const std::string& task_id) override;
  void ReturnAgentBrowser(const std::string& restore_space_id) override;
  void ShowAgentShell(bool show, const RECT* over, HWND owner) override {
    ShowAgentWindow(show, over, owner);
  }
  void ActivateUnlessAgent() override { ForegroundUnlessAgent(false); }
  void CloseShell() override { Close(); }

  // IxoBrowserHostDelegate and IxoMediaCardHost (ixo_shell_window_delegate.cc).
  HWND Hwnd() override { return window_handle(); }
  int Scale(int n) override { return MulDiv(n, dpi_, 96); }
  void CurrentPalette(IxoPalette* out) override;
  // The palette of the Space shown here before any preview or cross-fade:
  // the Space manager's; without it the appearance preferences, else a built-in look.
  IxoPalette SpacePalette();
  // As SpacePalette, with an incognito window's fixed dark look.
  IxoPalette ShownSpacePalette();
  // The current palette, its text picked again for the page's own colour
  // when a card layout shows one.
  IxoPalette ContentPalette();
  void ContentBounds(RECT* out) override;
  // The split pane showing the tab, in client coordinates; false when no
  // pane of the presented split shows it.
  bool PaneRectOfTab(ixo_framework::TabId tab, RECT* out);
  void WindowBounds(RECT* out) override;
  HFONT UiFont() override;
  ixo_framework::IxoFramework* Framework() override { return params_.framework; }
  bool IsAgentWindow() override { return params_.agent; }
  void Relayout() override { ApplyLayout(); }
  void RefreshChildren() override;
  void WillPresentSpace(const std::string& space_id, int64_t browser_id) override;
  bool IsSlideActive() override;
  void SetSlideWindows(HWND incoming, HWND outgoing) override;
  void CompleteStripSwap() override;
  void SpaceBrowserChanged(const std::string& space_id, int64_t browser_id) override;
  void DidPresentSpace(const std::string& space_id) override;
  void ResetAddressField() override;
  void InvalidateAddressField() override;
  void FocusAfterMark() override;
  bool FocusPaneChrome() override;
  bool DeferSpaceRelease(const std::string& space_id) override;
  void HostedBrowserIds(std::vector<int64_t>* out) override;
  void ShownTabIds(std::vector<int>* out) override;
  void CurrentBrowserId(int64_t* out) override { *out = ActiveBrowserId(); }
  void TabTitle(std::wstring* out, int64_t browser_id, int tab_id) override;
  int Dpi() override { return dpi_; }
  void InvalidateSidebar() override;
  void InvalidateCard() override;
  void ActivateMediaTab(int64_t browser_id, int tab_id) override;
  void SetCapture(bool capture) override;

 private:
  void InvalidateFloatingPanel();
  // Finds the object in GWLP_USERDATA, stored at WM_NCCREATE and cleared at
  // WM_NCDESTROY; what a handler throws is logged and gets the default handling.
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  // One handler per group of messages; each answers true with *result set
  // when the message is done, false when the default handling follows.
  bool RouteToParts(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  bool OnFrameMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  bool OnFocusMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  bool OnActivate(WPARAM wp, LPARAM lp);
  bool OnPointerMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  bool OnTimerMessage(UINT msg, WPARAM id, LRESULT* result);
  bool OnPrivateMessage(UINT msg, WPARAM wp, LRESULT* result);
  bool OnLifetimeMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // The window procedure's typed handlers (ixo_shell_window.cc).
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnDpiChanged(WPARAM wp, const RECT* suggested);
  void OnSettingChange(UINT msg, WPARAM wp, LPARAM lp);
  // activated: the window taking the activation; may be null.
  void OnDeactivate(HWND activated);
  // True when a remembered focus zone took the focus back.
  bool RestoreFocusZone();
  // What gives the window the focus: WM_SETFOCUS, or an activation.
  enum class FocusCause { kWindowFocus, kClickActivation, kKeyboardActivation };
  void RestorePageFocus(FocusCause cause);
  // An open screenshot editor or area overlay of this window takes the focus.
  bool FocusScreenshotOverlay();
  bool StripSwitchPending();
  bool RefusesSpaceGestures();
  LRESULT OnMouseActivate();
  void OnActivateApp(bool active);
  // The focus goes to the presented page; false when there is none.
  bool FocusPageZone();
  // The focus cycle's page zone: the browser host's focus of the page shown.
  void FocusPageForCycle();
  // The address field takes the focus; false when it cannot.
  bool FocusAddressZone();
  bool AddressFieldHasFocus();
  // Placement of a window made for an agent, a new-window anchor or an
  // incognito cascade; true when the point was used.
  bool PlaceAtAnchor(int* x, int* y, int* width, int* height);
  void CascadeIncognito(int* x, int* y, int* width, int* height);
  void CreateShellWindow();
  void Paint();
  // What the sidebar view draws over the finished chrome.
  void PaintAfterChrome(HDC dc);
  void NoteSpaceShown();

  ShellWindowParams params_;
  HWND hwnd_ = nullptr;
  IxoBrowserHost host_;
  IxoCustomFrame frame_;
  IxoFrameStyle style_{};
  IxoShellLayoutMode layout_mode_{};
  int dpi_ = 96;
  bool destroying_ = false;
  // Raised while the window moves itself (SetBounds, agent showing).
  bool programmatic_move_ = false;
  bool size_floor_ = true;
  int remembered_focus_zone_ = kFocusZoneNone;
  bool app_active_ = false;
  bool app_active_known_ = false;
  std::unique_ptr<IxoShellAutomationHost> automation_;
  bool closing_ = false;
  bool close_pending_ = false;
  bool model_dirty_ = false;
  bool model_refresh_posted_ = false;
  // Timer 1324 runs after a Space switch: the content's top corners stay
  // square until it ends.
  bool pane_refresh_pending_ = false;
  // A restack posted for a size change has not run yet: a live resize's
  // many size steps share it.
  bool size_restack_posted_ = false;
  bool focus_in_active_ = false;
  // A press in the top bar gave the address field the focus; cleared when
  // the window loses the focus.
  bool field_pressed_ = false;
  std::deque<std::string> pending_releases_;
  // Released browsers the pump has asked the engine to close.
  std::set<ixo_framework::WindowId> release_asked_;
  std::string last_user_space_;
  std::set<ixo_framework::TabId> distillable_;

  // Created once the window exists; destroyed before it.
  std::unique_ptr<IxoShellWindowHosts> hosts_;
  std::unique_ptr<IxoShellWindowMenus> menus_;
  // The sidebar view's way to the coordinator (ixo_shell_window_sidebar.cc);
  // outlives the view, which the hosts own.
  void CreateSidebarView();
  void RefreshSidebarView();
  std::unique_ptr<IxoSidebarActionsAdapter> sidebar_actions_;

  // Painting (ixo_shell_window_paint.cc).
 public:
  // The chrome of one frame into the back buffer's DC.
  void PaintWindow(HDC dc, const IxoPalette& palette);
  // The chrome into another DC, leaving what the paints keep untouched.
  void PaintChrome(HDC dc);
  // A picture of the window for a width drag: its chrome painted as an image
  // (no caption buttons, the address text drawn) and the page copied from the
  // screen. Null when minimized, invisible or empty; the caller owns it.
  HBITMAP TakeResizeSnapshot();
  // The chrome laid out for the floating sidebar, into its DC; the caller
  // holds the floating layout. Answers where the avatar image was drawn.
  RECT PaintFloatingChrome(HDC dc, const IxoPalette& palette);
  // The backdrop pass over the back buffer's bits.
  void ComposeBackdrop(const IxoPalette& palette);
  // The 32-bit top-down buffer the window's paints go through.
  const IxoShellBackBuffer& back_buffer() const { return back_buffer_; }
  // The colour of the active page, faded; absent without one.
  std::optional<COLORREF> PageColor();
  // The bookmarks bar's hit list of the last paint.
  const std::vector<BookmarkBarHit>& bookmark_hits() const { return chrome_.bookmarks.hits; }
  IxoPageColorFade& page_color_fade() { return page_fade_; }
  IxoShellLayout PaintLayout() const;
  // The font the chrome paints in; the sidebar's titles are drawn in it.
  HFONT chrome_font() { return paint_fonts_.For(dpi_).chrome; }
  // The font the chrome letters the chat pill with.
  HFONT chat_font_for_testing() { return paint_fonts_.For(dpi_).chat; }

 private:
  // What the client area is filled with under the chrome: the Space's surface.
  COLORREF SurfaceFill();
  ShellPaintInput PaintInputFor(const IxoShellLayout& layout, const IxoPalette& palette);
  // A partial paint in progress leaves `rect` alone.
  bool PaintMisses(const RECT& rect) const;
  // The bookmarks bar's entries while the layout shows the bar.
  void FillBookmarkBarEntries(const IxoShellLayout& layout, std::vector<BookmarkBarEntry>* out);
  // Shows, moves or hides the strip's hover card after a paint.
  void UpdateStripHoverCard(HDC dc);
  IxoShellBackBuffer back_buffer_;
  IxoPageColorFade page_fade_{[] { return static_cast<uint64_t>(GetTickCount64()); }};
  ShellChromeResult chrome_;
  RECT painted_bookmarks_bar_{};  // where chrome_'s chips were drawn
  ShellPaintFonts paint_fonts_;
  RECT paint_rect_{};
  // The address field's focus and emptiness as last asked (a message each);
  // a partial repaint away from the field lays out and draws with these.
  mutable bool field_focused_ = false;
  mutable bool field_empty_ = true;
  mutable bool field_state_read_ = false;
  // The layout the paint in progress draws, shared by its passes.
  const IxoShellLayout* painting_layout_ = nullptr;
  bool translucent_ = false;
  bool header_tinted_ = false;
  // The active tab is in a split or group of the presented browser.
  bool page_themed_ = false;
  // Layout, Spaces, gestures and agent state (the files named above).
  void OnSlideTimer();
  // One slide frame straight to the window, outside WM_PAINT.
  void PaintSlideFrameNow();
  // True when a gesture took the wheel message.
  bool OnWheelMessage(UINT msg, WPARAM wp, LPARAM lp);
  mutable IxoShellLayoutCache layout_cache_;  // a memo of the calculator
  ShellSidecarState sidecar_{};
  bool sidebar_hidden_ = false;
  int sidebar_width_ = 240;
  bool security_known_ = false;
  IxoSiteSecurityTracker site_security_;
  RECT last_content_{};
  std::function<int64_t()> now_;
  std::unique_ptr<IxoContentSlideAccess> slide_;
  std::unique_ptr<IxoMediaCardAccess> media_card_;
  std::unique_ptr<IxoCornerCaps> caps_;
  std::unique_ptr<IxoStatusBubble> bubble_;
  HFONT ui_font_ = nullptr;  // owned; made for ui_font_dpi_
  int ui_font_dpi_ = 0;
  HWND slide_new_browser_ = nullptr;
  HWND slide_old_browser_ = nullptr;
  // A still picture over the content while a native page takes the engine
  // page's place after a Space switch; made on first need.
  std::unique_ptr<IxoRevealVeil> veil_;
  bool reveal_on_present_ = false;
  HWND reveal_insert_after_ = nullptr;
  // The window this one was revealed right below, until this one is activated.
  HWND kept_below_ = nullptr;
  int shift_wheel_total_ = 0;
  bool wheel_shift_only_ = false;
  bool side_button_taken_ = false;  // the last side-button press was used  // Shift alone held for the wheel message
  SpaceSwipeRecognizer swipe_;
  std::string temporary_task_id_;
  std::string temporary_space_id_;
  std::string space_before_temporary_;
  std::string return_task_id_;
  std::string return_space_id_;
  bool agent_driving_ = false;
  bool agent_window_shown_ = false;
  void PresentQuietly(const std::string& space_id, ixo_framework::WindowId browser, HWND handle);
  // Hands every watched agent's browser back, the one shown included.
  void GiveBackLentBrowsers();
  // The user's Space a window shows once a watch is over: `return_to`, else
  // the one shown before the watch, else the first that is not an agent's.
  std::string UserSpaceAfterWatch(const std::string& return_to) const;
  // After a refused close: the lent browser given back at the close left
  // nothing in front, so the window's own Space comes back.
  void PresentOwnSpaceAfterVeto();
  int CurrentTabId() const;
  // The tab the sidebar view shows as active after its last refresh.
  int SidebarActiveTabId() const;
  // The tab switcher's order: stamped on activation and for tabs that
  // opened in the background.
  IxoTabRecency tab_recency_;
  bool last_strip_wide_ = true;
  bool hold_hidden_ = false;
  // The gate came while the window was closing: a refused close leaves it
  // open, and it goes behind the gate then.
  bool gate_came_while_closing_ = false;
  bool hidden_once_ = false;

  // The address field's site-security cue and the page-icon rule's address
  // state (ixo_shell_window_site_security.cc).
 public:
  // Asks the engine again when the window, its active tab or that tab's page
  // changed; repaints the field when the answer did.
  void RefreshSiteSecurity(int64_t window_id, int64_t tab_id);
  // The "Not secure" chip in the address field; empty while it does not show
  // or has no room.
  RECT NotSecureChipRect(const IxoShellLayout& layout);
  // The cue as the user sees it (the chip, else the page icon) and whether it
  // warns of insecure content on an https page; empty and false while hidden.
  RECT SecurityCueRect();
  bool SecurityCueDanger();
  // The main address field holds the keyboard focus; its shown text.
  bool AddressFieldFocused() const;
  std::wstring AddressFieldText() const;
  bool AddressFieldEmpty() const;

 private:
  bool SecurityCueShown();
  int not_secure_width_ = 0;  // of the chip's text, measured for not_secure_dpi_
  int not_secure_dpi_ = 0;
  std::wstring not_secure_text_;

  // Page colour of the active tab (ixo_shell_window_page_color.cc).
 public:
  static constexpr UINT_PTR kTimerPageColor = 1322;
  static constexpr UINT kPageColorTickMs = 10;
  // The theme colour the active page declares; false when none.
  bool ActivePageThemeColor(COLORREF* out);
  // The refresh pass's page-colour step: starts, restarts or stops the fade;
  // `tab`: the active tab; `readerShown`: it shows the reader view.
  void SyncPageColor(int tab, bool readerShown);
  // Timer 1322: ends the fade after 250 ms and repaints the header rows.
  void PageColorTick();

 private:
  int page_color_tab_ = 0;  // the tab whose colour the fade holds

  // Window title, reveals across Spaces, the slide's wait for the page's
  // capture and the sidebar's agent lock (ixo_shell_window_title.cc,
  // _spaces.cc, _slide_wait.cc, _agent.cc).
 public:
  // The title from the active tab, else the catalogue's; never empty.
  void RefreshWindowTitle();
  const std::wstring& window_title() const { return window_title_; }
  void RevealInSpace(const std::string& space_id, const std::string& item,
                     const std::string& detail);
  void OpenPinned(const std::string& item, const std::string& detail);
  void CompletePendingReveal(const std::string& space_id, bool discard_other);
  // Null only before the window is built.
  IxoShellAddressField* address_field() { return address_field_.get(); }
  void SetAddressField(std::unique_ptr<IxoShellAddressField> field);
  IxoSlideCaptureWait& slide_capture_wait() { return *slide_wait_; }
  IxoShellSlideWaitHost& slide_wait_host() { return *slide_wait_host_; }
  // The engine's captured page; true when it was this window's request.
  bool OnSlideCapture(int32_t request_id, const void* pixels, int width, int height);

 private:
  friend class IxoShellSlideWaitHost;
  struct PendingReveal {
    std::string space, item, detail;
  };
  void OnSlidePoll();
  void SyncAgentLock();
  std::optional<PendingReveal> pending_reveal_;
  std::wstring window_title_;
  std::unique_ptr<IxoShellAddressField> address_field_;
  std::unique_ptr<IxoShellSlideWaitHost> slide_wait_host_;
  std::unique_ptr<IxoSlideCaptureWait> slide_wait_;
  // Side panel and side surfaces of the current browser
  // (ixo_shell_window_surfaces.cc).
 public:
  // The keyboard focus is in the visible side panel or one of its children.
  bool IsSidePanelFocused() const;
  // The panel has the focus, or had it last and the focus left the window;
  // no caller is named for it yet.
  bool ShouldFocusSidePanel() const;
  // Gives the visible side panel the keyboard focus; false when there is none.
  bool FocusSidePanel();
  // Back or forward in the surface that stands for the current browser; back
  // without history dismisses it. False when no surface stands for it.
  bool NavigateSurface(bool forward);
  // The engine state of that surface: the cached record, else a fresh one in
  // *scratch; null when no surface stands for the browser or none is known.
  const ixo_framework::WindowSnapshot* FocusedSurfaceSnapshot(
      ixo_framework::WindowSnapshot* scratch) const;
  bool page_panel_had_focus() const { return page_panel_had_focus_; }
  // The side surface shown for the active browser when there is one, else
  // the active browser: what the address field is about.
  ixo_framework::WindowId FocusedSurfaceId() const;
  // Closes what stands over the sidebar's active tab: its own side surfaces
  // when it shows a reader or has any, else a peek over its pane.
  bool DismissActiveTabSurface();
  // The address field took the keyboard: the side surface no longer has it
  // to get back, and the engine hears of the field's focus for the page and
  // for the surface standing for it.
  void NoteFieldFocused();
  // A press in the top bar is giving the address field the focus: until the
  // window loses the focus, it keeps it rather than handing it to the page.
  void NoteAddressFieldPressed() { field_pressed_ = true; }
  // The engine hears of the field's focus for the page and the surface
  // standing for it, so their popups close (moves, presses outside them).
  void NotifyFieldFocus();
  // The keys go to the presented page, or to the side surface that holds
  // the focus while this window is in the foreground.
  void FocusPage();
  // The open-location command: the field takes the keys with its text
  // selected, or the floating bar opens where the field is not on screen.
  void FocusOmnibox();
  void ForgetSurfaceFocus() { page_panel_had_focus_ = false; }

 private:
  bool page_panel_had_focus_ = false;
  // Closes, with nothing chosen, the window's pop-ups that would stay on
  // screen over the sign-in gate (ixo_shell_window_spaces.cc).
  void ClosePopupsForGate();

  // Split chip and pane grip (ixo_shell_window_split.cc).
 public:
  // Timer 1318: shows, moves or hides the chip and grip of the active split.
  void UpdateSplitHover();
  // Hides the chip, and the grip unless a pane drag runs.
  void HideSplitChrome();
  // Timer 1447: the pane drag's hand-off to the sidebar's tab drag.
  void SidebarHandoffTick();
  // Made on first use once the window exists; null before.
  IxoShellSplitHost* split_host();

 private:
  std::unique_ptr<IxoShellSplitHost> split_;

  // Creating a Space and editing a Space's theme
  // (ixo_shell_window_create_space.cc).
 public:
  // What the window's strip opens to create a Space.
  IxoCreateSpaceSurfaces* create_space_surfaces() { return &create_space_surfaces_; }
  // A press on the strip's add button; false when the point is not on it.
  bool PressStripAddButton(POINT client);
  // The Space theme panel for the current Space, below the window's top
  // edge; returns once it has closed. Nothing without a Space or while an
  // agent drives the window.
  void ShowCurrentSpaceTheme();
  // The same for `space_id`, anchored at `anchor` (screen).
  void ShowSpaceThemeAt(const RECT& anchor, const std::string& space_id);
  // Closes the create-Space flyout and window of this window.
  void CloseCreateSpaceSurfaces();
  // The inline form follows the sidebar, and closes where there is none.
  void PlaceCreateSpaceForm();
  // Closes the inline form at once (a Space switch).
  void CancelCreateSpaceForm();
  // The window shows a Space: a submitted form's colours give way to it.
  void EndCreateSpacePreview();

  // IxoCreateSpaceShell.
  HWND ShellHwnd() override { return hwnd_; }
  int64_t ShellId() override { return params_.shell_id; }
  std::string CreateSpaceCurrentSpaceId() override { return host_.current_space(); }
  IxoPalette CurrentPalette() override;
  bool HasTranslucentBackdrop() override { return translucent_; }
  IxoSpacesHost* SpacesHost() override { return params_.spaces; }
  IxoAppearanceSource* AppearanceSource() override { return params_.appearance; }
  IxoNewSpaceThemeEditors* NewSpaceThemeEditors() override;
  void CreateProfile(const std::string& name_utf8) override;
  void SubmitCreateSpace(const NewSpaceRequest& request) override;
  void CancelCreateSpace() override;
  void PreviewCreateSpaceTheme(const std::string& theme_id, int32_t saturation) override;
  void PreviewCreateSpacePalette(const std::string& theme_id, const SpaceTheme& theme) override;
  void PreviewCreateSpaceIcon(const std::string& icon_ref) override;

  // IxoSpaceThemeShell (Hwnd and CurrentPalette above).
  IxoSpaceThemeSpaces* ThemeSpaces() override { return params_.theme_spaces; }
  IxoSpaceThemeAppearance* ThemeAppearance() override { return params_.theme_appearance; }

  // IxoNewSpaceThemeEditors.
  IxoPopover* OpenNewSpaceThemePanel(HWND owner, const RECT& anchor_screen,
                                     NewSpaceThemeRequest request) override;
  // The placement pairs kept for the window's engine windows
  // (ixo_shell_window_placement.cc).
 public:
  // Records where the shell sits for the presented engine window's rectangle.
  void RememberPlacement();
  void set_in_size_move(bool moving) { in_size_move_ = moving; }

 private:
  std::map<HWND, RECT> placement_by_engine_window_;
  bool in_size_move_ = false;
  // Pinned extensions and the extensions popover (ixo_shell_window_extensions.cc).
 public:
  // Made on first use; empty until the first refresh.
  IxoExtensionShelf& extension_shelf();
  int ShelfShownCount() const;
  // The chat bar can open: the built-in sidebar extension that serves it is
  // installed, and the window is not private.
  bool ChatAvailable() const;
  // Rebuilds the shelf from the engine's list of the active browser.
  void RefreshExtensionShelf() override;
  void RepaintForPreviews() override;
  // The in-shelf form over the chrome.
  void PaintExtensionShelfOver(HDC dc, const IxoShellLayout& layout, const IxoPalette& palette);
  // The shelf entries as the address field's strip paints them.
  std::vector<PinnedExtensionIcon> PinnedExtensionIcons() const;
  // The shelf geometry JSON; with `floatingPanel` in the floating panel's
  // coordinates when that panel exists.
  std::string ExtensionShelfJson(bool floatingPanel);
  // The extensions button and the shelf slots (client rectangles).
  void ToggleExtensionsPopover(const RECT& buttonClient, int32_t activeTab,
                               const IxoPalette& palette);
  // The slot under `client` runs its action, or opens its menu when the
  // action is disabled; the right click always opens the menu.
  void PressExtensionSlotAt(const IxoShellLayout& layout, POINT client, int32_t activeTab);
  void ShowExtensionMenuAt(const IxoShellLayout& layout, POINT client);
  void ShowExtensionMenu(int slot, const RECT& slotClient);

 private:
  std::unique_ptr<IxoShellExtensionShelfHost> shelf_host_;
  std::unique_ptr<IxoExtensionShelf> shelf_;

 private:
  // Outlives the strip, which the hosts own.
  IxoCreateSpaceSurfacesImpl create_space_surfaces_;

  // Header metrics and the bookmarks bar and reader button flags
  // (ixo_shell_window_metrics.cc).
 public:
  void RefreshChromeMetrics();
  const ShellChromeMetrics& chrome_metrics() const { return chrome_metrics_; }

 private:
  std::optional<int> MeasurePillText(const std::wstring& text);
  ShellChromeMetrics chrome_metrics_;
  PillFont pill_font_;

  // The window's system look and the geometry answers that depend on it
  // (ixo_shell_window_appearance.cc).
 public:
  // Dark mode, system backdrop or accent acrylic, frame and caption colour
  // from the Space's palette and the preferences; sets translucent_.
  void ApplyWindowAppearance();
  void BackdropName(std::string* out) const;
  bool backdrop_active() const { return appearance_ && appearance_->backdrop_active(); }
  int overlay_floor_alpha() const { return appearance_ ? appearance_->overlay_floor_alpha() : 128; }
  bool header_tinted() const { return header_tinted_; }
  bool page_themed() const { return page_themed_; }
  // Whether the active tab belongs to a split or group entry of `browser`
  // (and the contents do not fill the window).
  bool ActiveTabInEntry(ixo_framework::WindowId browser) const;
  ixo_framework::WindowId PageBrowserId() const;
  // The colour behind the page card for side surfaces, opaque ARGB (or the
  // overlay colour while a backdrop shows in the performance layout).
  uint32_t CardBackdropColor();
  bool IsCursorOverSidebar();
  // Wine has no DWM backdrops: tests answer its calls. Not owned; null
  // restores the window's own DWM calls.
  void set_appearance_host_for_testing(IxoShellAppearance::Host* host);
  void set_foreground_override_for_testing(std::optional<bool> foreground) {
    foreground_override_ = foreground;
  }

  // Chrome change tracking (ixo_shell_window_chrome_changes.cc).
  void TakeChromeSnapshot(ChromeSnapshot* out);
  // Repaints only what differs between `previous` and the chrome now.
  void InvalidateChromeChanges(const ChromeSnapshot& previous);
  // The model refresh: the child windows follow the models, and what the
  // chrome shows differently from the last refresh is painted again.
  void RefreshModelChrome();
  // A refresh still waiting for its posted message runs now.
  void RefreshModelNow() {
    if (model_dirty_) RefreshModelChrome();
  }

 private:
  // After a repaint of the whole window: what it shows is what the next
  // model refresh compares with.
  void RememberChromeShown();
  // What the chrome showed after the last model refresh; none before the first.
  std::optional<ChromeSnapshot> last_chrome_;
  std::unique_ptr<IxoDwmAppearanceHost> dwm_host_;
  std::unique_ptr<IxoShellAppearance> appearance_;
  std::optional<bool> foreground_override_;

  // The agent pill and the media card inside the chrome paint
  // (ixo_shell_window_agent_pill.cc).
 public:
  void PaintAgentStatus(HDC dc, const RECT& pill, const IxoPalette& palette, bool hovered);

 private:
  class ChromeParts final : public IxoChromeParts {
   public:
    explicit ChromeParts(IxoShellWindow& shell) : shell_(shell) {}
    void PaintAgentStatus(HDC dc, const RECT& pill, const IxoPalette& palette,
                          bool hovered) override;
    void PaintMediaCard(HDC dc, const RECT& band, const IxoPalette& palette) override;
    // The caption's part of the top bar, the strip, the rows (the strip's
    // active tab in the page palette) and the shelf (ixo_shell_window_paint.cc).
    void PaintTopBarExtras(HDC dc, bool paintButtons) override;
    void UpdateCaption() override;
    void PaintStrip(HDC dc, const IxoShellLayout& layout, const IxoPalette& palette) override;
    void PaintSidebar(HDC dc, const IxoShellLayout& layout, const IxoPalette& palette,
                      const IxoPalette* pagePalette) override;
    void PaintExtensionShelf(HDC dc, const IxoShellLayout& layout,
                             const IxoPalette& palette) override;
    // The download cue and progress bar (ixo_shell_window_downloads.cc).
    void PaintDownloadsIndicator(HDC dc, const RECT& box, COLORREF glyph, COLORREF accent,
                                 COLORREF backdrop, int dpi) override;
    // The address bar's field follows the layout; its chip and hint paint
    // with the chrome (ixo_shell_window_pane_chrome.cc).
    void LayoutAddressField() override;
    void PaintAddressChips(HDC dc) override;
    // A folder chip of the bookmarks bar draws its icon as the sidebar's
    // folder rows do (ixo_shell_window_paint.cc).
    void DrawIconRef(HDC dc, const RECT& box, const std::string& icon_ref,
                     COLORREF colour) override;
    // The horizontal tab strip's new-tab button, as the sidebar view laid it out.
    RECT NewTabRect() const override;

   private:
    IxoShellWindow& shell_;
  };
  ChromeParts chrome_parts_{*this};

  // The native pages over the content and the omnibox session their address
  // fields belong to (ixo_shell_window_pane_chrome.cc).
 public:
  // Null before the window exists.
  PaneChrome* pane_chrome();
  // The window's bookmark manager; null until first shown.
  IxoBookmarkManager* bookmark_manager();
  // The native history page over the content; null before it was first shown.
  IxoHistoryPage* history_page();
  // True while a native page (a pane's new tab page, the bookmark manager or
  // the history page) shows over the content.
  bool ShowsInternalPage();
  // Checks the pages against the window's state; a change is applied on the
  // message the check posts.
  void RefreshPaneChrome() override;
  // The internal pages over the content repaint in the window's palette.
  void RefreshPaneColors();
  IxoOmniboxSessionAccess* omnibox_session() { return omnibox_session_.get(); }
  void SetOmniboxSession(std::unique_ptr<IxoOmniboxSessionAccess> session);
  // A pane's page was pressed or its field focused: its tab becomes active.
  void ActivatePaneTab(int tab);
  void AttachAddressField(HWND edit);
  void OnAddressFieldChanged(HWND edit);
  // Bits 1, 2, 4, 8 of the content area's rounded corners that a layer at
  // `rect` (client coordinates) lies on.
  int ContentCornerMask(const RECT& rect) const;
  int ContentCornerRadius() const;
  bool HasPageMargin() const;

 private:
  void CreatePaneChrome();
  void ReleasePaneChrome();
  // Its messages; true when taken.
  bool HandlePaneChromeMessage(UINT msg);
  // The session's messages (its field's notices and colours, its timers).
  bool HandleOmniboxMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // The media card's pointer input after a press: moves, the release, the
  // pointer leaving and the capture lost (ixo_shell_window_media_card.cc).
  bool HandleMediaCardInput(UINT msg, LPARAM lp, LRESULT* result);
  std::unique_ptr<IxoOmniboxSessionAccess> omnibox_session_;
  std::unique_ptr<IxoShellPaneChrome> pane_chrome_;
  // The download watch and the chrome repaints it asks for
  // (ixo_shell_window_downloads.cc).
 public:
  static constexpr UINT_PTR kTimerDownloadWatch = 1323;
  static constexpr int kDownloadPollMs = 500;
  static constexpr int kDownloadFastPollMs = 150;
  static constexpr uint64_t kDownloadFastPollSpanMs = 1500;
  // Timer 1323: reads the active browser's downloads, feeds the downloads
  // button's cue and the living downloads, and sets its next interval.
  void DownloadWatchTick();
  // Polls fast for a while: the window's model changed.
  void HurryDownloadWatch();
  void InvalidateDownloadsButton();
  void InvalidateClearTabsButton();
  void InvalidateBottomBar() override;
  void WillBeReleased() override;
  const DownloadCueState& download_cue() const { return download_cue_; }
  const DownloadsWatchState& downloads_watch() const { return downloads_watch_; }
  int download_poll_ms() const { return download_poll_ms_; }
  IxoLivingDownloads* living_downloads() const { return living_downloads_.get(); }

 private:
  void StartDownloadWatch();
  void SetDownloadPoll(int ms);
  uint64_t DownloadWatchNow() const;
  void MakeLivingDownloads();
  DownloadCueState download_cue_;
  DownloadsWatchState downloads_watch_;
  std::unique_ptr<IxoLivingDownloads> living_downloads_;
  int download_poll_ms_ = 0;
  uint64_t fast_poll_until_ = 0;
};

// The size of a window made at `from_dpi` that turns out to sit at `to_dpi`:
// scaled, and capped at the distance from its top-left to the bottom-right of
// the work area.
SIZE ScaleCreatedWindowSize(const RECT& window, int from_dpi, int to_dpi, const RECT& work);

}  // namespace ixo_client
