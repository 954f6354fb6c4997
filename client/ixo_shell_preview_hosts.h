// The shell window as its folder preview and site-preview cards see it: the
// rows a folder shows, where an item sits on the screen, whether a preview may
// show now, and what opening an item from a preview does. One part of
// IxoShellWindowHosts. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_preview_hosts.h"

namespace ixo_client {

class IxoShellWindow;
class IxoShellWindowHosts;

class IxoShellPreviewHosts final : public IxoFolderPreviewHost, public IxoSitePreviewHost {
 public:
  IxoShellPreviewHosts(IxoShellWindowHosts& hosts, IxoShellWindow& shell)
      : hosts_(hosts), shell_(shell) {}
  IxoShellPreviewHosts(const IxoShellPreviewHosts&) = delete;
  IxoShellPreviewHosts& operator=(const IxoShellPreviewHosts&) = delete;

  // --- Both
  HWND Hwnd() override;
  IxoPalette* Palette(IxoPalette* out) override;
  // --- IxoFolderPreviewHost
  void FolderChildren(std::vector<SidebarRow>* out, const std::string& folderId) override;
  bool AnchorRect(RECT* out, const SidebarItemKey& key) override;
  bool CanShow() override;
  void OpenItem(const SidebarRow& item, int first, int second) override;
  void InvalidateOwner() override;
  bool FaviconPixels(const std::string& url, std::vector<uint32_t>* pixels, int* width,
                     int* height) override;
  // --- IxoSitePreviewHost
  bool AnchorRect(const SitePreviewRequest& request, RECT* out) override;
  void OpenItem(const SitePreviewRequest& request, const std::string& url) override;
  void Repaint() override;

 private:
  IxoShellWindowHosts& hosts_;
  IxoShellWindow& shell_;
};

}  // namespace ixo_client
