// The site-preview hover card: after the pointer rests on a pinned tab or a
// bookmark of a previewable service, a card beside (or under) the row shows
// what the site-preview store holds for it (mail, pages, issues, the day's
// events, or a sign-in, failed or loading state), follows the store, scrolls,
// and closes once the pointer has left row and card. One controller per
// shell window; the card window owns itself. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_popover.h"
#include "ixo_preview_hosts.h"
#include "ixo_site_preview_records.h"

namespace ixo_client {

inline constexpr wchar_t kSitePreviewClass[] = L"IxoSitePreview";

enum class SitePreviewRowKind : int32_t {
  kLoading = 0,
  kMessage = 1,
  kSignIn = 2,
  kGmailMessage = 3,
  kNotionPage = 4,
  kLinearSection = 5,
  kGroupHeader = 6,
  kLinearIssue = 7,
  kCalendarDay = 8,
};

struct SitePreviewRow {
  SitePreviewRowKind kind = SitePreviewRowKind::kLoading;
  int32_t top = 0;
  int32_t height = 0;
  std::string url;  // empty: inert
  std::wstring title;
  std::wstring subtitle;
  std::wstring detail;
  std::wstring trailing;
  NotionIconKind iconKind = NotionIconKind::kNone;
  std::wstring iconText;
  // Premultiplied BGRA, Scale(16) square, rows top-down; empty: none.
  std::vector<uint8_t> iconPixels;
  bool isDatabase = false;
  LinearStateType stateType = LinearStateType::kOther;
  COLORREF stateColor = 0;
  size_t accountIndex = 0;
};

// "just now", "N minutes ago", ...; empty for a time that does not read.
std::wstring FormatRelativeTime(const std::string& iso, int64_t now_ms);
// "#RRGGBB" exactly, else `fallback`.
COLORREF ParseHexColor(const std::string& text, COLORREF fallback);
// Same row of the same window's Space: profile, URL, pinned and row id.
bool SameSitePreviewTarget(const SitePreviewRequest& a, const SitePreviewRequest& b);

class IxoSitePreviewCard;

class IxoSitePreview {
 public:
  explicit IxoSitePreview(IxoSitePreviewHost* host) : host_(host) {}
  ~IxoSitePreview();
  IxoSitePreview(const IxoSitePreview&) = delete;
  IxoSitePreview& operator=(const IxoSitePreview&) = delete;

  // The hovered previewable row, or null for none; `notBefore` (tick ms, 0
  // none) holds the card back. Cheap for the same target.
  void SetHoverTarget(const SitePreviewRequest* target, uint64_t notBefore = 0);
  // A card is open, or the hover timer waits, for the same target.
  bool IsTargetActive(const SitePreviewRequest& target) const;
  void Dismiss();
  void SuppressCurrent();
  // The store changed: an open card rebuilds.
  void Refresh();
  bool IsShowing() const { return card_ != nullptr; }
  const SitePreviewRequest& Shown() const { return shown_; }
  IxoSitePreviewCard* card() const { return card_; }
  // The hover timer's step.
  void ShowCard();

 private:
  friend class IxoSitePreviewCard;
  static void CALLBACK HoverTimerProc(HWND, UINT, UINT_PTR id, DWORD);
  void CancelHoverTimer();

  IxoSitePreviewHost* host_;  // Not owned.
  SitePreviewRequest pending_;
  bool hoverPending_ = false;
  UINT_PTR hoverTimerId_ = 0;
  SitePreviewRequest shown_;
  std::string suppressedRowId_;
  uint64_t quickReopenUntil_ = 0;
  IxoSitePreviewCard* card_ = nullptr;  // Owns itself.
};

class IxoSitePreviewCard final : public IxoPopover {
 public:
  IxoSitePreviewCard(IxoSitePreview* controller, IxoSitePreviewHost* host);
  ~IxoSitePreviewCard() override;

  bool Open(const SitePreviewRequest& target, const RECT& rowRect);
  void Relayout();
  void BuildRows();
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;

  const SitePreviewRequest& target() const { return target_; }
  const std::vector<SitePreviewRow>& rows() const { return rows_; }
  const std::string& action_url() const { return actionUrl_; }
  int scroll_offset() const { return scrollOffset_; }
  int content_height() const { return contentHeight_; }

 private:
  friend class IxoSitePreview;
  struct EventHit {
    size_t rowIndex = 0;
    RECT rect{};  // content coordinates
    std::string url;
    std::wstring title;
  };
  RECT ComputeBounds() const;
  void LayoutHitRects();
  RECT ActionButtonRect() const;
  int ViewportHeight() const;
  void CheckPointer();
  bool IsInSafeZone(POINT p) const;
  int LineHeight(int size, int weight);
  void Append(SitePreviewRow row);
  void AddMessageRow(const wchar_t* text);
  void AddSignInRow(const std::string& url);
  bool StatusGate(const SitePreviewStatus& status);
  void AddLinearSection(const char* label, const LinearIssueList& list);
  void PaintRow(HDC dc, const SitePreviewRow& row, const RECT& rect);
  void PaintCalendar(HDC dc, const SitePreviewRow& row, const RECT& rect, size_t rowIndex,
                     int hoveredId);
  void PaintLinearStateIcon(HDC dc, const RECT& rect, LinearStateType type, COLORREF colour);
  void PaintActionButton(HDC dc, bool hovered);

  bool dismissing_ = false;
  IxoSitePreview* controller_;
  IxoSitePreviewHost* host_;
  SitePreviewRequest target_;
  RECT anchorRect_{};
  std::optional<SitePreview> preview_;
  int64_t nowMs_ = 0;
  std::vector<SitePreviewRow> rows_;
  int contentHeight_ = 0;
  int scrollOffset_ = 0;
  std::string actionUrl_;
  std::wstring actionLabel_;
  std::vector<EventHit> eventHits_;
  WindowTimer pointerTimer_;
  uint64_t leftAtTick_ = 0;
};

}  // namespace ixo_client
