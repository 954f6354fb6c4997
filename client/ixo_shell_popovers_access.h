// The popovers a shell window's buttons open: the downloads and archive
// popovers, the tab-search panel and the Library's downloads section, each
// the real one; the class below also keeps what it was last asked for the
// tests. UI thread; owned by the window's menus.
#pragma once

#include "ixo_windows.h"

#include <string>

#include "ixo_archive_popover.h"
#include "ixo_downloads_popover.h"
#include "ixo_framework.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_tab_archive.h"
#include "ixo_theme.h"

namespace ixo_client {

class IxoShellPopoversAccess {
 public:
  virtual ~IxoShellPopoversAccess() = default;
  // `button` is the pressed button on the screen.
  virtual void ToggleDownloads(HWND owner, const RECT& button, const IxoPalette& palette,
                               ixo_framework::WindowId window) = 0;
  virtual void ToggleArchive(HWND owner, const RECT& button, const IxoPalette& palette,
                             ixo_framework::WindowId window, const std::string& profileId,
                             const std::string& spaceId) = 0;
  virtual void ToggleSearchTabs(HWND owner) = 0;
  virtual void ShowLibraryDownloads(HWND owner) = 0;
};

class IxoShellPopovers final : public IxoShellPopoversAccess {
 public:
  // `framework` (not owned, may be null) feeds the downloads popover.
  explicit IxoShellPopovers(ixo_framework::IxoFramework* framework = nullptr)
      : framework_(framework) {}
  void ToggleDownloads(HWND owner, const RECT& button, const IxoPalette& palette,
                       ixo_framework::WindowId window) override {
    last_ = "downloads " + std::to_string(window);
    button_ = button;
    IxoDownloadsPopover::Toggle(owner, button, palette, framework_, window);
  }
  void ToggleArchive(HWND owner, const RECT& button, const IxoPalette& palette,
                     ixo_framework::WindowId window, const std::string& profileId,
                     const std::string& spaceId) override {
    last_ = "archive " + std::to_string(window) + " " + profileId + " " + spaceId;
    button_ = button;
    IxoTabArchive* archive = IxoTabArchive::Instance();
    ToggleArchivePopover(owner, button, palette, archive ? archive->framework() : nullptr, window,
                         profileId, spaceId);
  }
  void ToggleSearchTabs(HWND owner) override { ToggleSearchTabsPanelFor(owner); }
  // The Library overlay of the owner's shell window, on its Downloads.
  void ShowLibraryDownloads(HWND owner) override;
  const std::string& last() const { return last_; }
  const RECT& button() const { return button_; }

 private:
  ixo_framework::IxoFramework* framework_;
  std::string last_;
  RECT button_{};
};

}  // namespace ixo_client
