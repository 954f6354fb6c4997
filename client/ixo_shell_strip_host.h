// The shell window as its Spaces strip sees it: where the strip is laid out,
// which Spaces the window hosts, the hovered pip, the fonts, and what a Space
// switch asks of the window. One part of IxoShellWindowHosts. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>

#include "ixo_spaces_strip_host.h"

namespace ixo_client {

class IxoShellWindow;
class IxoShellWindowHosts;

class IxoShellStripHost final : public IxoSpacesStripHost {
 public:
  IxoShellStripHost(IxoShellWindowHosts& hosts, IxoShellWindow& shell)
      : hosts_(hosts), shell_(shell) {}
  IxoShellStripHost(const IxoShellStripHost&) = delete;
  IxoShellStripHost& operator=(const IxoShellStripHost&) = delete;

  HWND Hwnd() override;
  IxoHostedShell* OwnerWindow() override;
  int64_t WindowId() override;
  bool IsIncognitoWindow() override;
  bool IsAgentWindow() override;
  int32_t Scale(int32_t px) override;
  SpacesStripLayout StripLayout() override;
  const std::string& CurrentSpaceId() override;
  bool HostsSpace(const SpaceListEntry& entry) override;
  IxoPalette CurrentPalette() override;
  bool IsSidebarBusy() override;
  int32_t HoveredPipIndex() override;
  bool IsAddButtonHovered() override;
  RECT StripInvalidRect() override;
  void ClearHoverTarget() override;
  void RefreshHoverTarget() override;
  void InvalidateModel() override;
  void RefreshLayout() override;
  void ApplyTheme() override;
  void RepaintAddressField() override;
  void FocusBrowser() override;
  void SyncAddressField(bool resync) override;
  void CompleteSpaceSwitch() override;
  void SwapSidebarSnapshots() override;
  void ClearSidebarSnapshot() override;
  HFONT UiFont() override;
  HFONT SmallUiFont() override;
  HFONT EmojiFont() override;
  HFONT IconFont() override;
  HFONT LargeIconFont() override;
  HFONT LargeEmojiFont() override;
  HFONT LargeUiFont() override;
  int32_t SpaceTabCount(const std::string& spaceId) override;
  bool CanShowInlinePanel(const RECT& bounds) override;
  bool FlyoutAnchor(RECT* out) override;
  // Where popups that point at the current Space anchor, in screen
  // coordinates: the strip's row, else the current Space's pip, else the
  // sidebar toggle or the menu button; false when none is laid out.
  bool SpaceAnchorRect(RECT* out);
  HWND ModalOwner() override;

 private:
  IxoShellWindowHosts& hosts_;
  IxoShellWindow& shell_;
};

}  // namespace ixo_client
