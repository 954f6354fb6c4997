// IxoLivingDownloads: the living downloads of one shell window. Every
// download that starts while the window watches gets a small floating window
// at the bottom right of the page area; several stack upward. A running
// download keeps its window; an ordinary finished, cancelled or failed one
// loses it 3 s after it stopped (the clock restarts when the pointer leaves
// it); one with a safety verdict stays until the user acts. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ixo_download_items.h"
#include "ixo_framework.h"
#include "ixo_living_download.h"
#include "ixo_theme.h"

namespace ixo_client {

struct LivingDownloadEntry {
  DownloadItem record;
  uint64_t deadline = 0;  // milliseconds on the controller's clock; 0 = none
  bool hovered = false;
  std::unique_ptr<IxoLivingDownload> window;
};

// Acrylic is supported, transparency effects are on, high contrast is off,
// the shell's backdrop is not opaque and this thread owns the foreground.
bool UseAcrylicForLivingDownloads();

class IxoLivingDownloads {
 public:
  // The shell's palette, and its page content rectangle in screen coordinates.
  using PaletteSource = std::function<IxoPalette()>;
  using AnchorSource = std::function<RECT()>;

  static constexpr uint64_t kLingerMs = 3000;
  static constexpr UINT kTickMs = 200;

  IxoLivingDownloads(HWND owner, ixo_framework::IxoFramework* framework, PaletteSource palette,
                     AnchorSource anchor);
  ~IxoLivingDownloads();
  IxoLivingDownloads(const IxoLivingDownloads&) = delete;
  IxoLivingDownloads& operator=(const IxoLivingDownloads&) = delete;

  // The downloads of browser window `window` as the latest poll read them.
  void Update(ixo_framework::WindowId window, const std::vector<DownloadItem>& records);
  // The shell is hidden or minimised: the windows go out of sight; the
  // deadlines still run.
  void HideAll();
  // Places the windows; also after the shell moved or changed size.
  void Layout();
  void SetHovered(int32_t id, bool hovered);
  // A window's first mouse move: hovered, no deadline.
  void MarkHovered(int32_t id);
  void RunAction(int32_t id, const std::string& verb);
  void Remove(int32_t id);
  // The automation state: one object per entry, oldest first.
  std::string StateJson() const;
  // Expires deadlines, destroys retired windows, makes and updates windows.
  void Tick();

  HWND owner() const { return owner_; }
  IxoPalette Palette() const;
  const std::vector<LivingDownloadEntry>& entries() const { return entries_; }
  IxoLivingDownload* WindowOf(int32_t id) const;
  size_t retired_count() const { return retired_.size(); }
  bool timer_running() const { return timer_ != 0; }
  bool suspended() const { return suspended_; }
  ixo_framework::WindowId window() const { return window_; }

  // Milliseconds of a monotonic clock; tests replace it.
  static void SetClockForTesting(uint64_t (*now)());
  static uint64_t Now();

 private:
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  void Retire(LivingDownloadEntry* entry);
  // Retires and erases every entry `keep` refuses.
  void KeepOnly(const std::function<bool(LivingDownloadEntry&)>& keep);
  void HideWindows();
  void SyncWindows();
  void SyncTimer();
  void DestroyRetired();

  HWND owner_;
  ixo_framework::IxoFramework* framework_;  // Not owned; may be null.
  PaletteSource palette_;
  AnchorSource anchor_;
  ixo_framework::WindowId window_ = 0;
  bool initialized_ = false;
  int32_t baseline_ = -1;
  std::vector<LivingDownloadEntry> entries_;
  bool suspended_ = false;
  bool busy_ = false;
  std::vector<std::unique_ptr<IxoLivingDownload>> retired_;
  UINT_PTR timer_ = 0;
};

}  // namespace ixo_client
