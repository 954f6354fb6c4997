// The sync setup window's layout (every rectangle, button and profile row of
// the current page, computed on page, text, size and DPI changes) and its
// painting, which only reads that layout.
#include <algorithm>

#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_shapes.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

constexpr int kRowHeight = 40;
constexpr int kChooserWidth = 280;

std::wstring Text(const char* key) { return I18nString(key); }

void DrawIn(HDC dc, const std::wstring& text, RECT rect, HFONT font, COLORREF colour,
            UINT format) {
  DrawTextInFont(dc, text, rect, font, colour, format);
}

}  // namespace

int IxoSyncSetupWindow::MeasureTextHeight(HFONT font, const std::wstring& text, int width) const {
  if (text.empty() || !Hwnd()) return 0;
  HDC dc = GetDC(Hwnd());
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, width, 0};
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(Hwnd(), dc);
  return r.bottom - r.top;
}

int IxoSyncSetupWindow::TextWidth(HFONT font, const std::wstring& text) const {
  if (text.empty() || !Hwnd()) return 0;
  HDC dc = GetDC(Hwnd());
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  const int width = SingleLineTextWidth(dc, text);
  SelectObject(dc, old);
  ReleaseDC(Hwnd(), dc);
  return width;
}

std::wstring IxoSyncSetupWindow::RemoteDisplayName(int r) const {
  const keys::RemoteProfile& remote = pairing_.remotes[r];
  if (remote.name) return Utf8ToWide(*remote.name);
  return I18nFormat("sync.setup.profiles.unnamed", {Utf8ToWide(remote.uuid.substr(0, 8))});
}

std::wstring IxoSyncSetupWindow::ChoiceLabelForRemote(int r) const {
  if (!pairing_.Readable(r)) return std::wstring();
  const RemoteChoice& c = pairing_.remoteChoice[r];
  if (c.choice == RemoteChoiceKind::kCreate) return Text("sync.setup.profiles.createHere");
  if (pairing_.IsAssignChoiceValid(r)) {
    return I18nFormat("sync.setup.profiles.assignTo", {Utf8ToWide(pairing_.locals[c.local].name)});
  }
  return Text("sync.setup.profiles.choose");
}

void IxoSyncSetupWindow::LayoutButtonRow(std::vector<SetupButton> row, int bottom) {
  RECT content{};
  ContentRect(&content);
  int right = content.right - Scale(40);
  HFONT font = Ui(14, 400);
  for (size_t i = row.size(); i-- > 0;) {
    const int width = std::max(TextWidth(font, row[i].label) + Scale(32), Scale(100));
    row[i].bounds = RECT{right - width, bottom - Scale(32), right, bottom};
    right -= width + Scale(8);
  }
  for (SetupButton& b : row) buttons_.push_back(std::move(b));
}

void IxoSyncSetupWindow::LayoutProfileRows(int x, int* y, int width) {
  const int n_locals = static_cast<int>(pairing_.locals.size());
  auto place = [&](ProfileRow& row) {
    row.bounds = RECT{x, *y, x + width - Scale(kChooserWidth) - Scale(16), *y + Scale(kRowHeight)};
    if (!row.choiceLabel.empty()) {
      row.chooser = RECT{x + width - Scale(kChooserWidth), *y + Scale(4), x + width,
                         *y + Scale(36)};
    }
    *y += Scale(kRowHeight);
  };
  for (int l = 0; l < n_locals; ++l) {
    ProfileRow row;
    row.index = l;
    row.name = Utf8ToWide(pairing_.locals[l].name);
    const int m = pairing_.EffectiveMatch(l);
    row.choiceLabel = m == -1 ? Text("sync.setup.profiles.registerNew") : RemoteDisplayName(m);
    row.fixed = pairing_.LocalFixed(l);
    row.kind = row.fixed ? 0 : 14;
    place(row);
    rows_.push_back(std::move(row));
  }
  lastLocalRow_ = n_locals - 1;
  if (pairing_.remotes.empty()) return;
  *y += Scale(8);
  bool anyUnclaimed = false;
  for (size_t r = 0; r < pairing_.remotes.size(); ++r) {
    if (!pairing_.Claimed(static_cast<int>(r))) anyUnclaimed = true;
  }
  if (anyUnclaimed) {
    const int h = MeasureTextHeight(Ui(12, 400), Text("sync.setup.profiles.unclaimed"), width);
    unclaimedRect_ = RECT{x, *y, x + width, *y + h};
    *y += h + Scale(6);
  }
  for (size_t i = 0; i < pairing_.remotes.size(); ++i) {
    const int r = static_cast<int>(i);
    ProfileRow row;
    row.kind = 15;
    row.index = r;
    if (pairing_.Claimed(r)) {
      rows_.push_back(std::move(row));
      continue;
    }
    row.name = RemoteDisplayName(r);
    if (pairing_.Readable(r)) {
      row.choiceLabel = ChoiceLabelForRemote(r);
    } else {
      row.detail = Text("sync.setup.profiles.unreadable");
    }
    place(row);
    rows_.push_back(std::move(row));
  }
}

void IxoSyncSetupWindow::LayoutRemovalSection(int x, int width, int bottomLine) {
  if (!RemovalSectionShown()) return;
  SetupButton b;
  if (resetOffered_) {
    b.action = 17;
    b.label = Text("sync.removal.resetOffer");
    b.kind = kButtonDanger;
  } else {
    b.action = 16;
    b.label = Text("sync.pairing.removeThisDevice");
    b.kind = kButtonSecondary;
  }
  b.enabled = RemovalEnabled();
  const int w = std::max(TextWidth(Ui(14, 400), b.label) + Scale(32), Scale(100));
  b.bounds = RECT{x, bottomLine - Scale(32), x + w, bottomLine};
  buttons_.push_back(std::move(b));
  std::wstring note;
  if (resetOffered_) note = Text("sync.removal.lastDeviceResetOffer");
  if (!removalNote_.empty()) {
    if (!note.empty()) note += L"\n";
    note += removalNote_;
  }
  noteText_ = note;
  if (!note.empty()) {
    const int h = MeasureTextHeight(Ui(12, 400), note, width);
    noteRect_ = RECT{x, bottomLine - Scale(42) - h, x + width, bottomLine - Scale(42)};
  }
}

void IxoSyncSetupWindow::Relayout() {
  if (!Hwnd()) return;
  buttons_.clear();
  rows_.clear();
  lastLocalRow_ = -1;
  expiryText_.clear();
  noteText_.clear();
  titleRect_ = bodyRect_ = lossWarningRect_ = codeBox_ = expiryRect_ = RECT{};
  inputErrorRect_ = backHintRect_ = unclaimedRect_ = noteRect_ = RECT{};

  RECT content{};
  ContentRect(&content);
  const int x = content.left + Scale(40);
  const int W = (content.right - content.left) - Scale(80);
  int y = content.top + Scale(24);
  const int bottomLine = content.bottom - Scale(28);
  HFONT body = Ui(14, 400);
  HFONT small = Ui(12, 400);

  const std::wstring title = PageTitle();
  if (!title.empty()) {
    const int h = MeasureTextHeight(Ui(22, 600), title, W);
    titleRect_ = RECT{x, y, x + W, y + h};
    y += h + Scale(10);
  }
  const int bodyHeight = MeasureTextHeight(body, PageBody(), W);
  bodyRect_ = RECT{x, y, x + W, y + bodyHeight};
  y += bodyHeight + Scale(20);

  auto button = [](int action, std::wstring label, int kind, bool enabled) {
    SetupButton b;
    b.action = action;
    b.label = std::move(label);
    b.kind = kind;
    b.enabled = enabled;
    return b;
  };
  auto inputErrorAt = [&](int* top) {
    const int h = MeasureTextHeight(body, inputError_, W);
    inputErrorRect_ = RECT{x, *top, x + W, *top + h};
    return h;
  };

  switch (page_) {
    case working:
    case submitting: {
      const int m = content.top + (content.bottom - content.top) / 2;
      bodyRect_ = RECT{x, m - bodyHeight / 2, x + W, m + bodyHeight / 2 + 1};
      break;
    }
    case introduction:
      LayoutButtonRow({button(1, Text("sync.setup.intro.continue"), kButtonPrimary, !busy_)},
                      bottomLine);
      break;
    case showingRecoveryCode: {
      const int h = MeasureTextHeight(body, Text("sync.recovery.save.lossWarning.windows"), W);
      lossWarningRect_ = RECT{x, y, x + W, y + h};
      y += h + Scale(20);
      codeBox_ = RECT{x, y, x + W, y + Scale(64)};
      LayoutButtonRow({button(4, Text(codeCopied_ ? "sync.setup.code.copied" : "sync.setup.code.copy"),
                              kButtonSecondary, true),
                       button(2, Text("sync.setup.code.saved"), kButtonPrimary, true)},
                      bottomLine);
      break;
    }
    case chooseJoinMethod: {
      SetupButton request = button(6, Text("sync.setup.join.requestApproval"), kButtonPrimary, true);
      request.bounds = RECT{x, y, x + W, y + Scale(36)};
      buttons_.push_back(std::move(request));
      y += Scale(48);
      SetupButton recovery =
          button(7, Text("sync.setup.join.useRecoveryCode"), kButtonSecondary, true);
      recovery.bounds = RECT{x, y, x + W, y + Scale(36)};
      buttons_.push_back(std::move(recovery));
      break;
    }
    case waitingForApproval:
      codeBox_ = RECT{x, y, x + W, y + Scale(64)};
      y += Scale(64 + 12);
      expiryText_ = I18nFormat("sync.setup.waiting.expiresIn",
                               {CountdownText(expiresAtMs_ - UnixTimeMs())});
      expiryRect_ = RECT{x, y, x + W, y + Scale(20)};
      y += Scale(28);
      if (!inputError_.empty()) inputErrorAt(&y);
      LayoutButtonRow({button(7, Text("sync.setup.waiting.useRecoveryCode"), kButtonSecondary, true),
                       button(8, Text("sync.setup.waiting.cancel"), kButtonSecondary, true)},
                      bottomLine);
      break;
    case enteringRecoveryCode:
    case confirmingRecoveryCode: {
      codeBox_ = RECT{x, y, x + W, y + Scale(48)};
      if (field_) {
        SetWindowPos(field_, nullptr, codeBox_.left + Scale(12), codeBox_.top + Scale(10),
                     W - Scale(24), Scale(28), SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(field_, nullptr, TRUE);
      }
      y += Scale(48 + 12);
      if (!inputError_.empty()) y += inputErrorAt(&y) + Scale(8);
      if (page_ == enteringRecoveryCode) {
        const std::wstring label = Text("sync.recovery.entry.forgotHelp");
        SetupButton link = button(5, label, kButtonLink, true);
        link.bounds = RECT{x, y, x + TextWidth(body, label) + Scale(4), y + Scale(24)};
        buttons_.push_back(std::move(link));
      }
      const bool canSubmit = !busy_ && !ReadRecoveryCodeField().empty();
      SetupButton submit = button(9, Text("sync.setup.enter.submit"), kButtonPrimary, canSubmit);
      if (page_ == confirmingRecoveryCode && !recoveryCode_.empty()) {
        const int h = MeasureTextHeight(small, Text("sync.recovery.entry.backHint"), W);
        backHintRect_ = RECT{x, bottomLine - Scale(44) - h, x + W, bottomLine - Scale(44)};
        LayoutButtonRow({button(3, Text("sync.recovery.entry.back"), kButtonSecondary, !busy_),
                         std::move(submit)},
                        bottomLine);
      } else {
        LayoutButtonRow({std::move(submit)}, bottomLine);
      }
      break;
    }
    case joinDenied:
    case joinExpired:
      LayoutButtonRow({button(10, Text("sync.setup.tryAnotherWay"), kButtonPrimary, true)},
                      bottomLine);
      break;
    case error:
      LayoutButtonRow({button(11, Text("sync.setup.tryAgain"), kButtonPrimary, true)}, bottomLine);
      break;
    case profiles:
      LayoutProfileRows(x, &y, W);
      if (!inputError_.empty()) {
        y += Scale(8);
        inputErrorAt(&y);
      }
      LayoutButtonRow({button(12, Text("sync.setup.finishLater"), kButtonSecondary, true),
                       button(13, Text("sync.setup.profiles.continue"), kButtonPrimary,
                              pairing_.CanContinue())},
                      bottomLine);
      break;
  }

  LayoutRemovalSection(x, W, bottomLine);
  if (leaving_) {
    for (SetupButton& b : buttons_) b.enabled = false;
  }

  ClearHitRects();
  for (const ProfileRow& row : rows_) {
    if (row.choiceLabel.empty() || IsRectEmpty(&row.chooser)) continue;
    // A fixed row shows its pairing but offers no choice.
    AddHitRect(row.chooser, row.kind * 1000 + row.index, row.name + L": " + row.choiceLabel,
               kRoleButton, false, !row.fixed && !leaving_, false);
  }
  for (const SetupButton& b : buttons_) {
    AddHitRect(b.bounds, b.action * 1000, b.label, kRoleButton, false, b.enabled, false);
  }
  int focused = -1;
  for (size_t i = 0; i < HitRects().size(); ++i) {
    if (HitRects()[i].id == focusId_) focused = static_cast<int>(i);
  }
  NotifyHitRectFocus(this, focused, false);
}

void IxoSyncSetupWindow::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillRect(dc, &client, backgroundBrush_);
  SetBkMode(dc, TRANSPARENT);
  const IxoFrameStyle& style = frame_style();
  constexpr UINT kWrap = DT_NOPREFIX | DT_WORDBREAK;
  HFONT body = Ui(14, 400);
  HFONT small = Ui(12, 400);

  const std::wstring title = PageTitle();
  if (!title.empty()) DrawIn(dc, title, titleRect_, Ui(22, 600), style.title, kWrap);
  const bool centred = page_ == working || page_ == submitting;
  DrawIn(dc, PageBody(), bodyRect_, body, centred ? style.textSecondary : style.text,
         kWrap | (centred ? DT_CENTER : 0));
  if (page_ == showingRecoveryCode) {
    DrawIn(dc, Text("sync.recovery.save.lossWarning.windows"), lossWarningRect_, body, style.title,
           kWrap);
  }
  if (page_ == showingRecoveryCode || page_ == waitingForApproval || IsRecoveryCodeEntryPage(page_)) {
    DrawInputFrame(dc, codeBox_, style, dpi());
    const std::wstring& code = page_ == showingRecoveryCode ? recoveryCode_ : verificationCode_;
    if (!IsRecoveryCodeEntryPage(page_) && !code.empty()) {
      DrawIn(dc, code, codeBox_, CodeFont(), style.title,
             DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
  }
  if (!expiryText_.empty()) {
    DrawIn(dc, expiryText_, expiryRect_, small, style.textSecondary, DT_NOPREFIX | DT_SINGLELINE);
  }
  if (!inputError_.empty()) DrawIn(dc, inputError_, inputErrorRect_, body, style.error, kWrap);
  if (!noteText_.empty()) DrawIn(dc, noteText_, noteRect_, small, style.textSecondary, kWrap);
  if (page_ == confirmingRecoveryCode && !recoveryCode_.empty()) {
    DrawIn(dc, Text("sync.recovery.entry.backHint"), backHintRect_, small, style.textSecondary,
           kWrap);
  }
  if (page_ == profiles) {
    DrawIn(dc, Text("sync.setup.profiles.unclaimed"), unclaimedRect_, small, style.textSecondary,
           kWrap);
    PaintRows(dc);
  }
  const int hovered = hover_index();
  const int hoveredId =
      hovered >= 0 && hovered < static_cast<int>(HitRects().size()) ? HitRects()[hovered].id : -1;
  for (const SetupButton& b : buttons_) {
    PaintButton(dc, b.bounds, b.label, b.kind, hoveredId == b.action * 1000, false, b.enabled,
                style, body, dpi());
  }
  if (focusId_ >= 0) {
    if (const HitRect* hit = FindHitRect(focusId_)) {
      RECT ring = hit->bounds;
      InflateRect(&ring, Scale(3), Scale(3));
      StrokeRoundRect(dc, &ring, Scale(6), style.title, Scale(2));
    }
  }
  PaintCaption(dc, nullptr);
}

void IxoSyncSetupWindow::PaintRows(HDC dc) {
  const IxoFrameStyle& style = frame_style();
  HFONT body = Ui(14, 400);
  HFONT small = Ui(12, 400);
  RECT client{};
  GetClientRect(Hwnd(), &client);
  constexpr UINT kLine = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE;
  for (const ProfileRow& row : rows_) {
    if (row.name.empty()) continue;
    if (!row.detail.empty()) {
      const int middle = row.bounds.top + 2 + (row.bounds.bottom - row.bounds.top) / 2;
      DrawIn(dc, row.name, RECT{row.bounds.left, row.bounds.top, row.bounds.right, middle}, body,
             style.text, kLine | DT_BOTTOM);
      DrawIn(dc, row.detail,
             RECT{row.bounds.left, middle, client.right - Scale(40), row.bounds.bottom}, small,
             style.textSecondary, kLine);
      continue;
    }
    DrawIn(dc, row.name, row.bounds, body, style.text, kLine | DT_VCENTER);
    if (IsRectEmpty(&row.chooser)) continue;
    if (row.fixed) {
      DrawIn(dc, row.choiceLabel,
             RECT{row.chooser.left + Scale(10), row.chooser.top, row.chooser.right - Scale(10),
                  row.chooser.bottom},
             body, style.textSecondary, kLine | DT_VCENTER | DT_RIGHT);
      continue;
    }
    FillStrokeRoundRect(dc, row.chooser, style.card, style.border, Scale(4), 1);
    DrawIn(dc, row.choiceLabel,
           RECT{row.chooser.left + Scale(10), row.chooser.top, row.chooser.right - Scale(28),
                row.chooser.bottom},
           body, style.text, kLine | DT_VCENTER);
    FontKey chevron;
    chevron.sizePx = 10;
    chevron.weight = 400;
    chevron.faceName = L"Segoe MDL2 Assets";
    DrawIn(dc, std::wstring(1, static_cast<wchar_t>(0xE70D)),
           RECT{row.chooser.right - Scale(26), row.chooser.top, row.chooser.right,
                row.chooser.bottom},
           fonts().Get(chevron), style.textSecondary,
           DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

}  // namespace ixo_client
