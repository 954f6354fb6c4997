// Shell and kiosk windows the coordinator's tests host engine windows in
// without the product's chrome. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_shell_windows_service.h"

namespace ixo_client {

// A shell window without chrome for the coordinator's tests: the engine's own
// top-level window stands for the shell window, and this keeps the model the
// coordinator reads (Spaces, their engine windows, the presented one); the
// chrome's calls do nothing. Closing it closes the engine window it shows.
class IxoStandInShellWindow final : public IxoHostedShell {
 public:
  // A first_window of 0 or less leaves the model empty: window_handle() is null and
  // ActiveBrowserId() is 0 until a Space is attached.
  explicit IxoStandInShellWindow(const ShellWindowParams& params);
  IxoStandInShellWindow(const IxoStandInShellWindow&) = delete;
  IxoStandInShellWindow& operator=(const IxoStandInShellWindow&) = delete;

  HWND window_handle() const override;
  void RefreshLayout() override {}
  void RefreshChrome() override {}
  void SyncActiveBrowser(bool) override {}
  // Reports the last value set by the caller, false at first; the real Win32 focus is not asked.
  bool FocusInActiveBrowser() const override { return focus_in_active_; }
  void set_focus_in_active_browser(bool focused) override { focus_in_active_ = focused; }
  // Stays false even after CloseSpace has posted WM_CLOSE, as no closing state is kept.
  bool closing() const override { return false; }
  std::string CurrentSpaceId() const override { return current_space_; }
  ixo_framework::WindowId ActiveBrowserId() const override;
  // No chrome, no colours of its own: the default palette's.
  std::string WindowThemeJson(ixo_framework::WindowId window) override;
  // In order of first attachment, unlike SpaceBrowsers(), whose map sorts by Space id.
  std::vector<std::string> SpaceOrder() const override { return order_; }
  std::map<std::string, ixo_framework::WindowId> SpaceBrowsers() const override {
    return browsers_;
  }
  bool HostsSpace(const std::string& space_id) const override;
  // The answer is true also for a Space that is not attached; Present then returns early and the
  // shown window stays as it was.
  bool PresentSpace(const std::string& space_id) override {
    Present(space_id);
    return true;
  }
  // Only counted, so a test can compare before and after; ReleaseSpace adds to the count as well.
  void InvalidateModel() override { ++model_invalidations_; }
  void ReselectAfterTabClose(ixo_framework::WindowId) override {}
  void BringToFront() override;
  void HideForGate() override;
  void Reveal() override;
  std::string LastUserSpaceId() const override { return last_user_space_; }
  void AttachSpaceBrowser(const std::string& space_id, ixo_framework::WindowId window,
                          HWND handle) override;
  void AttachSpaceBrowserInBackground(const std::string& space_id,
                                      ixo_framework::WindowId window, HWND handle) override;
  // Returns whether a Space still has an engine window; false means the shell is empty.
  bool RemoveEngineWindow(ixo_framework::WindowId window) override;
  void DropSpace(const std::string& space_id) override;
  // Takes effect at the next Present, not at once; null ends it.
  void KeepBehind(HWND front) override;
  void NoteDistillable(ixo_framework::TabId tab, bool distillable) override;
  std::string TabKindName(ixo_framework::TabId) const override { return "normal"; }
  void SetLayoutMode(IxoShellLayoutMode) override {}
  void RefreshAddressText() override {}
  void RebuildAppMenu() override {}
  bool NeedsDefaultSpace() const override;
  void CloseSpace(const std::string& space_id) override;
  void ReleaseSpace(const std::string& space_id) override;
  void OpenFeedback() override {}
  bool RefreshMediaCard() override { return false; }
  void ApplyMediaPlayerSettings(bool, const std::string&) override {}
  bool OnWindowTabEvent(ixo_framework::WindowId window, int32_t value) override;
  void OnFullscreenChanged(ixo_framework::WindowId, bool, const RECT&) override {}
  int32_t FocusAddressField(ixo_framework::WindowId) override { return 0; }
  void OnStatusText(ixo_framework::WindowId, const std::wstring&) override {}
  void OnSuggestionsText(ixo_framework::WindowId, const std::string&) override {}
  void OnBusyChanged(ixo_framework::WindowId, int32_t) override {}
  int64_t OnWindowValue(ixo_framework::WindowId, int32_t) override { return 0; }
  void OnContentsChanged(ixo_framework::WindowId) override {}
  bool QueryFrame(ixo_framework::WindowId, RECT*) override { return false; }
  bool OnWindowData(int32_t, const void*, int32_t, int32_t) override { return false; }
  void OnTabRequest(ixo_framework::WindowId, ixo_framework::TabId, ixo_framework::TabId,
                    const std::string&) override {}

  void ContinueWithProfile(const std::string&) override {}
  std::string PreviousSpaceId() const override { return previous_space_; }
  bool CloseSidebarPopup() override { return false; }
  bool CloseOverlay() override { return false; }
  bool HasSidebarPopup() const override { return false; }
  bool HasOverlay() const override { return false; }
  // True means the close was requested, not finished: the Space stays in the model until its
  // engine window is removed.
  bool CloseIncognitoIfLastTab() override;

  int model_invalidations() const { return model_invalidations_; }
  const std::set<ixo_framework::TabId>& distillable_tabs() const { return distillable_; }

 private:
  // The one place that points presented_ at a window; other methods only reset it to 0.
  void Present(const std::string& space_id);

  // The engine's top-level window of each hosted engine window.
  std::map<ixo_framework::WindowId, HWND> handles_;
  std::map<std::string, ixo_framework::WindowId> browsers_;
  // Holds each attached Space once and is edited along with browsers_, so both name the same
  // Spaces. Its order decides which one follows when the presented window goes.
  std::vector<std::string> order_;
  std::string current_space_;
  // Skips incognito Spaces and the empty id: presenting user Space a and then an incognito one
  // leaves a here.
  std::string last_user_space_;
  std::string previous_space_;
  // 0 means none is presented; attaching ignores window ids below 1.
  ixo_framework::WindowId presented_ = 0;
  // Not owned, and may be destroyed meanwhile, hence the IsWindow test in Present.
  HWND keep_behind_ = nullptr;
  std::set<ixo_framework::TabId> distillable_;
  // Filled only for attached Spaces. NeedsDefaultSpace() turns true once every Space in browsers_
  // is in here: with a and b attached, releasing a alone keeps it false.
  std::set<std::string> released_;
  bool focus_in_active_ = false;
  // True from a HideForGate() that hid the window until a Reveal() that finds a live one.
  bool hidden_by_gate_ = false;
  int model_invalidations_ = 0;
  // Set at construction and read only by CloseIncognitoIfLastTab(), together with incognito_ and
  // cache_.
  bool agent_ = false;
  bool incognito_ = false;
  const EngineWindowCache* cache_ = nullptr;  // Not owned.
};

// The engine's kiosk window stands for the kiosk shell.
class IxoStandInKiosk final : public IxoHostedKiosk {
 public:
  explicit IxoStandInKiosk(const KioskParams& params) : handle_(params.handle) {}
  // A destroyed kiosk window reads as null, so the caller does not get a stale handle.
  HWND window_handle() const override { return IsWindow(handle_) ? handle_ : nullptr; }
  void SetTargetSpace(const std::string& space_id) override { target_space_ = space_id; }
  void OnWindowChanged() override { ++changes_; }
  const std::string& target_space() const { return target_space_; }
  int changes() const { return changes_; }

 private:
  HWND handle_;
  std::string target_space_;
  int changes_ = 0;
};

// Real shell windows with stand-in kiosks.
class IxoStandInShellWindows final : public IxoShellWindowsService {
 public:
  // Does not use IxoStandInShellWindow: CreateIxoShellWindow builds the shell, and only the kiosk
  // below is replaced. The caller owns either result.
  std::unique_ptr<IxoHostedShell> CreateShellWindow(const ShellWindowParams& params) override {
    return CreateIxoShellWindow(params);
  }
  std::unique_ptr<IxoHostedKiosk> CreateKiosk(const KioskParams& params) override {
    return std::make_unique<IxoStandInKiosk>(params);
  }
};

}  // namespace ixo_client
