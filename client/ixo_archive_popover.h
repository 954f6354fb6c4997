// The archive popover: the archived entries of the Space a shell window
// shows, newest first; a click restores one into that Space, the footer
// opens the archive page. At most one per process, owned by its window.
// UI thread only; without an archive service the list stays empty.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_popover.h"
#include "ixo_tab_archive_record.h"
#include "ixo_theme.h"

namespace ixo_client {

inline constexpr wchar_t kArchivePopoverClass[] = L"IxoArchivePopover";
inline constexpr int kArchiveFooterHitId = -1;

// The host of a URL as the popover shows it: user part dropped, port kept.
std::string ArchiveDisplayHost(const std::string& url);
// First title, else host, else URL; " +N" for the further members.
std::wstring ArchiveRowTitle(const IxoTabArchiveRecord& record);

void ToggleArchivePopover(HWND owner, const RECT& anchor, const IxoPalette& palette,
                          ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                          const std::string& profile_id, const std::string& space_id);
void CloseArchivePopoverIfOtherSpace(HWND owner, const std::string& space_id);

class IxoArchivePopover final : public IxoPopover {
 public:
  IxoArchivePopover(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                    std::string profile_id, std::string space_id);
  ~IxoArchivePopover() override;

  // The open popover, or null.
  static IxoArchivePopover* Current();

  bool OpenAt(HWND owner, const RECT& anchor, const IxoPalette& palette);
  void Reload();
  void RestoreRow(int index);
  void OnRestoreDone(const std::set<std::string>& restored, const std::string& error_key);

  RECT ListRect() const;
  RECT RowRect(int index) const;
  RECT FooterButtonRect();
  const std::vector<IxoTabArchiveRecord>& entries() const { return entries_; }
  int scroll() const { return scroll_; }
  int max_scroll() const { return maxScroll_; }
  const std::string& restoring_id() const { return restoringId_; }
  const std::string& error_key() const { return errorKey_; }
  const std::string& space_id() const { return spaceId_; }
  uint64_t generation() const { return generation_; }

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  RECT RowRectIn(const RECT& list, int index) const;
  // [first, end) of the entries whose rows meet the list area.
  void VisibleRows(const RECT& list, int* first, int* end) const;
  void UpdateScrollLimit();
  void RebuildHitRects();
  void PaintIcon(HDC dc, const IxoTabArchiveRecord& record, const RECT& square,
                 COLORREF background);
  void PaintPlaceholder(HDC dc, const RECT& square, COLORREF background);

  struct Favicon {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
  };
  struct FaviconAttempt {
    int count = 0;
    uint64_t next = 0;
  };

  ixo_framework::IxoFramework* framework_;  // Not owned; the engine's.
  ixo_framework::WindowId window_;
  std::string profileId_;
  std::string spaceId_;
  IxoPopupAnchor anchor_;
  std::vector<IxoTabArchiveRecord> entries_;
  int hovered_ = -1;
  bool footerHovered_ = false;
  int scroll_ = 0;
  int maxScroll_ = 0;
  std::string restoringId_;
  std::string errorKey_;
  uint64_t generation_ = 0;
  int32_t listenerId_ = 0;
  std::map<std::string, Favicon> favicons_;
  std::map<std::string, FaviconAttempt> attempts_;
  WindowTimer faviconTimer_;
  WindowTimer errorTimer_;
  bool doubleClick_ = false;
};

}  // namespace ixo_client
