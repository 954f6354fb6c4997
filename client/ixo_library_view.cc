/*
 * Runs the window that shows either the Space cards or the download list, chosen by section_. Data
 * flows one way: ReloadData rebuilds cards_ or the download records, Layout turns them into
 * rectangles and hit rects, and Invalidate asks for the repaint, so a change to the data needs all
 * three in that order. A half-second timer polls downloads while their section is set, and typing
 * in the search field filters the same records. A running card drag holds off Refresh, because a
 * reload resets the card order. Both native edit fields share one window procedure that finds the
 * view through the field's user data.
 */
#include "ixo_library_view.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include <commctrl.h>

#include "ixo_analytics_properties.h"
#include "ixo_animator.h"
#include "ixo_create_space_panel.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_text_conversion.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

// Unscaled width of the navigation column. The content starts one pixel to its right, after
// scaling.
constexpr int kRailWidth = 136;

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

// Without a host window, or when Create fails, the constructor returns early and the view has no
// window; most methods therefore test Hwnd() first. The downloads timer is only bound to the
// window here, and SetSection starts it.
LibraryView::LibraryView(IxoShellWindow* shell, HWND hostWindow, LibraryViewHost* host)
    : shell_(shell), host_(host) {
  WindowClassSpec spec;
  spec.className = L"IxoLibraryView";
  spec.classStyle = CS_DBLCLKS;
  spec.cursor = IDC_ARROW;
  IxoLayerOptions options;
  options.style = WS_CLIPCHILDREN;
  if (!hostWindow || !Create(spec, hostWindow, RECT{}, options)) return;
  deleteOnDestroy = true;
  SetTooltipsEnabled(true);
  downloadsTimer_ = WindowTimer(this);
  // Only the colours: the data is read once a section is set.
  IxoLayerWindow::RefreshPalette();
}

LibraryView::~LibraryView() {
  ReleaseDragImages();
  ReleaseEditCanvas(&searchPaintCache_);
  ReleaseEditCanvas(&namePaintCache_);
  if (editBrush_) DeleteObject(editBrush_);
}

// Timers, animations and the create panel stop before the host hears of the end, so none of them
// calls into a view that is being torn down. host_ is cleared before ViewDestroyed runs, so code
// reached from that call finds null and cannot notify the host twice.
void LibraryView::OnDestroy() {
  downloadsTimer_.Stop();
  viewTimer_.Stop();
  IxoAnimator::Current().CancelForWindow(Hwnd());
  createPanel_.reset();
  if (LibraryViewHost* host = std::exchange(host_, nullptr)) host->ViewDestroyed(this);
  IxoLayerWindow::OnDestroy();
}

// The shell's palette wins, and the base class decides only for a view without a shell.
void LibraryView::ResolvePalette(IxoPalette* out) {
  if (!out) return;
  if (shell_) {
    shell_->CurrentPalette(out);
    return;
  }
  IxoLayerWindow::ResolvePalette(out);
}

void LibraryView::RefreshPalette() {
  IxoLayerWindow::RefreshPalette();
  // The cards carry their Spaces' colours, the fields theirs from the layout;
  // a card drag keeps the order it is moving.
  if (!dragging_) ReloadData();
  Layout();
  ApplyRoundedCorners();
  // The fields are child windows and the view clips its children, so invalidating the view alone
  // would leave them in their old colours.
  for (HWND edit : {searchEdit_, nameEdit_}) {
    if (edit) ::InvalidateRect(edit, nullptr, TRUE);
  }
  Invalidate();
}

// Icons cached for the old scale are dropped, and the search field is given its font again because
// a native EDIT keeps the font it was last sent.
void LibraryView::OnDpiChanged(int) {
  fileIcons_.Clear();
  if (searchEdit_) {
    SendMessageW(searchEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(13, 400)),
                 TRUE);
  }
  Layout();
  Invalidate();
}

// The timer object is made on first use. OnTimerFired stops it at its first tick, so each start
// gives a single late focus attempt after about 80 ms.
void LibraryView::StartViewTimer() {
  if (!Hwnd()) return;
  if (!viewTimer_.id()) viewTimer_ = WindowTimer(this);
  viewTimer_.Start(80, /*coalescable=*/false);
}

void LibraryView::ApplyRoundedCorners() {
  if (!Hwnd()) return;
  const COLORREF base = palette().background;
  // The flag is needed beside the colour: before the first call cornerColour_ may happen to equal
  // the background although no corners were set.
  if (roundedCornersApplied_ && cornerColour_ == base) return;
  SetRoundedCorners(Scale(14), 15, base);
  cornerColour_ = base;
  roundedCornersApplied_ = true;
}

// TRUE keeps the hint visible while the empty field has the focus. The answer tells EditProc
// whether the control draws the hint itself or the view has to paint it.
bool LibraryView::SetCueBanner(HWND edit, const char* key) {
  return SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(I18nString(key))) !=
         FALSE;
}

// The field starts hidden at a placeholder size; SetSection shows it and the downloads layout
// places it. A second call does nothing while the field exists.
void LibraryView::CreateSearchEdit() {
  if (searchEdit_ || !Hwnd()) return;
  searchEdit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, Hwnd(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLibrarySearchEditId)),
                                GetModuleHandleW(nullptr), nullptr);
  if (!searchEdit_) return;
  SendMessageW(searchEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(13, 400)),
               TRUE);
  searchEditDrawsCue_ = SetCueBanner(searchEdit_, "downloads.all.search");
  // The view pointer goes in before the procedure is swapped. EditProc passes messages to
  // DefWindowProcW while the pointer is null, which would bypass the EDIT control's own handling.
  SetWindowLongPtrW(searchEdit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  searchEditPrevious_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      searchEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LibraryView::EditProc)));
}

// Data, layout and painting are renewed on every call; `force` only makes an unchanged section
// count as viewed again in the analytics.
void LibraryView::SetSection(IxoLibrarySection section, bool force) {
  const bool changed = section != section_;
  section_ = section;
  if (changed) {
    // Leaving a section commits a name still being typed. section_ is already the new one, so the
    // refresh inside EndRename loads the new section, after the rename has used the old cards.
    EndRename(true);
    if (createPanel_) {
      createPanel_.reset();
      Layout();
      Invalidate();
    }
  }
  if ((changed || force) && shell_ && shell_->commands()) {
    shell_->commands()->TrackDict(
        "library", "library_section_viewed",
        AnalyticsLibrarySectionProps(section == kLibrarySpaces ? "spaces" : "downloads",
                                     host_ && host_->IsStandaloneWindow()));
  }
  if (section == kLibraryDownloads) {
    if (!searchEdit_) CreateSearchEdit();
    if (searchEdit_) ShowWindow(searchEdit_, SW_SHOWNA);
    // A timer already running is left alone, so setting the section again does not restart its 500
    // ms period.
    if (!downloadsTimer_.running() && downloadsTimer_.id()) {
      downloadsTimer_.Start(500, /*coalescable=*/false);
    }
  } else {
    downloadsTimer_.Stop();
    if (searchEdit_) ShowWindow(searchEdit_, SW_HIDE);
  }
  ReloadData();
  Layout();
  Invalidate();
}

void LibraryView::Refresh() {
  if (dragging_) return;
  ReloadData();
  Layout();
  if (Hwnd()) ReevaluateHover();
  Invalidate();
}

// Replays the pointer's position as a mouse message, since a new layout can put another row under
// a pointer that did not move. WindowFromPoint rules out a spot covered by another window,
// including the view's own edit fields; then the hover is ended instead.
void LibraryView::ReevaluateHover() {
  POINT cursor{};
  RECT client{};
  if (!GetCursorPos(&cursor) || !GetClientRect(Hwnd(), &client)) return;
  POINT local = cursor;
  ScreenToClient(Hwnd(), &local);
  if (PtInRect(&client, local) && WindowFromPoint(cursor) == Hwnd()) {
    SendMessageW(Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(local.x, local.y));
  } else {
    SendMessageW(Hwnd(), WM_MOUSELEAVE, 0, 0);
  }
}

void LibraryView::ReloadData() {
  if (section_ == kLibraryDownloads) {
    ReloadDownloads(true);
    return;
  }
  ShellLibrarySpaces source(shell_);
  // The previous cards go in as an argument and are replaced by the result.
  cards_ = BuildSpaceCards(source, palette(), cards_, expandedFolders_);
  // The order starts as built: three cards give 0, 1, 2. This discards an order made by a drag,
  // which is why Refresh and RefreshPalette check dragging_ before reloading.
  order_.resize(cards_.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  // Cards come and go ahead of the one being renamed or pressed: both follow
  // their Space, so a name typed or a drag begun never lands on another one.
  auto cardOf = [this](const std::string& space) {
    for (size_t i = 0; i < cards_.size(); ++i) {
      if (cards_[i].entry.id == space) return static_cast<int>(i);
    }
    return -1;
  };
  // When the renamed Space is gone the index becomes -1: the layout stops placing the field, and
  // EndRename closes it without renaming anything.
  if (nameEdit_) nameEditCard_ = cardOf(nameEditSpace_);
  if (pressedCard_ >= 0) {
    // A press whose Space went away stays a press on a handle, of no card.
    const int pressed = cardOf(pressedSpace_);
    // The largest int matches no card but still passes the test for a press above, so the next
    // reload looks the Space up again and the press recovers if its card returns.
    pressedCard_ = pressed >= 0 ? pressed : std::numeric_limits<int>::max();
  }
  // The selection is a plain index, cleared once it lies past the end: with three cards left, 3
  // becomes -1 and 2 stays.
  if (selectedCard_ >= static_cast<int>(cards_.size())) selectedCard_ = -1;
}

void LibraryView::ReloadDownloads(bool force) {
  const int64_t browser = shell_ ? shell_->ActiveBrowserId() : 0;
  ixo_framework::IxoFramework* framework = shell_ ? shell_->Framework() : nullptr;
  std::string text = "[]";
  if (browser > 0 && framework) {
    // The engine owns its answer: copied before anything else runs. A null
    // answer reads as an empty list, as without a browser.
    const char* answer = framework->Op53(browser);
    if (answer) text = answer;
  }
  // Comparing the raw text lets a timer tick with no news end before any parsing, layout or
  // repaint. A forced call goes on regardless, so the groups are also rebuilt against the current
  // time.
  if (!force && text == lastDownloadsJson_) return;
  lastDownloadsJson_ = std::move(text);
  records_ = ParseDownloadItems(lastDownloadsJson_.c_str());
  RebuildDownloadGroups();
  Layout();
  // The layout's new rows drop the hover; the row under the pointer keeps it,
  // so a running download shows its sizes and speed while it moves on.
  if (Hwnd()) ReevaluateHover();
  Invalidate();
}

// visible_ holds indexes into records_, so this must run again whenever the records or the search
// text change, and before the next layout reads them.
void LibraryView::RebuildDownloadGroups() {
  DownloadGrouping grouping = GroupDownloads(records_, searchText_, NowSeconds());
  visible_ = std::move(grouping.visible);
  groups_ = std::move(grouping.groups);
  if (listScroll_ < 0) listScroll_ = 0;
}

void LibraryView::OnSearchChanged() {
  if (!searchEdit_) return;
  const int length = GetWindowTextLengthW(searchEdit_);
  // One extra character leaves room for the terminator, which the count returned by GetWindowTextW
  // leaves out: a text of 5 needs a buffer of 6 and is cut back to 5.
  std::wstring text(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
  const int got = GetWindowTextW(searchEdit_, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(0, got)));
  searchText_ = std::move(text);
  // The layout keeps the offset inside the filtered list.
  RebuildDownloadGroups();
  Layout();
  Invalidate();
}

// Drops all hit rects and adds them again, so it must follow each change to the data, the scroll
// offset or the size. Without a window it does nothing.
void LibraryView::Layout() {
  if (!Hwnd()) return;
  const IxoPalette& p = palette();
  searchFieldColour_ = BlendRgb(p.ink, p.surface, p.dark ? 20 : 15);
  ClearHitRects();
  RECT r{};
  GetClientRect(Hwnd(), &r);
  // At 100% scale the Spaces item covers x 10 to 126 and y 24 to 112, and the Downloads item y 124
  // to 212. That leaves 10 pixels free on either side of the 136 pixel column.
  spacesItem_ = RECT{r.left + Scale(10), r.top + Scale(24), r.left + Scale(10) + Scale(116),
                     r.top + Scale(24) + Scale(88)};
  downloadsItem_ = RECT{spacesItem_.left, spacesItem_.bottom + Scale(12),
                        spacesItem_.left + Scale(116), spacesItem_.bottom + Scale(12) + Scale(88)};
  AddHitRect(spacesItem_, LibraryHitId(LibraryHitKind::kNavSpaces, 0, 0),
             I18nString("library.navigation.spaces"), 4, section_ == kLibrarySpaces, true, false);
  AddHitRect(downloadsItem_, LibraryHitId(LibraryHitKind::kNavDownloads, 0, 0),
             I18nString("library.navigation.downloads"), 4, section_ == kLibraryDownloads, true,
             false);
  openWindowButton_ = RECT{};
  // Offered only while the view is embedded. At 100% the centre is x 68, so the button spans 52 to
  // 84 and ends 16 pixels above the bottom edge.
  if (host_ && !host_->IsStandaloneWindow()) {
    const int cx = r.left + Scale(kRailWidth) / 2;
    const int size = Scale(32);
    const int bottom = r.bottom - Scale(16);
    openWindowButton_ = RECT{cx - size / 2, bottom - size, cx - size / 2 + size, bottom};
    AddHitRect(openWindowButton_, LibraryHitId(LibraryHitKind::kOpenInNewWindow, 0, 0),
               I18nString("library.navigation.openInNewWindow"), 1, false, true, false);
  }
  // During the animation the content keeps its last rectangles but has no hit rects, as they were
  // cleared above; only the navigation answers the pointer until a later layout.
  if (animating_) return;
  content_ = RECT{r.left + Scale(kRailWidth) + 1, r.top, r.right, r.bottom};
  if (section_ == kLibraryDownloads) {
    LayoutDownloadsSection();
  } else {
    LayoutSpacesSection();
  }
}

void LibraryView::LayoutDownloadsSection() {
  auto scale = [this](int v) { return Scale(v); };
  // The scroll offset goes in as wished and comes back as the layout allows it, so callers may
  // change listScroll_ without knowing the list's height.
  DownloadsLayout layout = LayoutDownloads(content_, groups_, listScroll_, scale);
  searchField_ = layout.searchField;
  listViewport_ = layout.viewport;
  maxListScroll_ = layout.maxScroll;
  listScroll_ = layout.scroll;
  for (size_t g = 0; g < groups_.size() && g < layout.headerRects.size(); ++g) {
    groups_[g].headerRect = layout.headerRects[g];
  }
  if (searchEdit_) {
    const RECT& e = layout.editBounds;
    SetWindowPos(searchEdit_, nullptr, e.left, e.top, e.right - e.left, e.bottom - e.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  rows_ = std::move(layout.rows);
  const RECT& v = listViewport_;
  for (const DownloadRow& row : rows_) {
    RECT visible = row.rect;
    // Hit rects are cut to the viewport so that scrolled rows do not catch clicks above or below
    // the list. With a viewport from 100 to 500, a row from 80 to 140 answers from 100 to 140, and
    // one from 40 to 100 is skipped.
    visible.top = std::max(visible.top, v.top);
    visible.bottom = std::min(visible.bottom, v.bottom);
    if (visible.top >= visible.bottom) continue;
    // Two steps lead to the record: the row's position picks an entry of visible_, and that entry
    // is the index into records_.
    const DownloadItem& record = records_[visible_[row.position]];
    const int p = static_cast<int>(row.position);
    AddHitRect(visible, (static_cast<int>(LibraryHitKind::kDownloadRow) << 24) + p, record.name,
               3, false, true, false);
    const std::vector<DownloadItemButton> actions = DownloadItemButtons(record);
    // Buttons are placed from the whole row and cut afterwards, so they keep their place in a row
    // that is partly scrolled out.
    const std::vector<RECT> rects = DownloadActionRects(row.rect, actions.size(), scale);
    for (size_t j = 0; j < actions.size(); ++j) {
      RECT b = rects[j];
      b.top = std::max(b.top, v.top);
      b.bottom = std::min(b.bottom, v.bottom);
      if (b.top >= b.bottom) continue;
      // The id packs the kind from bit 24 up, the button from bit 16 and the row position below:
      // position 5 with button 2 adds 2 * 65536 + 5 = 131077 to the kind. Positions must stay
      // below 65536 or they would run into the button's bits.
      AddHitRect(b,
                 (static_cast<int>(LibraryHitKind::kDownloadAction) << 24) + p +
                     (static_cast<int>(j) << 16),
                 I18nString(actions[j].tooltipKey), 1, false, actions[j].enabled, false);
    }
  }
}

void LibraryView::LayoutSpacesSection() {
  auto scale = [this](int v) { return Scale(v); };
  SpacesLayoutInput in;
  in.content = content_;
  in.order = order_;
  in.stripScroll = stripScroll_;
  in.selectedCard = selectedCard_;
  in.createPanelOpen = createPanel_ != nullptr;
  in.dragging = dragging_;
  in.draggedCard = draggedCard_;
  in.dragStartSlot = dragStartSlot_;
  in.dragDx = dragDx_;
  in.slideRunning = slideAnimation_ != 0;
  in.slideProgress = slideProgress_;
  // As with the download list, the strip's scroll offset is handed in and the layout's corrected
  // value is kept.
  SpacesLayout layout = LayoutSpaces(cards_, in, scale);
  stripScroll_ = layout.stripScroll;
  viewports_ = std::move(layout.viewports);
  newSpaceButton_ = layout.newSpaceButton;
  createPanelRect_ = layout.createPanel;
  // The panel is a window of its own: it moves with its slot as the strip
  // scrolls or the view changes size.
  if (createPanel_ && createPanel_->Hwnd()) {
    RECT now{};
    // GetWindowRect answers in screen coordinates, so the rectangle is mapped into the view before
    // it is compared with the slot. The panel is then moved only when its slot really changed.
    GetWindowRect(createPanel_->Hwnd(), &now);
    MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&now), 2);
    if (!EqualRect(&now, &createPanelRect_)) createPanel_->SetBounds(createPanelRect_);
  }
  for (const LibraryHitEntry& hit : layout.hits) {
    AddHitRect(hit.rect, hit.id, hit.name, hit.role, hit.selected, true, false);
  }
  if (nameEdit_ && nameEditCard_ >= 0 && nameEditCard_ < static_cast<int>(cards_.size())) {
    nameEditColour_ = cards_[nameEditCard_].fill;
    auto name = layout.nameRects.find(nameEditCard_);
    if (name != layout.nameRects.end()) {
      const RECT& n = name->second;
      SetWindowPos(nameEdit_, nullptr, n.left, n.top + Scale(4), n.right - n.left,
                   Scale(34) - Scale(8), SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

// Closes the inline name field, renaming the Space first-hand only when `commit` is set. The
// members are cleared before the window is destroyed, since destroying it and moving the focus
// send messages; a nested call then finds no field and returns.
void LibraryView::EndRename(bool commit) {
  if (!nameEdit_) return;
  HWND edit = std::exchange(nameEdit_, nullptr);
  const int card = std::exchange(nameEditCard_, -1);
  std::wstring text;
  if (commit) {
    const int length = GetWindowTextLengthW(edit);
    std::wstring raw(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
    const int got = GetWindowTextW(edit, raw.data(), length + 1);
    raw.resize(static_cast<size_t>(std::max(0, got)));
    text = TrimWhitespace(raw);
  }
  // The original procedure must be back before the window is destroyed. nameEdit_ is null by now,
  // so EditProc would take this window for the search field and clear searchEdit_ on WM_NCDESTROY.
  if (nameEditPrevious_) {
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(nameEditPrevious_));
  }
  nameEditPrevious_ = nullptr;
  SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
  DestroyWindow(edit);
  ReleaseEditCanvas(&namePaintCache_);
  if (Hwnd()) SetFocus(Hwnd());
  // A name that is blank after trimming, or equal to the current one, changes nothing, and the
  // index is checked because the card may have gone while the user typed.
  if (commit && !text.empty() && card >= 0 && card < static_cast<int>(cards_.size())) {
    const std::string name = WideToUtf8(text);
    if (name != cards_[card].entry.name) {
      // The outcome is ignored because the Refresh below reads the cards again and shows whatever
      // name the Space then has.
      ShellLibrarySpaces source(shell_);
      (void)source.RenameSpace(cards_[card].entry.id, name);
    }
  }
  if (Hwnd()) Refresh();
}

void LibraryView::FocusIfForeground() {
  if (!Hwnd()) return;
  // Takes the keyboard only when the view's top-level window is in the foreground.
  if (GetForegroundWindow() != GetAncestor(Hwnd(), GA_ROOT)) return;
  // The rename and search fields keep the focus they have.
  const HWND focused = GetFocus();
  if (!focused || (focused != Hwnd() && !IsChild(Hwnd(), focused))) SetFocus(Hwnd());
}

// Each press undoes one thing, innermost first: the drag, the rename, the create panel, the search
// text. Only when none of these applies is the host asked to dismiss the view.
void LibraryView::HandleEscape() {
  if (dragging_) {
    EndCardDrag(false);
    return;
  }
  if (nameEdit_) {
    EndRename(false);
    return;
  }
  if (createPanel_) {
    CloseCreatePanel();
    return;
  }
  if (searchEdit_ && GetFocus() == searchEdit_ && GetWindowTextLengthW(searchEdit_) > 0) {
    // Emptying the field raises EN_CHANGE, which reaches OnSearchChanged and brings back the
    // unfiltered list.
    SetWindowTextW(searchEdit_, L"");
    return;
  }
  if (host_) host_->Dismiss();
}

void LibraryView::OnSize(int, int) {
  Layout();
  Invalidate();
}

void LibraryView::OnHoverChanged(int, int) { Invalidate(); }

void LibraryView::OnTimerFired(UINT_PTR id) {
  // A WM_TIMER message can still be queued after its timer was stopped, so a matching id alone is
  // not enough.
  if (id == downloadsTimer_.id() && downloadsTimer_.running()) {
    ReloadDownloads(false);
    return;
  }
  // Once, shortly after showing: the keys come here even when something took
  // them back after the first attempt.
  if (id == viewTimer_.id() && viewTimer_.running()) {
    viewTimer_.Stop();
    FocusIfForeground();
  }
}

LRESULT LibraryView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (LRESULT result = 0; OnInputMessage(message, wParam, lParam, &result)) {
    *handled = true;
    return result;
  }
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kLibrarySearchEditId && HIWORD(wParam) == EN_CHANGE) {
        *handled = true;
        OnSearchChanged();
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      const HWND edit = reinterpret_cast<HWND>(lParam);
      const bool name = edit && edit == nameEdit_;
      if (!name && (!edit || edit != searchEdit_)) break;
      const COLORREF colour = name ? nameEditColour_ : searchFieldColour_;
      // One brush serves both fields and is remade when the colour asked for differs. Windows does
      // not free the brush returned from this message, so the view keeps it and deletes it in the
      // destructor.
      if (!editBrush_ || editBrushColour_ != colour) {
        if (editBrush_) DeleteObject(editBrush_);
        editBrush_ = CreateSolidBrush(colour);
        editBrushColour_ = colour;
      }
      // The name is typed on its card, in the card's colours.
      IxoPalette now;
      ResolvePalette(&now);
      COLORREF text = now.text;
      if (name && ValidCard(nameEditCard_)) text = cards_[nameEditCard_].palette.text;
      auto dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, colour);
      SetTextColor(dc, text);
      *handled = true;
      return reinterpret_cast<LRESULT>(editBrush_);
    }
    case kMsgLibraryFocus:
      *handled = true;
      FocusIfForeground();
      return 0;
    default:
      break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

LRESULT CALLBACK LibraryView::EditProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept {
  auto* view = reinterpret_cast<LibraryView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!view) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The handle decides which field this is: anything other than nameEdit_ is treated as the search
  // field.
  const bool isName = hwnd == view->nameEdit_;
  WNDPROC previous = isName ? view->nameEditPrevious_ : view->searchEditPrevious_;
  if (!previous) previous = DefWindowProcW;
  // An exception must not leave a window procedure, and this one is noexcept, so it would end the
  // process; the handler below logs it and lets the control process the message.
  try {
    switch (message) {
      case WM_PAINT: {
        DibCanvas** cache = isName ? &view->namePaintCache_ : &view->searchPaintCache_;
        const COLORREF colour = isName ? view->nameEditColour_ : view->searchFieldColour_;
        // Where the system EDIT drew no cue banner (no common controls), the
        // hint is painted with the field.
        const bool ownCue = isName ? view->nameEditDrawsCue_ : view->searchEditDrawsCue_;
        const char* hint = isName ? "library.spaces.name" : "downloads.all.search";
        if (PaintEditWithPlaceholder(hwnd, previous, colour, cache,
                                     ownCue ? nullptr : I18nString(hint),
                                     view->palette().textTertiary)) {
          return 0;
        }
        break;
      }
      case WM_ERASEBKGND:
        // Claims the background as erased, since WM_PAINT fills it; erasing first would make the
        // field flicker.
        return 1;
      case WM_KEYDOWN:
        if (isName && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
          // EndRename destroys this very window, so the handler returns at once and does not touch
          // the handle again.
          view->EndRename(wParam == VK_RETURN);
          return 0;
        }
        if (!isName && wParam == VK_ESCAPE) {
          // The first Escape clears a search text and the next one, on an empty field, dismisses
          // the view.
          if (GetWindowTextLengthW(hwnd) == 0) {
            SetFocus(view->Hwnd());
            if (view->host_) view->host_->Dismiss();
          } else {
            SetWindowTextW(hwnd, L"");
          }
          return 0;
        }
        break;
      case WM_CHAR:
        // A single-line EDIT beeps on these characters, so they are swallowed here.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
        break;
      case WM_NCDESTROY:
        // This is the window's last message, so the view pointer and the search handle are dropped
        // before the control's own cleanup; `previous` was read earlier and stays usable.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (!isName) view->searchEdit_ = nullptr;
        return CallWindowProcW(previous, hwnd, message, wParam, lParam);
      default:
        break;
    }
    const bool repaint = IsEditRepaintMessage(message, wParam);
    const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
    // The control may have been destroyed while handling the message, so the handle is tested
    // before the repaint.
    if (repaint && IsWindow(hwnd)) ::InvalidateRect(hwnd, nullptr, FALSE);
    return result;
  } catch (...) {
    LOG(ERROR) << "library: edit message failed";
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
  }
}

}  // namespace ixo_client
