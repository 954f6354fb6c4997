// What the sync setup window's current page shows (its texts, buttons and
// profile rows, read from the window's state), handed to the page layout;
// the answer is stored, the recovery-code field moved into it and the hit
// rectangles rebuilt from it.
#include <algorithm>

#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

std::wstring Text(const char* key) { return I18nString(key); }

// The pages not named here (introduction, joinDenied, joinExpired and error) share the plain shape
// with buttons. A new page gets that shape too unless it is added.
SyncSetupShape ShapeOf(int page) {
  switch (page) {
    case IxoSyncSetupWindow::working:
    case IxoSyncSetupWindow::submitting:
      return SyncSetupShape::kCentred;
    case IxoSyncSetupWindow::showingRecoveryCode:
      return SyncSetupShape::kShowCode;
    case IxoSyncSetupWindow::chooseJoinMethod:
      return SyncSetupShape::kChooseJoin;
    case IxoSyncSetupWindow::waitingForApproval:
      return SyncSetupShape::kWaiting;
    case IxoSyncSetupWindow::enteringRecoveryCode:
    case IxoSyncSetupWindow::confirmingRecoveryCode:
      return SyncSetupShape::kCodeEntry;
    case IxoSyncSetupWindow::profiles:
      return SyncSetupShape::kProfiles;
    default:
      return SyncSetupShape::kButtons;
  }
}

SetupButton Button(int action, std::wstring label, int kind, bool enabled) {
  SetupButton b;
  b.action = action;
  b.label = std::move(label);
  b.kind = kind;
  b.enabled = enabled;
  return b;
}

}  // namespace

// A remote without a name is told apart by the first 8 characters of its uuid: "1a2b3c4d-0000" is
// shown through "1a2b3c4d". The index is not checked, so callers must pass one inside remotes.
std::wstring IxoSyncSetupWindow::RemoteDisplayName(int r) const {
  const keys::RemoteProfile& remote = pairing_.remotes[r];
  if (remote.name) return Utf8ToWide(*remote.name);
  return I18nFormat("sync.setup.profiles.unnamed", {Utf8ToWide(remote.uuid.substr(0, 8))});
}

// An empty label means there is nothing to choose, and Relayout makes no hit rectangle for such a
// row. An assignment that is not valid shows the "choose" text, so a name is looked up in locals
// only after IsAssignChoiceValid has agreed.
std::wstring IxoSyncSetupWindow::ChoiceLabelForRemote(int r) const {
  if (!pairing_.Readable(r)) return std::wstring();
  const RemoteChoice& c = pairing_.remoteChoice[r];
  if (c.choice == RemoteChoiceKind::kCreate) return Text("sync.setup.profiles.createHere");
  if (pairing_.IsAssignChoiceValid(r)) {
    return I18nFormat("sync.setup.profiles.assignTo", {Utf8ToWide(pairing_.locals[c.local].name)});
  }
  return Text("sync.setup.profiles.choose");
}

// Gives the page layout its two ways to measure text, so that it needs no window or fonts of its
// own. The functions hold copies of the handles, not this object; both answer 0 when no device
// context can be had.
SyncSetupTextMeasure IxoSyncSetupWindow::Measure() {
  HFONT title = Ui(22, 600);
  HFONT body = Ui(14, 400);
  HFONT small = Ui(12, 400);
  auto fontOf = [=](SyncSetupFont font) {
    return font == SyncSetupFont::kTitle ? title : font == SyncSetupFont::kBody ? body : small;
  };
  HWND hwnd = Hwnd();
  SyncSetupTextMeasure measure;
  measure.height = [=](SyncSetupFont font, const std::wstring& text, int width) {
    HDC dc = GetDC(hwnd);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, fontOf(font));
    // DT_CALCRECT draws nothing: it keeps to the given width, wraps the text and moves the bottom
    // edge down, so the height can be read from the rectangle afterwards.
    RECT r{0, 0, width, 0};
    IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // The old font must be back in place before the device context is released.
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return static_cast<int>(r.bottom - r.top);
  };
  measure.width = [=](SyncSetupFont font, const std::wstring& text) {
    HDC dc = GetDC(hwnd);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, fontOf(font));
    const int width = SingleLineTextWidth(dc, text);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return width;
  };
  return measure;
}

// Adds one entry for each local and each remote in their own order, so an entry's position equals
// its index in pairing_, even for remotes that are not shown.
void IxoSyncSetupWindow::AddProfileRows(SyncSetupLayoutInput* in) const {
  const int n_locals = static_cast<int>(pairing_.locals.size());
  for (int l = 0; l < n_locals; ++l) {
    SyncSetupRowInput local;
    ProfileRow& row = local.row;
    row.index = l;
    row.name = Utf8ToWide(pairing_.locals[l].name);
    const int m = pairing_.EffectiveMatch(l);
    row.choiceLabel = m == -1 ? Text("sync.setup.profiles.registerNew") : RemoteDisplayName(m);
    row.fixed = pairing_.LocalFixed(l);
    // The kind becomes the thousands of the row's hit id: the chooser of local 2 gets 14 * 1000 +
    // 2 = 14002. A fixed row has kind 0 and so an id below 1000, which keeps it out of the Tab
    // order.
    row.kind = row.fixed ? 0 : 14;
    in->locals.push_back(std::move(local));
  }
  bool anyUnclaimed = false;
  for (size_t i = 0; i < pairing_.remotes.size(); ++i) {
    const int r = static_cast<int>(i);
    SyncSetupRowInput remote;
    ProfileRow& row = remote.row;
    row.kind = 15;
    row.index = r;
    // A remote already claimed by a local is still added, but not placed and without a name or
    // label, so neither PaintRows nor the hit rectangles take it up.
    remote.placed = !pairing_.Claimed(r);
    if (remote.placed) {
      anyUnclaimed = true;
      row.name = RemoteDisplayName(r);
      if (pairing_.Readable(r)) {
        row.choiceLabel = ChoiceLabelForRemote(r);
      } else {
        // A profile that cannot be read gets a second line in place of a chooser; its empty label
        // is what keeps it from being clicked.
        row.detail = Text("sync.setup.profiles.unreadable");
      }
    }
    in->remotes.push_back(std::move(remote));
  }
  // The heading is handed over only if at least one remote stands under it.
  if (anyUnclaimed) in->unclaimed = Text("sync.setup.profiles.unclaimed");
}

void IxoSyncSetupWindow::AddRemovalSection(SyncSetupLayoutInput* in) const {
  if (!RemovalSectionShown()) return;
  in->removal = true;
  // Button 17 offers the reset and 16 the removal, never both. RunAutomationAction posts these
  // numbers times 1000, so the two places must be changed together.
  in->removalButton =
      resetOffered_ ? Button(17, Text("sync.removal.resetOffer"), kButtonDanger, RemovalEnabled())
                    : Button(16, Text("sync.pairing.removeThisDevice"), kButtonSecondary,
                             RemovalEnabled());
  if (resetOffered_) in->note = Text("sync.removal.lastDeviceResetOffer");
  if (!removalNote_.empty()) {
    // The offer's text and removalNote_ can both be present; they then share one note, each
    // starting on its own line.
    if (!in->note.empty()) in->note += L"\n";
    in->note += removalNote_;
  }
}

// Reads the state without changing it. The button numbers are the actions: Relayout multiplies
// them by 1000 for the hit ids, which RunAction receives.
SyncSetupLayoutInput IxoSyncSetupWindow::LayoutInput() const {
  SyncSetupLayoutInput in;
  ContentRect(&in.content);
  in.dpi = dpi();
  in.shape = ShapeOf(page_);
  in.title = PageTitle();
  in.body = PageBody();
  in.inputError = inputError_;
  in.leaving = leaving_;
  switch (page_) {
    case introduction:
      in.row = {Button(1, Text("sync.setup.intro.continue"), kButtonPrimary, !busy_)};
      break;
    case showingRecoveryCode:
      in.lossWarning = Text("sync.recovery.save.lossWarning.windows");
      in.row = {Button(4, Text(codeCopied_ ? "sync.setup.code.copied" : "sync.setup.code.copy"),
                       kButtonSecondary, true),
                Button(2, Text("sync.setup.code.saved"), kButtonPrimary, true)};
      break;
    case chooseJoinMethod:
      in.stacked = {Button(6, Text("sync.setup.join.requestApproval"), kButtonPrimary, true),
                    Button(7, Text("sync.setup.join.useRecoveryCode"), kButtonSecondary, true)};
      break;
    case waitingForApproval:
      in.row = {Button(7, Text("sync.setup.waiting.useRecoveryCode"), kButtonSecondary, true),
                Button(8, Text("sync.setup.waiting.cancel"), kButtonSecondary, true)};
      break;
    case enteringRecoveryCode:
    case confirmingRecoveryCode: {
      if (page_ == enteringRecoveryCode) {
        in.links = {Button(5, Text("sync.recovery.entry.forgotHelp"), kButtonLink, true)};
      }
      // Read from the field at each layout, which is why OnFieldCommand runs Relayout on every
      // change of the text.
      const bool canSubmit = !busy_ && !ReadRecoveryCodeField().empty();
      SetupButton submit = Button(9, Text("sync.setup.enter.submit"), kButtonPrimary, canSubmit);
      // Going back needs a code still held in recoveryCode_. Without one the page looks like plain
      // code entry, with the submit button alone.
      if (page_ == confirmingRecoveryCode && !recoveryCode_.empty()) {
        in.backHint = Text("sync.recovery.entry.backHint");
        in.row = {Button(3, Text("sync.recovery.entry.back"), kButtonSecondary, !busy_),
                  std::move(submit)};
      } else {
        in.row = {std::move(submit)};
      }
      break;
    }
    case joinDenied:
    case joinExpired:
      in.row = {Button(10, Text("sync.setup.tryAnotherWay"), kButtonPrimary, true)};
      break;
    case error:
      in.row = {Button(11, Text("sync.setup.tryAgain"), kButtonPrimary, true)};
      break;
    case profiles:
      AddProfileRows(&in);
      in.row = {Button(12, Text("sync.setup.finishLater"), kButtonSecondary, true),
                Button(13, Text("sync.setup.profiles.continue"), kButtonPrimary,
                       pairing_.CanContinue())};
      break;
    case working:
    case submitting:
      break;
  }
  AddRemovalSection(&in);
  return in;
}

// Has to run after any change to what the page shows, since Paint, hovering, clicks and the Tab
// order all work from what is stored here. Without a window it does nothing.
void IxoSyncSetupWindow::Relayout() {
  if (!Hwnd()) return;
  layout_ = LayoutSyncSetupPage(LayoutInput(), Measure());
  // Cleared first, so that no countdown stays behind on another page. The text is worked out only
  // here and stands still until the next call.
  expiryText_.clear();
  if (page_ == waitingForApproval) {
    expiryText_ =
        I18nFormat("sync.setup.waiting.expiresIn", {CountdownText(expiresAtMs_ - UnixTimeMs())});
  }
  if (IsRecoveryCodeEntryPage(page_) && field_) {
    const RECT& f = layout_.field;
    SetWindowPos(field_, nullptr, f.left, f.top, f.right - f.left, f.bottom - f.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(field_, nullptr, TRUE);
  }

  ClearHitRects();
  for (const ProfileRow& row : layout_.rows) {
    // Rows without a label or a chooser cannot be clicked, so they get no rectangle.
    if (row.choiceLabel.empty() || IsRectEmpty(&row.chooser)) continue;
    // Kind times 1000 plus index stays unique as long as an index is below 1000: remote 3 gets
    // 15003.
    AddHitRect(row.chooser, row.kind * 1000 + row.index, row.name + L": " + row.choiceLabel,
               kRoleButton, false, true, false);
  }
  for (const SetupButton& b : layout_.buttons) {
    // Disabled buttons get a rectangle too, marked as such; OnLButtonUp and MoveKeyboardFocus skip
    // them by that mark.
    AddHitRect(b.bounds, b.action * 1000, b.label, kRoleButton, false, b.enabled, false);
  }
  // Positions in the list can change with each rebuild while ids do not, so the focused entry is
  // looked up again by its id. If it is gone, -1 is reported.
  int focused = -1;
  for (size_t i = 0; i < HitRects().size(); ++i) {
    if (HitRects()[i].id == focusId_) focused = static_cast<int>(i);
  }
  NotifyHitRectFocus(this, focused, false);
}

}  // namespace ixo_client
