// What Folio (the save-for-later library) asks of the client coordinator:
// replies and messages to the companion extension, tab and window facts, the
// shell window to anchor to, toasts, new tabs and the preferences. Given to
// Folio at construction; UI thread only. Every slot answers its neutral value
// (0, "", false, null, nothing) when what it needs is missing.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

class IxoPreferences;

class IxoFolioHost {
 public:
  struct TabRecord {
    ixo_framework::WindowId window = 0;
    std::string url;
    std::string title;
  };

  virtual ~IxoFolioHost() = default;
  virtual void Reply(int64_t reply_handle, const std::string& json) = 0;
  virtual bool Send(const std::string& type, const std::string& json) = 0;
  virtual std::optional<TabRecord> TabInfo(ixo_framework::TabId tab) = 0;
  // The engine window of the foreground shell window, else of the first one.
  virtual ixo_framework::WindowId ActiveWindowId() = 0;
  virtual std::string WindowProfileId(ixo_framework::WindowId window) = 0;
  virtual bool IsIncognitoWindow(ixo_framework::WindowId window) = 0;
  // One engine window per engine profile, the first of each in shell order.
  virtual std::vector<ixo_framework::WindowId> WindowsPerProfile() = 0;
  virtual HWND ShellHwndForWindow(ixo_framework::WindowId window) = 0;
  // Dropped unrun when no shell window can show it.
  virtual void ShowToast(ixo_framework::WindowId window, const std::wstring& title,
                         const std::wstring& message, int duration_ms,
                         const std::wstring& action_label, std::function<void()> action) = 0;
  virtual void OpenTab(const std::string& url) = 0;
  virtual IxoPreferences& Preferences() = 0;
};

}  // namespace ixo_client
