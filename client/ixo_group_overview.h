// The tab group overview: a grid of cards over a shell window's page area,
// one per tab of one tab group (its page picture, favicon, title and a close
// button) and an add card. A card click switches to its tab and closes the
// overview, the close button closes the tab and keeps it open, the add card
// opens a new tab into the group. At most one is open in the process.
// UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_framework.h"
#include "ixo_layer_window.h"

namespace ixo_client {

class IxoShellWindow;

inline constexpr wchar_t kGroupOverviewClass[] = L"IxoGroupOverview";

struct GroupOverviewCard {
  bool isAddCard = false;
  int tabId = 0;
  std::wstring title;
  std::vector<uint8_t> thumbnail;
  int thumbnailWidth = 0;
  int thumbnailHeight = 0;
  std::vector<uint8_t> favicon;
  int faviconWidth = 0;
  int faviconHeight = 0;
  RECT cardRect{};
  RECT closeRect{};
};

class IxoGroupOverview final : public IxoLayerWindow {
 public:
  IxoGroupOverview(IxoShellWindow* shell, std::string groupId);
  ~IxoGroupOverview() override;

  void Paint(HDC dc, const RECT& dirty) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnEscape() override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDestroy() override;
  void OnSize(int width, int height) override;

  IxoShellWindow* shell() const { return shell_; }
  const std::string& group_id() const { return groupId_; }
  const std::vector<GroupOverviewCard>& cards() const { return cards_; }
  int columns() const { return columns_; }
  int scroll() const { return scroll_; }

  // The engine window the shell presents, else its first hosted Space's; 0 none.
  ixo_framework::WindowId EngineWindow() const;
  std::string TabSignature() const;
  void Rebuild();
  void Layout();

 private:
  friend void ShowGroupOverview(IxoShellWindow* shell, const std::string& groupId);
  friend void RefreshGroupOverview(IxoShellWindow* shell);
  ixo_framework::IxoFramework* Framework() const;
  const EngineWindowCache* Cache() const;
  // The grid's full height, margins included; 0 without cards.
  int ContentHeight() const;
  // Moves the grid by `delta` pixels; repaints when the clamped offset moved.
  void ScrollBy(int delta);

  IxoShellWindow* shell_;  // Not owned.
  std::string groupId_;
  std::vector<GroupOverviewCard> cards_;
  std::string signature_;
  int columns_ = 1;
  int scroll_ = 0;
};

void ShowGroupOverview(IxoShellWindow* shell, const std::string& groupId);
void CloseGroupOverview();
void CloseGroupOverviewOfShell(IxoShellWindow* shell);
void RefreshGroupOverview(IxoShellWindow* shell);
bool IsGroupOverviewOpen();
std::string OpenGroupOverviewGroupId();
// The open overview, null when none (for tests and the shell's activation).
IxoGroupOverview* OpenGroupOverview();

}  // namespace ixo_client
