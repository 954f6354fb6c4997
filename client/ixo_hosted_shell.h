// What the coordinator asks of a shell window or a kiosk it lists: the window
// handle and the engine events it hands on. The shell window and kiosk
// components implement these; the shell table owns them through the virtual
// destructor. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_shell_layout_mode.h"

namespace ixo_client {

class IxoHostedShell {
 public:
  virtual ~IxoHostedShell() = default;

  // Null once the window is gone.
  virtual HWND window_handle() const = 0;
  virtual void RefreshLayout() = 0;
  virtual void RefreshChrome() = 0;
  // The engine's extensions changed; a shell without a shelf ignores it.
  virtual void RefreshExtensionShelf() {}
  // The panes' chrome follows the window's state (the account's among it).
  virtual void RefreshPaneChrome() {}
  // Repaints the sidebar's bottom bar (the profile button shows the account).
  virtual void InvalidateBottomBar() {}
  // The coordinator is letting the shell go while it still runs: what ends
  // with the window is told now, not from a teardown that reaches nobody.
  virtual void WillBeReleased() {}
  // Site previews changed: the sidebar's dots and the open card follow.
  virtual void RepaintForPreviews() {}
  virtual void SyncActiveBrowser(bool forward) = 0;
  // True when keyboard focus is in the shell's active engine window.
  virtual bool FocusInActiveBrowser() const = 0;
  virtual void set_focus_in_active_browser(bool focused) = 0;

  // The window model.
  virtual bool closing() const = 0;
  virtual std::string CurrentSpaceId() const = 0;
  // The presented engine window when positive, else the first positive one in
  // Space order, else 0.
  virtual ixo_framework::WindowId ActiveBrowserId() const = 0;
  virtual std::vector<std::string> SpaceOrder() const = 0;
  // The theme message an extension asks for about `window` (one of this
  // shell's engine windows or surfaces), in this shell's colours.
  virtual std::string WindowThemeJson(ixo_framework::WindowId window) = 0;
  // Space id -> the engine window that is its browser here.
  virtual std::map<std::string, ixo_framework::WindowId> SpaceBrowsers() const = 0;
  virtual bool HostsSpace(const std::string& space_id) const = 0;
  // Shows that Space's engine window; it becomes the presented one. False
  // when it has none to show.
  virtual bool PresentSpace(const std::string& space_id) = 0;
  // Marks the model dirty; the window refreshes once.
  virtual void InvalidateModel() = 0;
  // Selects the engine's active tab of that window again.
  virtual void ReselectAfterTabClose(ixo_framework::WindowId window) = 0;
  // Restores an iconic window and brings it to the foreground.
  virtual void BringToFront() = 0;
  // The sign-in gate hides a shown window and marks it; a shell without a
  // window of its own has nothing to hide.
  virtual void HideForGate() {}
  // Only a window the gate hid (or made behind it) comes back, in front.
  virtual void Reveal() {}
  // Held out of sight by the gate (hidden by it or made behind it).
  virtual bool HeldByGate() const { return false; }
  // The last Space shown here that was not incognito; "" when none.
  virtual std::string LastUserSpaceId() const = 0;

  // Window placement.
  // Records the engine window as the Space's browser and presents it.
  virtual void AttachSpaceBrowser(const std::string& space_id, ixo_framework::WindowId window,
                                  HWND handle) = 0;
  // Records the engine window as the Space's browser without presenting it.
  virtual void AttachSpaceBrowserInBackground(const std::string& space_id,
                                              ixo_framework::WindowId window, HWND handle) = 0;
  // Forgets the engine window; true while the shell still hosts anything.
  virtual bool RemoveEngineWindow(ixo_framework::WindowId window) = 0;
  // Keeps `front` in front of this window (placed behind it when first shown).
  virtual void KeepBehind(HWND front) = 0;
  // Refreshes the reader affordance only when the set of distillable tabs changed.
  virtual void NoteDistillable(ixo_framework::TabId tab, bool distillable) = 0;
  // "normal", "pinned" or "bookmark".
  virtual std::string TabKindName(ixo_framework::TabId tab) const = 0;
  // A tab moved into the window goes to the top or the bottom of its tab
  // list as the new-tab preference says.
  virtual void PlaceArrivingTab(ixo_framework::WindowId, ixo_framework::TabId) {}
  // The same for the window's active tab after a URL was opened into it.
  virtual void PlaceActiveTab(ixo_framework::WindowId) {}
  // Chooses the tab the engine shows once `tab` leaves the window.
  virtual void PickSuccessorTab(ixo_framework::WindowId, ixo_framework::TabId) {}

  // Preference and Space reactions.
  // Applies the layout mode when it differs and repaints.
  virtual void SetLayoutMode(IxoShellLayoutMode mode) = 0;
  // The address field redraws its text.
  virtual void RefreshAddressText() = 0;
  // Replaces the application menu with a freshly built one (window only).
  virtual void RebuildAppMenu() = 0;
  // True when every engine window recorded for the window's Spaces was
  // released (and at least one was).
  virtual bool NeedsDefaultSpace() const = 0;
  // The Space manager's hand-offs of one Space's engine browser here:
  // closes it (switching to another Space first when it is current), marks it
  // released, or removes it from the browser host; the last two post the
  // window's refresh.
  virtual void CloseSpace(const std::string& space_id) = 0;
  virtual void ReleaseSpace(const std::string& space_id) = 0;
  virtual void DropSpace(const std::string& space_id) = 0;
  // Opens the feedback form for the selected page.
  virtual void OpenFeedback() = 0;
  // The media card re-reads the engine's media sessions and repaints; false
  // (nothing done) when the window has no media card.
  virtual bool RefreshMediaCard() = 0;
  virtual void ApplyMediaPlayerSettings(bool enabled, const std::string& presentation_mode) = 0;

  // Engine events about an engine window this shell hosts.
  virtual bool OnWindowTabEvent(ixo_framework::WindowId window, int32_t value) = 0;
  virtual void OnFullscreenChanged(ixo_framework::WindowId window, bool fullscreen,
                                   const RECT& bounds) = 0;
  virtual int32_t FocusAddressField(ixo_framework::WindowId window) = 0;
  virtual void OnStatusText(ixo_framework::WindowId window, const std::wstring& text) = 0;
  virtual void OnSuggestionsText(ixo_framework::WindowId window, const std::string& json) = 0;
  virtual void OnBusyChanged(ixo_framework::WindowId window, int32_t value) = 0;
  virtual int64_t OnWindowValue(ixo_framework::WindowId window, int32_t value) = 0;
  virtual void OnContentsChanged(ixo_framework::WindowId window) = 0;
  // False when the shell cannot answer; `frame` is then untouched.
  virtual bool QueryFrame(ixo_framework::WindowId window, RECT* frame) = 0;
  // Engine data offered to every shell in turn; true when this one took it.
  virtual bool OnWindowData(int32_t id, const void* data, int32_t a, int32_t b) = 0;
  virtual void OnTabRequest(ixo_framework::WindowId window, ixo_framework::TabId tab,
                            ixo_framework::TabId opener_tab, const std::string& text) = 0;

  // Profiles, Space operations and the Escape key.
  // The Spaces strip and the create-Space window and panel opened for this
  // window receive the new profile.
  virtual void ContinueWithProfile(const std::string& profile_id) = 0;
  // The Space shown before the current one; "" when none.
  virtual std::string PreviousSpaceId() const = 0;
  // False when nothing was open.
  virtual bool CloseSidebarPopup() = 0;
  virtual bool CloseOverlay() = 0;
  // Whether those would close something now; they change nothing.
  virtual bool HasSidebarPopup() const = 0;
  virtual bool HasOverlay() const = 0;
  // A sidebar tab drag under way, and dropping it (false when none ran). A
  // shell without a sidebar keeps these defaults.
  virtual bool HasSidebarDrag() const { return false; }
  virtual bool CancelSidebarDrag() { return false; }
  // A normal window showing an incognito Space whose engine window has
  // fewer than two tabs ends that Space and answers true; false otherwise.
  virtual bool CloseIncognitoIfLastTab() = 0;

  // Agent tasks: an agent shell lends its engine browser to a user window
  // that watches the task, and takes it back. A shell that hosts no agent
  // work keeps these defaults.
  virtual bool IsAgentShell() const { return false; }
  // While an agent drives what the window shows (its own window, or the
  // task's Space it shows); never for a shell that hosts no agent work.
  virtual bool IsAgentDriven() const { return false; }
  // The task whose browser this user window shows handed over; "" when none.
  virtual std::string HandedOverTask() const { return std::string(); }
  virtual std::string PreviousHandedOverTask() const { return std::string(); }
  // Agent shells: the engine browser detached for a hand-over; null when none.
  virtual HWND DetachAgentBrowser(bool /*reuse*/, HWND /*target*/) { return nullptr; }
  virtual void ReattachAgentBrowser(HWND /*browser*/) {}
  virtual void AdoptAgentBrowser(const std::string& /*space_id*/, ixo_framework::WindowId,
                                 HWND /*browser*/, const std::string& /*task_id*/) {}
  virtual void ReturnAgentBrowser(const std::string& /*restore_space_id*/) {}
  // Agent shells: shown over `over` (owned by `owner`), in the work area, or
  // parked off screen.
  virtual void ShowAgentShell(bool /*show*/, const RECT* /*over*/, HWND /*owner*/) {}
  virtual void ActivateUnlessAgent() {}
  virtual void SetAgentDriving(bool /*driving*/) {}
  // Closes the window and every Space browser it hosts.
  virtual void CloseShell() {}
};

// The Space a shell shows in one of its engine windows; "" when none.
std::string SpaceShownIn(const IxoHostedShell& shell, ixo_framework::WindowId window);

class IxoHostedKiosk {
 public:
  virtual ~IxoHostedKiosk() = default;
  virtual HWND window_handle() const = 0;
  // The Space its "open in Space" moves the page to.
  virtual void SetTargetSpace(const std::string& space_id) = 0;
  // Re-reads its window from the engine window cache.
  virtual void OnWindowChanged() = 0;
  // The Space the kiosk prefers, and the one its "open in Space" offers now.
  virtual std::string PreferredSpaceId() const { return std::string(); }
  virtual std::string TargetSpaceId() const { return std::string(); }
};

}  // namespace ixo_client
