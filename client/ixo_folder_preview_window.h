// The folder preview popover: after the pointer rests 400 ms on a collapsed
// bookmark folder (or the Space root row) it lists the pages inside, nested
// folders flattened, with a search field; a click or Enter opens the page,
// and it closes shortly after the pointer left both the row and the popover.
// One controller per shell window; the popover owns itself. UI thread only.
#pragma once

#include "ixo_folder_preview.h"
#include "ixo_popover.h"
#include "ixo_preview_hosts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

inline constexpr wchar_t kFolderPreviewClass[] = L"IxoFolderPreview";
// How long the pointer stays away from the row and the popover before it
// closes; its tick checks.
inline constexpr uint64_t kFolderPreviewLeaveCloseMs = 301;

struct FolderPreviewRequest {
  uint8_t kind = 0;  // 0 a bookmark folder row, 1 the Space root row
  std::string folderId;
  std::wstring title;

  bool SameFolder(const FolderPreviewRequest& other) const {
    return kind == other.kind && folderId == other.folderId;
  }
};

class IxoFolderPreview;

class FolderPreviewController {
 public:
  explicit FolderPreviewController(IxoFolderPreviewHost* host) : host_(host) {}
  ~FolderPreviewController();
  FolderPreviewController(const FolderPreviewController&) = delete;
  FolderPreviewController& operator=(const FolderPreviewController&) = delete;

  // The sidebar item under the pointer changed: a folder (or root) row, or
  // null for anything else.
  void Request(const FolderPreviewRequest* request);
  void Close();
  bool IsOpen() const { return open_ != nullptr; }
  const FolderPreviewRequest& shown() const { return shown_; }
  IxoFolderPreview* open() const { return open_; }
  bool pending() const { return pendingValid_; }

  // Runs the delayed show now (the timer procedure's step).
  void ShowPending();

 private:
  friend class IxoFolderPreview;
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  void StopTimer();
  void CloseOpen();
  void OnPreviewDestroyed(IxoFolderPreview* preview);

  IxoFolderPreviewHost* host_;
  FolderPreviewRequest pending_;
  bool pendingValid_ = false;
  UINT_PTR timerId_ = 0;
  FolderPreviewRequest shown_;
  IxoFolderPreview* open_ = nullptr;
};

class IxoFolderPreview final : public IxoPopover {
 public:
  IxoFolderPreview(FolderPreviewController* controller, IxoFolderPreviewHost* host);
  ~IxoFolderPreview() override;

  bool OpenFor(const FolderPreviewRequest& request, const RECT& anchor);

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;
  void OnDismissRequested() override;

  // Read by tests and the shell.
  const std::vector<FolderPreviewEntry>& entries() const { return entries_; }
  const std::vector<size_t>& filtered() const { return filtered_; }
  int selected() const { return selected_; }
  int scroll() const { return scroll_; }
  HWND search_field() const { return searchField_; }
  bool closing() const { return closing_; }
  // Tests watch this timer to know its leave delay has passed.
  UINT_PTR tick_id() const { return tick_.id(); }

  void ApplyFilter();
  void MoveSelection(int delta);
  void OpenEntry(int position);
  bool HasQuery() const;
  void Tick();

 private:
  friend class FolderPreviewController;
  static LRESULT CALLBACK SearchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR data) noexcept;
  void CreateSearchField();
  RECT SearchFieldRect() const;
  RECT PlacementRect() const;
  int WindowHeight() const;
  int ClampTop(int top, int height) const;
  int ListTop() const;
  int Overflow() const;
  void ClampScroll();
  void ResizeToRows();
  void RebuildHitRects();
  void FetchMissingIcons();
  void CloseThroughController();

  bool closing_ = false;
  FolderPreviewController* controller_;
  IxoFolderPreviewHost* host_;
  FolderPreviewRequest request_;
  RECT anchor_{};
  std::vector<SidebarRow> rows_;
  std::vector<FolderPreviewEntry> entries_;
  std::vector<size_t> filtered_;
  int selected_ = -1;
  bool keyboardNav_ = false;
  int scroll_ = 0;
  HWND searchField_ = nullptr;
  HBRUSH searchBrush_ = nullptr;
  COLORREF searchBrushColor_ = 0;
  WindowTimer tick_;
  uint64_t leaveTick_ = 0;
  POINT lastCursor_{};
  bool faviconsPending_ = false;
  int faviconRetries_ = 0;
  int64_t nowMs_ = 0;
};

}  // namespace ixo_client
