// The floating living-download windows of one shell window, reached through
// this interface so that the real windows replace the stand-in without
// touching the shell. The stand-in shows nothing; it keeps what it was last
// told, so the shell's use of it can be seen. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <functional>
#include <memory>
#include <vector>

#include "ixo_download_items.h"
#include "ixo_framework.h"
#include "ixo_theme.h"

namespace ixo_client {

class IxoLivingDownloads {
 public:
  // The shell's content rectangle in screen coordinates, and its palette.
  using AnchorSource = std::function<RECT()>;
  using PaletteSource = std::function<IxoPalette()>;

  virtual ~IxoLivingDownloads() = default;
  // The window's downloads as the latest poll read them.
  virtual void Update(ixo_framework::WindowId window, const std::vector<DownloadItem>& items) = 0;
  // The shell is hidden or minimised: the windows go out of sight.
  virtual void Hide() = 0;
  // Closes every living-download window.
  virtual void CloseAll() = 0;
  // The shell moved or changed size.
  virtual void Reposition() = 0;
};

class IxoStandInLivingDownloads final : public IxoLivingDownloads {
 public:
  IxoStandInLivingDownloads(HWND owner, ixo_framework::IxoFramework* framework,
                            AnchorSource anchor, PaletteSource palette)
      : owner_(owner), framework_(framework), anchor_(std::move(anchor)),
        palette_(std::move(palette)) {}

  void Update(ixo_framework::WindowId window, const std::vector<DownloadItem>& items) override {
    window_ = window;
    items_ = items;
    hidden_ = false;
  }
  void Hide() override { hidden_ = true; }
  void CloseAll() override {
    closed_ = true;
    items_.clear();
  }
  void Reposition() override {}

  HWND owner() const { return owner_; }
  ixo_framework::IxoFramework* framework() const { return framework_; }
  RECT Anchor() const { return anchor_ ? anchor_() : RECT{}; }
  IxoPalette Palette() const { return palette_ ? palette_() : IxoPalette{}; }
  ixo_framework::WindowId window() const { return window_; }
  const std::vector<DownloadItem>& items() const { return items_; }
  bool hidden() const { return hidden_; }
  bool closed() const { return closed_; }

 private:
  HWND owner_;
  ixo_framework::IxoFramework* framework_;  // Not owned.
  AnchorSource anchor_;
  PaletteSource palette_;
  ixo_framework::WindowId window_ = 0;
  std::vector<DownloadItem> items_;
  bool hidden_ = false;
  bool closed_ = false;
};

// Installs `next` and closes every window of the controller it replaces.
inline void ResetLivingDownloads(std::unique_ptr<IxoLivingDownloads>* owner,
                                 std::unique_ptr<IxoLivingDownloads> next) {
  std::unique_ptr<IxoLivingDownloads> previous = std::move(*owner);
  *owner = std::move(next);
  if (previous) previous->CloseAll();
}

}  // namespace ixo_client
