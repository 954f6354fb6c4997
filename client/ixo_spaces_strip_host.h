// What the Spaces strip reads and calls: the shell window's strip host, the
// coordinator's Space list, appearance preferences and agent Spaces, and the
// layout record the shell window computes for the strip. UI thread only; the
// implementers own themselves and outlive the strip (which deletes none).
#pragma once

#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

class IxoHostedShell;
struct NewSpaceRequest;
struct SpaceListEntry;

// One agent Space as the agent Space manager summarises it.
struct AgentSpaceSummary {
  std::string taskId;
  std::string spaceId;
  std::wstring agentName;
  int32_t number = 0;
  // The private-use glyph of the agent program, or the default agent glyph.
  std::wstring iconText;
  std::wstring detail;
  std::string profileId;
  bool presented = false;
  // 0 running, 1 idle, 2 held, 3 completed, 4 error.
  int32_t state = 0;
};

// "R<number> · <agent name>", "Agent" standing in for an empty name.
std::wstring AgentSpaceLabel(const AgentSpaceSummary& summary);

class IxoSpacesHost {
 public:
  // Visible Spaces in strip order, then incognito Spaces.
  virtual std::vector<SpaceListEntry> ListSpaces() = 0;
  // Empty when the Space has no theme of its own.
  virtual std::string SpaceThemeId(const std::string& spaceId) = 0;
  // "<profile id>\t<display name>" per profile.
  virtual std::vector<std::string> ListProfiles() = 0;
  // The new Space's id, empty on failure; the window switches to it.
  virtual std::string CreateSpaceAndSwitch(int64_t windowId, const NewSpaceRequest& request,
                                           const std::string& surface) = 0;

 protected:
  ~IxoSpacesHost() = default;
};

class IxoAppearanceSource {
 public:
  // 0 "performance", 1 "balanced", 2 "comfortable".
  virtual int32_t LayoutMode() = 0;
  virtual std::string CurrentThemeId() = 0;
  virtual int32_t AppearanceChoice() = 0;
  virtual int32_t Saturation() = 0;

 protected:
  ~IxoAppearanceSource() = default;
};

class IxoAgentSpaceSource {
 public:
  // 0: every agent Space; a window id: those bound to it or to no window.
  virtual std::vector<AgentSpaceSummary> ListSummaries(int64_t windowFilter) = 0;

 protected:
  ~IxoAgentSpaceSource() = default;
};

inline constexpr int32_t kLayoutModeComfortable = 2;

// The strip's part of the shell window's layout; rectangles in client pixels.
struct SpacesStripLayout {
  RECT clientRect{};
  RECT stripRect{};
  RECT paintRect{};
  RECT contentRect{};
  RECT addButtonRect{};
  int32_t pipSize = 28;  // At 96 dpi.
  int32_t rowLeft = 0;
  int32_t rowTop = 0;
  int32_t rowRight = 0;
  bool singleSpace = false;
  bool visible = false;
  bool atBottom = false;
  int32_t panelTop = 0;
};

// The shell window as its Spaces strip sees it; slots in this order.
class IxoSpacesStripHost {
 public:
  virtual HWND Hwnd() = 0;
  virtual IxoHostedShell* OwnerWindow() = 0;
  virtual int64_t WindowId() = 0;
  virtual bool IsIncognitoWindow() = 0;
  virtual bool IsAgentWindow() = 0;
  virtual int32_t Scale(int32_t px) = 0;
  virtual SpacesStripLayout StripLayout() = 0;
  virtual const std::string& CurrentSpaceId() = 0;
  virtual bool HostsSpace(const SpaceListEntry& entry) = 0;
  virtual IxoPalette CurrentPalette() = 0;
  virtual bool IsSidebarBusy() = 0;
  virtual int32_t HoveredPipIndex() = 0;
  virtual bool IsAddButtonHovered() = 0;
  virtual RECT StripInvalidRect() = 0;
  virtual void ClearHoverTarget() = 0;
  virtual void RefreshHoverTarget() = 0;
  virtual void InvalidateModel() = 0;
  virtual void RefreshLayout() = 0;
  virtual void ApplyTheme() = 0;
  virtual void RepaintAddressField() = 0;
  virtual void FocusBrowser() = 0;
  virtual void SyncAddressField(bool resync) = 0;
  virtual void CompleteSpaceSwitch() = 0;
  virtual void SwapSidebarSnapshots() = 0;
  virtual void ClearSidebarSnapshot() = 0;
  // Fonts owned by the window; any may be null.
  virtual HFONT UiFont() = 0;
  virtual HFONT SmallUiFont() = 0;
  virtual HFONT EmojiFont() = 0;
  virtual HFONT IconFont() = 0;
  virtual HFONT LargeIconFont() = 0;
  virtual HFONT LargeEmojiFont() = 0;
  virtual HFONT LargeUiFont() = 0;
  virtual int32_t SpaceTabCount(const std::string& spaceId) = 0;
  virtual bool CanShowInlinePanel(const RECT& bounds) = 0;
  virtual bool FlyoutAnchor(RECT* out) = 0;
  virtual HWND ModalOwner() = 0;

 protected:
  ~IxoSpacesStripHost() = default;
};

}  // namespace ixo_client
