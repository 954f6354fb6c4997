#include "ixo_import_window.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_menu.h"
#include "ixo_modal_loop.h"
#include "ixo_prompt_variants.h"
#include "ixo_shapes.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_themed_menu.h"

namespace ixo_client {

namespace {

IxoImportWindow* g_import = nullptr;

// The automation's import, started from the window's own loop.
constexpr UINT kStartImportPosted = WM_APP + 0x21;

constexpr IxoImportKind kRowOrder[] = {IxoImportKind::kChrome, IxoImportKind::kEdge,
                                       IxoImportKind::kBrave, IxoImportKind::kArc,
                                       IxoImportKind::kFile};

const char* RowLabelKey(IxoImportKind kind) {
  switch (kind) {
    case IxoImportKind::kChrome: return "oobe.importBrowserData.source.chromeOption";
    case IxoImportKind::kEdge: return "oobe.importBrowserData.source.edgeOption";
    case IxoImportKind::kBrave: return "oobe.importBrowserData.source.braveOption";
    case IxoImportKind::kArc: return "oobe.importBrowserData.source.arcOption";
    case IxoImportKind::kFile: return "oobe.importBrowserData.source.fileOption";
  }
  return "oobe.importBrowserData.source.chromeOption";
}

std::wstring TypeLabel(IxoImportDataType type) {
  return I18nString(ImportDataTypeLabelKey(type).c_str());
}

std::wstring LimitLabel(int limit) { return I18nString(HistoryLimitLabelKey(limit).c_str()); }

int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  if (text.empty()) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

int Mid(const RECT& r) { return (r.top + r.bottom) / 2; }

bool Shown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

std::wstring LastPathComponent(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

void DrawLine(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT rect) {
  if (text.empty() || rect.right <= rect.left) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

void DrawWrapped(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT rect) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

const char* PhaseText(IxoImportPhase phase) {
  switch (phase) {
    case IxoImportPhase::kSelecting: return "selecting";
    case IxoImportPhase::kImporting: return "importing";
    default: return "failed";
  }
}

}  // namespace

// --- Free functions ----------------------------------------------------------

HICON ImportSourceAppIcon(IxoImportKind kind, int size) {
  const wchar_t* exe = nullptr;
  switch (kind) {
    case IxoImportKind::kChrome: exe = L"chrome.exe"; break;
    case IxoImportKind::kEdge: exe = L"msedge.exe"; break;
    case IxoImportKind::kBrave: exe = L"brave.exe"; break;
    default: return nullptr;
  }
  const std::wstring key =
      std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t path[260] = {};
    DWORD bytes = sizeof(path);
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &bytes) !=
            ERROR_SUCCESS ||
        !path[0]) {
      continue;
    }
    HICON icon = nullptr;
    const HRESULT hr = SHDefExtractIconW(path, 0, 0, &icon, nullptr, static_cast<UINT>(size));
    if (SUCCEEDED(hr) && icon) return icon;
  }
  return nullptr;
}

std::wstring ImportRowChoiceLabel(const IxoImportSourceRow& row) {
  if (row.source == IxoImportKind::kArc) {
    if (row.arcSpaces.size() >= 2 && row.selected >= 0 &&
        row.selected < static_cast<int>(row.arcSpaces.size())) {
      return Utf8ToWide(row.arcSpaces[row.selected].name);
    }
    return std::wstring();
  }
  if (row.profiles.size() >= 2 && row.selected >= 0 &&
      row.selected < static_cast<int>(row.profiles.size())) {
    return Utf8ToWide(row.profiles[row.selected].name);
  }
  return std::wstring();
}

int MeasureWrappedTextHeight(HWND window, HFONT font, const std::wstring& text, int width) {
  if (text.empty()) return 0;
  HDC dc = GetDC(window);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  RECT rect{0, 0, width, 0};
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return rect.bottom - rect.top;
}

std::wstring JoinKindNames(const std::vector<IxoImportKind>& kinds) {
  std::wstring out;
  for (IxoImportKind kind : kinds) {
    if (!out.empty()) out += L", ";
    out += BrowserDisplayName(kind);
  }
  return out;
}

std::wstring CookiesSkippedText(const std::vector<IxoImportKind>& kinds) {
  return I18nFormat("oobe.importBrowserData.windows.cookiesSkipped", {JoinKindNames(kinds)});
}

std::vector<IxoImportKind> CookieLockedKinds(const IxoImportRequest& request) {
  std::vector<IxoImportKind> locked;
  for (const auto& [kind, types] : request.typesByKind) {
    if (std::find(types.begin(), types.end(), IxoImportDataType::kCookies) == types.end()) continue;
    std::string directory;
    if (kind == IxoImportKind::kArc) {
      if (request.arcSpace && request.arcSpace->profileDirectory)
        directory = *request.arcSpace->profileDirectory;
    } else if (auto it = request.profileByKind.find(kind); it != request.profileByKind.end()) {
      directory = it->second;
    }
    if (IsCookieStoreLocked(kind, directory)) locked.push_back(kind);
  }
  return locked;
}

// --- Opening and creation ----------------------------------------------------

IxoImportWindow::IxoImportWindow(IxoImportHost* host, const IxoImportTarget& target)
    : host_(host), target_(target) {}

IxoImportWindow::~IxoImportWindow() {
  for (AnswerLater& answer : importAnswers_) {
    if (answer) answer("not_open");
  }
  DestroyRowIcons();
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  if (g_import == this) g_import = nullptr;
}

IxoImportWindow* IxoImportWindow::Current() { return g_import && g_import->Hwnd() ? g_import : nullptr; }

void IxoImportWindow::Open(IxoImportHost* host, const IxoImportTarget& target, HWND owner) {
  if (!host) return;
  IxoImportWindow* window = Current();
  if (!window) {
    delete g_import;  // an object whose window never came
    auto* made = new IxoImportWindow(host, target);
    g_import = made;
    if (!made->Create(owner)) {
      g_import = nullptr;
      delete made;
      return;
    }
    window = made;
  } else if (!host->IsImportBusy()) {
    window->target_ = target;
    if (window->phase_ == IxoImportPhase::kFailed) {
      window->phase_ = IxoImportPhase::kSelecting;
      window->status_.clear();
      window->file_.clear();
      window->RebuildRows();
    }
    window->Relayout();
    window->Invalidate();
  }
  ShowWindow(window->Hwnd(), IsIconic(window->Hwnd()) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window->Hwnd());
}

bool IxoImportWindow::Create(HWND owner) {
  WindowClassSpec spec;
  spec.className = L"IxoImportWindow";
  spec.classStyle = 0;
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1;
  options.captionHeight = 32;
  options.dialogKeys = 0;
  HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  const RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100, CW_USEDEFAULT + 100};
  if (!IxoFramedWindow::Create(spec, 0, WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, rect, root,
                               I18nString("appMenu.importFromBrowser"), options)) {
    LOG(ERROR) << "[Import] CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  deleteOnDestroy = true;
  OnFrameStyleChanged();
  SIZE size{};
  frame().WindowSizeForClient(&size, 520, 720);
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  RebuildRows();
  Relayout();
  PlaceOnOwnerMonitor(root);
  Relayout();
  return true;
}

void IxoImportWindow::DestroyRowIcons() {
  for (IxoImportSourceRow& row : rows_) {
    if (row.icon) DestroyIcon(row.icon);
    row.icon = nullptr;
  }
}

// --- Rows ----------------------------------------------------------------------

void IxoImportWindow::RebuildRows() {
  DestroyRowIcons();
  rows_.clear();
  expanded_ = -1;
  const std::string untitled =
      WideToUtf8(I18nString("oobe.importBrowserData.arc.untitledSpaceName"));
  for (IxoImportKind kind : kRowOrder) {
    if (kind != IxoImportKind::kFile && UserDataRoot(kind).empty()) {
      if (kind == IxoImportKind::kArc && IsArcPackageInstalled()) {
        LOG(WARNING) << "[Import] Arc row hidden: Arc's package is installed but has no User Data "
                        "folder";
      }
      continue;
    }
    IxoImportSourceRow row;
    row.source = kind;
    row.label = I18nString(RowLabelKey(kind));
    row.icon = ImportSourceAppIcon(kind, Scale(24));
    if (kind != IxoImportKind::kFile) row.availableTypes = AvailableImportDataTypes(kind);
    if (kind == IxoImportKind::kArc) {
      row.arcSpaces = LoadArcSpacesForImport(untitled);
      row.enabled = !row.arcSpaces.empty();
      row.profiles = ReadLocalStateProfiles(kind);
    } else if (kind != IxoImportKind::kFile) {
      row.profiles = ReadLocalStateProfiles(kind);
    }
    rows_.push_back(std::move(row));
  }
}

bool IxoImportWindow::IsConfigured(const IxoImportSourceRow& row) const {
  if (row.source == IxoImportKind::kFile) return !file_.empty();
  return row.enabled && !row.types.empty();
}

bool IxoImportWindow::HasSelection() const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [this](const IxoImportSourceRow& row) { return IsConfigured(row); });
}

// --- Layout ----------------------------------------------------------------------

void IxoImportWindow::Relayout() {
  HWND hwnd = Hwnd();
  if (!hwnd) return;
  RECT c{};
  ContentRect(&c);
  const int L = c.left + Scale(32);
  const int R = c.right - Scale(32);
  const int W = R - L;
  const int L2 = L + Scale(16);
  const int R2 = R - Scale(16);
  const int W2 = W - 2 * Scale(16);
  HFONT title_font = fonts().GetUiFont(24, 600);
  HFONT small = fonts().GetUiFont(12, 400);
  HFONT body = fonts().GetUiFont(14, 400);
  HDC dc = GetDC(hwnd);
  if (!dc) return;

  int y = c.top + Scale(24);
  titleRect_ = RECT{L, y, R, y + MeasureWrappedTextHeight(hwnd, title_font,
                                                            I18nString("oobe.importBrowserData.initialTitle"), W)};
  y = titleRect_.bottom + Scale(4);
  subtitleRect_ = RECT{L, y, R, y + MeasureWrappedTextHeight(hwnd, small, target_.displayName, W)};
  y = subtitleRect_.bottom + Scale(20);

  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    IxoImportSourceRow& row = rows_[i];
    row.blockRect = row.headerRect = row.choiceRect = row.historyLineRect = row.historyChoiceRect =
        row.reminderRect = row.fileRect = row.fileButtonRect = RECT{};
    row.toggleLines.clear();
    row.headerRect = RECT{L, y, R, y + Scale(52)};
    const std::wstring choice = ImportRowChoiceLabel(row);
    if (!choice.empty()) {
      const int w = std::min(TextWidth(dc, small, choice) + Scale(34), Scale(180));
      const int mid = Mid(row.headerRect);
      row.choiceRect = RECT{R - Scale(44) - w, mid - Scale(14), R - Scale(44), mid + Scale(14)};
    }
    y = row.headerRect.bottom;
    if (i == expanded_) {
      if (row.source == IxoImportKind::kFile) {
        const int mid = y + Scale(40) / 2;
        row.fileButtonRect = RECT{R2 - Scale(120), mid - Scale(14), R2, mid + Scale(14)};
        row.fileRect = RECT{L2, y, R2 - Scale(120) - Scale(12), y + Scale(40)};
        y += Scale(40) + Scale(8);
      } else {
        for (IxoImportDataType t : row.availableTypes) {
          row.toggleLines.push_back({t, RECT{L, y, R, y + Scale(40)}});
          y += Scale(40);
          if (t == IxoImportDataType::kHistory && row.types.count(IxoImportDataType::kHistory)) {
            row.historyLineRect = RECT{L, y, R, y + Scale(40)};
            const int w =
                std::min(TextWidth(dc, small, LimitLabel(historyLimit_)) + Scale(34), Scale(200));
            const int mid = Mid(row.historyLineRect);
            row.historyChoiceRect = RECT{R2 - w, mid - Scale(14), R2, mid + Scale(14)};
            y += Scale(40);
          }
        }
        const std::wstring reminder = I18nFormat("oobe.importBrowserData.windows.closeReminder",
                                                 {BrowserDisplayName(row.source)});
        const int h = MeasureWrappedTextHeight(hwnd, small, reminder, W2);
        row.reminderRect = RECT{L2, y + Scale(4), R2, y + Scale(4) + h};
        y = row.reminderRect.bottom + Scale(12);
      }
    }
    row.blockRect = RECT{L, row.headerRect.top, R, y};
    y = row.blockRect.bottom + Scale(8);
  }
  const int content_bottom = rows_.empty() ? y : y - Scale(8);

  buttons_.clear();
  if (phase_ == IxoImportPhase::kFailed) {
    buttons_.push_back({kDoneButton, I18nString("oobe.importBrowserData.doneButton"), kButtonPrimary,
                        true, {}});
  } else {
    buttons_.push_back({kCancelButton, I18nString("prompt.cancel"), kButtonSecondary, true, {}});
    buttons_.push_back({kImportButton, I18nString("app.import"), kButtonPrimary,
                        phase_ == IxoImportPhase::kSelecting && HasSelection(), {}});
  }
  const int F = c.bottom - Scale(24);
  int x = c.right - Scale(32);
  for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
    const int w = std::max(TextWidth(dc, body, it->label) + Scale(32), Scale(100));
    it->rect = RECT{x - w, F - Scale(32), x, F};
    x -= w + Scale(8);
  }
  ReleaseDC(hwnd, dc);

  const int h = MeasureWrappedTextHeight(hwnd, body, status_, W);
  statusRect_ = RECT{L, F - Scale(32) - Scale(16) - h, R, F - Scale(32) - Scale(16)};

  const int line_h = MeasureWrappedTextHeight(hwnd, body, L"X", W);
  SIZE extra{};
  frame().WindowSizeForClient(&extra, 0, 0);
  RECT work{};
  InsetWorkArea(&work);
  int wanted = extra.cy + (content_bottom - c.top) + Scale(16) + std::max(h, line_h) + Scale(16) +
               Scale(32) + Scale(24);
  wanted = std::min(wanted, static_cast<int>(work.bottom - work.top));
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  if (!resizing_ && !IsIconic(hwnd) && wanted > 0 && wanted != outer.bottom - outer.top) {
    resizing_ = true;
    SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, wanted,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ClampToWorkArea();
    resizing_ = false;
    Relayout();
    Invalidate();
    return;
  }

  ClearHitRects();
  const bool selecting = phase_ == IxoImportPhase::kSelecting;
  for (const IxoImportButton& button : buttons_) {
    AddHitRect(button.rect, button.id * 1000, button.label, kRoleButton, false, button.enabled,
               false);
  }
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const IxoImportSourceRow& row = rows_[i];
    AddHitRect(row.headerRect, 1000 + i, row.label, kRoleButton, i == expanded_,
               selecting && row.enabled, false);
    if (Shown(row.choiceRect)) {
      AddHitRect(row.choiceRect, 2000 + i, row.label + L": " + ImportRowChoiceLabel(row),
                 kRoleButton, false, selecting, false);
    }
    for (const IxoImportSourceRow::ToggleLine& line : row.toggleLines) {
      AddHitRect(line.rect, 3000 + 10 * i + static_cast<int>(line.type), TypeLabel(line.type),
                 kRoleCheckBox, row.types.count(line.type) > 0, selecting, false);
    }
    if (Shown(row.historyChoiceRect)) {
      AddHitRect(row.historyChoiceRect, 8000 + i,
                 std::wstring(I18nString("oobe.importBrowserData.windows.historyLimit")) + L": " +
                     LimitLabel(historyLimit_),
                 kRoleButton, false, selecting, false);
    }
    if (Shown(row.fileButtonRect)) {
      AddHitRect(row.fileButtonRect, 4000, I18nString("oobe.importBrowserData.importButton"),
                 kRoleButton, false, selecting, false);
    }
  }
}

// --- Painting ----------------------------------------------------------------------

int IxoImportWindow::HoveredId() const {
  const std::vector<HitRect>& rects = HitRects();
  const int index = hover_index();
  if (index < 0 || index >= static_cast<int>(rects.size()) || !rects[index].enabled) return -1;
  return rects[index].id;
}

void IxoImportWindow::PaintPicker(HDC dc, const RECT& rect, const std::wstring& text, bool hovered) {
  const IxoFrameStyle& s = frame_style();
  FillStrokeRoundRect(dc, rect, hovered ? s.faceHover : s.face, s.border, Scale(6), 1);
  DrawLine(dc, fonts().GetUiFont(12, 400), s.title, text,
           RECT{rect.left + Scale(10), rect.top, rect.right - Scale(24), rect.bottom});
  const RECT arrow{rect.right - Scale(22), rect.top, rect.right, rect.bottom};
  DrawGlyph(dc, &arrow, L"\uE70D", Scale(8), s.textSecondary);
}

void IxoImportWindow::PaintRow(HDC dc, int i, int hovered) {
  const IxoFrameStyle& s = frame_style();
  const IxoImportSourceRow& row = rows_[i];
  const COLORREF card = IsConfigured(row) ? BlendColor(s.accent, s.card, 28) : s.card;
  FillStrokeRoundRect(dc, row.blockRect, card, s.border, Scale(8), 1);
  if (hovered == 1000 + i) {
    RECT inner = row.headerRect;
    InflateRect(&inner, -Scale(1), -Scale(1));
    FillRoundRect(dc, &inner, Scale(7), BlendColor(s.text, card, 10));
  }
  const COLORREF ink = row.enabled ? s.title : s.textTertiary;
  const int box = Scale(24);
  const RECT icon{row.headerRect.left + Scale(16), Mid(row.headerRect) - box / 2,
                  row.headerRect.left + Scale(16) + box, Mid(row.headerRect) - box / 2 + box};
  if (row.icon) {
    DrawIconEx(dc, icon.left, icon.top, row.icon, box, box, 0, nullptr, DI_NORMAL);
  } else {
    DrawGlyph(dc, &icon, row.source == IxoImportKind::kFile ? L"\uE8A5" : L"\uE774", Scale(20),
              ink);
  }
  const int label_right =
      Shown(row.choiceRect) ? row.choiceRect.left - Scale(12) : row.headerRect.right - Scale(12);
  DrawLine(dc, fonts().GetUiFont(15, 400), ink, row.label,
           RECT{icon.right + Scale(14), row.headerRect.top, label_right, row.headerRect.bottom});
  if (Shown(row.choiceRect))
    PaintPicker(dc, row.choiceRect, ImportRowChoiceLabel(row), hovered == 2000 + i);
  const RECT chevron{row.headerRect.right - Scale(40), row.headerRect.top,
                     row.headerRect.right - Scale(16), row.headerRect.bottom};
  DrawGlyph(dc, &chevron, i == expanded_ ? L"\uE70D" : L"\uE76C", Scale(12),
            row.enabled ? s.textSecondary : s.textTertiary);

  HFONT line_font = fonts().GetUiFont(14, 400);
  for (const IxoImportSourceRow::ToggleLine& line : row.toggleLines) {
    const RECT& r = line.rect;
    DrawLine(dc, line_font, s.title, TypeLabel(line.type),
             RECT{r.left + Scale(16), r.top, r.right - Scale(52) - Scale(16), r.bottom});
    const RECT track{r.right - Scale(40) - Scale(16), Mid(r) - Scale(10), r.right - Scale(16),
                     Mid(r) + Scale(10)};
    const bool on = row.types.count(line.type) > 0;
    if (hovered == 3000 + 10 * i + static_cast<int>(line.type)) {
      RECT halo = track;
      InflateRect(&halo, Scale(3), Scale(3));
      FillRoundRect(dc, &halo, (halo.bottom - halo.top) / 2, BlendColor(s.text, card, 14));
    }
    if (on) {
      FillRoundRect(dc, &track, Scale(10), s.accent);
    } else {
      FillStrokeRoundRect(dc, track, card, BlendColor(s.text, card, 100), Scale(10), 1);
    }
    const int d = (track.bottom - track.top) - 2 * Scale(4);
    const int left = on ? track.right - Scale(4) - d : track.left + Scale(4);
    const RECT knob{left, track.top + Scale(4), left + d, track.top + Scale(4) + d};
    FillEllipse(dc, &knob, on ? RGB(0xFF, 0xFF, 0xFF) : s.textSecondary);
  }
  if (Shown(row.historyChoiceRect)) {
    DrawLine(dc, line_font, s.title, I18nString("oobe.importBrowserData.windows.historyLimit"),
             RECT{row.historyLineRect.left + Scale(16), row.historyLineRect.top,
                  row.historyChoiceRect.left - Scale(12), row.historyLineRect.bottom});
    PaintPicker(dc, row.historyChoiceRect, LimitLabel(historyLimit_), hovered == 8000 + i);
  }
  if (Shown(row.reminderRect)) {
    DrawWrapped(dc, fonts().GetUiFont(12, 400), s.textSecondary,
                I18nFormat("oobe.importBrowserData.windows.closeReminder",
                           {BrowserDisplayName(row.source)}),
                row.reminderRect);
  }
  if (Shown(row.fileButtonRect)) {
    if (file_.empty()) {
      DrawLine(dc, line_font, s.textSecondary,
               I18nString("oobe.importBrowserData.filePicker.emptySelectionPlaceholder"),
               row.fileRect);
    } else {
      DrawLine(dc, line_font, s.title, LastPathComponent(file_), row.fileRect);
    }
    PaintButton(dc, row.fileButtonRect, I18nString("oobe.importBrowserData.importButton"),
                kButtonSecondary, hovered == 4000, false, phase_ == IxoImportPhase::kSelecting, s,
                fonts().GetUiFont(12, 400), dpi());
  }
}

void IxoImportWindow::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillRect(dc, &client, backgroundBrush_);
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  const IxoFrameStyle& s = frame_style();
  DrawWrapped(dc, fonts().GetUiFont(24, 600), s.text,
              I18nString("oobe.importBrowserData.initialTitle"), titleRect_);
  DrawWrapped(dc, fonts().GetUiFont(12, 400), s.textSecondary, target_.displayName, subtitleRect_);
  const int hovered = HoveredId();
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) PaintRow(dc, i, hovered);
  if (!status_.empty()) {
    DrawWrapped(dc, fonts().GetUiFont(14, 400),
                phase_ == IxoImportPhase::kFailed ? s.error : s.textSecondary, status_, statusRect_);
  }
  for (const IxoImportButton& button : buttons_) {
    PaintButton(dc, button.rect, button.label, button.style, hovered == button.id * 1000, false,
                button.enabled, s, fonts().GetUiFont(14, 400), dpi());
  }
  SetBkMode(dc, old_mode);
  PaintCaption(dc, I18nString("appMenu.importFromBrowser"));
}

// --- Events ----------------------------------------------------------------------

void IxoImportWindow::OnDpiChanged(int) {
  for (IxoImportSourceRow& row : rows_) {
    if (row.icon) DestroyIcon(row.icon);
    row.icon = ImportSourceAppIcon(row.source, Scale(24));
  }
  Relayout();
  Invalidate();
}

void IxoImportWindow::OnHoverChanged(int, int) { Invalidate(); }

void IxoImportWindow::OnLButtonUp(int index, POINT) {
  const std::vector<HitRect>& rects = HitRects();
  if (index < 0 || index >= static_cast<int>(rects.size()) || !rects[index].enabled) return;
  const int id = rects[index].id;
  const int r = id % 1000;
  switch (id / 1000) {
    case 1: ToggleExpanded(r); break;
    case 2: ShowChoiceMenu(r); break;
    case 3: ToggleType(r / 10, static_cast<IxoImportDataType>(r % 10)); break;
    case 4: ChooseFile(); break;
    case 5: StartImport(); break;
    case 6:
    case 7: DestroyWindow(Hwnd()); break;
    case 8: ShowHistoryLimitMenu(r); break;
    default: break;
  }
}

void IxoImportWindow::OnEscape() { DestroyWindow(Hwnd()); }

void IxoImportWindow::OnDestroy() {
  if (g_import == this) g_import = nullptr;
  IxoFramedWindow::OnDestroy();
}

void IxoImportWindow::OnFrameStyleChanged() {
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  backgroundBrush_ = CreateSolidBrush(frame_style().background);
  if (Hwnd()) Invalidate();
}

LRESULT IxoImportWindow::OnClientMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                         bool* handled) {
  if (message == WM_SIZE) Relayout();
  if (message == kStartImportPosted) {
    *handled = true;
    // Taken first: the prompt's loop may close and free this window.
    AnswerLater answer;
    if (!importAnswers_.empty()) {
      answer = std::move(importAnswers_.front());
      importAnswers_.pop_front();
    }
    StartImport();
    if (answer) answer(std::string());
    return 0;
  }
  return IxoFramedWindow::OnClientMessage(message, wparam, lparam, handled);
}

// --- Edits -------------------------------------------------------------------------

void IxoImportWindow::ToggleExpanded(int i) {
  if (phase_ != IxoImportPhase::kSelecting || i < 0 || i >= static_cast<int>(rows_.size()) ||
      !rows_[i].enabled) {
    return;
  }
  expanded_ = expanded_ == i ? -1 : i;
  Relayout();
  Invalidate();
}

void IxoImportWindow::ToggleType(int i, IxoImportDataType t) {
  if (phase_ != IxoImportPhase::kSelecting || i < 0 || i >= static_cast<int>(rows_.size())) return;
  std::set<IxoImportDataType>& types = rows_[i].types;
  if (!types.erase(t)) types.insert(t);
  Relayout();
  Invalidate();
}

void IxoImportWindow::SetChoice(int i, int n) {
  if (i < 0 || i >= static_cast<int>(rows_.size()) || rows_[i].selected == n) return;
  rows_[i].selected = n;
  rows_[i].types.clear();
  Relayout();
  Invalidate();
}

void IxoImportWindow::SetHistoryLimit(int limit) {
  if (!IsValidHistoryLimit(limit) || limit == historyLimit_) return;
  historyLimit_ = limit;
  Relayout();
  Invalidate();
}

void IxoImportWindow::SetFile(const std::wstring& path) {
  if (path == file_) return;
  file_ = path;
  Relayout();
  Invalidate();
}

int IxoImportWindow::RunMenu(const std::vector<std::wstring>& items, int checked,
                             const RECT& anchor) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  for (size_t n = 0; n < items.size(); ++n) {
    AppendMenuW(menu, MF_STRING | (static_cast<int>(n) == checked ? MF_CHECKED : 0),
                static_cast<UINT_PTR>(n + 1), EscapeMenuText(items[n]).c_str());
  }
  POINT at{anchor.left, anchor.bottom};
  ClientToScreen(Hwnd(), &at);
  const int command = static_cast<int>(TrackThemedPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, Hwnd(), nullptr));
  DestroyMenu(menu);
  return command;
}

void IxoImportWindow::ShowChoiceMenu(int i) {
  if (phase_ != IxoImportPhase::kSelecting || i < 0 || i >= static_cast<int>(rows_.size())) return;
  const IxoImportSourceRow& row = rows_[i];
  std::vector<std::wstring> items;
  if (row.source == IxoImportKind::kArc) {
    for (const IxoArcSpace& space : row.arcSpaces) {
      std::wstring text = Utf8ToWide(space.name);
      if (space.profileDirectory) {
        std::string shown = *space.profileDirectory;
        for (const LocalStateProfile& p : row.profiles) {
          if (p.directory == *space.profileDirectory) shown = p.name;
        }
        text += L" (" + Utf8ToWide(shown) + L")";
      }
      items.push_back(std::move(text));
    }
  } else {
    for (const LocalStateProfile& p : row.profiles) {
      std::wstring text = Utf8ToWide(p.name);
      if (!p.userName.empty()) text += L" (" + Utf8ToWide(p.userName) + L")";
      items.push_back(std::move(text));
    }
  }
  const int current = row.selected;
  const int command = RunMenu(items, current, row.choiceRect);
  // The menu's loop may have rebuilt or closed the rows.
  if (Current() != this || i >= static_cast<int>(rows_.size())) return;
  if (command <= 0 || command - 1 == current || command - 1 >= static_cast<int>(items.size())) {
    return;
  }
  SetChoice(i, command - 1);
}

void IxoImportWindow::ShowHistoryLimitMenu(int i) {
  if (phase_ != IxoImportPhase::kSelecting || i < 0 || i >= static_cast<int>(rows_.size())) return;
  static constexpr int kLimits[] = {kHistoryLimitRecent2000, kHistoryLimitRecent10000,
                                    kHistoryLimitAll};
  std::vector<std::wstring> items;
  int checked = -1;
  for (int n = 0; n < 3; ++n) {
    items.push_back(LimitLabel(kLimits[n]));
    if (kLimits[n] == historyLimit_) checked = n;
  }
  const RECT anchor = rows_[i].historyChoiceRect;
  const int command = RunMenu(items, checked, anchor);
  if (Current() != this) return;
  if (command >= 1 && command <= 3) SetHistoryLimit(kLimits[command - 1]);
}

void IxoImportWindow::ChooseFile() {
  if (phase_ != IxoImportPhase::kSelecting) return;
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog))) ||
      !dialog) {
    return;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(dialog->GetOptions(&options)))
    dialog->SetOptions(options | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM);
  const COMDLG_FILTERSPEC filters[] = {
      {L"Bookmarks, History or Archive", L"*.html;*.htm;*.json;*.zip"}, {L"*.*", L"*.*"}};
  dialog->SetFileTypes(2, filters);
  dialog->SetTitle(I18nString("oobe.importBrowserData.importButton"));
  HRESULT shown = E_FAIL;
  {
    ModalLoopScope modal(Hwnd());
    shown = dialog->Show(Hwnd());
  }
  std::wstring chosen;
  IShellItem* item = nullptr;
  if (SUCCEEDED(shown) && SUCCEEDED(dialog->GetResult(&item)) && item) {
    wchar_t* path = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
      chosen = path;
      CoTaskMemFree(path);
    }
    item->Release();
  }
  dialog->Release();
  if (!chosen.empty() && Current() == this) SetFile(chosen);
}

// --- Hand-off and completion ---------------------------------------------------------

IxoImportRequest IxoImportWindow::SelectedRequest() const {
  IxoImportRequest request;
  request.profile = target_.profile;
  request.spaceId = target_.spaceId;
  request.windowId = target_.windowId;
  request.displayName = target_.displayName;
  request.historyLimit = historyLimit_;
  for (const IxoImportSourceRow& row : rows_) {
    if (!IsConfigured(row)) continue;
    request.kinds.push_back(row.source);
    if (row.source == IxoImportKind::kFile) {
      request.file = file_;
      continue;
    }
    request.typesByKind[row.source] = std::vector<IxoImportDataType>(row.types.begin(), row.types.end());
    if (row.source == IxoImportKind::kArc) {
      if (row.selected >= 0 && row.selected < static_cast<int>(row.arcSpaces.size()))
        request.arcSpace = row.arcSpaces[row.selected];
    } else if (row.selected >= 0 && row.selected < static_cast<int>(row.profiles.size())) {
      request.profileByKind[row.source] = row.profiles[row.selected].directory;
    }
  }
  return request;
}

void IxoImportWindow::StartImport() {
  if (phase_ != IxoImportPhase::kSelecting || !HasSelection()) return;
  IxoImportRequest request = SelectedRequest();
  for (;;) {
    const std::vector<IxoImportKind> locked = CookieLockedKinds(request);
    if (locked.empty()) break;
    LOG(INFO) << "[Import] cookies locked for " << locked.size()
              << " source(s): asking to quit the browser";
    const std::wstring names = JoinKindNames(locked);
    const std::wstring title =
        I18nFormat("oobe.importBrowserData.windows.cookiesLocked.title", {names});
    const std::wstring message =
        I18nFormat("oobe.importBrowserData.windows.cookiesLocked.message", {names});
    const std::vector<IxoPromptButton> buttons = {
        {I18nString("oobe.importBrowserData.windows.cookiesLocked.retryButton"),
         kPromptButtonPrimary},
        {I18nString("oobe.importBrowserData.windows.cookiesLocked.withoutCookiesButton"),
         kPromptButtonSecondary},
        {I18nString("prompt.cancel"), kPromptButtonSecondary}};
    const int answer = ShowPrompt(Hwnd(), title.c_str(), message.c_str(), buttons, 0, 2);
    // The prompt's loop may have closed or re-targeted the window.
    if (Current() != this || phase_ != IxoImportPhase::kSelecting) return;
    if (answer == 0) continue;
    if (answer != 1) {
      LOG(INFO) << "[Import] cancelled: the browser is still running";
      return;
    }
    LOG(INFO) << "[Import] the user chose to import without cookies";
    for (IxoImportKind kind : locked) {
      std::vector<IxoImportDataType>& types = request.typesByKind[kind];
      types.erase(std::remove(types.begin(), types.end(), IxoImportDataType::kCookies), types.end());
      if (types.empty()) {
        request.typesByKind.erase(kind);
        request.kinds.erase(std::remove(request.kinds.begin(), request.kinds.end(), kind),
                            request.kinds.end());
      }
    }
    break;
  }
  if (request.kinds.empty()) return;
  expanded_ = -1;
  IxoImportHost* host = host_;
  const bool started = host && host->StartImport(request);
  if (Current() != this) return;
  if (started && phase_ == IxoImportPhase::kSelecting) phase_ = IxoImportPhase::kImporting;
  Relayout();
  Invalidate();
}

void IxoImportWindow::SetStatus(const std::wstring& text) {
  status_ = text;
  Relayout();
  Invalidate();
}

void IxoImportWindow::Complete(const std::vector<IxoImportKind>& failed,
                               const std::vector<IxoImportKind>& cookiesSkipped) {
  if (failed.empty() && cookiesSkipped.empty()) {
    DestroyWindow(Hwnd());
    return;
  }
  status_.clear();
  if (!failed.empty()) {
    status_ = I18nFormat("oobe.importBrowserData.progress.completedWithErrors",
                         {JoinKindNames(failed)});
  }
  if (!cookiesSkipped.empty()) {
    if (!status_.empty()) status_ += L"\n";
    status_ += CookiesSkippedText(cookiesSkipped);
  }
  phase_ = IxoImportPhase::kFailed;
  Relayout();
  Invalidate();
}

// --- Automation ---------------------------------------------------------------------

int IxoImportWindow::FindRowForArgument(const std::string& value, std::string* rest) const {
  const size_t colon = value.find(':');
  const std::string id = value.substr(0, colon);
  if (rest) *rest = colon == std::string::npos ? std::string() : value.substr(colon + 1);
  const std::optional<IxoImportKind> kind = ParseBrowserKind(id);
  if (!kind) return -1;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (rows_[i].source == *kind) return i;
  }
  return -1;
}

std::string IxoImportWindow::AutomationAction(const std::string& action, const std::string& value,
                                              AnswerLater* later) {
  if (action == "cancel") {
    DestroyWindow(Hwnd());
    return std::string();
  }
  if (action != "profile" && action != "history" && action != "expand" && action != "toggle" &&
      action != "file" && action != "import") {
    return phase_ == IxoImportPhase::kSelecting ? "unknown_action" : "wrong_phase";
  }
  if (phase_ != IxoImportPhase::kSelecting) return "wrong_phase";
  if (action == "profile") {
    std::string rest;
    const int row = FindRowForArgument(value, &rest);
    if (row < 0) return "invalid_value";
    const IxoImportSourceRow& r = rows_[row];
    const int count = static_cast<int>(r.source == IxoImportKind::kArc ? r.arcSpaces.size()
                                                                       : r.profiles.size());
    int32_t n = 0;
    if (!StringToInt(rest, &n) || n < 0 || n >= count) return "invalid_value";
    SetChoice(row, n);
    return std::string();
  }
  if (action == "history") {
    const std::optional<int> limit = ParseHistoryLimit(value);
    if (!limit) return "invalid_value";
    SetHistoryLimit(*limit);
    return std::string();
  }
  if (action == "expand") {
    const int row = FindRowForArgument(value, nullptr);
    if (row < 0 || !rows_[row].enabled) return "invalid_value";
    ToggleExpanded(row);
    return std::string();
  }
  if (action == "toggle") {
    std::string rest;
    const int row = FindRowForArgument(value, &rest);
    if (row < 0) return "invalid_value";
    for (IxoImportDataType t : rows_[row].availableTypes) {
      if (ImportDataTypeId(t) == rest) {
        ToggleType(row, t);
        return std::string();
      }
    }
    return "invalid_value";
  }
  if (action == "file") {
    const std::wstring path = Utf8ToWide(value);
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return "invalid_value";
    SetFile(path);
    return std::string();
  }
  if (!HasSelection()) return "nothing_selected";
  // A browser holding its cookie store is asked about in a prompt: it comes
  // after this call rather than holding it on the person's answer, and the
  // caller is answered once that answer decided the import.
  if (!CookieLockedKinds(SelectedRequest()).empty() &&
      PostMessageW(Hwnd(), kStartImportPosted, 0, 0)) {
    importAnswers_.push_back(later ? std::move(*later) : AnswerLater());
    if (later) *later = nullptr;
    return std::string();
  }
  StartImport();
  return std::string();
}

std::string IxoImportWindow::AutomationState() const {
  base::DictValue state;
  state.Set("phase", PhaseText(phase_));
  state.Set("status", WideToUtf8(status_));
  state.Set("target", WideToUtf8(target_.displayName));
  state.Set("targetSpaceId", target_.spaceId);
  state.Set("file", WideToUtf8(file_));
  state.Set("historyLimit", HistoryLimitId(historyLimit_));
  base::ListValue rows;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const IxoImportSourceRow& row = rows_[i];
    base::DictValue r;
    r.Set("source", BrowserKindName(row.source));
    r.Set("enabled", row.enabled);
    r.Set("expanded", i == expanded_);
    r.Set("configured", IsConfigured(row));
    r.Set("selected", row.selected);
    r.Set("historyChoice", Shown(row.historyChoiceRect));
    base::ListValue types;
    for (IxoImportDataType t : row.types) types.Append(ImportDataTypeId(t));
    r.Set("types", std::move(types));
    base::ListValue choices;
    if (row.source == IxoImportKind::kArc) {
      for (const IxoArcSpace& space : row.arcSpaces) {
        base::DictValue c;
        c.Set("title", space.name);
        c.Set("profile", space.profileDirectory.value_or(std::string()));
        c.Set("pins", static_cast<int>(space.root.children.size()));
        choices.Append(std::move(c));
      }
    } else {
      for (const LocalStateProfile& p : row.profiles) {
        base::DictValue c;
        c.Set("directory", p.directory);
        c.Set("name", p.name);
        c.Set("email", p.userName);
        choices.Append(std::move(c));
      }
    }
    r.Set("choices", std::move(choices));
    rows.Append(std::move(r));
  }
  state.Set("rows", std::move(rows));
  std::string text;
  WriteJson(state, &text);
  return text;
}

}  // namespace ixo_client
