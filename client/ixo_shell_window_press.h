// The left button over one shell window's painted chrome: which command each
// region runs, the row press record, the double click that closes a tab row
// on its release and the usage events of the feature buttons. Owned by the
// window's menus. UI thread.
#pragma once

#include "ixo_windows.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ixo_shell_window_menus.h"

namespace ixo_client {

class IxoShellWindowPress final {
 public:
  explicit IxoShellWindowPress(IxoShellWindowMenus& menus);
  ~IxoShellWindowPress();
  IxoShellWindowPress(const IxoShellWindowPress&) = delete;
  IxoShellWindowPress& operator=(const IxoShellWindowPress&) = delete;

  // WM_LBUTTONDOWN, WM_LBUTTONDBLCLK and WM_LBUTTONUP; true when taken.
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // What a press or the second press of a double click runs before the
  // transient surfaces close: the focus hand-over and the row records.
  void BeforeChromePress(UINT msg, WPARAM wp, POINT client);
  // True when the press hit a region of the chrome and ran its command.
  bool OnChromePress(int x, int y);
  // A press in the navigation row takes the keyboard focus from a pane's
  // address field to the window.
  void TakeFocusOnChromePress(POINT client);
  void RecordRowPress(POINT client);
  void OnPinnedDoubleClick(POINT client, bool ctrl, bool shiftOrAlt);
  void OnTabRowDoubleClick(POINT client, bool modified);
  void OnRowRelease(POINT client, bool dragWasActive);
  void HideFloatingSidebar(bool animate);
  bool IsAddressFieldPress(const IxoShellLayout& layout, POINT client);
  // A press on the chrome outside the address field takes the keys from the
  // field back to the page.
  void ReturnFieldKeysToPage(POINT client);
  // Opens the active tab's history entry in a duplicate; false when the
  // plain step is to run instead.
  bool NavigateHistoryInNewTab(bool forward, bool shiftHeld);
  // Back or forward in the focused pane beside the page (a back it cannot
  // take goes to the active tab's side surface); false when the page's own
  // pane has the focus.
  bool StepFocusedPane(bool forward);
  // The reader view of the active tab, with where it was asked from.
  void ToggleActiveReader(const char* entryPoint);
  int32_t WindowActiveTab();
  // A press on the strip's pip at `index`, on the docked sidebar or the panel.
  void PressStripPip(int index, POINT client);
  // The target of the last press that hit the chrome; for the tests.
  int last_press() const { return last_press_; }

 private:
  struct RowPress {
    int tabId = 0;
    std::string rowKey;
    std::string pinnedId;
    int pinnedSlot = -1;
  };
  struct PendingRowClose {
    int tabId = 0;
    std::string rowKey;
    int pane = -1;
    POINT at{};
  };

  void RunPress(const ChromeHit& hit, const IxoShellLayout& layout, POINT client);
  void StepHistory(bool forward, bool ctrl, bool shift);
  void TrackFeatureEntry(const char* button, const char* surface);

  IxoShellWindowMenus& menus_;
  IxoShellWindow& shell_;
  RowPress row_press_;
  std::optional<PendingRowClose> pending_close_;
  int last_press_ = 0;
};

}  // namespace ixo_client
