/*
 * Shows one window in which profiles and their spaces are ticked for migration, and hands the
 * choice to a host object. The snapshot and the selection are the source state: RebuildRows
 * derives the rows and the plan from them, Relayout derives rectangles and hit areas from those,
 * and Paint only draws the result. Mouse, keyboard and automation requests end in the same toggle,
 * history and start methods, which change the selection and then repeat that chain. A start may
 * run host prompts that close the window, so code after it checks that the window still exists
 * before touching members. A start can also be repeated from a posted message, with the automation
 * answer held back until then.
 */
#include "ixo_migration_window.h"

#include <algorithm>

#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_menu.h"
#include "ixo_prompt_later.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

// Not an owner. Open sets it; OnDestroy and the destructor clear it, and each does so only when it
// still points at the object going away.
IxoMigrationWindow* g_window = nullptr;

// Control ids are the kind times 100000, and Act divides by 100000 to get the kind back, so
// kPickerId / 100000 gives kHistoryPicker again.
constexpr int kPickerId = IxoMigrationWindow::kHistoryPicker * 100000;
// Posted by StartMigration to its own window, so that the second attempt runs from the message
// loop and not inside the first caller's stack.
constexpr UINT kStartMigrationPosted = WM_APP + 0x22;
// DT_NOPREFIX, here and in the two formats below, keeps an ampersand in a profile or space name as
// a plain character instead of an underline mark.
constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr UINT kCentred = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;
constexpr UINT kWrapped = DT_WORDBREAK | DT_NOPREFIX;

std::wstring T(const char* key) { return I18nString(key); }

std::wstring HistoryLabel(int limit) { return T(HistoryLimitLabelKey(limit).c_str()); }

// The rectangle is taken by value because IxoDrawText gets a pointer to it; the layout rectangle
// of the caller cannot change.
void Draw(HDC dc, const std::wstring& text, RECT rect, UINT format) {
  if (text.empty()) return;
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

// Measures with whatever font is selected into the DC, so the caller must select the font it will
// draw with first. Empty text has width 0.
int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// Accepts exactly "#" and six hex digits in either case; on anything else it answers false and
// leaves *out alone. "#1A2b3C" gives the digits 1,10,2,11,3,12 and so red 26, green 43, blue 60.
bool ParseColour(const std::string& text, COLORREF* out) {
  if (text.size() != 7 || text[0] != '#') return false;
  int value[6];
  for (int i = 0; i < 6; ++i) {
    const char c = text[i + 1];
    if (c >= '0' && c <= '9') value[i] = c - '0';
    else if (c >= 'a' && c <= 'f') value[i] = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value[i] = c - 'A' + 10;
    else return false;
  }
  *out = RGB(value[0] * 16 + value[1], value[2] * 16 + value[3], value[4] * 16 + value[5]);
  return true;
}

RECT Moved(const RECT& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
// Negative amounts grow the rectangle; the focus rings around buttons and the picker are made that
// way.
RECT Shrunk(const RECT& r, int x, int y) { return {r.left + x, r.top + y, r.right - x, r.bottom - y}; }
int Mid(const RECT& r) { return (r.top + r.bottom) / 2; }
// True for inverted rectangles as well as for zeroed ones, such as the banner rectangle when no
// banner is shown.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

const char* TickName(IxoMigrationTick tick) {
  switch (tick) {
    case IxoMigrationTick::kOn:
      return "on";
    case IxoMigrationTick::kMixed:
      return "mixed";
    default:
      return "off";
  }
}

}  // namespace

// --- Opening and closing ----------------------------------------------------------------

IxoMigrationWindow::IxoMigrationWindow(IxoMigrationHost* host, IxoMigrationSnapshot snapshot,
                                       HWND owner)
    : host_(host), snapshot_(std::move(snapshot)), owner_(owner) {
  // The selection has to exist before RebuildRows, which reads it for both the ticks and the plan.
  selection_ = DefaultMigrationSelection(snapshot_.spaces);
  RebuildRows();
}

IxoMigrationWindow::~IxoMigrationWindow() {
  // A start request still waiting for its answer is answered here, so the caller is not left
  // without one when the window goes away first.
  if (AnswerLater answer = std::move(startAnswer_)) answer("not_open");
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  if (g_window == this) g_window = nullptr;
}

// Also null while the object exists but has no window handle yet, as during creation in Open.
IxoMigrationWindow* IxoMigrationWindow::Current() {
  return g_window && g_window->Hwnd() ? g_window : nullptr;
}

// Posted, not sent: the window closes later from the message loop, so a caller running inside one
// of its methods does not lose it underneath.
void IxoMigrationWindow::CloseCurrent() {
  if (IxoMigrationWindow* window = Current()) PostMessageW(window->Hwnd(), WM_CLOSE, 0, 0);
}

// Reuses the open window if there is one, keeping those ticks that still fit the new snapshot;
// otherwise it creates the window.
void IxoMigrationWindow::Open(IxoMigrationHost* host, IxoMigrationSnapshot snapshot, HWND owner) {
  if (!host) return;
  IxoMigrationWindow* window = Current();
  if (window) {
    if (owner && IsWindow(owner) && owner != window->owner_) {
      // For a top-level window GWLP_HWNDPARENT replaces the owner, not a parent, hence the root
      // ancestor of the handle passed in.
      SetWindowLongPtrW(window->Hwnd(), GWLP_HWNDPARENT,
                        reinterpret_cast<LONG_PTR>(GetAncestor(owner, GA_ROOT)));
    }
    window->owner_ = owner;
    window->UpdateSnapshot(std::move(snapshot));
    // UpdateSnapshot has just set this flag and laid out the notice that goes with it. Opening
    // again should not show that notice, so the flag is cleared and the layout done a second time.
    window->planChanged_ = false;
    window->Relayout();
    window->Invalidate();
  } else {
    auto* made = new IxoMigrationWindow(host, std::move(snapshot), owner);
    g_window = made;
    if (!made->Create()) {
      // Cleared before the delete so that the global never points at a freed object.
      g_window = nullptr;
      delete made;
      return;
    }
    window = made;
  }
  ShowWindow(window->Hwnd(), IsIconic(window->Hwnd()) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window->Hwnd());
}

bool IxoMigrationWindow::Create() {
  WindowClassSpec spec;
  spec.className = L"IxoMigrationWindow";
  spec.classStyle = 0;
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1;
  options.captionHeight = 32;
  options.showIcon = true;
  options.dimWhenInactive = true;
  options.dialogKeys = 0;
  // A missing or already destroyed owner is allowed: the window is then created without one.
  HWND root = owner_ && IsWindow(owner_) ? GetAncestor(owner_, GA_ROOT) : nullptr;
  const RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100, CW_USEDEFAULT + 100};
  if (!IxoFramedWindow::Create(spec, 0, WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, rect, root,
                               I18nString("app.browserMigration.title"), options)) {
    LOG(ERROR) << "[ArcMigration] CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  // Set only after creation has succeeded. When it fails, Open deletes the object itself, and a
  // self-deleting window would then be freed twice.
  deleteOnDestroy = true;
  // Makes the background brush that Paint fills the client area with.
  OnFrameStyleChanged();
  SIZE size{};
  frame().WindowSizeForClient(&size, 520, 720);
  // A first size only: the Relayout below fits the height to the content.
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  Relayout();
  PlaceOnOwnerMonitor(root);
  // Repeated because the move can land on a monitor with another work area, which limits the
  // height.
  Relayout();
  return true;
}

void IxoMigrationWindow::OnEscape() { Destroy(); }

void IxoMigrationWindow::OnDestroy() {
  // Cleared before the base class finishes the teardown, so Current() already answers null during
  // it.
  if (g_window == this) g_window = nullptr;
  IxoFramedWindow::OnDestroy();
}

void IxoMigrationWindow::OnFrameStyleChanged() {
  // The old brush is a GDI object owned here and must be deleted before its handle is overwritten,
  // or each style change would leak one.
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  backgroundBrush_ = CreateSolidBrush(frame_style().background);
  if (Hwnd()) Invalidate();
}

// Relayout on WM_SIZE does not consume the message, which still goes on to the base class. Only
// the posted start is marked as handled.
LRESULT IxoMigrationWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                            bool* handled) {
  if (message == WM_SIZE && Hwnd()) Relayout();
  if (message == kStartMigrationPosted) {
    *handled = true;
    // Must be cleared before StartMigration, which would otherwise take the pending flag for a
    // start in progress and answer kBusy.
    startPosted_ = false;
    const PromptsAskHereScope ask_here;
    // Taken first: the start may close and free this window.
    AnswerLater answer = std::move(startAnswer_);
    // A moved-from callable need not test as empty, so it is reset by hand; otherwise the
    // destructor might answer a second time.
    startAnswer_ = nullptr;
    // Kept in a local because the member cannot be read once the window object is freed.
    HWND self = Hwnd();
    const IxoMigrationStartResult result = StartMigration();
    // The local handle and the global are tested before any member is used. If the start asks to
    // be repeated once more, the answer goes back into the member and waits for the next posted
    // message.
    if (result == IxoMigrationStartResult::kAsksAfterCall && IsWindow(self) && Current() == this) {
      startAnswer_ = std::move(answer);  // asked again after this turn
    } else if (answer) {
      answer(StartErrorName(result));
    }
    return 0;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

void IxoMigrationWindow::OnDpiChanged(int) { Relayout(); }

// --- The model ----------------------------------------------------------------------------

void IxoMigrationWindow::RebuildRows() {
  // Rows and plan come from the same snapshot and selection and must be rebuilt together after a
  // change to the ticks or the snapshot. The list entries hold indexes into rows_, so a Relayout
  // has to follow before they are used again.
  rows_ = BuildMigrationGroups(snapshot_.spaces, snapshot_.topApps, snapshot_.arcProfiles,
                               snapshot_.namesInUse, selection_);
  plan_ = BuildArcMigrationPlan(snapshot_.spaces, snapshot_.topApps, snapshot_.arcProfiles,
                                snapshot_.namesInUse, selection_.spaceIds);
  // A profile migrated before shows under the name it has here now.
  for (IxoMigrationProfileGroup& row : rows_) {
    // A row keeps its own name unless the journal names a target for it and that target profile
    // still exists here.
    auto earlier = snapshot_.journal.profiles.find(row.profile);
    if (earlier == snapshot_.journal.profiles.end() || earlier->second.target.empty()) continue;
    auto name = snapshot_.clientProfiles.find(earlier->second.target);
    if (name == snapshot_.clientProfiles.end()) continue;
    std::vector<std::string> ids;
    for (const IxoMigrationSpaceRow& space : row.spaces) ids.push_back(space.id);
    auto held = snapshot_.clientProfileSpaces.find(earlier->second.target);
    const std::vector<std::string> none;
    // The current name is taken over only if the target is still used for these spaces. A target
    // without an entry in clientProfileSpaces counts as holding none.
    if (!IsTargetProfileRepurposed(ids, earlier->second, name->second,
                                   held == snapshot_.clientProfileSpaces.end() ? none
                                                                               : held->second)) {
      row.name = name->second;
    }
  }
}

void IxoMigrationWindow::UpdateSnapshot(IxoMigrationSnapshot snapshot) {
  // Replaced first, because the old selection is then pruned and normalized against the new list
  // of spaces.
  snapshot_ = std::move(snapshot);
  selection_ = NormalizeMigrationSelection(PruneMigrationSelection(selection_, snapshot_.spaces),
                                           snapshot_.spaces);
  // Set on every update, even if the plan comes out the same. The next toggle clears it, and so
  // does Open.
  planChanged_ = true;
  RebuildRows();
  if (Hwnd()) {
    Relayout();
    Invalidate();
  }
}

// Out-of-range rows and profiles without spaces are ignored, so callers may pass an index without
// checking it.
void IxoMigrationWindow::ToggleProfile(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].noSpaces) return;
  // Only a fully ticked profile is unticked. A mixed one becomes fully ticked, so it takes two
  // toggles to clear: mixed, on, off.
  selection_ = SetArcProfileTicked(selection_, snapshot_.spaces, rows_[row].profile,
                                   rows_[row].tick != IxoMigrationTick::kOn);
  planChanged_ = false;
  RebuildRows();
  Relayout();
  Invalidate();
}

void IxoMigrationWindow::ToggleSpace(int row, int space) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  if (space < 0 || space >= static_cast<int>(rows_[row].spaces.size())) return;
  // Refers into rows_, so it is good only until RebuildRows below replaces that vector.
  const IxoMigrationSpaceRow& line = rows_[row].spaces[space];
  // Spaces bound to the default profile have a fixed tick; the row is drawn dimmed and left out of
  // the focus order.
  if (line.defaultBound) return;
  selection_ = SetArcSpaceTicked(selection_, snapshot_.spaces, line.id, !line.ticked);
  planChanged_ = false;
  RebuildRows();
  Relayout();
  Invalidate();
}

// The plan is built from the ticked spaces alone, so no RebuildRows is needed. The layout is,
// since the picker's width and its accessible name follow the label.
void IxoMigrationWindow::SetHistoryLimit(int limit) {
  if (!IsValidHistoryLimit(limit) || limit == selection_.historyLimit) return;
  selection_.historyLimit = limit;
  Relayout();
  Invalidate();
}

void IxoMigrationWindow::ShowHistoryLimitMenu() {
  if (busy_) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const int limits[] = {kHistoryLimitRecent2000, kHistoryLimitRecent10000, kHistoryLimitAll};
  // Command ids are i + 1 because TPM_RETURNCMD answers 0 when the menu is dismissed. Choosing the
  // second item returns 2, which reads limits[1].
  for (int i = 0; i < 3; ++i) {
    AppendMenuW(menu, MF_STRING | (limits[i] == selection_.historyLimit ? MF_CHECKED : 0), i + 1,
                EscapeMenuText(HistoryLabel(limits[i])).c_str());
  }
  // The picker rectangle is in client coordinates while the popup wants screen coordinates; the
  // menu opens at the picker's lower left corner.
  POINT at{historyPickerRect_.left, historyPickerRect_.bottom};
  ClientToScreen(Hwnd(), &at);
  const int command = TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0,
                                           Hwnd(), nullptr);
  DestroyMenu(menu);
  if (command >= 1 && command <= 3) SetHistoryLimit(limits[command - 1]);
}

// Runs the host's start and turns its result into the window's next state. On kStarted the window
// is destroyed, so callers must not touch members after this returns without checking, as the
// posted message handler does.
IxoMigrationStartResult IxoMigrationWindow::StartMigration() {
  if (plan_.profiles.empty()) return IxoMigrationStartResult::kUnavailable;
  if (busy_ || startPosted_) return IxoMigrationStartResult::kBusy;
  // Blocks a second start and the history menu while the host's call runs, since its prompts can
  // let this window receive input.
  busy_ = true;
  // Needed after the call to find out whether this object still exists; the check uses only this
  // local, the global and the address of the object.
  HWND self = Hwnd();
  const IxoMigrationStartResult result =
      host_->StartArcMigration(selection_, snapshot_, self, owner_);
  // The host's prompts may have closed this window.
  if (!IsWindow(self) || Current() != this) return result;
  // Cleared before posting, or the repeated start would find the window busy.
  busy_ = false;
  if (result == IxoMigrationStartResult::kAsksAfterCall) {
    // If posting fails no second attempt will ever come, so the result is downgraded to
    // kUnavailable and the caller does not wait for one.
    startPosted_ = PostMessageW(self, kStartMigrationPosted, 0, 0) != FALSE;
    if (!startPosted_) LOG(ERROR) << "[ArcMigration] the start could not be posted";
    return startPosted_ ? result : IxoMigrationStartResult::kUnavailable;
  }
  if (result == IxoMigrationStartResult::kStarted) {
    // The window can free itself here, which is why only the local result is used afterwards.
    Destroy();
    return result;
  }
  // Cancelled and failed starts keep the window open. The picker's hit area carries the busy
  // state, so it is built again now that busy_ is false.
  Relayout();
  Invalidate();
  return result;
}

// One ticked space migrated earlier is enough. It looks at the selection and not at all spaces, so
// the banner comes and goes with the ticks.
bool IxoMigrationWindow::MigratedBefore() const {
  for (const std::string& id : selection_.spaceIds) {
    if (snapshot_.alreadyMigrated.count(id)) return true;
  }
  return false;
}

// Order here is the order on screen, top to bottom. The last notice is unconditional, so the list
// is never empty. The rectangles stay empty until Relayout fills them in. AutomationState repeats
// the first four conditions and has to be kept in step.
std::vector<IxoMigrationWindow::Notice> IxoMigrationWindow::BuildNotices() const {
  std::vector<Notice> notices;
  if (planChanged_) notices.push_back({T("app.browserMigration.preview.planChanged"), false, {}});
  if (plan_.profiles.empty()) {
    notices.push_back({T("app.browserMigration.preview.nothingTicked"), true, {}});
  }
  if (plan_.unassignedSpaceCount > 0) {
    notices.push_back({I18nFormat("app.browserMigration.preview.defaultProfileBound",
                                  {Utf8ToWide(plan_.defaultProfileName)}),
                       false,
                       {}});
  }
  if (plan_.leftBehindFavoriteCount > 0) {
    // Joined with a comma and a space: two names "A" and "B" give "A, B".
    std::wstring names;
    for (const std::string& name : plan_.leftBehindProfiles) {
      if (!names.empty()) names += L", ";
      names += Utf8ToWide(name);
    }
    notices.push_back({I18nPlural("app.browserMigration.win.favoritesLeftBehind",
                                  plan_.leftBehindFavoriteCount, {names}),
                       false,
                       {}});
  }
  notices.push_back({T("app.browserMigration.win.windowsNote"), false, {}});
  return notices;
}

// Counts what would really be created, which can be less than the plan holds because the journal
// and the existing profiles and spaces are taken into account. Empty when nothing is ticked; a
// second line appears only if some spaces were migrated before.
std::wstring IxoMigrationWindow::SummaryText() const {
  if (plan_.profiles.empty()) return {};
  const IxoArcPlanSummary counts =
      SummarizeArcMigrationPlan(plan_, snapshot_.journal, snapshot_.clientProfiles,
                                snapshot_.clientSpaceIds, snapshot_.clientProfileSpaces);
  std::wstring text = I18nFormat(
      "app.browserMigration.preview.summary",
      {I18nPlural("app.browserMigration.preview.profileCount", counts.toCreateProfiles),
       I18nPlural("app.browserMigration.preview.spaceCount", counts.toCreateSpaces)});
  if (counts.alreadyMigratedSpaces > 0) {
    text += L"\n" + I18nPlural("app.browserMigration.preview.alreadyPresent",
                               counts.alreadyMigratedSpaces);
  }
  return text;
}

// Also the accessible name of the row. The entry must come from the Relayout that followed the
// last RebuildRows, because its indexes are not checked here.
std::wstring IxoMigrationWindow::ControlLabel(const ListEntry& entry) const {
  const IxoMigrationProfileGroup& row = rows_[entry.row];
  if (entry.kind == kSpaceLine) return Utf8ToWide(row.spaces[entry.space].title);
  std::wstring label = Utf8ToWide(row.name);
  if (row.noSpaces) label += L" \u00B7 " + T("app.browserMigration.preview.noSpaces");
  return label;
}

// --- Layout ---------------------------------------------------------------------------------

int IxoMigrationWindow::WrappedHeight(HDC dc, const std::wstring& text, int size, int weight,
                                      int width) {
  // Uses the same wrapping format as Paint, so the measured height matches the drawn text as long
  // as size and weight match too. The old font is put back, leaving the DC as it was.
  if (text.empty() || width <= 0) return 0;
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(size, weight));
  RECT measure{0, 0, width, 0};
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &measure, kWrapped | DT_CALCRECT);
  SelectObject(dc, old);
  return measure.bottom - measure.top;
}

// Places the heading, subtitle and banner from the top down and everything below the list from the
// bottom up; the list gets what is left between. It may resize the window and start again. It also
// clamps the scroll offset, drops a focus that has become impossible and rebuilds the hit areas,
// so it must follow each change to any of these.
void IxoMigrationWindow::Relayout() {
  HWND hwnd = Hwnd();
  if (!hwnd) return;
  HDC dc = GetDC(hwnd);
  RECT c{};
  ContentRect(&c);
  const int L = c.left + Scale(32);
  const int R = c.right - Scale(32);
  const int W = R - L;
  int y = c.top + Scale(24);
  headingRect_ = {L, y, R, y + WrappedHeight(dc, T("app.browserMigration.preview.heading"), 20, 600, W)};
  y = headingRect_.bottom + Scale(8);
  subtitleRect_ = {L, y, R, y + WrappedHeight(dc, T("app.browserMigration.pick.subtitle"), 14, 400, W)};
  y = subtitleRect_.bottom + Scale(16);
  bannerRect_ = {};
  if (MigratedBefore()) {
    const std::wstring banner =
        I18nFormat("app.browserMigration.preview.alreadyMigratedBanner", {L"Arc"});
    // Scale(24) is the 12 of padding at each side and Scale(16) below is 8 at top and bottom;
    // Paint insets the banner by the same amounts. At scale 1 a W of 456 leaves 432 for the text.
    const int h = WrappedHeight(dc, banner, 14, 400, W - Scale(24));
    bannerRect_ = {L, y, R, y + Scale(16) + h};
    y = bannerRect_.bottom + Scale(16);
  }
  const int top = y;

  // Entry rectangles are relative to the scrolled content, not the window. At scale 1 one profile
  // with two spaces gives lines at 4, 36 and 68 and a content height of 104.
  entries_.clear();
  int n = Scale(4);
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    entries_.push_back({rows_[i].noSpaces ? kNoSpacesLine : kProfileLine, i, -1, {0, n, W, n + Scale(32)}});
    n += Scale(32);
    for (int s = 0; s < static_cast<int>(rows_[i].spaces.size()); ++s) {
      entries_.push_back({kSpaceLine, i, s, {0, n, W, n + Scale(32)}});
      n += Scale(32);
    }
  }
  contentHeight_ = n + Scale(4);

  const int F = c.bottom - Scale(24);
  buttons_.clear();
  buttons_.push_back({kStartButton, T("app.browserMigration.preview.startButton"), true,
                      !plan_.profiles.empty(), {}});
  buttons_.push_back({kCancelButton, T("app.browserMigration.preview.cancelButton"), false, true, {}});
  // Two equal buttons with a gap of 8: at scale 1 a W of 456 gives 224 each, the second starting
  // 232 from the left.
  const int half = (W - Scale(8)) / 2;
  int x = L;
  for (Button& button : buttons_) {
    button.rect = {x, F - Scale(32), x + half, F};
    x += Scale(8) + half;
  }

  notices_ = BuildNotices();
  // Starts with the button height and the bottom margin, then adds every notice with its gap.
  int noticeBlock = Scale(32) + Scale(24);
  std::vector<int> heights;
  for (const Notice& notice : notices_) {
    heights.push_back(WrappedHeight(dc, notice.text, 12, 400, W));
    noticeBlock += heights.back() + Scale(8);
  }
  const std::wstring summary = SummaryText();
  // At least one line is reserved even if the summary is empty, so the rows above do not jump when
  // the last tick is removed.
  const int Hs = std::max(WrappedHeight(dc, L"X", 14, 400, W), WrappedHeight(dc, summary, 14, 400, W));

  // Skipped while a resize from here is under way, because SetWindowPos sends WM_SIZE and that
  // calls Relayout again. A minimized window has no useful size to fit.
  if (!resizing_ && !IsIconic(hwnd)) {
    const int wanted = (top - c.top) + std::max(contentHeight_, Scale(96) + Scale(8)) +
                       Scale(16) / 2 + Scale(16) + Scale(16) + Hs + Scale(32) + noticeBlock;
    RECT area{};
    InsetWorkArea(&area);
    SIZE frameSize{};
    // Asking for a client area of zero leaves the frame's own size. The limits below are compared
    // without it and it is added back once: with a frame of 40, a work area of 1040 and 600
    // wanted, min(1000, 720, 600) + 40 is 640.
    frame().WindowSizeForClient(&frameSize, 0, 0);
    const int E = frameSize.cy;
    const int height = std::min({static_cast<int>(area.bottom - area.top) - E, Scale(720), wanted}) + E;
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    if (height > 0 && height != outer.bottom - outer.top) {
      // Released before the nested layouts, which get a DC of their own, and because this branch
      // returns early.
      ReleaseDC(hwnd, dc);
      resizing_ = true;
      SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      ClampToWorkArea();
      resizing_ = false;
      // Everything computed so far belongs to the old size, so the layout starts over. That pass
      // leaves this branch alone once the window has the wanted height.
      Relayout();
      Invalidate();
      return;
    }
  }

  int b = F - Scale(32) - Scale(16);
  // Walks from the last notice upwards; the test comes before the decrement takes effect, so the
  // unsigned index does not wrap at 0.
  for (size_t i = notices_.size(); i-- > 0;) {
    notices_[i].rect = {L, b - heights[i], R, b};
    b -= heights[i] + Scale(8);
  }
  // The loop leaves one gap too many above the first notice, which is taken back before the larger
  // one is applied. At scale 1 with b at 632 and heights 16 and 32, the notices start at 576 and
  // 600, b ends at 568 and B is 560.
  const int B = b + Scale(8) - Scale(16);
  summaryRect_ = {L, B - Hs, R, B};
  historyRowRect_ = {L, summaryRect_.top - Scale(16) / 2 - Scale(32), R,
                     summaryRect_.top - Scale(16) / 2};
  // The picker's width depends on its label, so the font Paint uses for it must be selected before
  // measuring.
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(12, 400));
  const int pickerWidth =
      std::min(TextWidth(dc, HistoryLabel(selection_.historyLimit)) + Scale(34), Scale(200));
  SelectObject(dc, old);
  const int mid = Mid(historyRowRect_);
  historyPickerRect_ = {R - pickerWidth, mid - Scale(14), R, mid + Scale(14)};
  // On a very short window the bottom is held at the top, giving a list of height 0 and not an
  // inverted one.
  listRect_ = {L, top, R, std::max(top, static_cast<int>(historyRowRect_.top) - Scale(16))};
  const int listHeight = listRect_.bottom - listRect_.top;
  // The callers that scroll add to the offset without a check and rely on this clamp, which also
  // catches a list that became shorter or a window that became taller.
  scrollOffset_ = std::clamp(scrollOffset_, 0, std::max(0, contentHeight_ - listHeight));
  ReleaseDC(hwnd, dc);

  const std::vector<int> order = FocusOrder();
  // A focused control can stop being focusable, as the start button does when the last tick is
  // removed. Id 0 means no focus.
  if (focusedId_ != 0 && std::find(order.begin(), order.end(), focusedId_) == order.end()) {
    focusedId_ = 0;
  }

  ClearHitRects();
  for (const Button& button : buttons_) {
    std::wstring name = button.label;
    if (button.kind == kStartButton && !button.enabled) {
      // A disabled start button carries the reason in its accessible name.
      name += L": " + T("app.browserMigration.preview.nothingTicked");
    }
    AddHitRect(button.rect, button.kind * 100000, name, kRoleButton, false, button.enabled, false);
  }
  for (const ListEntry& entry : entries_) {
    const RECT moved = Moved(entry.rect, listRect_.left, listRect_.top - scrollOffset_);
    // Only the part inside the list becomes a hit area, so a row scrolled halfway out cannot take
    // clicks meant for the controls around the list. Rows fully out of view get none.
    RECT visible{};
    if (!IntersectRect(&visible, &moved, &listRect_)) continue;
    const IxoMigrationProfileGroup& row = rows_[entry.row];
    if (entry.kind == kProfileLine) {
      AddHitRect(visible, entry.id(), ControlLabel(entry), kRoleCheckBox,
                 row.tick == IxoMigrationTick::kOn, true, row.tick == IxoMigrationTick::kMixed);
    } else if (entry.kind == kSpaceLine) {
      const IxoMigrationSpaceRow& space = row.spaces[entry.space];
      AddHitRect(visible, entry.id(), ControlLabel(entry), kRoleCheckBox, space.ticked,
                 !space.defaultBound, false);
    } else {
      AddHitRect(visible, entry.id(), ControlLabel(entry), kRoleText, false, true, false);
    }
  }
  AddHitRect(historyPickerRect_, kPickerId,
             T("oobe.importBrowserData.windows.historyLimit") + L": " +
                 HistoryLabel(selection_.historyLimit),
             kRoleButton, false, !busy_, false);
  for (const Notice& notice : notices_) {
    // Id 0 marks plain text: clicks and hover ignore it.
    AddHitRect(notice.rect, 0, notice.text, kRoleText, false, true, false);
  }
  // The vector was just rebuilt, so the focused control is looked up again by id. It stays -1 when
  // nothing is focused or the focused row is scrolled out of view.
  int focusIndex = -1;
  if (focusedId_ != 0) {
    for (int i = 0; i < static_cast<int>(HitRects().size()); ++i) {
      if (HitRects()[i].id == focusedId_) focusIndex = i;
    }
  }
  NotifyHitRectFocus(this, focusIndex, false);
}

// --- Painting --------------------------------------------------------------------------------

int IxoMigrationWindow::HoveredId() const {
  // The index can be left from an earlier, longer set of hit areas, hence the upper check.
  // Disabled areas answer 0 like empty space, so they show no hover.
  const int index = hover_index();
  if (index < 0 || index >= static_cast<int>(HitRects().size())) return 0;
  const HitRect& hit = HitRects()[index];
  return hit.enabled ? hit.id : 0;
}

// Draws from the rectangles Relayout left behind and changes no state. Fonts and insets used here
// have to match those measured there, or text is cut off.
void IxoMigrationWindow::Paint(HDC dc, const RECT&) {
  const IxoFrameStyle& style = frame_style();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillRect(dc, &client, backgroundBrush_);
  SetBkMode(dc, TRANSPARENT);
  const int hovered = HoveredId();
  // Drops the font it replaces, so the first selection below is made directly to keep the DC's
  // original font for the end.
  auto font = [&](int size, int weight) { SelectObject(dc, fonts().GetUiFont(size, weight)); };
  const COLORREF strong = style.title;

  HGDIOBJ oldFont = SelectObject(dc, fonts().GetUiFont(20, 600));
  SetTextColor(dc, style.text);
  Draw(dc, T("app.browserMigration.preview.heading"), headingRect_, kWrapped);
  font(14, 400);
  SetTextColor(dc, style.textSecondary);
  Draw(dc, T("app.browserMigration.pick.subtitle"), subtitleRect_, kWrapped);

  if (!Empty(bannerRect_)) {
    FillStrokeRoundRect(dc, bannerRect_, BlendColor(style.accent, style.background, 24),
                        style.border, Scale(4), 1);
    SetTextColor(dc, strong);
    RECT inner{bannerRect_.left + Scale(12), bannerRect_.top + Scale(8),
               bannerRect_.right - Scale(12), bannerRect_.bottom - Scale(8)};
    Draw(dc, I18nFormat("app.browserMigration.preview.alreadyMigratedBanner", {L"Arc"}), inner,
         kWrapped);
  }

  FillStrokeRoundRect(dc, listRect_, style.card, style.border, Scale(4), 1);
  // RestoreDC after the loop undoes the clipping together with the fonts and colours chosen inside
  // it.
  const int saved = SaveDC(dc);
  // One pixel inside the border, so that rows scrolled partly out do not paint over it.
  IntersectClipRect(dc, listRect_.left + 1, listRect_.top + 1, listRect_.right - 1,
                    listRect_.bottom - 1);
  for (const ListEntry& entry : entries_) {
    const RECT r = Moved(entry.rect, listRect_.left, listRect_.top - scrollOffset_);
    if (r.bottom <= listRect_.top || r.top >= listRect_.bottom) continue;
    const IxoMigrationProfileGroup& row = rows_[entry.row];
    const bool space = entry.kind == kSpaceLine;
    // Profiles without spaces and spaces bound to the default profile can still lie under the
    // pointer, but get no hover effect.
    const bool selectable = entry.kind == kProfileLine || (space && !row.spaces[entry.space].defaultBound);
    const bool hot = hovered == entry.id() && selectable;
    if (hot) {
      RECT h = Shrunk(r, Scale(4), Scale(1));
      FillRoundRect(dc, &h, Scale(4), BlendColor(style.text, style.card, 10));
    }
    if (focusVisible_ && focusedId_ == entry.id()) {
      RECT f = Shrunk(r, Scale(3), Scale(1));
      StrokeRoundRect(dc, &f, Scale(4), style.text, Scale(2));
    }
    int x = r.left + Scale(12) + (space ? Scale(28) : 0);
    const COLORREF ink = selectable || entry.kind == kNoSpacesLine ? strong : style.textTertiary;
    const int mid = Mid(r);
    if (entry.kind != kNoSpacesLine) {
      RECT box{x, mid - Scale(18) / 2, x + Scale(18), mid + Scale(18) / 2};
      // A mixed profile is filled like a ticked one and differs only in its glyph.
      const bool checked = space ? row.spaces[entry.space].ticked : row.tick != IxoMigrationTick::kOff;
      if (checked) {
        const COLORREF fill = !selectable ? BlendColor(style.text, style.card, 90)
                              : hot       ? style.accentHover
                                          : style.accent;
        FillRoundRect(dc, &box, Scale(4), fill);
        FontKey key;
        key.sizePx = 12;
        key.weight = 400;
        key.faceName = IconFontFace();
        SelectObject(dc, fonts().Get(key));
        SetTextColor(dc, RGB(255, 255, 255));
        const bool mixed = !space && row.tick == IxoMigrationTick::kMixed;
        Draw(dc, mixed ? L"\uE738" : L"\uE73E", box, kCentred);
      } else {
        FillRoundRect(dc, &box, Scale(4),
                      hot ? BlendColor(style.text, style.card, 14) : style.card);
        StrokeRoundRect(dc, &box, Scale(4), BlendColor(style.text, style.card, selectable ? 140 : 70), 1);
      }
      x = box.right + Scale(10);
    }
    if (space) {
      const IxoMigrationSpaceRow& line = row.spaces[entry.space];
      font(14, 400);
      SetTextColor(dc, ink);
      if (!line.emoji.empty()) {
        Draw(dc, Utf8ToWide(line.emoji), RECT{x, r.top, x + Scale(20), r.bottom}, kCentred);
        x += Scale(20) + Scale(6);
      }
      // The right limit moves in when a dot is drawn, so a long title ends in an ellipsis before
      // it. Without a valid colour there is no dot and the title keeps the full width.
      int right = r.right - Scale(12);
      COLORREF dot = 0;
      if (ParseColour(line.color, &dot)) {
        RECT d{right - Scale(12), mid - Scale(12) / 2, right, mid + Scale(12) / 2};
        FillEllipse(dc, &d, dot);
        right = d.left - Scale(8);
      }
      Draw(dc, Utf8ToWide(line.title), RECT{x, r.top, right, r.bottom}, kLine);
    } else {
      int right = r.right - Scale(12);
      if (entry.kind == kNoSpacesLine) {
        font(12, 400);
        const std::wstring note = T("app.browserMigration.preview.noSpaces");
        // Measured with the small font selected just above; the profile name then gets the width
        // left of the note.
        const int w = TextWidth(dc, note);
        SetTextColor(dc, style.textTertiary);
        Draw(dc, note, RECT{right - w, r.top, right, r.bottom},
             DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        right = right - w - Scale(8);
      }
      font(14, 600);
      SetTextColor(dc, entry.kind == kNoSpacesLine ? style.textTertiary : ink);
      Draw(dc, Utf8ToWide(row.name), RECT{x, r.top, right, r.bottom}, kLine);
    }
  }
  RestoreDC(dc, saved);
  const int h = listRect_.bottom - listRect_.top;
  if (h > 0 && contentHeight_ > h) {
    // Thumb length is the visible share of the content, but at least Scale(24). With a list of 200
    // and content of 400 the thumb is 100, and at offset 100 of 200 it sits 50 below the top.
    const int t = std::max(h * h / contentHeight_, Scale(24));
    const int thumbTop = listRect_.top + (h - t) * scrollOffset_ / std::max(contentHeight_ - h, 1);
    RECT thumb{listRect_.right - Scale(6), thumbTop, listRect_.right - Scale(2), thumbTop + t};
    FillRoundRect(dc, &thumb, Scale(2), BlendColor(style.text, style.card, 90));
  }

  font(14, 400);
  SetTextColor(dc, strong);
  Draw(dc, T("oobe.importBrowserData.windows.historyLimit"),
       RECT{historyRowRect_.left, historyRowRect_.top, historyPickerRect_.left - Scale(12),
            historyRowRect_.bottom},
       kLine);
  FillStrokeRoundRect(dc, historyPickerRect_, hovered == kPickerId ? style.faceHover : style.face,
                      style.border, Scale(6), 1);
  font(12, 400);
  Draw(dc, HistoryLabel(selection_.historyLimit),
       RECT{historyPickerRect_.left + Scale(10), historyPickerRect_.top,
            historyPickerRect_.right - Scale(24), historyPickerRect_.bottom},
       kLine);
  {
    FontKey key;
    key.sizePx = 8;
    key.weight = 400;
    key.faceName = IconFontFace();
    SelectObject(dc, fonts().Get(key));
    SetTextColor(dc, style.textSecondary);
    Draw(dc, L"\uE70D",
         RECT{historyPickerRect_.right - Scale(22), historyPickerRect_.top, historyPickerRect_.right,
              historyPickerRect_.bottom},
         kCentred);
  }
  if (focusVisible_ && focusedId_ == kPickerId) {
    RECT f = Shrunk(historyPickerRect_, -Scale(2), -Scale(2));
    StrokeRoundRect(dc, &f, Scale(6), style.text, Scale(2));
  }

  font(14, 400);
  SetTextColor(dc, strong);
  Draw(dc, SummaryText(), summaryRect_, kWrapped);
  font(12, 400);
  for (const Notice& notice : notices_) {
    SetTextColor(dc, notice.warning ? style.error : style.textSecondary);
    Draw(dc, notice.text, notice.rect, kWrapped);
  }
  for (const Button& button : buttons_) {
    PaintButton(dc, button.rect, button.label, button.primary ? kButtonPrimary : kButtonSecondary,
                hovered == button.kind * 100000, false, button.enabled, style,
                fonts().GetUiFont(14, 400), dpi());
    if (focusVisible_ && focusedId_ == button.kind * 100000) {
      RECT f = Shrunk(button.rect, -Scale(2), -Scale(2));
      StrokeRoundRect(dc, &f, Scale(6), style.text, Scale(2));
    }
  }
  // The DC goes back with its original font, since fonts from the cache were selected since then.
  SelectObject(dc, oldFont);
  PaintCaption(dc, I18nString("app.browserMigration.title"));
}

void IxoMigrationWindow::OnHoverChanged(int, int) { Invalidate(); }

// --- Input ---------------------------------------------------------------------------------------

const IxoMigrationWindow::ListEntry* IxoMigrationWindow::EntryById(int id) const {
  // The pointer refers into entries_ and is invalid after the next Relayout, which clears that
  // vector.
  for (const ListEntry& entry : entries_) {
    if (entry.id() == id) return &entry;
  }
  return nullptr;
}

// Single entry point for mouse and keyboard. Starting and cancelling can free the window, so
// callers touch no member after it returns.
void IxoMigrationWindow::Act(int id) {
  const int kind = id / 100000;
  if (kind == kProfileLine || kind == kSpaceLine) {
    const ListEntry* entry = EntryById(id);
    if (!entry) return;
    // Copied because both toggles end in Relayout, which clears entries_ and would leave the
    // pointer dangling.
    const ListEntry copy = *entry;
    if (kind == kProfileLine) {
      ToggleProfile(copy.row);
    } else {
      ToggleSpace(copy.row, copy.space);
    }
  } else if (kind == kStartButton) {
    (void)StartMigration();
  } else if (kind == kCancelButton) {
    Destroy();
  } else if (kind == kHistoryPicker) {
    ShowHistoryLimitMenu();
  }
}

void IxoMigrationWindow::OnLButtonUp(int hitIndex, POINT) {
  if (hitIndex < 0 || hitIndex >= static_cast<int>(HitRects().size())) return;
  const HitRect& hit = HitRects()[hitIndex];
  if (!hit.enabled || hit.id == 0) return;
  // A click hides the focus ring but still moves the focus, so a following Tab goes on from the
  // clicked control.
  focusVisible_ = false;
  focusedId_ = hit.id;
  Act(hit.id);
}

void IxoMigrationWindow::OnMouseWheel(int delta, POINT point) {
  if (!PtInRect(&listRect_, point)) return;
  // One notch up is a delta of 120 and gives -48 at scale 1, towards the top. Multiplying before
  // dividing keeps finer wheels working: a delta of 30 moves by 12. Relayout clamps the sum.
  scrollOffset_ += delta * Scale(48) / -120;
  Relayout();
  Invalidate();
}

// List rows first, then the picker, then the enabled buttons. Rows scrolled out of view are
// included, so the keyboard can reach them; those that cannot be toggled are not.
std::vector<int> IxoMigrationWindow::FocusOrder() const {
  std::vector<int> order;
  for (const ListEntry& entry : entries_) {
    if (entry.kind == kNoSpacesLine) continue;
    if (entry.kind == kSpaceLine && rows_[entry.row].spaces[entry.space].defaultBound) continue;
    order.push_back(entry.id());
  }
  if (!Empty(historyPickerRect_)) order.push_back(kPickerId);
  for (const Button& button : buttons_) {
    if (button.enabled) order.push_back(button.kind * 100000);
  }
  return order;
}

void IxoMigrationWindow::FocusControl(int id, bool keyboard) {
  focusedId_ = id;
  // Scrolls only as far as needed to show the whole row: with a list height of 200 and offset 0, a
  // row from 228 to 260 sets the offset to 60. Ids outside the list have no entry and do not
  // scroll.
  if (const ListEntry* entry = EntryById(id)) {
    const int height = listRect_.bottom - listRect_.top;
    if (entry->rect.top < scrollOffset_) {
      scrollOffset_ = entry->rect.top;
    } else if (entry->rect.bottom > scrollOffset_ + height) {
      scrollOffset_ = entry->rect.bottom - height;
    }
  }
  // Has to come after the scrolling: a row out of view has no hit area, and the search below would
  // not find it.
  Relayout();
  int index = -1;
  for (int i = 0; i < static_cast<int>(HitRects().size()); ++i) {
    if (HitRects()[i].id == id) index = i;
  }
  NotifyHitRectFocus(this, index, keyboard);
  Invalidate();
}

bool IxoMigrationWindow::OnKeyDown(UINT key) {
  const std::vector<int> order = FocusOrder();
  if (order.empty()) return IxoFramedWindow::OnKeyDown(key);
  const bool found = std::find(order.begin(), order.end(), focusedId_) != order.end();
  std::vector<int> listIds;
  for (int id : order) {
    if (IsListId(id)) listIds.push_back(id);
  }
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (key) {
    // The whole list is one Tab stop: the focused row if there is one, otherwise the first. With a
    // row focused and the picker and both buttons enabled, Tab goes to the picker and Shift+Tab
    // wraps to the cancel button, (0 + 4 - 1) % 4 = 3.
    case VK_TAB: {
      focusVisible_ = true;
      std::vector<int> stops;
      if (!listIds.empty()) {
        const bool inList = std::find(listIds.begin(), listIds.end(), focusedId_) != listIds.end();
        stops.push_back(inList ? focusedId_ : listIds.front());
      }
      for (int id : order) {
        if (!IsListId(id)) stops.push_back(id);
      }
      // At least 1, because an empty focus order has returned above; the modulo below depends on
      // it.
      const int n = static_cast<int>(stops.size());
      const auto at = std::find(stops.begin(), stops.end(), focusedId_);
      int next = 0;
      if (at != stops.end()) {
        const int p = static_cast<int>(at - stops.begin());
        next = shift ? (p + n - 1) % n : (p + 1) % n;
      } else {
        next = shift ? n - 1 : 0;
      }
      FocusControl(stops[next], true);
      return true;
    }
    case VK_UP:
    // Arrow keys move within the list and stop at its ends. From anywhere outside the list they go
    // to its first row.
    case VK_DOWN: {
      focusVisible_ = true;
      if (listIds.empty()) return true;
      const auto at = std::find(listIds.begin(), listIds.end(), focusedId_);
      int target = 0;
      if (at != listIds.end()) {
        const int p = static_cast<int>(at - listIds.begin());
        target = std::clamp(p + (key == VK_UP ? -1 : 1), 0, static_cast<int>(listIds.size()) - 1);
      }
      FocusControl(listIds[target], true);
      return true;
    }
    case VK_RETURN:
      // With nothing focused, Enter starts the migration if anything is planned. On a list row it
      // does nothing, as rows are toggled with Space.
      if (!found) {
        if (!plan_.profiles.empty()) (void)StartMigration();
      } else if (!IsListId(focusedId_)) {
        Act(focusedId_);
      }
      return true;
    case VK_SPACE:
      if (!found) return false;
      // Set before Act, because the window may be gone afterwards.
      focusVisible_ = true;
      Act(focusedId_);
      return true;
    default:
      return IxoFramedWindow::OnKeyDown(key);
  }
}

// --- Automation ------------------------------------------------------------------------------

std::string IxoMigrationWindow::AutomationState() const {
  base::DictValue state;
  base::ListValue rows;
  for (const IxoMigrationProfileGroup& row : rows_) {
    base::DictValue item;
    item.Set("profile", row.profile);
    item.Set("name", row.name);
    item.Set("tick", TickName(row.tick));
    item.Set("noSpaces", row.noSpaces);
    base::ListValue spaces;
    for (const IxoMigrationSpaceRow& space : row.spaces) {
      base::DictValue line;
      line.Set("id", space.id);
      line.Set("title", space.title);
      line.Set("ticked", space.ticked);
      line.Set("defaultBound", space.defaultBound);
      spaces.Append(base::Value(std::move(line)));
    }
    item.Set("spaces", std::move(spaces));
    rows.Append(base::Value(std::move(item)));
  }
  state.Set("rows", std::move(rows));
  base::DictValue summary;
  summary.Set("profiles", static_cast<int>(plan_.profiles.size()));
  summary.Set("spaces", plan_.spaceCount);
  summary.Set("favorites", plan_.favoriteCount);
  summary.Set("favoritesLeftBehind", plan_.leftBehindFavoriteCount);
  state.Set("summary", std::move(summary));
  state.Set("canStart", !plan_.profiles.empty());
  state.Set("historyLimit", HistoryLimitId(selection_.historyLimit));
  state.Set("migratedBefore", MigratedBefore());
  // Taken even with an empty plan, unlike in SummaryText, so the three counts are present in every
  // state.
  const IxoArcPlanSummary counts =
      SummarizeArcMigrationPlan(plan_, snapshot_.journal, snapshot_.clientProfiles,
                                snapshot_.clientSpaceIds, snapshot_.clientProfileSpaces);
  state.Set("toCreateProfiles", counts.toCreateProfiles);
  state.Set("toCreateSpaces", counts.toCreateSpaces);
  state.Set("alreadyMigratedSpaces", counts.alreadyMigratedSpaces);
  base::ListValue notices;
  // Same conditions as BuildNotices, as names and not as text; the unconditional windows note is
  // left out.
  if (planChanged_) notices.Append(std::string_view("planChanged"));
  if (plan_.profiles.empty()) notices.Append(std::string_view("nothingTicked"));
  if (plan_.unassignedSpaceCount > 0) notices.Append(std::string_view("defaultProfileBound"));
  if (plan_.leftBehindFavoriteCount > 0) notices.Append(std::string_view("favoritesLeftBehind"));
  state.Set("notices", std::move(notices));
  std::wstring focus;
  if (focusedId_ != 0) {
    // The name comes from the hit areas, so a focused row that was scrolled out of view reports an
    // empty focus.
    for (const HitRect& hit : HitRects()) {
      if (hit.id == focusedId_) focus = hit.name;
    }
  }
  state.Set("focus", WideToUtf8(focus));
  std::string text;
  (void)WriteJson(state, &text);
  return text;
}

// An empty string means no error. A start that is to be repeated counts as one, since its outcome
// is not known yet.
std::string IxoMigrationWindow::StartErrorName(IxoMigrationStartResult result) {
  switch (result) {
    case IxoMigrationStartResult::kStarted:
    case IxoMigrationStartResult::kAsksAfterCall:
      return "";
    case IxoMigrationStartResult::kCancelled:
      return "cancelled";
    case IxoMigrationStartResult::kBusy:
      return "busy";
    case IxoMigrationStartResult::kStale:
      return "stale";
    default:
      return "unavailable";
  }
}

// Answers an empty string when the action was accepted and an error name otherwise. A known but
// locked row gives "disabled", an unknown id "invalid_value".
std::string IxoMigrationWindow::AutomationAction(const std::string& action,
                                                 const std::string& value, AnswerLater* later) {
  if (action == "profile") {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (rows_[i].profile != value) continue;
      if (rows_[i].noSpaces) return "disabled";
      // Toggles, so sending the same action twice restores a ticked or unticked profile. The rows
      // are rebuilt inside, which is why the loop ends here.
      ToggleProfile(i);
      return "";
    }
    return "invalid_value";
  }
  if (action == "space") {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      for (int s = 0; s < static_cast<int>(rows_[i].spaces.size()); ++s) {
        if (rows_[i].spaces[s].id != value) continue;
        if (rows_[i].spaces[s].defaultBound) return "disabled";
        ToggleSpace(i, s);
        return "";
      }
    }
    return "invalid_value";
  }
  if (action == "history") {
    const std::optional<int> limit = ParseHistoryLimit(value);
    if (!limit) return "invalid_value";
    // Choosing the limit already set changes nothing and still counts as success.
    SetHistoryLimit(*limit);
    return "";
  }
  if (action == "start") {
    if (plan_.profiles.empty()) return "disabled";
    const IxoMigrationStartResult result = StartMigration();
    // Its prompts follow the call: the caller is answered from their answer.
    if (result == IxoMigrationStartResult::kAsksAfterCall && later) {
      // The callback moves into the window and the caller's copy is set to null, which tells the
      // caller that the answer comes later. The posted start or the destructor then gives it.
      startAnswer_ = std::move(*later);
      *later = nullptr;
    }
    return StartErrorName(result);
  }
  if (action == "cancel") {
    // The window can be freed here, so nothing but the constant is returned.
    Destroy();
    return "";
  }
  return "unknown_action";
}

}  // namespace ixo_client
