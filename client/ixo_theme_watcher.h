// ThemeWatcher: notices Windows' light/dark and high-contrast changes through a
// hidden top-level window of class "IxoThemeBus" and re-themes every live
// IxoWindow after running the change listeners. One per process, created on
// first use on the user-interface thread, never destroyed. Without its window
// (creation failed) the lists still work; system changes go unnoticed.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ixo_client {

class IxoWindow;

class ThemeWatcher {
 public:
  using Listener = std::function<void()>;

  static ThemeWatcher& Get();
  ThemeWatcher(const ThemeWatcher&) = delete;
  ThemeWatcher& operator=(const ThemeWatcher&) = delete;

  // 0 (and nothing registered) for an empty callback. Listeners never leave.
  int32_t AddListener(Listener callback);
  void AddWindow(IxoWindow* window);
  void RemoveWindow(IxoWindow* window);
  void RethemeAll();

  HWND window() const { return window_; }
  bool dark() const { return dark_; }
  bool high_contrast() const { return highContrast_; }
  bool HasWindow(const IxoWindow* window) const;

 private:
  ThemeWatcher();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                     LPARAM lParam) noexcept;
  void CreateBusWindow();
  void CheckForChange();

  struct Entry {
    int32_t id;
    Listener callback;
  };

  HWND window_ = nullptr;
  bool dark_ = false;
  bool highContrast_ = false;
  int32_t nextId_ = 1;
  std::vector<Entry> listeners_;
  std::vector<IxoWindow*> windows_;  // Not owned.
};

}  // namespace ixo_client
