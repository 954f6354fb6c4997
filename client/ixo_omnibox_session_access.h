// The address-field session of a shell window (one per window) as the
// window and its native pages reach it: the session takes over an EDIT's
// keyboard input, suggestions and navigation. IxoOmniboxSession is the real
// one; the stand-in below, kept for tests of the pages alone, opens what is
// typed when it is an address and offers no suggestions. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

class IxoOmniboxHost;

class IxoOmniboxSessionAccess {
 public:
  virtual ~IxoOmniboxSessionAccess() = default;
  // The edit's input becomes the session's; nothing for a null or dead window.
  virtual void AttachField(HWND edit) = 0;
  // The edit's text changed (EN_CHANGE).
  virtual void OnFieldChanged(HWND edit) = 0;
  // An attached edit has the keyboard focus.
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
  // The page under the field: its URL (null when unknown) and engine window.
  virtual void SetPageState(const std::string*, int64_t) {}
  // The engine's suggestion answer for the window.
  virtual void OnSuggestions(int64_t, const std::string&) {}
  // A press on the address area outside the field, or the open-location command.
  virtual void BeginEdit() {}
  virtual void NewTabCommand() {}
  virtual void CopyLink() {}
  // WM_COMMAND, WM_CTLCOLOREDIT and timers of the shell window meant for the
  // session; true with *result when taken.
  virtual bool HandleShellMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }
};

// What the stand-in opens for typed text: an address with a web or engine
// scheme, or a bare host name ("example.com/a") as https. Nothing for other
// text: there is no search setting to turn it into a query.
std::optional<std::string> TypedAddress(const std::wstring& typed);

// Enter in an attached edit opens its address in the active browser's
// active tab (a pane's field made its tab the active one when it took the
// focus) and hands the focus to the page.
class IxoStandInOmniboxSession final : public IxoOmniboxSessionAccess {
 public:
  explicit IxoStandInOmniboxSession(IxoOmniboxHost& host) : host_(host) {}
  ~IxoStandInOmniboxSession() override;
  IxoStandInOmniboxSession(const IxoStandInOmniboxSession&) = delete;
  IxoStandInOmniboxSession& operator=(const IxoStandInOmniboxSession&) = delete;

  void AttachField(HWND edit) override;
  void OnFieldChanged(HWND) override {}
  bool HasFocus() override;
  bool IsPopupVisible(bool) override { return false; }
  bool IsActiveTabLoading() override { return false; }

  // The edit's text opens; false when it is no address or there is no browser.
  bool OpenFieldText(HWND edit);

 private:
  static LRESULT CALLBACK FieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                    DWORD_PTR self) noexcept;

  IxoOmniboxHost& host_;  // Outlives this.
  std::vector<HWND> fields_;  // Attached edits still alive.
};

}  // namespace ixo_client
