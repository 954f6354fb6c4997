// IxoHistoryPage: the native history page laid over a shell window's content
// while its pane shows a history address. Two tabs: the engine's visits,
// queried page by page through IxoHistoryService, and the tab archive's
// entries. Custom-drawn except for its two text fields; keeps its filters,
// results and selection while hidden. UI thread; owned by the shell's pane
// chrome. Without a shell window it creates and paints nothing.
#pragma once

#include "ixo_internal_pages.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_history_page_layout.h"
#include "ixo_history_service.h"
#include "ixo_json_value.h"
#include "ixo_layer_window.h"
#include "ixo_tab_archive_access.h"

namespace ixo_client {

class IxoShellWindow;

// A "file:" address, or an http or https one with a host: the addresses the
// page may open. Prefixes are case-sensitive.
bool IsOpenableHistoryUrl(const std::string& url);
// Lower-cased host (IPv6 literals keep their port); empty without "://".
std::string HistoryUrlHost(const std::string& url);

// Local midnight of t (seconds since 1970).
double LocalMidnight(double t);
double ShiftLocalMidnight(double t, int days);
std::vector<double> DayStarts(double begin, double end);
// "%d-%d-%d" to the local midnight of that date.
bool ParseHistoryDate(const std::wstring& text, double* out);
std::wstring HistoryDayLabel(double dayStart);

struct IxoHistoryRow {
  IxoHistoryRowKind kind = kHistoryRowDay;
  IxoHistoryVisit visit;
  IxoHistoryGroup group;
  IxoTabArchiveRecord archive;
  double day = 0;
  std::wstring dayLabel;

  std::string Key() const;
  std::string Url() const;
};

class IxoHistoryPage final : public IxoLayerWindow {
 public:
  static constexpr int kSearchId = 4201;
  static constexpr int kWebsiteId = 4202;
  static constexpr size_t kSelectionLimit = 500;

  explicit IxoHistoryPage(IxoShellWindow* shell);
  ~IxoHistoryPage() override;
  IxoHistoryPage(const IxoHistoryPage&) = delete;
  IxoHistoryPage& operator=(const IxoHistoryPage&) = delete;

  void Show(bool archived, int ownerKey);
  void Hide();
  void Place();
  void OnThemeChanged();
  std::string CurrentProfileId() const;
  int64_t ActiveWindowId() const;

  // Loading.
  void Reload();
  void LoadMore();
  void OnVisitsResult(uint64_t generation, const IxoHistoryResults& results);
  void ExpandGroup(const std::string& groupId);
  void LoadArchives();
  bool ComputeRange(double& begin, double& end) const;

  // Layout: the header and the fields' places; the rows, their hit
  // rectangles and the next page once the list nears its end.
  void Layout();
  void ClampScroll();
  void LayoutRows();
  void BuildHitRects();
  int RowAtPoint(POINT p) const;

  // Selection, opening, changes.
  void ToggleSelection(const std::string& id);
  void SelectAll();
  void OpenUrl(const std::string& url, bool newTab);
  void OpenSelection();
  void DeleteSelection(bool confirm);
  void RestoreSelection(const std::string& spaceId);
  void ShowClearHistoryDialog();
  void ClearHistory(int period, bool includeSiteData);
  void ShowDateRangePrompt();
  void OpenContext(const IxoHistoryVisit& visit);
  void LoadContext(bool older);
  void CloseContext();
  void ShowRowMenu(int index, POINT point);
  const uint32_t* FaviconFor(const std::string& url, int* width, int* height);

  // Automation.
  base::DictValue AutomationState() const;
  bool RunAutomationAction(const std::string& action, const base::DictValue& payload,
                           std::string* error);

  // IxoWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) noexcept override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnEscape() override;
  void OnTimerFired(UINT_PTR id) override;

  // Read by tests and the automation state.
  int tab() const { return tab_; }
  int range() const { return range_; }
  bool loading() const { return loading_; }
  uint64_t generation() const { return generation_; }
  const std::vector<IxoHistoryRow>& rows() const { return rows_; }
  const std::set<std::string>& selection() const { return selection_; }
  const std::wstring& message() const { return message_; }
  int scroll() const { return scroll_; }
  HWND search_field() const { return search_.hwnd; }
  // A field's change waits for the debounce timer to be read.
  bool fields_pending() const { return fieldsPending_; }
  HWND website_field() const { return website_.hwnd; }
  const IxoHistoryLayout& layout() const { return layout_; }
  RECT RangeRect(int range) const { return layout_.ranges[range]; }
  RECT delete_rect() const { return layout_.remove; }

 private:
  // Whether an answer's toast may stand over the page's shell window.
  bool ToastShown() const;
  struct Edit {
    HWND hwnd = nullptr;
    WNDPROC previous = nullptr;
    DibCanvas* canvas = nullptr;  // Owned.
    const char* placeholderKey = "";
    COLORREF lastBackground = static_cast<COLORREF>(-1);
  };
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam,
                                   LPARAM lParam) noexcept;
  void EnsureCreated();
  void CreateEdit(Edit& edit, int id, const char* placeholderKey);
  bool Usable() const;  // A shell that is not incognito, with the engine.
  ixo_framework::IxoFramework* Framework() const;
  void CommitFields();
  void StopFieldsTimer();
  // The list's filters as a request of `kind`.
  IxoHistoryQuery ListQuery(const char* kind, int limit) const;
  void RebuildVisitRows();
  void AddDayHeaderIfNew(double& lastDay, double day);
  void AppendVisitRow(const IxoHistoryVisit& visit, IxoHistoryRowKind kind);
  void SwitchTab(int tab);
  void SetMessage(const std::wstring& text);
  void Refresh();  // Header, rows, hit rectangles, repaint.

  // Layout (ixo_history_page.cc): the stored layout from the page's state.
  IxoHistoryLayoutInput ListInput() const;  // What the list's length needs.
  IxoHistoryLayoutInput LayoutInput();       // Everything, labels measured.
  void Relayout();
  size_t LaidOutRows() const;  // Rows that have their boxes.
  std::wstring RangeLabel(int range) const;
  std::wstring SourceLabel() const;
  // The card's visits top to bottom: the newer ones, the anchor, the older ones.
  std::vector<const IxoHistoryVisit*> ContextOrder() const;

  // Input (ixo_history_page_input.cc).
  LRESULT OnCommand(WPARAM wParam, bool* handled);
  LRESULT OnEditColour(HDC dc, bool* handled);
  LRESULT OnRowButtonUp(UINT message, LPARAM lParam, bool* handled);
  LRESULT OnEditMessage(HWND hwnd, Edit& edit, WNDPROC previous, UINT message, WPARAM wParam,
                        bool* handled);
  void ClickContextCard(int id, POINT point, bool ctrl);
  bool ClickHeader(int id);  // False when `id` is none of the header's.
  void ClickRow(int index, POINT point, bool ctrl, bool shift);
  void ShowSourceMenu();

  // Painting (ixo_history_page_paint.cc).
  void PaintHeader(HDC dc, const IxoPalette& p);
  void PaintRow(HDC dc, const IxoHistoryRow& row, const IxoHistoryRowBoxes& boxes,
                const IxoPalette& p);
  void PaintEmptyState(HDC dc, const IxoPalette& p);
  void PaintContextCard(HDC dc, const IxoPalette& p);
  void DrawPill(HDC dc, const RECT& r, const std::wstring& text, bool active,
                const IxoPalette& p);
  std::shared_ptr<bool> Alive() const { return alive_; }

  IxoShellWindow* shell_ = nullptr;  // Not owned; outlives this.
  int tab_ = 0;
  int ownerKey_ = 0;
  int range_ = 0;
  double customBegin_ = 0;
  double customEnd_ = 0;
  bool grouped_ = false;
  std::string source_;
  std::wstring keyword_;
  std::wstring websiteText_;
  std::string host_;
  bool hostInvalid_ = false;
  std::vector<IxoHistoryRow> rows_;
  std::vector<IxoHistoryVisit> visits_;
  std::vector<IxoHistoryGroup> groups_;
  std::map<std::string, std::vector<IxoHistoryVisit>> expandedGroups_;
  std::vector<IxoTabArchiveRecord> archives_;
  std::string nextCursor_;
  double queryBegin_ = 0;
  double queryEnd_ = 0;
  std::vector<double> dayStarts_;
  bool loading_ = false;
  bool loadFailed_ = false;
  uint64_t generation_ = 0;
  int64_t pendingRequestId_ = 0;
  std::string queryProfileId_;
  bool newActivity_ = false;
  std::wstring message_;
  std::set<std::string> selection_;
  std::string selectionAnchor_;
  int scroll_ = 0;
  bool contextOpen_ = false;
  IxoHistoryVisit contextAnchor_;
  std::vector<IxoHistoryVisit> newerVisits_;
  std::vector<IxoHistoryVisit> olderVisits_;
  std::string newerCursor_;
  std::string olderCursor_;
  Edit search_;
  Edit website_;
  HBRUSH editBrush_ = nullptr;  // Owned.
  COLORREF editBrushColour_ = static_cast<COLORREF>(-1);
  IxoHistoryLayout layout_;
  int serviceObserverId_ = 0;
  int archiveListenerId_ = 0;
  UINT_PTR debounceTimerId_ = 0;
  bool fieldsPending_ = false;
  struct Favicon {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
  };
  std::map<std::string, Favicon> faviconCache_;
  std::set<std::string> failedFavicons_;
  // Callbacks of requests still on their way check this before touching the page.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ixo_client
