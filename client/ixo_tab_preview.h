// The tab hover preview: a click-through card beside a hovered sidebar tab
// with the engine's picture of its page (both panes of a split), its title
// and its address shortened in the middle. It comes up after a rest, moves
// from item to item and leaves after a grace period, so moving along the
// sidebar does not flicker. One per shell window, made on the first hover.
// UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_popover.h"
#include "ixo_shell_hover_cards.h"

namespace ixo_client {

class IxoShellWindowHosts;

// One hovered item as the preview shows it.
struct TabPreviewItem {
  std::string key;  // "tab:<id>" or "row:<id>"; empty: none
  int tabId = 0;
  std::wstring title;
  std::wstring url;
  bool textOnly = false;  // its page is on screen already
  bool imageAllowed = true;
  int secondTabId = 0;
  std::wstring secondTitle;
  std::wstring secondUrl;
  bool splitTextOnly = false;
  // Panes on our own new tab page: the card draws that page small.
  bool newTabPage = false;
  bool secondNewTabPage = false;
  bool incognito = false;
  bool stacked = false;
  RECT anchor{};  // screen coordinates
  int placement = 0;  // 0 beside the anchor, 1 below it, centred
};

// What the preview needs of its shell window.
class IxoTabPreviewHost {
 public:
  virtual HWND PreviewOwner() = 0;
  virtual IxoPalette PreviewPalette() = 0;
  virtual ixo_framework::IxoFramework* PreviewFramework() = 0;
  virtual ixo_framework::WindowId PreviewEngineWindow() = 0;

 protected:
  ~IxoTabPreviewHost() = default;
};

inline constexpr wchar_t kTabPreviewClass[] = L"IxoTabPreview";

class IxoTabPreview final : public IxoPopover {
 public:
  static constexpr int kShowDelayMs = 500;
  static constexpr int kHideDelayMs = 150;
  static constexpr int kWarmMs = 300;
  static constexpr int kMoveMs = 180;
  static constexpr int kCardWidth = 280;

  explicit IxoTabPreview(IxoTabPreviewHost* host) : host_(host) {}
  ~IxoTabPreview() override;

  void ShowFor(const TabPreviewItem& item);
  void HoverEnded();
  void HideNow();
  void Suppress();

  bool visible() const { return visible_; }
  bool show_armed() const { return showArmed_; }
  const TabPreviewItem& current() const { return current_; }
  int image_height(int pane) const { return pane == 0 ? image1Height_ : image2Height_; }
  bool no_image() const { return noImage_; }
  // The card's size for the current item at this window's scale.
  SIZE Measure();

  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnTimerFired(UINT_PTR id) override;
  // The shell's hover tracking hides the card; it takes no dismissal of its own.
  void OnDismissRequested() override {}

 private:
  bool EnsureWindow();
  void Present();
  void Hide(bool warm);
  bool LoadImages();
  bool FetchTabImage(int tabId, std::vector<uint8_t>* out, int* width, int* height);
  RECT Placement(SIZE size);
  int TextBlockHeight(const std::wstring& title, const std::wstring& url, int width);
  int SinglePictureHeight() const;
  void DrawPane(HDC dc, const RECT& r, int ih, const std::vector<uint8_t>& image, int width,
                int height, bool newTabPage, const std::wstring& title, const std::wstring& url);
  void DrawNewTabPicture(HDC dc, const RECT& area);

  IxoTabPreviewHost* host_;  // Not owned; outlives this.
  TabPreviewItem current_;
  TabPreviewItem pending_;
  bool visible_ = false;
  bool showArmed_ = false;
  bool hideArmed_ = false;
  uint64_t warmUntil_ = 0;
  std::string suppressedKey_;
  std::vector<uint8_t> image1_;
  std::vector<uint8_t> image2_;
  int image1Width_ = 0;
  int image1Height_ = 0;
  int image2Width_ = 0;
  int image2Height_ = 0;
  bool noImage_ = false;
  WindowTimer showTimer_;
  WindowTimer hideTimer_;
  int moveAnimation_ = 0;
};

// 32-bit top-down pixels stretched into `dest`, clipped to `clip`.
void DrawBitmapScaled(HDC dc, const RECT& dest, const RECT& clip, const std::vector<uint8_t>& bytes,
                      int width, int height);
// The single-pane picture height for a picture of width x height (0: none).
int TabPreviewPictureHeight(int width, int height);

// The shell's tab hover card shown by an IxoTabPreview; the shell's hover
// cards (ixo_shell_hover_previews.cc) pair it with the site-preview card.
class IxoTabPreviewCards final {
 public:
  explicit IxoTabPreviewCards(IxoTabPreviewHost* host) : host_(host) {}
  void PresentTabCard(const TabHoverInfo& info);
  void HideTabCard();
  void HideTabCardNow() {
    suppressed_ = false;
    if (preview_) preview_->HideNow();
  }
  bool TabCardVisible() { return preview_ && preview_->visible(); }
  // The suppression outlives the hover cleared for the menu that follows and
  // the pointer leaving the shell for the menu; only a leave after that ends it.
  void SuppressTabCard() {
    if (!preview_ || suppressed_) return;
    preview_->Suppress();
    suppressed_ = true;
  }
  void HoldForMenu(bool hold) { holdForMenu_ = hold; }
  bool suppressed() const { return suppressed_; }
  IxoTabPreview* preview() { return preview_.get(); }
  static TabPreviewItem ItemOf(const TabHoverInfo& info);

 private:
  IxoTabPreviewHost* host_;
  std::unique_ptr<IxoTabPreview> preview_;  // made on the first hover
  bool suppressed_ = false;
  bool holdForMenu_ = false;  // the hover is being cleared for a menu
};

// The hover cards of a shell window (ixo_shell_hover_previews.cc).
std::unique_ptr<IxoShellHoverCards> MakeShellHoverCards(IxoShellWindowHosts& hosts);

}  // namespace ixo_client
