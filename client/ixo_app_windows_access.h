// The About, settings and feedback windows as the coordinator opens them, each
// behind its own interface the neighbour services answer. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

class IxoSettingsWindowHost;

class IxoAboutWindowAccess {
 public:
  virtual ~IxoAboutWindowAccess() = default;
  // Shows the About window over `owner`, or focuses it when open. The window's
  // links open through `open_link` (argument: the URL).
  virtual void Show(HWND owner, std::function<void(const std::string& url)> open_link) = 0;
  // The About window while it exists, else null.
  virtual HWND Handle() const { return nullptr; }
};

class IxoSettingsWindowAccess {
 public:
  virtual ~IxoSettingsWindowAccess() = default;
  // The coordinator's side of the window (null: none; an open window goes).
  virtual void BindHost(IxoSettingsWindowHost* /*host*/) {}
  // Opens the settings window over `owner` (may be null), or raises it.
  virtual void Open(HWND owner) = 0;
  // The open settings window shows the named section.
  virtual void ShowSection(const std::string& section) = 0;
  // The settings window, when it exists, shows the Spaces page with that Space chosen.
  virtual void ShowSpace(const std::string& space_id) = 0;
  // The settings window while it exists, else null.
  virtual HWND Handle() const { return nullptr; }
};

class IxoFeedbackWindowAccess {
 public:
  virtual ~IxoFeedbackWindowAccess() = default;
  // Opens the feedback window with the caller's prefill record (JSON text)
  // over `owner` (null: no owner).
  virtual void Open(const std::string& prefill, HWND owner) = 0;
  // The engine's system logs for the report waiting on `request_id`; a
  // window that waits for another id (or none) ignores them. Null: the
  // engine has no text, and the report goes without.
  virtual void DeliverSystemLogs(int32_t request_id, const std::string* logs) = 0;
  // The account changed: the open form asks for it again.
  virtual void RefreshAccount() {}
  // The browser quits: the open form closes without asking.
  virtual void CloseForQuit() {}
  // The form while it exists, else null.
  virtual HWND Handle() const { return nullptr; }
  // The form's state as JSON; {"open":false} without a form.
  virtual std::string StateJson() const { return "{\"open\":false}"; }
  // Fills the open form's description, page and attachments (each when
  // given) and sends it when asked. "" done, else "not_open",
  // "empty_description", "no_account" or "not_sent".
  virtual std::string RunFormAction(const std::string* /*description*/,
                                    const std::string* /*page*/,
                                    const std::vector<std::wstring>& /*paths*/, bool /*send*/) {
    return "not_open";
  }
};

}  // namespace ixo_client
