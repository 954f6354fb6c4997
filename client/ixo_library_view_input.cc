// LibraryView's input and its Spaces editing commands: clicks, double clicks
// and right clicks by hit kind, the card drag with its slide, the wheel,
// Delete and Ctrl+F, and the menus, prompts and pickers the commands run.
// Every command that runs a nested loop holds the liveness token and stops
// without touching the view when the view went away meanwhile.
#include "ixo_library_view.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include <commctrl.h>

#include "ixo_animator.h"
#include "ixo_clipboard_text.h"
#include "ixo_create_space_panel.h"
#include "ixo_i18n.h"
#include "ixo_library_motion.h"
#include "ixo_library_overlay.h"
#include "ixo_library_spaces_editing.h"
#include "ixo_library_window.h"
#include "ixo_logging.h"
#include "ixo_menu_model.h"
#include "ixo_modal_loop.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_space_theme_panel.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr int kNameEditId = 0x4C01;
constexpr int kSlotWidthDip = 240 + 22;
constexpr int kDragThresholdDip = 4;

// The id of the hit rectangle under `point`, 0 when none.
int HitIdAt(const IxoWindow& window, POINT point) {
  // HitTest gives an index into HitRects(), not an id, so the index is range-checked and then
  // looked up. The 0 for a miss decodes to kind 0, which no LibraryHitKind uses, so callers can
  // decode and switch on it without a separate test.
  const int index = window.HitTest(point);
  const std::vector<HitRect>& hits = window.HitRects();
  return index >= 0 && index < static_cast<int>(hits.size()) ? hits[index].id : 0;
}

// Builds a separate value, so a menu or prompt can go on using the Space's fields after cards_ has
// been rebuilt under it.
SpaceSummary SummaryOf(const SpaceCard& card) {
  SpaceSummary s;
  s.id = card.entry.id;
  s.name = card.entry.name;
  s.profile_id = card.entry.profileId;
  s.icon = card.entry.iconName;
  s.icon_text = card.entry.iconText;
  s.incognito = card.entry.isIncognito;
  return s;
}

// Restores the device context's clipping and state when it goes.
class SavedDcState {
 public:
  // SaveDC returns 0 on failure; the destructor then restores nothing. Declare the object before
  // the clipping or state changes it has to undo.
  explicit SavedDcState(HDC dc) : dc_(dc), id_(SaveDC(dc)) {}
  ~SavedDcState() {
    if (id_) RestoreDC(dc_, id_);
  }
  SavedDcState(const SavedDcState&) = delete;
  SavedDcState& operator=(const SavedDcState&) = delete;

 private:
  HDC dc_;
  int id_;
};

}  // namespace

// The embedded create-Space panel's container is the view: its results close
// it by a posted message, never from inside its own callback.
class LibraryCreatePanelHost final : public IxoCreateSpaceHost {
 public:
  explicit LibraryCreatePanelHost(LibraryView& view) : view_(view) {}
  void Submit(const NewSpaceRequest& request) override;
  void Cancel() override { PostMessageW(view_.Hwnd(), kMsgLibraryCloseCreatePanel, 0, 0); }
  COLORREF BackgroundColor() override;
  void PreviewTheme(const std::string& themeId, const SpaceTheme* customOrNull,
                    int32_t saturation) override;
  bool CardStyle(COLORREF* outer, int32_t* radius) override {
    if (outer) *outer = view_.palette().surface;
    if (radius) *radius = view_.Scale(18);
    return true;
  }
  // The panel is a card inside the library; the card is its edge.
  void FrameEdge(HDC, const RECT&) override {}

 private:
  LibraryView& view_;  // Owns this (through its editing parts).
};

// Members are built in declaration order, and editing takes host in its constructor, so host has
// to stay declared first. The commands hold this struct through a shared_ptr while they run, so it
// can outlive the view that made it.
struct LibraryView::EditingParts {
  explicit EditingParts(LibraryView& view)
      : host(*view.shell_, view.liveness_),
        editing(host, LibraryRowsOf(*view.shell_), LibrarySpacesOf(*view.shell_),
                view.expandedFolders_),
        panel(view) {}
  LibraryShellEditingHost host;
  IxoLibrarySpacesEditing editing;
  LibraryCreatePanelHost panel;
};

// The result of the creation is ignored, and the close message is posted even when there is no
// shell or Spaces host, so the panel closes after every submit.
void LibraryCreatePanelHost::Submit(const NewSpaceRequest& request) {
  IxoShellWindow* shell = view_.shell();
  if (SpaceOperationsHost* spaces = shell ? LibrarySpacesOf(*shell) : nullptr) {
    // Made without switching: the Library stays on its Spaces.
    (void)spaces->CreateSpaceInBackground(shell->shell_id(), NewSpaceFieldsFromRequest(request),
                                          "library");
  }
  PostMessageW(view_.Hwnd(), kMsgLibraryCloseCreatePanel, 0, 0);
}

COLORREF LibraryCreatePanelHost::BackgroundColor() { return view_.create_panel_backdrop(); }

// Only the first colour of a custom theme is used, with the theme's own weight; a built-in theme
// uses its base colour at weight 204, the same blend BeginCreateSpace starts from. The saturation
// argument has no effect on the backdrop.
void LibraryCreatePanelHost::PreviewTheme(const std::string& themeId,
                                          const SpaceTheme* customOrNull, int32_t) {
  const IxoPalette colours = view_.palette();
  COLORREF c = 0;
  int weight = 204;
  if (customOrNull) {
    c = customOrNull->ColorAt(0, colours.dark);
    weight = customOrNull->BlendWeight(colours.dark);
  } else {
    const IxoTheme& builtin = FindTheme(themeId);
    c = colours.dark ? builtin.dark.base : builtin.light.base;
  }
  view_.SetCreatePanelBackdrop(BlendRgb(c, colours.background, weight));
}

void LibraryView::SetCreatePanelBackdrop(COLORREF colour) {
  // Previews can repeat the same colour, and an equal one repaints nothing. A new one has to
  // invalidate both windows: the view, and the panel's child window, whose background comes from
  // this colour through BackgroundColor().
  if (colour == createPanelBackdrop_) return;
  createPanelBackdrop_ = colour;
  Invalidate();
  if (createPanel_ && createPanel_->Hwnd()) ::InvalidateRect(createPanel_->Hwnd(), nullptr, FALSE);
}

void LibraryView::BeginCreateSpace() {
  // Only one panel can be open at a time. The Editing() test also creates editing_, which is
  // needed further down because the panel's host is a member of it.
  if (createPanel_ || !Hwnd() || !shell_ || !Editing()) return;
  const std::string current = shell_->CurrentSpaceId();
  std::string profile, theme;
  int saturation = 0;
  if (SpaceOperationsHost* spaces = LibrarySpacesOf(*shell_)) {
    for (const SpaceSummary& s : spaces->AllSpaces()) {
      if (s.id == current) profile = s.profile_id;
    }
    theme = ShellLibrarySpaces(shell_).SpaceThemeId(current);
    saturation = spaces->SpaceSaturation(current);
  }
  // The new Space starts from the current Space's theme, else from the preferences. Saturation is
  // replaced together with the theme, so the two always come from the same source.
  if (theme.empty()) {
    if (ShellPreferencesHost* preferences = shell_->params().services.preferences) {
      theme = preferences->CurrentThemeId();
      saturation = preferences->Saturation();
    }
  }
  const IxoPalette colours = palette();
  const IxoTheme& builtin = FindTheme(theme);
  createPanelBackdrop_ =
      BlendRgb(colours.dark ? builtin.dark.base : builtin.light.base, colours.background, 204);
  // The order matters: Show takes createPanelRect_, so a layout with the panel present comes
  // first. After the scroll offset changes, a second layout moves everything to the new offset.
  createPanel_ = std::make_unique<IxoCreateSpacePanel>(shell_, Hwnd(), &editing_->panel);
  Layout();
  createPanel_->Show(createPanelRect_, profile, theme, saturation);
  const int slot = Scale(240) + Scale(22);
  // Scrolls the strip so that its far end, one slot beyond the last card, meets the right edge of
  // the content. With 3 cards at 100% scale the strip is 24 + 48 + 262 * 4 = 1120 pixels; in a
  // content area 800 wide that gives 320. If the strip fits, the difference is negative and
  // becomes 0.
  stripScroll_ = std::max<int>(0, Scale(12) * 2 + Scale(48) +
                                      slot * (static_cast<int>(cards_.size()) + 1) +
                                      content_.left - content_.right);
  Layout();
  createPanel_->FocusNameField();
  Invalidate();
}

void LibraryView::CloseCreatePanel() {
  if (!createPanel_) return;
  // Destroys the panel object, so this must not be called from one of the panel's own callbacks;
  // Submit and Cancel post kMsgLibraryCloseCreatePanel instead.
  createPanel_.reset();
  Layout();
  Invalidate();
}

// Made on the first call and kept. The result is null only without a shell, so a caller that has
// tested it may use both shell_ and editing_ without further checks.
IxoLibrarySpacesEditing* LibraryView::Editing() {
  if (!shell_) return nullptr;
  if (!editing_) editing_ = std::make_unique<EditingParts>(*this);
  return &editing_->editing;
}

// Also rejects -1, the value that stands for no card in selectedCard_, pressedCard_, draggedCard_
// and nameEditCard_.
bool LibraryView::ValidCard(int card) const {
  return card >= 0 && card < static_cast<int>(cards_.size());
}

// Takes the anchor in client coordinates, by value, and turns it into screen coordinates; only its
// left and top are used. Returns a default pick when there is no window. The menu runs a nested
// message loop, so the view may be gone when this returns: callers test their liveness token
// before touching any member.
IxoMenuPick LibraryView::RunMenu(const std::vector<IxoMenuItem>& items, RECT anchor,
                                 UINT flags) {
  IxoMenuPick pick;
  if (!shell_ || !shell_->window_handle() || !Hwnd()) return pick;
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  const IxoPalette colours = palette();
  IxoMenuAnchor at;
  at.owner = shell_->window_handle();
  at.x = anchor.left;
  at.y = anchor.top;
  at.trackFlags = flags;
  at.palette = &colours;
  ModalLoopScope scope(shell_->window_handle());
  return ShowMenuModel(items, at);
}

void LibraryView::ShowItemMenu(int card, bool pinned, int item, POINT point) {
  if (!ValidCard(card) || !Editing()) return;
  const SpaceCard& c = cards_[card];
  const int count = pinned ? static_cast<int>(c.pinned.size()) : static_cast<int>(c.tree.size());
  if (item < 0 || item >= count) return;
  // Row and Space id are copied because the menu's nested loop can let cards_ be rebuilt, which
  // would leave the reference c dangling.
  const SidebarRow row = pinned ? c.pinned[item] : c.tree[item].row;
  const std::string spaceId = c.entry.id;
  if (pinned) {
    SelectItem(card, item, "");
  } else {
    SelectItem(card, -1, row.id);
  }
  SpaceOperationsHost* spaces = LibrarySpacesOf(*shell_);
  std::vector<SpaceSummary> all;
  if (spaces) all = spaces->AllSpaces();
  const std::vector<IxoMenuItem> items =
      LibraryItemMenu(row, spaceId, spaces ? &all : nullptr);
  const std::weak_ptr<int> alive = liveness_;
  const IxoMenuPick pick = RunMenu(items, RECT{point.x, point.y, point.x, point.y},
                                   TPM_RIGHTBUTTON);
  if (alive.expired()) return;
  // Open is handled apart from the other commands because it dismisses the container, which may
  // destroy the view; so it returns with no Refresh.
  if (pick.id == kLibOpen) {
    OpenItemInSpace(spaceId, row);
    return;
  }
  // The command's prompts may outlive the view: it keeps what it runs on.
  const std::shared_ptr<EditingParts> parts = editing_;
  parts->editing.RunItemPick(pick, spaceId, pinned, row);
  if (!alive.expired()) Refresh();
}

void LibraryView::ShowAddMenu(int card, POINT point) {
  if (!ValidCard(card) || !Editing()) return;
  const std::string spaceId = cards_[card].entry.id;
  std::vector<IxoMenuItem> items;
  AppendLibraryNewItemEntries(&items);
  const std::weak_ptr<int> alive = liveness_;
  const IxoMenuPick pick = RunMenu(items, RECT{point.x, point.y, point.x, point.y},
                                   TPM_RIGHTBUTTON);
  if (alive.expired()) return;
  const std::shared_ptr<EditingParts> parts = editing_;
  parts->editing.RunAddCommand(pick, spaceId, "");
  if (!alive.expired()) Refresh();
}

void LibraryView::ShowSpaceMenu(int card) {
  if (!ValidCard(card) || !Editing()) return;
  SpaceOperationsHost* spaces = LibrarySpacesOf(*shell_);
  if (!spaces) return;
  const SpaceSummary space = SummaryOf(cards_[card]);
  const std::vector<IxoMenuItem> items =
      LibrarySpaceMenu(space, spaces->ProfileLines(), spaces->DefaultSpaceId() == space.id,
                       spaces->CanDeleteSpace(space.id));
  // The card's own rectangle is the fallback when its menu button has no hit rectangle.
  // TPM_BOTTOMALIGN puts the menu's bottom edge at the anchor's top, so the menu opens upwards.
  RECT anchor = cards_[card].rect;
  const int more = LibraryHitId(LibraryHitKind::kMoreActions, card, 0);
  for (const HitRect& hit : HitRects()) {
    if (hit.id == more) anchor = hit.bounds;
  }
  const std::weak_ptr<int> alive = liveness_;
  const IxoMenuPick pick = RunMenu(items, anchor, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN);
  if (alive.expired()) return;
  const std::shared_ptr<EditingParts> parts = editing_;
  parts->editing.RunSpacePick(pick, space);
  if (!alive.expired()) Refresh();
}

void LibraryView::BeginRenameSpace(int card) {
  if (!ValidCard(card) || !Hwnd()) return;
  // Commits a rename already in progress, since there is one name field for all cards. That commit
  // can change cards_, hence the second index check after it.
  EndRename(true);
  if (!ValidCard(card)) return;
  nameEditCard_ = card;
  nameEditSpace_ = cards_[card].entry.id;
  nameEditColour_ = cards_[card].fill;
  nameEdit_ = CreateWindowExW(0, L"EDIT", Utf8ToWide(cards_[card].entry.name).c_str(),
                              WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, Hwnd(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNameEditId)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!nameEdit_) {
    nameEditCard_ = -1;
    return;
  }
  SendMessageW(nameEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(17, 600)),
               TRUE);
  nameEditDrawsCue_ = SetCueBanner(nameEdit_, "library.spaces.name");
  // The limit applies to what the user types; a longer name already in the field is not cut.
  SendMessageW(nameEdit_, EM_LIMITTEXT, 200, 0);
  // The view pointer is stored before the window procedure is swapped, so it is in place for the
  // first message EditProc receives. The previous procedure is kept in nameEditPrevious_.
  SetWindowLongPtrW(nameEdit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  nameEditPrevious_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      nameEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LibraryView::EditProc)));
  Layout();
  SetFocus(nameEdit_);
  SendMessageW(nameEdit_, EM_SETSEL, 0, -1);
  Invalidate();
}

// The card index must be valid, since it is used unchecked; both callers test it first. Falls back
// to the whole card when that part has no hit rectangle. MapWindowPoints takes the RECT as two
// points, hence the count of 2.
RECT LibraryView::ScreenRectOfHit(int card, LibraryHitKind kind) const {
  RECT r = cards_[card].rect;
  const int id = LibraryHitId(kind, card, 0);
  for (const HitRect& hit : HitRects()) {
    if (hit.id == id) r = hit.bounds;
  }
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void LibraryView::EditSpaceIcon(int card) {
  if (!ValidCard(card) || !Hwnd() || !shell_) return;
  IxoShellWindowMenus* menus = shell_->menus();
  if (!menus) return;
  const RECT anchor = ScreenRectOfHit(card, LibraryHitKind::kSpaceIcon);
  const std::string spaceId = cards_[card].entry.id;
  const std::weak_ptr<int> alive = liveness_;
  // The shell's pick stores the chosen icon, as every other icon edit does.
  menus->spaces().PickSpaceIcon(spaceId, anchor, false);
  if (alive.expired()) return;
  Refresh();
}

void LibraryView::EditSpaceTheme(int card) {
  if (!ValidCard(card) || !Hwnd() || !shell_) return;
  const RECT anchor = ScreenRectOfHit(card, LibraryHitKind::kSpaceTheme);
  // Needs no liveness token: nothing of the view is used after the call.
  IxoShowSpaceThemePanel(shell_, anchor, cards_[card].entry.id);
}

void LibraryView::ToggleFolder(int card, int row) {
  if (!ValidCard(card) || !Editing()) return;
  if (row < 0 || row >= static_cast<int>(cards_[card].tree.size())) return;
  // Refreshes only when the toggle reports true; otherwise the cards stay as they are.
  if (editing_->editing.ToggleFolder(cards_[card].entry.id, cards_[card].tree[row].row)) {
    Refresh();
  }
}

// Keeps one selection across all cards by clearing every card first. Callers pass either a pinned
// index with an empty row id, or -1 with a tree row's id; (-1, -1, "") clears the selection.
void LibraryView::SelectItem(int card, int pinnedIndex, const std::string& rowId) {
  for (SpaceCard& c : cards_) {
    c.selectedPinned = -1;
    c.selectedRowId.clear();
  }
  selectedCard_ = card;
  if (ValidCard(card)) {
    cards_[card].selectedPinned = pinnedIndex;
    cards_[card].selectedRowId = rowId;
  }
  Layout();
  Invalidate();
}

void LibraryView::PaintCardDuringDrag(HDC dc, int card, int hoveredId) {
  // The image holds the card with its shadow over the pane's colour.
  const int margin = Scale(8);
  const RECT& c = cards_[card].rect;
  // An image is made the first time a card is painted in a drag and reused until
  // ReleaseDragImages, so changes to the card or its hover state during the drag do not show.
  // Without a device context the card is painted directly and nothing is cached.
  auto found = dragImages_.find(card);
  if (found == dragImages_.end()) {
    DibCanvas image;
    CreateDibCanvas(&image, c.right - c.left + 2 * margin, c.bottom - c.top + 2 * margin);
    if (!image.dc) {
      PaintCard(dc, card, hoveredId);
      return;
    }
    RECT all{0, 0, image.width, image.height};
    HBRUSH pane = CreateSolidBrush(palette().surface);
    FillRect(image.dc, &all, pane);
    DeleteObject(pane);
    SetBkMode(image.dc, TRANSPARENT);
    POINT previous{};
    // PaintCard draws at the card's position in the view, so the origin is shifted to bring that
    // position to the margin. With a margin of 8 and a card at x = 474 the origin is -466, and 474
    // lands on 8.
    SetViewportOrgEx(image.dc, margin - c.left, margin - c.top, &previous);
    PaintCard(image.dc, card, hoveredId);
    SetViewportOrgEx(image.dc, previous.x, previous.y, nullptr);
    found = dragImages_.emplace(card, image).first;
  }
  const DibCanvas& image = found->second;
  // Cards at rest are copied as a full rectangle, pane-coloured margin included.
  if (card != draggedCard_) {
    BitBlt(dc, c.left - margin, c.top - margin, image.width, image.height, image.dc, 0, 0,
           SRCCOPY);
    return;
  }
  // The dragged card lies over its neighbours: only its rounded shape (and
  // shadow) is copied, not the pane around it.
  const int shadow = std::max(1, Scale(1)) * 3;
  // The extra 1 is there because a region leaves out its right and bottom edges. The last two
  // arguments are the corner ellipse's full width and height, so the radius is doubled: at 100%
  // scale, 2 * (18 + 3) = 42.
  HRGN shape = CreateRoundRectRgn(c.left - shadow, c.top - shadow, c.right + shadow + 1,
                                  c.bottom + shadow + Scale(2) + 1, 2 * (Scale(18) + shadow),
                                  2 * (Scale(18) + shadow));
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  // Clip regions are in device coordinates while the card's rectangle is in logical ones, so the
  // region is moved by the viewport origin. Otherwise the clip would be misplaced whenever the
  // DC's origin is shifted.
  OffsetRgn(shape, origin.x, origin.y);
  SavedDcState saved(dc);
  ExtSelectClipRgn(dc, shape, RGN_AND);
  // ExtSelectClipRgn works on a copy of the region, so the handle can be deleted before the
  // drawing. The clip itself lasts until saved goes out of scope.
  DeleteObject(shape);
  BitBlt(dc, c.left - margin, c.top - margin, image.width, image.height, image.dc, 0, 0, SRCCOPY);
}

void LibraryView::ReleaseDragImages() {
  // The canvases are freed explicitly before the map is cleared.
  for (auto& [card, image] : dragImages_) ReleaseDibCanvas(&image);
  dragImages_.clear();
}

void LibraryView::StartCardDrag(int card) {
  if (!ValidCard(card)) return;
  // Images left from an earlier drag would show old card contents and sizes.
  ReleaseDragImages();
  dragging_ = true;
  draggedCard_ = card;
  // The slot and the order at the start are kept for the whole drag: the target slot is computed
  // from the start slot plus the distance moved, and a cancelled drag returns to the saved order.
  dragStartSlot_ = std::max(0, LibraryCardSlot(order_, card));
  dragOrderAtStart_ = order_;
  dragDx_ = 0;
  Layout();
  Invalidate();
}

void LibraryView::StartSlide() {
  // One slide runs at a time; a new one replaces it and starts again from progress 0.
  if (slideAnimation_) IxoAnimator::Current().Cancel(slideAnimation_);
  slideAnimation_ = 0;
  slideProgress_ = 0;
  if (!Hwnd()) return;
  // The animator may call back after the view has gone. Both callbacks test the token before they
  // use the captured this pointer.
  const std::weak_ptr<int> alive = liveness_;
  slideAnimation_ = IxoAnimator::Current().Start(
      Hwnd(), kLibrarySlideMs, kEaseOut,
      [this, alive](double t, RECT* dirty) {
        if (!alive.expired()) SlideStep(t, dirty);
      },
      [this, alive] {
        if (!alive.expired()) SlideDone();
      });
}

void LibraryView::SlideStep(double t, RECT* dirty) {
  slideProgress_ = t;
  Layout();
  // Several cards can move in one step, so the whole client area is marked dirty.
  if (dirty && Hwnd()) GetClientRect(Hwnd(), dirty);
}

void LibraryView::SlideDone() {
  slideAnimation_ = 0;
  slideProgress_ = 1.0;
  Layout();
  Invalidate();
}

void LibraryView::EndCardDrag(bool commit) {
  if (!dragging_) return;
  // Cleared before the capture is released: releasing sends WM_CAPTURECHANGED at once, and
  // OnCaptureLost would otherwise end this same drag as cancelled. A second call returns at the
  // check above.
  dragging_ = false;
  ReleaseDragImages();
  capture_.Release();
  const int dragged = std::exchange(draggedCard_, -1);
  pressedCard_ = -1;
  if (slideAnimation_) IxoAnimator::Current().Cancel(slideAnimation_);
  slideAnimation_ = 0;
  slideProgress_ = 1.0;
  bool moved = false;
  if (commit && ValidCard(dragged) && Editing()) {
    // Card indexes follow cards_, so the committed order is simply 0, 1, 2 and so on, while order_
    // holds the order on screen. With three cards and the first dragged to the end, committed is
    // 0, 1, 2 and order_ is 1, 2, 0.
    std::vector<int> committed;
    std::vector<std::string> spaces;
    for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
      committed.push_back(i);
      spaces.push_back(cards_[i].entry.id);
    }
    moved = editing_->editing.CommitCardOrder(order_, committed, spaces, dragged,
                                              dragStartSlot_);
  }
  // A cancelled drag, or one whose card no longer exists, goes back to the order saved by
  // StartCardDrag.
  if (!commit || !ValidCard(dragged)) order_ = dragOrderAtStart_;
  (void)moved;
  dragOrderAtStart_.clear();
  dragDx_ = 0;
  Refresh();
}

void LibraryView::DragCardTo(int x) {
  // Outside a slide only the dragged card's old and new places repaint.
  RECT before = ValidCard(draggedCard_) ? cards_[draggedCard_].rect : RECT{};
  dragDx_ = x - pressPoint_.x;
  const int slot = LibraryDragTargetSlot(dragDx_, dragStartSlot_, Scale(240) + Scale(22),
                                         static_cast<int>(order_.size()));
  const int position = LibraryCardSlot(order_, draggedCard_);
  if (position < 0) return;
  if (position != slot) {
    // The slide starts from where each card is drawn now, not from its slot, so a reorder in the
    // middle of a slide continues without a jump.
    for (int k : order_) {
      if (ValidCard(k)) cards_[k].slideStartX = cards_[k].rect.left;
    }
    MoveLibraryCard(&order_, draggedCard_, slot);
    // Slot positions in view coordinates. At 100% scale, with content starting at 200 and no
    // scroll, the cards go to 212, 474 and 736, one step of 262 apart.
    const int left = content_.left + Scale(12) - stripScroll_;
    for (size_t i = 0; i < order_.size(); ++i) {
      if (ValidCard(order_[i])) {
        cards_[order_[i]].slideTargetX =
            left + (Scale(240) + Scale(22)) * static_cast<int>(i);
      }
    }
    StartSlide();
  }
  Layout();
  // While cards slide, the neighbours move too, so the small dirty rectangle would not cover the
  // change.
  if (slideAnimation_ || !ValidCard(draggedCard_)) {
    Invalidate();
    return;
  }
  RECT dirty{};
  UnionRect(&dirty, &before, &cards_[draggedCard_].rect);
  // The card's shadow reaches past its rectangle.
  InflateRect(&dirty, Scale(8), Scale(8));
  ::InvalidateRect(Hwnd(), &dirty, FALSE);
}

void LibraryView::SelectSection(IxoLibrarySection section) {
  if (section == section_) return;
  // Remembers the section per shell window, and only when the user's choice changes it.
  if (shell_) LibrarySectionMemory()[shell_] = section;
  SetSection(section, false);
}

void LibraryView::RunDownloadAction(int visibleIndex, int actionIndex) {
  if (visibleIndex < 0 || visibleIndex >= static_cast<int>(visible_.size())) return;
  // Two lookups: the row shown indexes visible_, whose value indexes records_. With visible_
  // holding 4 and 7, row 1 is records_[7]. Both are checked, and the item is copied so that it
  // does not depend on records_ while the command runs.
  const size_t record = visible_[visibleIndex];
  if (record >= records_.size()) return;
  const DownloadItem item = records_[record];
  // The button list is derived again from the item; actionIndex is a position in this list, so the
  // hit rectangles must number the buttons in the same order.
  const std::vector<DownloadItemButton> actions = DownloadItemButtons(item);
  if (actionIndex < 0 || actionIndex >= static_cast<int>(actions.size())) return;
  const DownloadItemButton& action = actions[actionIndex];
  if (!action.enabled) return;
  // Copying the address needs no browser, so it comes before the checks for the framework and an
  // active browser that the other commands require.
  if (std::string(action.action) == "copy") {
    (void)CopyTextToClipboard(Hwnd(), item.url);
    return;
  }
  if (!shell_ || !shell_->Framework()) return;
  const int64_t browser = shell_->ActiveBrowserId();
  if (browser <= 0) return;
  shell_->Framework()->RunDownloadCommand(browser, item.id, action.action);
  ReloadDownloads(true);
}

void LibraryView::OpenItemInSpace(const std::string& spaceId, const SidebarRow& item) {
  if (item.isFolder || item.url.empty() || !shell_) return;
  // The arguments may refer to strings and rows inside cards_, which go with the view, so they are
  // copied before the container is dismissed.
  const SidebarRow copy = item;
  const std::string space = spaceId;
  IxoShellWindow* shell = shell_;
  // Dismissing may destroy the view: only copies are used after it.
  if (host_) host_->Dismiss();
  // Uses a temporary host built from the shell, since the one in editing_ may have gone with the
  // view.
  LibraryShellEditingHost(*shell, std::weak_ptr<int>()).OpenItemInSpace(space, copy);
}

void LibraryView::OnLButtonDown(int hitIndex, POINT point) {
  if (animating_) return;
  // The index is turned into an id at once: ending a rename or clearing the selection below lays
  // the view out again, which can make the index stale.
  const int id = hitIndex >= 0 && hitIndex < static_cast<int>(HitRects().size())
                     ? HitRects()[hitIndex].id
                     : 0;
  const int kind = id ? LibraryHitKindOf(id) : 0;
  if (nameEdit_ &&
      !(kind == static_cast<int>(LibraryHitKind::kSpaceName) &&
        LibraryHitCardOf(id) == nameEditCard_)) {
    EndRename(true);
  }
  // Takes the keyboard focus so that Delete and Ctrl+F reach the view after a click.
  if (Hwnd()) SetFocus(Hwnd());
  if (kind != static_cast<int>(LibraryHitKind::kPinnedTile) &&
      kind != static_cast<int>(LibraryHitKind::kTreeRow) && selectedCard_ >= 0) {
    SelectItem(-1, -1, "");
  }
  // A press on the reorder handle only arms the drag; it starts in OnInputMessage once the pointer
  // has moved far enough. The capture keeps the moves coming when the pointer leaves the view.
  if (kind == static_cast<int>(LibraryHitKind::kReorder)) {
    pressedCard_ = LibraryHitCardOf(id);
    pressedSpace_ = ValidCard(pressedCard_) ? cards_[pressedCard_].entry.id : std::string();
    pressPoint_ = point;
    capture_ = MouseCapture(this);
  }
}

void LibraryView::OnLButtonUp(int hitIndex, POINT) {
  if (animating_) return;
  if (dragging_) {
    EndCardDrag(true);
    return;
  }
  // pressedCard_ is taken before the release, because OnCaptureLost resets it.
  const int pressed = std::exchange(pressedCard_, -1);
  capture_.Release();
  // A press on the reorder handle that never became a drag ends here and does not act as a click
  // on whatever lies under the pointer.
  if (pressed >= 0 || hitIndex < 0 || hitIndex >= static_cast<int>(HitRects().size())) return;
  const int id = HitRects()[hitIndex].id;
  const int card = LibraryHitCardOf(id);
  const int item = LibraryHitItemOf(id);
  switch (static_cast<LibraryHitKind>(LibraryHitKindOf(id))) {
    case LibraryHitKind::kNavSpaces:
      SelectSection(kLibrarySpaces);
      break;
    case LibraryHitKind::kNavDownloads:
      SelectSection(kLibraryDownloads);
      break;
    case LibraryHitKind::kOpenInNewWindow: {
      // Dismissing may destroy the view, so shell and section are read into locals first.
      IxoShellWindow* shell = shell_;
      const IxoLibrarySection section = section_;
      if (host_) host_->Dismiss();
      OpenLibraryWindow(shell, section);
      break;
    }
    case LibraryHitKind::kCreateSpace:
      BeginCreateSpace();
      break;
    case LibraryHitKind::kSpaceIcon:
      EditSpaceIcon(card);
      break;
    case LibraryHitKind::kSpaceName:
      if (!(nameEdit_ && nameEditCard_ == card)) BeginRenameSpace(card);
      break;
    case LibraryHitKind::kSpaceTheme:
      EditSpaceTheme(card);
      break;
    case LibraryHitKind::kPinnedTile:
      SelectItem(card, item, "");
      break;
    case LibraryHitKind::kTreeRow:
      if (!ValidCard(card) || item >= static_cast<int>(cards_[card].tree.size())) break;
      if (cards_[card].tree[item].row.isFolder) {
        ToggleFolder(card, item);
      } else {
        SelectItem(card, -1, cards_[card].tree[item].row.id);
      }
      break;
    case LibraryHitKind::kMoreActions:
      ShowSpaceMenu(card);
      break;
    case LibraryHitKind::kDownloadAction:
      // For this kind the id's card bits hold the button's position and its item bits the row, so
      // the arguments appear swapped.
      RunDownloadAction(item, card);
      break;
    default:
      break;
  }
}

void LibraryView::OnMouseWheel(int delta, POINT point) {
  if (animating_) return;
  if (section_ == kLibraryDownloads) {
    const int before = listScroll_;
    // One notch is 120, and a positive delta scrolls up: at 100% scale 120 moves the list by -56
    // and -120 by +56. Multiplying before dividing keeps small touchpad steps; a delta of -30
    // still gives 14.
    listScroll_ = std::clamp(listScroll_ + (Scale(56) * delta) / -120, 0, maxListScroll_);
    if (listScroll_ != before) {
      Layout();
      Invalidate();
    }
    return;
  }
  int under = -1;
  for (const auto& [card, viewport] : viewports_) {
    if (ValidCard(card) && PtInRect(&viewport, point)) {
      under = card;
      break;
    }
  }
  // The layout rebuilds the viewports: only the copied index is used after it.
  if (under >= 0) {
    const int before = cards_[under].listScroll;
    // Half the delta in pixels, so one notch moves 60. Only the lower bound is applied here, and
    // the offset is compared after Layout, so there is no repaint if it ends where it began.
    cards_[under].listScroll = std::max(0, before - delta / 2);
    Layout();
    if (cards_[under].listScroll != before) Invalidate();
    return;
  }
  const int before = stripScroll_;
  stripScroll_ = stripScroll_ - delta / 2;
  Layout();
  if (stripScroll_ != before) Invalidate();
}

bool LibraryView::OnKeyDown(UINT virtualKey) {
  if (virtualKey == 'F' && GetKeyState(VK_CONTROL) < 0) {
    if (section_ == kLibraryDownloads && searchEdit_) {
      SetFocus(searchEdit_);
      SendMessageW(searchEdit_, EM_SETSEL, 0, -1);
    }
    // Ctrl+F counts as handled in the Spaces section too, where it does nothing.
    return true;
  }
  if (virtualKey == VK_DELETE && section_ == kLibrarySpaces) {
    SidebarModelHost* rows = shell_ ? LibraryRowsOf(*shell_) : nullptr;
    if (ValidCard(selectedCard_) && rows) {
      const SpaceCard& c = cards_[selectedCard_];
      // A selected pinned tile takes precedence over a tree row, and its index is checked again
      // against the current list. The row is removed without a prompt; the selection is then
      // cleared even if nothing was removed.
      if (c.selectedPinned >= 0 && c.selectedPinned < static_cast<int>(c.pinned.size())) {
        rows->RemoveSavedRow(c.pinned[c.selectedPinned].id);
      } else if (!c.selectedRowId.empty()) {
        rows->RemoveSavedRow(c.selectedRowId);
      }
    }
    SelectItem(-1, -1, "");
    Refresh();
    return true;
  }
  return IxoLayerWindow::OnKeyDown(virtualKey);
}

void LibraryView::OnCaptureLost() {
  // Losing the capture in any way other than a button release cancels the drag and restores the
  // order. During a normal end dragging_ is already false, so nothing happens twice.
  if (dragging_) EndCardDrag(false);
  pressedCard_ = -1;
}

bool LibraryView::OnInputMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Decoded for every message but meaningful only for the mouse ones; for WM_COMMAND lParam is a
  // control's window handle.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_MOUSEMOVE:
      if (!(wParam & MK_LBUTTON) || pressedCard_ < 0) return false;
      // Only horizontal movement counts. At 100% scale a move of 4 pixels does nothing and one of
      // 5 starts the drag.
      if (!dragging_ && std::abs(point.x - pressPoint_.x) > Scale(kDragThresholdDip)) {
        StartCardDrag(pressedCard_);
      }
      if (!dragging_) return false;
      DragCardTo(point.x);
      *result = 0;
      return true;
    case WM_LBUTTONDBLCLK: {
      *result = 0;
      if (animating_) return true;
      const int id = HitIdAt(*this, point);
      const int card = LibraryHitCardOf(id);
      const int item = LibraryHitItemOf(id);
      const int kind = LibraryHitKindOf(id);
      // Opening goes ahead only for a record that CanOpenDownload accepts and with an active
      // browser; otherwise the double click is taken without effect.
      if (kind == static_cast<int>(LibraryHitKind::kDownloadRow)) {
        if (item >= static_cast<int>(visible_.size()) || visible_[item] >= records_.size()) {
          return true;
        }
        const DownloadItem& record = records_[visible_[item]];
        if (shell_ && shell_->Framework() && CanOpenDownload(record) &&
            shell_->ActiveBrowserId() > 0) {
          shell_->Framework()->RunDownloadCommand(shell_->ActiveBrowserId(), record.id, "open");
        }
      } else if (kind == static_cast<int>(LibraryHitKind::kTreeRow) && ValidCard(card) &&
                 item < static_cast<int>(cards_[card].tree.size())) {
        // Copied because OpenItemInSpace dismisses the container. Folders are left out here, as
        // they open nothing.
        const SidebarRow row = cards_[card].tree[item].row;
        if (!row.isFolder) OpenItemInSpace(cards_[card].entry.id, row);
      } else if (kind == static_cast<int>(LibraryHitKind::kPinnedTile) && ValidCard(card) &&
                 item < static_cast<int>(cards_[card].pinned.size())) {
        const SidebarRow row = cards_[card].pinned[item];
        OpenItemInSpace(cards_[card].entry.id, row);
      }
      return true;
    }
    case WM_RBUTTONUP: {
      *result = 0;
      if (animating_) return true;
      const int id = HitIdAt(*this, point);
      const int card = LibraryHitCardOf(id);
      const int item = LibraryHitItemOf(id);
      switch (static_cast<LibraryHitKind>(LibraryHitKindOf(id))) {
        case LibraryHitKind::kPinnedTile:
          ShowItemMenu(card, true, item, point);
          break;
        case LibraryHitKind::kTreeRow:
          ShowItemMenu(card, false, item, point);
          break;
        case LibraryHitKind::kCardList:
          ShowAddMenu(card, point);
          break;
        default:
          break;
      }
      return true;
    }
    case WM_COMMAND:
      // A rename is committed when its field loses the focus, whatever took it. The handle is
      // compared so that notifications from other controls pass through.
      if (nameEdit_ && reinterpret_cast<HWND>(lParam) == nameEdit_ &&
          HIWORD(wParam) == EN_KILLFOCUS) {
        EndRename(true);
        *result = 0;
        return true;
      }
      return false;
    // Arrives from the message queue, after the panel's callback has returned, so the panel can be
    // destroyed here.
    case kMsgLibraryCloseCreatePanel:
      CloseCreatePanel();
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace ixo_client
