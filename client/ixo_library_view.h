// LibraryView: the Library's custom-drawn content window, a navigation rail
// (Spaces, Downloads, open in a new window) beside the current section: one
// card per Space with its pinned tabs and bookmarks, or the profile's
// downloads grouped by day with a search field. A child layer of a shell
// window (the overlay) or of the standalone Library window; the window owns
// and deletes the object. Models are read through the shell window. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ixo_download_items.h"
#include "ixo_layer_window.h"
#include "ixo_library_downloads.h"
#include "ixo_library_spaces.h"
#include "ixo_window_effects.h"

namespace ixo_client {

class IxoCreateSpacePanel;
class IxoLibrarySpacesEditing;
class IxoShellWindow;
class LibraryView;
struct IxoMenuItem;
struct IxoMenuPick;

enum IxoLibrarySection : int32_t {
  kLibrarySpaces = 0,
  kLibraryDownloads = 1,
};

// The kind in bits 24-30 of a hit id; bits 16-23 hold the card index (a row
// action's position for kind 14), bits 0-15 the item.
enum class LibraryHitKind : int32_t {
  kNavSpaces = 1,
  kNavDownloads = 2,
  kOpenInNewWindow = 3,
  kCreateSpace = 4,
  kSpaceIcon = 5,
  kSpaceName = 6,
  kSpaceTheme = 7,
  kPinnedTile = 8,
  kTreeRow = 9,
  kReorder = 10,
  kMoreActions = 11,
  kCardList = 12,
  kDownloadRow = 13,
  kDownloadAction = 14,
};

inline constexpr int LibraryHitId(LibraryHitKind kind, int card, int item) {
  return (static_cast<int>(kind) << 24) | ((card & 0xFF) << 16) | (item & 0xFFFF);
}
inline constexpr int LibraryHitKindOf(int id) { return (id >> 24) & 0x7F; }
inline constexpr int LibraryHitCardOf(int id) { return (id >> 16) & 0xFF; }
inline constexpr int LibraryHitItemOf(int id) { return id & 0xFFFF; }

// Private messages of the view; always posted.
inline constexpr UINT kMsgLibraryCloseCreatePanel = WM_APP + 41;
inline constexpr UINT kMsgLibraryFocus = WM_APP + 42;
inline constexpr int kLibrarySearchEditId = 0x4C02;

// The view's container: the overlay or the standalone window.
class LibraryViewHost {
 public:
  virtual void Dismiss() = 0;
  virtual bool IsStandaloneWindow() = 0;
  virtual void ViewDestroyed(LibraryView* view) = 0;

 protected:
  ~LibraryViewHost() = default;
};

class LibraryView : public IxoLayerWindow {
 public:
  // Creates the window as a child of `hostWindow`; without a window the
  // object stays inert and the caller deletes it.
  LibraryView(IxoShellWindow* shell, HWND hostWindow, LibraryViewHost* host);
  ~LibraryView() override;
  LibraryView(const LibraryView&) = delete;
  LibraryView& operator=(const LibraryView&) = delete;

  void SetSection(IxoLibrarySection section, bool force);
  void Refresh();
  void ReloadData();
  void ReloadDownloads(bool force);
  void RebuildDownloadGroups();
  void Layout();
  void EndRename(bool commit);
  // Gives the view the keyboard focus when its top-level window is in front.
  void FocusIfForeground();
  // Escape in the view: ends a rename, clears a search, else leaves.
  void HandleEscape();
  // The search field's text changed (EN_CHANGE).
  void OnSearchChanged();
  // The 80 ms view timer; the container starts it when it shows the view.
  void StartViewTimer();
  void StopViewTimer() { viewTimer_.Stop(); }
  // Rounds the view's corners in its base colour, again when that colour
  // changed; the container calls it whenever it places the view.
  void ApplyRoundedCorners();

  // Sets or clears the animating flag; while set only the rail is laid out
  // and only the background and outline are painted.
  void set_animating(bool animating) { animating_ = animating; }
  void set_host(LibraryViewHost* host) { host_ = host; }

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void ResolvePalette(IxoPalette* out) override;
  void RefreshPalette() override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(int oldDpi) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnEscape() override { HandleEscape(); }
  void OnDestroy() override;

  static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  // Gives `edit` its cue banner; true when the control draws it itself.
  static bool SetCueBanner(HWND edit, const char* key);

  // Input and the Spaces editing commands (ixo_library_view_input.cc).
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnCaptureLost() override;
  // Moves, double and right clicks, the name edit's focus loss and the
  // create panel's close; true when taken.
  bool OnInputMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void ShowItemMenu(int card, bool pinned, int item, POINT point);
  void ShowAddMenu(int card, POINT point);
  void ShowSpaceMenu(int card);
  void BeginRenameSpace(int card);
  void EditSpaceIcon(int card);
  void EditSpaceTheme(int card);
  void ToggleFolder(int card, int row);
  void SelectItem(int card, int pinnedIndex, const std::string& rowId);
  void StartCardDrag(int card);
  void StartSlide();
  void SlideStep(double t, RECT* dirty);
  void SlideDone();
  void EndCardDrag(bool commit);
  void SelectSection(IxoLibrarySection section);
  void BeginCreateSpace();
  void CloseCreatePanel();
  void RunDownloadAction(int visibleIndex, int actionIndex);
  void OpenItemInSpace(const std::string& spaceId, const SidebarRow& item);
  bool dragging() const { return dragging_; }
  int dragged_card() const { return draggedCard_; }
  double slide_progress() const { return slideProgress_; }
  IxoCreateSpacePanel* create_panel() const { return createPanel_.get(); }
  COLORREF create_panel_backdrop() const { return createPanelBackdrop_; }
  const RECT& create_panel_rect() const { return createPanelRect_; }
  void SetCreatePanelBackdrop(COLORREF colour);

  // State read by painting, input and tests.
  IxoShellWindow* shell() const { return shell_; }
  LibraryViewHost* view_host() const { return host_; }
  IxoLibrarySection section() const { return section_; }
  bool animating() const { return animating_; }
  const RECT& content_rect() const { return content_; }
  std::weak_ptr<int> liveness() const { return liveness_; }
  const RECT& spaces_item_rect() const { return spacesItem_; }
  const RECT& downloads_item_rect() const { return downloadsItem_; }
  const RECT& open_window_rect() const { return openWindowButton_; }
  const std::vector<SpaceCard>& cards() const { return cards_; }
  const std::vector<int>& display_order() const { return order_; }
  const std::map<int, RECT>& list_viewports() const { return viewports_; }
  int selected_card() const { return selectedCard_; }
  const RECT& new_space_rect() const { return newSpaceButton_; }
  HWND search_edit() const { return searchEdit_; }
  HWND name_edit() const { return nameEdit_; }
  int name_edit_card() const { return nameEditCard_; }
  const std::wstring& search_text() const { return searchText_; }
  const std::vector<DownloadItem>& records() const { return records_; }
  const std::vector<size_t>& visible() const { return visible_; }
  const std::vector<DownloadGroup>& groups() const { return groups_; }
  const std::vector<DownloadRow>& rows() const { return rows_; }
  const RECT& search_field_rect() const { return searchField_; }
  const RECT& list_viewport() const { return listViewport_; }
  int list_scroll() const { return listScroll_; }
  int max_list_scroll() const { return maxListScroll_; }
  bool downloads_timer_running() const { return downloadsTimer_.running(); }
  int strip_scroll() const { return stripScroll_; }
  COLORREF search_field_colour() const { return searchFieldColour_; }

 protected:
  // The section's models and the mutable state input changes (kept
  // protected so the input handlers beside this file reach them).
  IxoShellWindow* shell_;   // Not owned; outlives the view.
  LibraryViewHost* host_;   // Not owned; may be null.
  IxoLibrarySection section_ = kLibraryDownloads;
  bool animating_ = false;
  RECT content_{};
  std::shared_ptr<int> liveness_ = std::make_shared<int>(0);
  HBRUSH editBrush_ = nullptr;
  COLORREF editBrushColour_ = 0;
  COLORREF searchFieldColour_ = 0;
  COLORREF nameEditColour_ = 0;
  COLORREF cornerColour_ = 0;
  bool roundedCornersApplied_ = false;
  RECT spacesItem_{};
  RECT downloadsItem_{};
  RECT openWindowButton_{};

  std::vector<SpaceCard> cards_;
  std::vector<int> order_;
  std::map<int, RECT> viewports_;
  ExpandedFolderMap expandedFolders_;
  int selectedCard_ = -1;
  int stripScroll_ = 0;
  RECT newSpaceButton_{};
  HWND nameEdit_ = nullptr;
  WNDPROC nameEditPrevious_ = nullptr;
  bool nameEditDrawsCue_ = false;
  int nameEditCard_ = -1;
  std::string nameEditSpace_;  // the Space whose name the field edits
  std::unique_ptr<IxoCreateSpacePanel> createPanel_;
  RECT createPanelRect_{};
  COLORREF createPanelBackdrop_ = 0;

  int pressedCard_ = -1;
  std::string pressedSpace_;  // the Space of the pressed card
  POINT pressPoint_{};
  MouseCapture capture_;
  bool dragging_ = false;
  int draggedCard_ = -1;
  int dragStartSlot_ = 0;
  int dragDx_ = 0;
  int slideAnimation_ = 0;
  double slideProgress_ = 1.0;

  HWND searchEdit_ = nullptr;
  WNDPROC searchEditPrevious_ = nullptr;
  bool searchEditDrawsCue_ = false;
  std::wstring searchText_;
  WindowTimer downloadsTimer_;
  WindowTimer viewTimer_;
  std::string lastDownloadsJson_;
  std::vector<DownloadItem> records_;
  std::vector<size_t> visible_;
  std::vector<DownloadGroup> groups_;
  std::vector<DownloadRow> rows_;
  FileIconCache fileIcons_;
  RECT searchField_{};
  RECT listViewport_{};
  int listScroll_ = 0;
  int maxListScroll_ = 0;

  DibCanvas* searchPaintCache_ = nullptr;  // Owned (ReleaseEditCanvas).
  DibCanvas* namePaintCache_ = nullptr;    // Owned (ReleaseEditCanvas).

  // The editing commands' hosts, made on first use (ixo_library_view_input.cc).
  struct EditingParts;
  std::shared_ptr<EditingParts> editing_;
  std::vector<int> dragOrderAtStart_;
  IxoLibrarySpacesEditing* Editing();
  bool ValidCard(int card) const;
  IxoMenuPick RunMenu(const std::vector<IxoMenuItem>& items, RECT anchor, UINT flags);
  RECT ScreenRectOfHit(int card, LibraryHitKind kind) const;
  void DragCardTo(int x);
  // While a card drag runs each card is drawn once into an image and then
  // only copied, so a move repaints in a copy's time.
  void PaintCardDuringDrag(HDC dc, int card, int hoveredId);
  void ReleaseDragImages();
  std::map<int, DibCanvas> dragImages_;

 private:
  void CreateSearchEdit();
  void LayoutDownloadsSection();
  void LayoutSpacesSection();
  void PaintDownloads(HDC dc);
  void PaintDownloadRow(HDC dc, const DownloadRow& row, bool hovered, int hoveredAction);
  void PaintSpaces(HDC dc);
  void PaintCard(HDC dc, int index, int hoveredId);
  void ReevaluateHover();
};

// Draws premultiplied pixels into `rect`, or the globe glyph without pixels.
void DrawFavicon(HDC dc, const RECT& rect, const std::vector<uint8_t>& pixels, int width,
                 int height, COLORREF fallback);

// Re-colours a card painted in its flat fill into its theme's gradient with
// grain, keeping what was drawn over it; nothing unless the DC holds a
// 32-bit DIB section.
void ApplyCardThemePass(HDC dc, const RECT& card, int radius, COLORREF fill,
                        const IxoPalette& theme);

}  // namespace ixo_client
