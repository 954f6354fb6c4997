// The address-field session of a shell window (one per window) as the
// window and its native pages reach it: the session takes over an EDIT's
// keyboard input, suggestions and navigation (IxoOmniboxSession). UI thread
// only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>

namespace ixo_client {

class IxoOmniboxHost;

class IxoOmniboxSessionAccess {
 public:
  virtual ~IxoOmniboxSessionAccess() = default;
  // The edit's input becomes the session's; nothing for a null or dead window.
  virtual void AttachField(HWND edit) = 0;
  // The edit's text changed (EN_CHANGE).
  virtual void OnFieldChanged(HWND edit) = 0;
  // The window's own address field has the keyboard focus.
  virtual bool HasFocus() = 0;
  virtual bool IsPopupVisible(bool resync) = 0;
  // The session follows the active tab and reports it loading.
  virtual bool IsActiveTabLoading() = 0;

  // The shell's own address field and what the window tells it; a session
  // without one ignores them.
  virtual void CreateField() {}
  virtual void LayoutField() {}
  virtual void ShowField(bool) {}
  virtual HWND MainField() { return nullptr; }
  // The page under the field: its URL (null when unknown), engine window and
  // whether that window's active tab is loading.
  virtual void SetPageState(const std::string*, int64_t, bool) {}
  // The engine's suggestion answer for the window.
  virtual void OnSuggestions(int64_t, const std::string&) {}
  // A press on the address area outside the field.
  virtual void BeginEdit() {}
  // The field takes the keys with its text selected; false when it is not shown.
  virtual bool FocusField() { return false; }
  // Focuses the field (or opens the floating bar) once the messages queued now have run.
  virtual void ScheduleFocus() {}
  // Opens the floating address bar (or closes it with `toggle`).
  virtual void OpenFloating(bool /*toggle*/, bool /*forNewTab*/) {}
  // Closes the floating address bar (and focuses the page with `focusPage`).
  virtual void CloseFloating(bool /*focusPage*/) {}
  // The page URL the field was last given; empty when unknown.
  virtual std::wstring PageUrl() { return std::wstring(); }
  virtual void NewTabCommand() {}
  // "Split with new tab": true when the floating bar took the request and
  // splits the tab it opens with `tab`; false leaves the tab to the caller.
  virtual bool OpenFloatingForSplit(int /*tab*/) { return false; }
  // Writes the field's text again (the always-show-path preference changed).
  virtual void RefreshText() {}
  virtual void CopyLink() {}
  // What the chrome painter draws of the field's state; a session without a
  // field of its own answers nothing set.
  virtual bool PointerOverField() { return false; }
  // The pointer moved (inside the field area or not); repaints on a change.
  virtual void UpdateHover(bool) {}
  virtual bool LinkCopied() { return false; }
  virtual bool KeywordMode() { return false; }
  // Widths the field's text gives up to its keyword chip and hint, 0 when absent.
  virtual int LeadingChipWidth() { return 0; }
  virtual int TrailingChipWidth() { return 0; }
  // Hides the suggestion popup (the field moves under it).
  virtual void HidePopup() {}
  // The window moved, its fields with it: a shown popup goes along.
  virtual void FollowFieldMove() {}
  // WM_COMMAND, WM_CTLCOLOREDIT and timers of the shell window meant for the
  // session; true with *result when taken.
  virtual bool HandleShellMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }
};

}  // namespace ixo_client
