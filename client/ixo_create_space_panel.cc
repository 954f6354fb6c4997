// The create-Space form: state, layout, hit testing, input and submission.
// Painting lives in ixo_create_space_panel_paint.cc.
#include "ixo_create_space_panel.h"

#include "ixo_edit_cue.h"
#include "ixo_emoji.h"
#include "ixo_encoding.h"
#include "ixo_glyphs.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_new_space_theme_access.h"
#include "ixo_popover.h"
#include "ixo_prompt_variants.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"
#include "ixo_window_boundary.h"
#include "ixo_window_effects.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>

namespace ixo_client {
namespace {

constexpr int kNameFieldId = 1;
constexpr int kNameFieldHeight = 17;
constexpr size_t kMaxNameUnits = 254;
constexpr int kEditorReopenGuardMs = 300;

std::vector<PickerItem> BuildIconItems() {
  std::vector<PickerItem> items;
  for (const GlyphEntry& entry : GlyphTable::Get()) {
    items.push_back({std::wstring(1, entry.codePoint), "ixo:" + entry.name});
  }
  return items;
}

std::vector<PickerItem> BuildEmojiItems() {
  std::vector<PickerItem> items;
  for (const EmojiGroup& group : EmojiCatalog::Get().groups) {
    for (const EmojiItem& item : group.items) {
      items.push_back({Utf8ToWide(item.text), "emoji:" + item.id});
    }
  }
  return items;
}

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void Offset(RECT* r, int dy) { OffsetRect(r, 0, dy); }

std::wstring TrimFormWhitespace(const std::wstring& text) {
  const wchar_t* kBlank = L" \t\r\n";
  const size_t last = text.find_last_not_of(kBlank);
  if (last == std::wstring::npos) return L"";
  const size_t first = text.find_first_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

}  // namespace

const std::vector<PickerItem>& IconPickerItems() {
  static const std::vector<PickerItem> items = BuildIconItems();
  return items;
}

const std::vector<PickerItem>& EmojiPickerItems() {
  static const std::vector<PickerItem> items = BuildEmojiItems();
  return items;
}

IxoCreateSpacePanel::IxoCreateSpacePanel(IxoCreateSpaceShell* shell, HWND parent,
                                         IxoCreateSpaceHost* host)
    : shell_(shell), parent_(parent), host_(host) {}

IxoCreateSpacePanel::~IxoCreateSpacePanel() {
  DismissThemeEditor();
  if (nameField_ && IsWindow(nameField_)) {
    SetWindowLongPtrW(nameField_, GWLP_USERDATA, 0);
    DestroyWindow(nameField_);
  }
  nameField_ = nullptr;
  Destroy();
  if (nameFieldBrush_) DeleteObject(nameFieldBrush_);
  ReleaseDibCanvas(&panelCanvas_);
  ReleaseEditCanvas(&nameFieldCanvas_);
}

void IxoCreateSpacePanel::Create() {
  if (Hwnd() && IsWindow(Hwnd())) return;
  HWND parent = parent_ ? parent_ : (shell_ ? shell_->ShellHwnd() : nullptr);
  if (!parent) return;
  WindowClassSpec spec;
  spec.className = L"IxoCreateSpacePanel";
  spec.cursor = IDC_ARROW;
  IxoLayerOptions options;
  options.style = WS_CLIPCHILDREN;
  if (!IxoLayerWindow::Create(spec, parent, RECT{}, options)) return;
  // The parts' names are for screen readers; the form shows them already.
  SetTooltipsEnabled(false);
  nameField_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 1,
                               1, Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNameFieldId)),
                               GetModuleHandleW(nullptr), nullptr);
  if (!nameField_) return;
  SendMessageW(nameField_, WM_SETFONT,
               reinterpret_cast<WPARAM>(fonts().Get(FontKey{13, FW_NORMAL})), FALSE);
  SetWindowLongPtrW(nameField_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetEditCue(nameField_, I18nString("sidebar.createSpace.nameField.placeholder"));
  nameFieldPrevProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      nameField_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IxoCreateSpacePanel::NameFieldProc)));
}

void IxoCreateSpacePanel::ReloadProfiles() {
  profiles_.clear();
  IxoSpacesHost* spaces = shell_ ? shell_->SpacesHost() : nullptr;
  if (!spaces) return;
  for (const std::string& line : spaces->ListProfiles()) {
    const size_t tab = line.find('\t');
    ProfileChoice choice;
    choice.id = tab == std::string::npos ? line : line.substr(0, tab);
    choice.label = Utf8ToWide(tab == std::string::npos ? line : line.substr(tab + 1));
    profiles_.push_back(std::move(choice));
  }
}

void IxoCreateSpacePanel::Show(const RECT& bounds, const std::string& profileId,
                               const std::string& currentThemeId, int32_t saturation) {
  Create();
  if (!Hwnd()) return;
  afterSpaceId_ = shell_ ? shell_->CreateSpaceCurrentSpaceId() : std::string();
  ReloadProfiles();
  selectedProfileId_ = "Default";
  if (!profiles_.empty()) selectedProfileId_ = profiles_.front().id;
  for (const ProfileChoice& p : profiles_) {
    if (p.id == profileId) selectedProfileId_ = p.id;
  }
  const auto& glyphs = GlyphTable::Get();
  icon_ = glyphs.empty() ? std::string("ixo:ixo-icon-view-grid-add")
                         : "ixo:" + glyphs[RandUint64InRange(glyphs.size())].name;
  std::vector<const IxoTheme*> others;
  for (const IxoTheme& theme : BuiltinThemes()) {
    if (currentThemeId != theme.id) others.push_back(&theme);
  }
  themeId_ = others.empty() ? currentThemeId : others[RandUint64InRange(others.size())]->id;
  saturation_ = std::clamp<int32_t>(saturation, 0, 100);
  hasCustomTheme_ = false;
  customTheme_ = SpaceTheme();
  DismissThemeEditor();
  pickerTab_ = 0;
  gridScroll_ = pageScroll_ = 0;
  hoverPart_ = 0;
  hoverIndex_ = -1;
  if (nameField_) SetWindowTextW(nameField_, L"");
  if (shell_) SetBounds(bounds);
  if (!host_ && shell_) shell_->PreviewCreateSpaceIcon(icon_);
  if (host_) {
    host_->PreviewTheme(themeId_, nullptr, saturation_);
  } else if (shell_) {
    shell_->PreviewCreateSpaceTheme(themeId_, saturation_);
  }
  BringToFront();
  // Wine's AnimateWindow only shows the window; either way it ends visible.
  if (host_ || !AnimateWindow(Hwnd(), 150, AW_SLIDE | AW_HOR_NEGATIVE)) {
    ShowWindow(Hwnd(), SW_SHOWNA);
  }
  RepaintAll();
}

void IxoCreateSpacePanel::SetBounds(const RECT& bounds) {
  if (!Hwnd()) return;
  SyncDpi();
  RECT r = bounds;
  r.right = std::max<LONG>(r.right, r.left + 1);
  r.bottom = std::max<LONG>(r.bottom, r.top + 1);
  IxoLayerWindow::SetBounds(r);
  BringToFront();
  LayoutNameField();
  Invalidate();
}

int IxoCreateSpacePanel::PreferredHeight() {
  if (!Hwnd()) return 0;
  Geometry g;
  ComputeGeometry(&g);
  return g.contentHeight;
}

void IxoCreateSpacePanel::LayoutNameField() {
  if (!nameField_) return;
  Geometry g;
  ComputeGeometry(&g);
  const int width = std::max<int>(1, g.nameBox.right - g.nameBox.left - Scale(16));
  SetWindowPos(nameField_, nullptr, g.nameBox.left + Scale(8),
               g.nameBox.top + Scale((32 - kNameFieldHeight) / 2), width, Scale(kNameFieldHeight),
               SWP_NOACTIVATE | SWP_NOZORDER);
}

void IxoCreateSpacePanel::Hide(bool animate) {
  if (!Hwnd()) return;
  DismissThemeEditor();
  if (!IsWindowVisible(Hwnd())) return;
  if (!animate || !AnimateWindow(Hwnd(), 150, AW_SLIDE | AW_HIDE | AW_HOR_POSITIVE)) {
    IxoLayerWindow::Hide();
  }
}

void IxoCreateSpacePanel::FocusNameField() {
  if (Hwnd() && IsWindowVisible(Hwnd()) && nameField_ && IsWindow(nameField_)) {
    SetFocus(nameField_);
  }
}

void IxoCreateSpacePanel::SelectProfile(const std::string& profileId) {
  ReloadProfiles();
  for (const ProfileChoice& p : profiles_) {
    if (p.id == profileId) selectedProfileId_ = p.id;
  }
  RepaintAll();
}

void IxoCreateSpacePanel::RefreshColors() {
  RefreshWindowPalette(this);
  if (nameField_) ::InvalidateRect(nameField_, nullptr, FALSE);
}

void IxoCreateSpacePanel::RepaintAll() {
  RefreshWindowPalette(this);
  Invalidate();
  if (nameField_) ::InvalidateRect(nameField_, nullptr, FALSE);
}

const std::vector<PickerItem>& IxoCreateSpacePanel::ActiveItems() const {
  return pickerTab_ == 1 ? EmojiPickerItems() : IconPickerItems();
}

std::wstring IxoCreateSpacePanel::SelectedProfileLabel() const {
  for (const ProfileChoice& p : profiles_) {
    if (p.id == selectedProfileId_) return p.label;
  }
  return Utf8ToWide(selectedProfileId_);
}

void IxoCreateSpacePanel::ComputeGeometry(Geometry* out) {
  Geometry g;
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int W = client.right;
  const int H = client.bottom;
  auto S = [this](int v) { return Scale(v); };
  const bool hosted = host_ != nullptr;
  const int cardWidth = S(hosted ? 280 : 320);
  const int side = S(hosted ? 20 : 10);
  const int top = S(hosted ? 24 : 20);
  const int w = std::max(1, std::min(W - 2 * side, cardWidth));
  const int L = (W - w) / 2;
  const int R = L + w;

  int titleH = 24, subtitleH = 18, chipW = 80, createW = 110, cancelW = 48;
  HDC dc = Hwnd() ? GetDC(Hwnd()) : nullptr;
  if (dc) {
    HGDIOBJ old = SelectObject(dc, fonts().Get(FontKey{18, 500}));
    auto measure = [&](const wchar_t* text, const FontKey& key, UINT flags, int width) {
      SelectObject(dc, fonts().Get(key));
      RECT r{0, 0, width, 0};
      DrawTextW(dc, text, -1, &r, flags | DT_CALCRECT | DT_NOPREFIX);
      return r;
    };
    titleH = measure(I18nString("sidebar.createSpace.title"), FontKey{18, 500}, DT_SINGLELINE, w)
                 .bottom;
    subtitleH = measure(I18nString("sidebar.createSpace.subtitle"), FontKey{14, FW_NORMAL},
                        DT_WORDBREAK | DT_CENTER, w)
                    .bottom;
    const std::wstring label = SelectedProfileLabel();
    chipW = S(12) + measure(label.c_str(), FontKey{11, FW_NORMAL}, DT_SINGLELINE, 0).right +
            S(4) + S(9) + S(8);
    createW = measure(I18nString("sidebar.createSpace.createButton"), FontKey{13, 500},
                      DT_SINGLELINE, 0)
                  .right +
              2 * S(16);
    cancelW = measure(I18nString("sidebar.createSpace.cancelButton"), FontKey{13, 500},
                      DT_SINGLELINE, 0)
                  .right +
              S(8);
    SelectObject(dc, old);
    ReleaseDC(Hwnd(), dc);
  }

  g.title = RECT{L, top, R, top + titleH};
  const int y1 = top + titleH + S(12);
  g.subtitle = RECT{L, y1, R, y1 + subtitleH};
  const int y2 = y1 + subtitleH + S(28);
  g.nameBox = RECT{L, y2, R, y2 + S(32)};
  const int y3 = y2 + S(32) + S(4);
  g.profileRow = RECT{L, y3, R, y3 + S(32)};
  const int chipTop = y3 + S((32 - 20) / 2);
  g.profileChip = RECT{std::max(R - S(6) - chipW, L + S(8)), chipTop, R - S(6), chipTop + S(20)};
  const int y4 = y3 + S(32) + S(4);
  const int y5 = y4 + S(280) + 2 * S(2);
  g.pickerBox = RECT{L, y4, R, y5};
  const int tw = std::min(w, S(128));
  const int tl = (L + R) / 2 - tw / 2;
  const int ty = y4 + S(2) + S(8);
  g.tabStrip = RECT{tl, ty, tl + tw, ty + S(26)};
  const int mid = (2 * tl + tw) / 2;
  g.iconTab = RECT{tl, ty, mid, ty + S(26)};
  g.emojiTab = RECT{mid, ty, tl + tw, ty + S(26)};
  g.gridArea = RECT{L + S(8), ty + S(26) + S(8), R - S(8), y5 - S(2) - S(8)};
  const int y6 = y5 + S(4);
  g.colorRow = RECT{L, y6, R, y6 + S(32)};
  const int cx = (L + R) / 2;
  const int y7 = y6 + S(32) + S(28);
  g.createButton = RECT{cx - createW / 2, y7, cx - createW / 2 + createW, y7 + S(16) + 2 * S(6)};
  const int y8 = y7 + S(28) + S(12);
  g.cancel = RECT{cx - cancelW / 2, y8, cx - cancelW / 2 + cancelW, y8 + S(16)};

  const int gridWidth = std::max(1, static_cast<int>(g.gridArea.right - g.gridArea.left));
  g.gridColumns = std::max(1, (gridWidth + S(2)) / (S(26) + S(2)));
  g.gridStep = g.gridColumns == 1 ? 0 : (gridWidth - S(26)) / (g.gridColumns - 1);
  const int count = static_cast<int>(ActiveItems().size());
  const int rows = (count + g.gridColumns - 1) / g.gridColumns;
  g.gridContentHeight = count == 0 ? 0 : 2 * S(8) + rows * (S(26) + S(4)) - S(4);
  g.contentHeight = top + S(16) + y8;

  const int offset = H < g.contentHeight
                         ? -std::max(0, std::min(g.contentHeight - H, pageScroll_))
                         : (H - g.contentHeight) / 2;
  g.cardLeft = L;
  g.cardTop = offset;
  g.cardRight = R;
  g.cardBottom = g.contentHeight + offset;
  for (RECT* r : {&g.title, &g.subtitle, &g.nameBox, &g.profileRow, &g.profileChip, &g.pickerBox,
                  &g.tabStrip, &g.iconTab, &g.emojiTab, &g.gridArea, &g.colorRow,
                  &g.createButton, &g.cancel}) {
    Offset(r, offset);
  }
  *out = g;
}

namespace {

RECT GridCell(const IxoCreateSpacePanel::Geometry& g, int index, int scroll, int dpi) {
  const int cell = MulDiv(26, dpi, 96);
  const int column = index % g.gridColumns;
  const int row = index / g.gridColumns;
  const int x = g.gridArea.left + column * g.gridStep;
  const int y = g.gridArea.top + MulDiv(8, dpi, 96) + row * (cell + MulDiv(4, dpi, 96)) - scroll;
  return RECT{x, y, x + cell, y + cell};
}

}  // namespace

int IxoCreateSpacePanel::HitTestPart(const Geometry& g, POINT p, int* itemIndex) const {
  if (itemIndex) *itemIndex = -1;
  if (Contains(g.profileChip, p)) return kPartProfileChip;
  if (Contains(g.iconTab, p)) return kPartIconTab;
  if (Contains(g.emojiTab, p)) return kPartEmojiTab;
  if (Contains(g.gridArea, p)) {
    const int count = static_cast<int>(ActiveItems().size());
    for (int i = 0; i < count; ++i) {
      const RECT cell = GridCell(g, i, gridScroll_, dpi());
      if (cell.bottom < g.gridArea.top) continue;
      if (cell.top > g.gridArea.bottom) break;
      if (Contains(cell, p)) {
        if (itemIndex) *itemIndex = i;
        return kPartGrid;
      }
    }
    return kPartNone;
  }
  if (Contains(g.colorRow, p)) return kPartColorRow;
  if (Contains(g.createButton, p)) return kPartCreate;
  RECT cancel = g.cancel;
  InflateRect(&cancel, Scale(6), Scale(4));
  if (Contains(cancel, p)) return kPartCancel;
  return kPartNone;
}

bool IxoCreateSpacePanel::BuildRequest(NewSpaceRequest* out) {
  IxoSpacesHost* spaces = shell_ ? shell_->SpacesHost() : nullptr;
  if (!spaces || !out) return false;
  std::wstring text;
  if (nameField_) {
    wchar_t buffer[kMaxNameUnits + 1] = {};
    const int n = GetWindowTextW(nameField_, buffer, static_cast<int>(kMaxNameUnits + 1));
    text.assign(buffer, std::max(0, n));
  }
  text = TrimFormWhitespace(text);
  if (text.empty()) {
    const int n = static_cast<int>(spaces->ListSpaces().size()) + 1;
    text = I18nFormat("sidebar.createSpace.defaultName", {IntToWide(n)});
  }
  NewSpaceRequest request;
  request.name = WideToUtf8(text);
  request.profileId = selectedProfileId_;
  request.icon = icon_;
  request.themeId = themeId_;
  request.saturation = -1;
  request.customTheme = customTheme_;
  request.hasCustomTheme = hasCustomTheme_;
  request.afterSpaceId = afterSpaceId_;
  const bool dark = shell_->CurrentPalette().dark;
  const IxoTheme& theme = FindTheme(themeId_);
  const COLORREF c = hasCustomTheme_ ? customTheme_.ColorAt(0, dark)
                                     : (dark ? theme.dark.tint : theme.light.tint);
  char hex[8];
  std::snprintf(hex, sizeof(hex), "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  request.colorHex = hex;
  *out = std::move(request);
  return true;
}

void IxoCreateSpacePanel::Submit() {
  NewSpaceRequest request;
  if (!BuildRequest(&request)) return;
  // The receiver may delete this panel: touch nothing afterwards.
  if (host_) {
    host_->Submit(request);
  } else {
    shell_->SubmitCreateSpace(request);
  }
}

void IxoCreateSpacePanel::CancelForm() {
  if (host_) {
    host_->Cancel();
  } else if (shell_) {
    shell_->CancelCreateSpace();
  }
}

void IxoCreateSpacePanel::OpenProfileMenu(const Geometry& g) {
  IxoSpacesHost* spaces = shell_ ? shell_->SpacesHost() : nullptr;
  if (!spaces) return;
  ReloadProfiles();
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const UINT count = static_cast<UINT>(profiles_.size());
  for (UINT i = 0; i < count; ++i) {
    const std::wstring text = EscapeMenuText(profiles_[i].label);
    const UINT flags =
        MF_STRING | (profiles_[i].id == selectedProfileId_ ? MF_CHECKED : MF_UNCHECKED);
    AppendMenuW(menu, flags, i + 1, text.c_str());
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, count + 1,
              I18nString("sidebar.createSpace.profilePicker.newProfileAction"));
  POINT at{g.profileChip.left, g.profileChip.bottom};
  ClientToScreen(Hwnd(), &at);
  const HWND self = Hwnd();
  const int command = TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                           at.x, at.y, 0, self, nullptr);
  DestroyMenu(menu);
  // Closing the host without asking (sign-out, quit) inside the menu's loop
  // destroyed this panel with its window.
  if (!IsWindow(self)) return;
  if (command == static_cast<int>(count) + 1) {
    HWND owner = parent_ ? parent_ : shell_->ShellHwnd();
    std::wstring name;
    PromptTextOptions options;
    options.trim = true;
    options.maxChars = 100;
    if (PromptTextWithOptions(owner, I18nString("settings.profiles.createDialog.title"),
                              I18nString("settings.profiles.createDialog.message"), &name,
                              I18nString("settings.profiles.createDialog.createButton"),
                              options) &&
        !name.empty() && IsWindow(self)) {
      shell_->CreateProfile(WideToUtf8(name));
    }
  } else if (command >= 1 && command <= static_cast<int>(count)) {
    selectedProfileId_ = profiles_[command - 1].id;
  }
  if (IsWindow(self)) RepaintAll();
}

void IxoCreateSpacePanel::SelectPickerItem(int index) {
  const auto& items = ActiveItems();
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  if (items[index].value == icon_) return;
  icon_ = items[index].value;
  if (shell_) shell_->PreviewCreateSpaceIcon(icon_);
  RepaintAll();
}

void IxoCreateSpacePanel::DismissThemeEditor() {
  if (!themeEditor_) return;
  IxoPopover* editor = themeEditor_;
  themeEditor_ = nullptr;
  editor->Dismiss();
}

void IxoCreateSpacePanel::OpenColorEditor(const Geometry& g) {
  if (themeEditor_) {
    DismissThemeEditor();
    Invalidate();
    return;
  }
  HWND owner = parent_ ? parent_ : (shell_ ? shell_->ShellHwnd() : nullptr);
  if (!owner) return;
  if (WasPopoverJustDismissed(owner, kEditorReopenGuardMs)) return;
  IxoNewSpaceThemeEditors* editors = shell_ ? shell_->NewSpaceThemeEditors() : nullptr;
  if (!editors) return;
  RECT anchor = g.colorRow;
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  NewSpaceThemeRequest request;
  request.themeId = themeId_;
  request.theme = customTheme_;
  request.hasTheme = hasCustomTheme_;
  request.onChange = [this](const SpaceTheme& theme) {
    customTheme_ = theme;
    hasCustomTheme_ = true;
    if (host_) {
      host_->PreviewTheme(themeId_, &customTheme_, saturation_);
    } else if (shell_) {
      shell_->PreviewCreateSpacePalette(themeId_, customTheme_);
    }
    Invalidate();
  };
  request.onClose = [this]() {
    themeEditor_ = nullptr;
    Invalidate();
  };
  themeEditor_ = editors->OpenNewSpaceThemePanel(owner, anchor, std::move(request));
  Invalidate();
}

bool IxoCreateSpacePanel::KeepsPaintAlpha() const {
  return !host_ && shell_ && shell_->HasTranslucentBackdrop();
}

void IxoCreateSpacePanel::OnSize(int, int) { LayoutNameField(); }

void IxoCreateSpacePanel::OnDpiChanged(int) {
  if (nameField_) {
    SendMessageW(nameField_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(fonts().Get(FontKey{13, FW_NORMAL})), FALSE);
  }
  LayoutNameField();
}

void IxoCreateSpacePanel::ResolvePalette(IxoPalette* out) {
  if (shell_) {
    *out = shell_->CurrentPalette();
    return;
  }
  *out = IxoPalette();
  out->stopCount = 1;
  out->dark = false;
}

LRESULT IxoCreateSpacePanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                       bool* handled) {
  switch (message) {
    case WM_CTLCOLOREDIT:
      if (reinterpret_cast<HWND>(lParam) == nameField_) {
        const COLORREF fill = FieldFill();
        if (!nameFieldBrush_ || nameFieldBrushColor_ != fill) {
          if (nameFieldBrush_) DeleteObject(nameFieldBrush_);
          nameFieldBrush_ = CreateSolidBrush(fill);
          nameFieldBrushColor_ = fill;
        }
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, palette().text);
        SetBkColor(dc, fill);
        *handled = true;
        return reinterpret_cast<LRESULT>(nameFieldBrush_);
      }
      break;
    case WM_MOUSEMOVE: {
      Geometry g;
      ComputeGeometry(&g);
      int item = -1;
      const int part = HitTestPart(g, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &item);
      if (part != hoverPart_ || item != hoverIndex_) {
        hoverPart_ = part;
        hoverIndex_ = item;
        Invalidate();
      }
      if (!trackingLeave_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Hwnd(), 0};
        trackingLeave_ = TrackMouseEvent(&track) != FALSE;
      }
      break;
    }
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      if (hoverPart_ != 0) {
        hoverPart_ = 0;
        hoverIndex_ = -1;
        Invalidate();
      }
      break;
    default:
      break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

void IxoCreateSpacePanel::OnLButtonDown(int, POINT point) {
  Geometry g;
  ComputeGeometry(&g);
  int item = -1;
  const int part = HitTestPart(g, point, &item);
  const HWND self = Hwnd();
  switch (part) {
    case kPartProfileChip:
      OpenProfileMenu(g);
      // Its loop may have destroyed this panel with its host's window.
      if (!IsWindow(self)) return;
      break;
    case kPartGrid:
      SelectPickerItem(item);
      break;
    case kPartColorRow:
      OpenColorEditor(g);
      return;
    case kPartCreate:
      Submit();
      return;
    case kPartCancel:
      CancelForm();
      return;
    case kPartIconTab:
    case kPartEmojiTab: {
      const int tab = Contains(g.emojiTab, point) ? 1 : 0;
      if (tab != pickerTab_) {
        pickerTab_ = tab;
        gridScroll_ = 0;
        Invalidate();
      }
      break;
    }
    default:
      break;
  }
  if (Contains(g.nameBox, point) && nameField_) {
    SetFocus(nameField_);
  } else {
    SetFocus(Hwnd());
  }
}

void IxoCreateSpacePanel::OnMouseWheel(int delta, POINT point) {
  Geometry g;
  ComputeGeometry(&g);
  const int amount = (delta / WHEEL_DELTA) * 3 * Scale(30);
  const int gridHeight = static_cast<int>(g.gridArea.bottom - g.gridArea.top);
  if (Contains(g.gridArea, point) && g.gridContentHeight > gridHeight) {
    gridScroll_ -= amount;
  } else {
    pageScroll_ -= amount;
  }
  RECT client{};
  GetClientRect(Hwnd(), &client);
  gridScroll_ = std::clamp(gridScroll_, 0, std::max<int>(0, g.gridContentHeight - gridHeight));
  pageScroll_ = std::clamp(pageScroll_, 0, std::max<int>(0, g.contentHeight - client.bottom));
  LayoutNameField();
  Invalidate();
}

bool IxoCreateSpacePanel::OnKeyDown(UINT virtualKey) {
  if (virtualKey == VK_RETURN) {
    Submit();
    return true;
  }
  if (virtualKey == VK_ESCAPE) {
    CancelForm();
    return true;
  }
  return IxoLayerWindow::OnKeyDown(virtualKey);
}

bool IxoCreateSpacePanel::InvokeHitRect(int index) {
  int x = 0, y = 0;
  if (!FindHitRectClickPoint(HitRects(), index, &x, &y)) return false;
  OnLButtonDown(index, POINT{x, y});
  return true;
}

bool IxoCreateSpacePanel::IsHostedOrTranslucent() {
  return host_ || (shell_ && shell_->HasTranslucentBackdrop());
}

LRESULT CALLBACK IxoCreateSpacePanel::NameFieldProc(HWND hwnd, UINT message, WPARAM wParam,
                                                    LPARAM lParam) noexcept {
  return CatchAtWindowBoundary(
      "IxoCreateSpacePanel", message,
      [&]() -> LRESULT {
        auto* panel =
            reinterpret_cast<IxoCreateSpacePanel*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!panel || !panel->nameFieldPrevProc_) {
          return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        return panel->HandleNameField(message, wParam, lParam);
      },
      [&] { return DefWindowProcW(hwnd, message, wParam, lParam); });
}

LRESULT IxoCreateSpacePanel::HandleNameField(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND field = nameField_;
  WNDPROC previous = nameFieldPrevProc_;
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
    CancelForm();
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    Submit();
    return 0;
  }
  if (message == WM_CHAR && (wParam == 13 || wParam == 27)) return 0;
  if (message == WM_GETDLGCODE) {
    return CallWindowProcW(previous, field, message, wParam, lParam) | DLGC_WANTALLKEYS;
  }
  if (message == WM_PAINT || message == WM_ERASEBKGND) {
    const bool hosted = host_ != nullptr;
    const bool translucent = !hosted && shell_ && shell_->HasTranslucentBackdrop();
    if (hosted || translucent) {
      if (message == WM_ERASEBKGND) return 1;
      const LRESULT painted = PaintNameField(hosted);
      if (painted == 0) return 0;
    }
    return CallWindowProcW(previous, field, message, wParam, lParam);
  }
  bool repaint = false;
  if (IsHostedOrTranslucent()) {
    switch (message) {
      case WM_SETFOCUS: case WM_KILLFOCUS: case WM_SETTEXT: case EM_SETSEL:
      case EM_REPLACESEL: case EM_UNDO: case WM_KEYDOWN: case WM_CHAR:
      case WM_IME_COMPOSITION: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_CUT:
      case WM_PASTE: case WM_CLEAR: case WM_UNDO:
        repaint = true;
        break;
      case WM_MOUSEMOVE:
        repaint = (wParam & MK_LBUTTON) != 0;
        break;
      default:
        break;
    }
  }
  const LRESULT result = CallWindowProcW(previous, field, message, wParam, lParam);
  if (repaint && IsWindow(field)) ::InvalidateRect(field, nullptr, FALSE);
  return result;
}

}  // namespace ixo_client
