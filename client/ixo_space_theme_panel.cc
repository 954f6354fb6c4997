#include "ixo_space_theme_panel.h"

#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_modal_loop.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <utility>
#include <vector>

namespace ixo_client {
namespace {

constexpr int kGlideMs = 300;
constexpr uint64_t kDeleteHoverMs = 400;

constexpr COLORREF Rgb(uint32_t rrggbb) {
  return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

constexpr uint32_t kSinglePresets[] = {
    0xF2EAE4, 0xF29BBB, 0xA6729D, 0xF25E6B, 0xFF3C19, 0xF8D558, 0x34E895, 0x6CBAD9, 0x666789,
    0xFEFBFA, 0xFFE9F3, 0xF1D1EC, 0xFFCBD1, 0xFFE0D3, 0xFFF9E5, 0xDEFDEB, 0xDCF3FC, 0xC5C6E5,
    0x4E3A5A, 0x693558, 0x8F4042, 0xB16D40, 0xD7B35D, 0xCDCCA4, 0x7AA982, 0x226149, 0x26456B,
    0xFFFFFF, 0xE6E6E6, 0xCCCCCC, 0xB2B2B2, 0x808080, 0x666666, 0x333333, 0x1A1A1A, 0x000000};
constexpr uint32_t kAnalogousPresets[] = {0xD58B78, 0x65A9AF, 0x8795C9,
                                          0x86AE79, 0xC98FA4, 0x8993A9};
constexpr uint32_t kAnalogousThreePresets[] = {0xC59762, 0x6AA38E, 0x7779A9};

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

bool SameTheme(const SpaceTheme& a, const SpaceTheme& b) {
  if (a.hasPresetLightness != b.hasPresetLightness) return false;
  if (a.hasPresetLightness && !(a.presetLightness == b.presetLightness)) return false;
  return a.hue == b.hue && a.saturation == b.saturation && a.brightness == b.brightness &&
         a.colorSaturation == b.colorSaturation && a.opacity == b.opacity &&
         a.noise == b.noise && a.harmony == b.harmony &&
         a.preservesPresetLightness == b.preservesPresetLightness;
}

const std::vector<SpaceTheme>& BuiltinThemePresets() {
  static const std::vector<SpaceTheme> presets = [] {
    std::vector<SpaceTheme> list;
    for (uint32_t c : kSinglePresets) list.push_back(SpaceTheme::FromPresetColor(Rgb(c)));
    for (uint32_t c : kAnalogousPresets) {
      list.push_back(SpaceTheme::FromPresetColor(Rgb(c)).WithHarmony(kHarmonyAnalogous));
    }
    for (uint32_t c : kAnalogousThreePresets) {
      list.push_back(SpaceTheme::FromPresetColor(Rgb(c)).WithHarmony(kHarmonyAnalogousThree));
    }
    return list;
  }();
  return presets;
}

// --- Entries.

void OpenForSpace(IxoSpaceThemeShell* shell, const RECT& anchor, const std::string& spaceId,
                  std::function<void()> onClose) {
  if (!shell || !shell->Hwnd() || spaceId.empty() || !shell->ThemeSpaces()) {
    if (onClose) onClose();
    return;
  }
  auto* panel = new IxoSpaceThemePanel(shell, spaceId);
  std::function<void()> close = onClose;
  panel->SetCloseAction(std::move(onClose));
  if (!panel->Open(shell->Hwnd(), anchor, /*beside=*/false)) {
    delete panel;  // Destroys its close action without running it.
    if (close) close();
  }
}

void IxoShowSpaceThemePanel(IxoSpaceThemeShell* shell, const RECT& anchor,
                            const std::string& spaceId) {
  // Shared so a panel still open when WM_QUIT ends the loop never writes to a
  // finished frame.
  auto closed = std::make_shared<bool>(false);
  OpenForSpace(shell, anchor, spaceId, [closed] { *closed = true; });
  if (*closed) return;
  ModalLoopScope scope = ModalLoopScope::ForActiveWindow();
  MSG msg;
  while (!*closed) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void DismissSpaceThemePanelsOf(IxoSpaceThemeShell* shell) {
  if (!shell) return;
  std::vector<IxoSpaceThemePanel*> panels;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM found) -> BOOL {
        wchar_t name[32] = {};
        if (GetClassNameW(hwnd, name, 32) && wcscmp(name, L"IxoSpaceThemePanel") == 0) {
          if (auto* panel = dynamic_cast<IxoSpaceThemePanel*>(
                  reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))) {
            reinterpret_cast<std::vector<IxoSpaceThemePanel*>*>(found)->push_back(panel);
          }
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&panels));
  for (IxoSpaceThemePanel* panel : panels) {
    if (panel->shell() == shell) panel->Dismiss();
  }
}

bool OpenSpaceThemePanel(IxoSpaceThemeShell* shell, HWND owner, const RECT& anchor,
                         const std::string& spaceId) {
  if (!shell || !owner || spaceId.empty() || !shell->ThemeSpaces()) return false;
  auto* panel = new IxoSpaceThemePanel(shell, spaceId);
  if (panel->Open(owner, anchor, /*beside=*/true)) return true;
  delete panel;
  return false;
}

IxoSpaceThemePanel* OpenNewSpaceThemePanel(IxoSpaceThemeShell* shell, HWND owner,
                                           const RECT& anchor, NewSpaceThemeRequest request) {
  if (!owner) {
    if (request.onClose) request.onClose();
    return nullptr;
  }
  std::function<void()> onClose = request.onClose;
  auto* panel = new IxoSpaceThemePanel(shell, std::move(request));
  if (panel->Open(owner, anchor, /*beside=*/true)) return panel;
  delete panel;  // Destroys its callbacks without running them.
  if (onClose) onClose();
  return nullptr;
}

// --- The panel.

IxoSpaceThemePanel::IxoSpaceThemePanel(IxoSpaceThemeShell* shell, std::string spaceId)
    : shell_(shell), spaceId_(std::move(spaceId)) {}

IxoSpaceThemePanel::IxoSpaceThemePanel(IxoSpaceThemeShell* shell, NewSpaceThemeRequest request)
    : shell_(shell),
      newSpace_(true),
      themeId_(std::move(request.themeId)),
      pending_(request.theme),
      hasPending_(request.hasTheme),
      onChange_(std::move(request.onChange)),
      onClose_(std::move(request.onClose)) {}

IxoSpaceThemePanel::~IxoSpaceThemePanel() {
  glideTimer_.Stop();
  capture_.Release();
  onChange_ = nullptr;
  onClose_ = nullptr;
}

IxoSpaceThemeSpaces* IxoSpaceThemePanel::Spaces() const {
  return shell_ ? shell_->ThemeSpaces() : nullptr;
}

bool IxoSpaceThemePanel::Open(HWND owner, const RECT& anchor, bool beside) {
  anchor_ = IxoPopupAnchor{};
  anchor_.rect = anchor;
  anchor_.flip = true;
  anchor_.clamp = true;
  if (beside) {
    anchor_.side = 2;
    anchor_.alignment = 0;
    anchor_.gap = 8;
  } else {
    anchor_.side = 0;
    anchor_.alignment = (anchor.right - anchor.left) > Scale(298) ? 1 : 0;
    anchor_.gap = 4;
  }
  WindowClassSpec spec;
  spec.className = L"IxoSpaceThemePanel";
  spec.cursor = IDC_ARROW;
  if (!IxoPopover::Open(spec, owner, SIZE{1, 1}, anchor_, IxoPopoverOptions{})) return false;
  deleteOnDestroy = true;
  RefreshPalette();
  SelectPageOfCurrent();
  Relayout();
  Reposition(anchor_, ModeSize());
  Show();
  return true;
}

SIZE IxoSpaceThemePanel::ModeSize() const {
  return expanded_ ? SIZE{Scale(300), Scale(393)} : SIZE{Scale(298), Scale(240)};
}

void IxoSpaceThemePanel::ResolvePalette(IxoPalette* out) {
  if (!out) return;
  if (shell_) {
    *out = shell_->CurrentPalette();
    return;
  }
  MakePalette(out, FindTheme("pure"), /*appearance=*/0, /*saturation=*/10);
}

SpaceTheme IxoSpaceThemePanel::DefaultTheme() const {
  std::string id;
  if (newSpace_) {
    id = themeId_;
  } else if (Spaces() && shell_->ThemeAppearance()) {
    id = Spaces()->SpaceThemeId(spaceId_);
    if (id.empty()) id = shell_->ThemeAppearance()->CurrentThemeId();
  } else {
    id = "pure";
  }
  const IxoTheme& theme = FindTheme(id);
  IxoPalette palette = this->palette();
  if (!Hwnd()) const_cast<IxoSpaceThemePanel*>(this)->ResolvePalette(&palette);
  const bool dark = palette.dark;
  return SpaceTheme::FromColorref(dark ? theme.dark.base : theme.light.base, dark)
      .WithBrightness(1.0);
}

SpaceTheme IxoSpaceThemePanel::CurrentTheme() const {
  if (dragging_) return working_;
  if (newSpace_) return hasPending_ ? pending_ : DefaultTheme();
  if (IxoSpaceThemeSpaces* spaces = Spaces()) {
    if (std::optional<SpaceTheme> theme = spaces->SpaceThemeOf(spaceId_)) return *theme;
  }
  return DefaultTheme();
}

SpaceTheme IxoSpaceThemePanel::DisplayedTheme() const {
  SpaceTheme t = CurrentTheme();
  if (!animating_) return t;
  const double u =
      std::min(static_cast<double>(Now() - glideStart_) / static_cast<double>(kGlideMs), 1.0);
  const double e = 1.0 - std::pow(1.0 - u, 3.0);
  double d = t.hue - glideFrom_.hue;
  if (d > 0.5) d -= 1.0;
  if (d < -0.5) d += 1.0;
  const double x = glideFrom_.hue + d * e;
  t.hue = x - std::floor(x);
  t.saturation = glideFrom_.saturation + (t.saturation - glideFrom_.saturation) * e;
  return t;
}

std::vector<SpaceTheme> IxoSpaceThemePanel::SwatchList() const {
  std::vector<SpaceTheme> list = BuiltinThemePresets();
  if (IxoSpaceThemeSpaces* spaces = Spaces()) {
    for (const SpaceTheme& saved : spaces->SavedThemePalettes()) list.push_back(saved);
  }
  return list;
}

SpaceTheme IxoSpaceThemePanel::ThemeForSwatch(int index, const SpaceTheme& current) const {
  const std::vector<SpaceTheme>& presets = BuiltinThemePresets();
  if (index >= 0 && index < kPresetCount) {
    return presets[static_cast<size_t>(index)].WithOpacity(current.opacity).WithNoise(current.noise);
  }
  if (index >= kPresetCount) {
    if (IxoSpaceThemeSpaces* spaces = Spaces()) {
      const std::vector<SpaceTheme> saved = spaces->SavedThemePalettes();
      const size_t i = static_cast<size_t>(index - kPresetCount);
      if (i < saved.size()) return saved[i];
    }
  }
  return current;
}

int IxoSpaceThemePanel::PageCount() const {
  IxoSpaceThemeSpaces* spaces = Spaces();
  if (!spaces) return 7;
  const int saved = static_cast<int>(spaces->SavedThemePalettes().size());
  return std::max(1, (51 + saved) / kPerPage);
}

std::vector<IxoSpaceThemePanel::CompactRow> IxoSpaceThemePanel::CompactRows() const {
  std::vector<CompactRow> rows;
  int offset = 0;
  auto add = [&](CompactRow row) {
    row.offset = offset;
    offset += row.height + Scale(4);
    rows.push_back(std::move(row));
  };
  const int saved = Spaces() ? static_cast<int>(Spaces()->SavedThemePalettes().size()) : 0;
  auto addSwatches = [&](const std::vector<int>& order) {
    for (size_t i = 0; i < order.size(); i += kPerPage) {
      CompactRow row;
      row.height = Scale(24);
      for (size_t k = i; k < order.size() && k < i + kPerPage; ++k) row.swatches.push_back(order[k]);
      add(std::move(row));
    }
  };
  if (saved > 0) {
    std::vector<int> newestFirst;
    for (int i = kPresetCount + saved - 1; i >= kPresetCount; --i) newestFirst.push_back(i);
    addSwatches(newestFirst);
    CompactRow separator;
    separator.separator = true;
    separator.height = Scale(1) + 2 * Scale(4);
    add(std::move(separator));
  }
  std::vector<int> presets;
  for (int i = 0; i < kPresetCount; ++i) presets.push_back(i);
  addSwatches(presets);
  return rows;
}

void IxoSpaceThemePanel::ComputeLayout() {
  Layout& l = layout_;
  const int s8 = Scale(8), s24 = Scale(24), s22 = Scale(22);
  l.previous = Rect(s8, s8, s8 + s24, s8 + s24);
  l.next = Rect(Scale(300) - s8 - s24, s8, Scale(300) - s8, s8 + s24);
  for (int k = 0; k < kPerPage; ++k) {
    const int left = Scale(42) + k * (s24 + Scale(8));
    l.swatches[k] = Rect(left, s8, left + s24, s8 + s24);
  }
  const int b = s8 + s24 + Scale(21);
  l.toggle = Rect(s8, s8 + s24, Scale(292), b);
  l.field = Rect(s8, b, Scale(292), b + Scale(284));
  l.points = Rect(Scale(28), b + Scale(60), Scale(272), b + Scale(224));
  l.appearance = Rect(Scale(127), b + s8, Scale(173), b + Scale(32));
  const int appearanceMid = (l.appearance.top + l.appearance.bottom) / 2;
  l.light = Rect(l.appearance.left + Scale(1), appearanceMid - Scale(11),
                 l.appearance.left + Scale(1) + s22, appearanceMid - Scale(11) + s22);
  l.dark = l.light;
  OffsetRect(&l.dark, s22, 0);
  l.reset = Rect(Scale(234), b + s8, Scale(258), b + Scale(32));
  l.save = Rect(Scale(260), b + s8, Scale(284), b + Scale(32));
  l.harmony = Rect(Scale(105), b + Scale(248), Scale(195), b + Scale(272));
  const int harmonyMid = (l.harmony.top + l.harmony.bottom) / 2;
  for (int k = 0; k < 4; ++k) {
    const int left = l.harmony.left + Scale(1) + k * s22;
    l.harmonies[k] = Rect(left, harmonyMid - Scale(11), left + s22, harmonyMid - Scale(11) + s22);
  }
  l.intensity = Rect(s8, b + Scale(294), Scale(180), b + Scale(330));
  l.noise = Rect(Scale(186), b + Scale(294), Scale(292), b + Scale(330));
  l.grid = Rect(Scale(13), Scale(13), Scale(285), Scale(218));
  l.gridClip = Rect(Scale(13), Scale(13), Scale(292), Scale(218));
  if (!expanded_) l.toggle = Rect(0, Scale(218), Scale(298), Scale(240));
}

void IxoSpaceThemePanel::Relayout() {
  ComputeLayout();
  ClearHitRects();
  const Layout& l = layout_;
  const SpaceTheme current = CurrentTheme();
  const std::vector<SpaceTheme> swatches = SwatchList();
  const int count = static_cast<int>(swatches.size());
  auto swatchName = [](int i) {
    return I18nFormat("theme.editor.presetColor", {std::to_wstring(i + 1)});
  };
  auto addSwatch = [&](const RECT& cell, const RECT& fullCell, int i, const RECT& area) {
    const bool selected = SameTheme(ThemeForSwatch(i, current), current);
    AddHitRect(cell, kHitSwatch + i, swatchName(i), kRoleCheckBox, selected, true, false);
    if (i >= kPresetCount && Contains(area, fullCell)) {
      const RECT del{fullCell.right + Scale(7) - Scale(10), fullCell.bottom - Scale(10),
                     fullCell.right + Scale(7), fullCell.bottom};
      AddHitRect(del, kHitDelete + i, I18nString("theme.editor.deleteColor"), kRoleButton, false,
                 true, false);
    }
  };
  AddHitRect(l.toggle, kHitToggle,
             I18nString(expanded_ ? "theme.editor.collapse" : "theme.editor.customize"),
             kRoleButton, false, true, false);
  if (expanded_) {
    const int harmony = current.harmony;
    AddHitRect(l.field, kHitField, L"", kRoleGroup, false, true, false);
    AddHitRect(l.intensity, kHitIntensity, I18nString("theme.editor.intensity"), kRoleSlider,
               false, true, false);
    AddHitRect(l.noise, kHitNoise, I18nString("theme.editor.noise"), kRoleSlider, false, true,
               false);
    AddHitRect(l.light, kHitLight, I18nString("themes.appearance.lightOption"), kRoleCheckBox,
               !palette().dark, true, false);
    AddHitRect(l.dark, kHitDark, I18nString("themes.appearance.darkOption"), kRoleCheckBox,
               palette().dark, true, false);
    const char* harmonyKeys[4] = {"theme.editor.singleColor", "theme.editor.analogousColors",
                                  "theme.editor.twoColors", "theme.editor.threeColors"};
    const bool on[4] = {harmony == kHarmonySingle, harmony == kHarmonyAnalogous,
                        harmony == kHarmonyComplementary,
                        harmony == kHarmonySplitComplementary ||
                            harmony == kHarmonyAnalogousThree};
    for (int k = 0; k < 4; ++k) {
      AddHitRect(l.harmonies[k], kHitSingle + k, I18nString(harmonyKeys[k]), kRoleCheckBox, on[k],
                 true, false);
    }
    if (snapshotValid_) {
      AddHitRect(l.reset, kHitReset, I18nString("theme.editor.reset"), kRoleButton, false, true,
                 false);
      AddHitRect(l.save, kHitSave, I18nString("theme.editor.save"), kRoleButton, false, true,
                 false);
    }
    const int pages = PageCount();
    page_ = std::clamp(page_, 0, pages - 1);
    if (page_ > 0) {
      AddHitRect(l.previous, kHitPrevious, I18nString("theme.editor.previousColors"),
                 kRoleButton, false, true, false);
    }
    if (page_ < pages - 1) {
      AddHitRect(l.next, kHitNext, I18nString("theme.editor.nextColors"), kRoleButton, false,
                 true, false);
    }
    const RECT whole{0, 0, Scale(300), Scale(393)};
    for (int k = 0; k < kPerPage && page_ * kPerPage + k < count; ++k) {
      addSwatch(l.swatches[k], l.swatches[k], page_ * kPerPage + k, whole);
    }
    return;
  }
  AddHitRect(l.grid, kHitGrid, L"", kRoleGroup, false, true, false);
  for (const CompactRow& row : CompactRows()) {
    if (row.separator) continue;
    const int top = l.grid.top + row.offset - scroll_;
    if (top >= l.grid.bottom || top + row.height <= l.grid.top) continue;
    for (size_t i = 0; i < row.swatches.size(); ++i) {
      const int left = l.grid.left + static_cast<int>(i) * (Scale(24) + Scale(17));
      const RECT cell{left, top, left + Scale(24), top + Scale(24)};
      RECT visible{};
      IntersectRect(&visible, &cell, &l.grid);
      addSwatch(visible, cell, row.swatches[i], l.grid);
    }
  }
}

void IxoSpaceThemePanel::SelectPageOfCurrent() {
  const SpaceTheme current = CurrentTheme();
  const int count = static_cast<int>(SwatchList().size());
  for (int i = 0; i < count; ++i) {
    if (SameTheme(ThemeForSwatch(i, current), current)) {
      page_ = i / kPerPage;
      return;
    }
  }
}

void IxoSpaceThemePanel::ClampScroll() {
  const std::vector<CompactRow> rows = CompactRows();
  const int contentBottom = rows.empty() ? 0 : rows.back().offset + rows.back().height;
  const int limit = Scale(22) + contentBottom + Scale(13) - Scale(240);
  scroll_ = std::min(std::max(scroll_, 0), std::max(limit, 0));
}

void IxoSpaceThemePanel::OnDpiChanged(int /*oldDpi*/) {
  Relayout();
  const SIZE size = ModeSize();
  if (Hwnd()) {
    SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

void IxoSpaceThemePanel::ToggleMode() {
  if (dragging_) {
    dragging_ = false;
    capture_.Release();
    ApplyChange(before_, working_);
  }
  hoveredSwatch_ = -1;
  if (!expanded_) SelectPageOfCurrent();
  expanded_ = !expanded_;
  const SIZE size = ModeSize();
  RECT window{};
  GetWindowRect(Hwnd(), &window);
  RECT r{};
  r.left = (window.left + window.right) / 2 - size.cx / 2;
  r.top = window.top;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &info)) {
    const RECT& work = info.rcWork;
    const int dx = std::max(std::min(work.right - size.cx - r.left, 0L), work.left - r.left);
    const int dy = std::max(std::min(work.bottom - size.cy - r.top, 0L), work.top - r.top);
    r.left += dx;
    r.top += dy;
  }
  r.right = r.left + size.cx;
  r.bottom = r.top + size.cy;
  SetBounds(r);
  Relayout();
  Invalidate();
}

// --- Changes.

void IxoSpaceThemePanel::SendTheme(const SpaceTheme& theme, bool preview) {
  if (newSpace_) {
    pending_ = theme;
    hasPending_ = true;
    if (onChange_) onChange_(theme);
    return;
  }
  IxoSpaceThemeSpaces* spaces = Spaces();
  if (!spaces) return;
  if (preview) {
    spaces->PreviewSpaceTheme(spaceId_, theme);
  } else {
    spaces->SetSpaceTheme(spaceId_, theme);
  }
}

void IxoSpaceThemePanel::ApplyChange(const SpaceTheme& before, const SpaceTheme& after) {
  if (!SameTheme(after, before) && !snapshotValid_) {
    snapshot_ = before;
    snapshotValid_ = true;
  }
  if (snapshotValid_ && SameTheme(after, snapshot_)) snapshotValid_ = false;
  SendTheme(after, /*preview=*/false);
  Relayout();
  Invalidate();
}

void IxoSpaceThemePanel::ApplyTheme(const SpaceTheme& theme) {
  const SpaceTheme previous = CurrentTheme();
  SendTheme(theme, /*preview=*/false);
  Relayout();
  Invalidate();
  if (!SameTheme(theme, previous)) StartGlide(previous);
}

void IxoSpaceThemePanel::ApplySwatch(int index) {
  if (index < 0 || index >= static_cast<int>(SwatchList().size())) return;
  snapshotValid_ = false;
  ApplyTheme(ThemeForSwatch(index, CurrentTheme()));
}

void IxoSpaceThemePanel::SaveCurrentTheme() {
  IxoSpaceThemeSpaces* spaces = Spaces();
  if (!spaces) return;
  std::vector<SpaceTheme> list = spaces->SavedThemePalettes();
  list.push_back(CurrentTheme());
  spaces->SetSavedThemePalettes(list);
  snapshotValid_ = false;
  page_ = (44 + static_cast<int>(list.size())) / kPerPage;
  hoveredSwatch_ = -1;
  Relayout();
  Invalidate();
}

void IxoSpaceThemePanel::DeleteSavedTheme(int index) {
  IxoSpaceThemeSpaces* spaces = Spaces();
  if (!spaces || index < kPresetCount) return;
  std::vector<SpaceTheme> list = spaces->SavedThemePalettes();
  const size_t i = static_cast<size_t>(index - kPresetCount);
  if (i >= list.size()) return;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  spaces->SetSavedThemePalettes(list);
  const int lastPage = std::max((51 + static_cast<int>(list.size())) / kPerPage - 1, 0);
  page_ = std::min(page_, lastPage);
  hoveredSwatch_ = -1;
  ClampScroll();
  Relayout();
  Invalidate();
}

void IxoSpaceThemePanel::StartGlide(const SpaceTheme& from) {
  glideFrom_ = from;
  glideStart_ = Now();
  animating_ = true;
  if (!glideTimer_.id()) glideTimer_ = WindowTimer(this);
  glideTimer_.Start(16, /*coalescable=*/true);
}

void IxoSpaceThemePanel::OnTimerFired(UINT_PTR id) {
  if (!glideTimer_.id() || id != glideTimer_.id()) return;
  if (Now() - glideStart_ >= static_cast<uint64_t>(kGlideMs)) {
    glideTimer_.Stop();
    animating_ = false;
  }
  Invalidate();
}

// --- Input.

void IxoSpaceThemePanel::OnLButtonDown(int hitIndex, POINT point) {
  if (hitIndex < 0 || hitIndex >= static_cast<int>(HitRects().size())) return;
  const int id = HitRects()[static_cast<size_t>(hitIndex)].id;
  switch (id) {
    case kHitField:
      BeginDrag(point, kDragWheel);
      return;
    case kHitIntensity:
      BeginDrag(point, kDragIntensity);
      return;
    case kHitNoise:
      BeginDrag(point, kDragNoise);
      return;
    case kHitToggle:
      ToggleMode();
      return;
    case kHitLight:
    case kHitDark:
      if (shell_ && shell_->ThemeAppearance()) {
        shell_->ThemeAppearance()->SetAppearanceChoice(id == kHitLight ? 1 : 2);
      }
      RefreshPalette();
      Relayout();
      Invalidate();
      return;
    case kHitSingle:
    case kHitAnalogous:
    case kHitTwoColors:
    case kHitThreeColors: {
      const int kinds[4] = {kHarmonySingle, kHarmonyAnalogous, kHarmonyComplementary,
                            kHarmonyAnalogousThree};
      const int kind = kinds[id - kHitSingle];
      const SpaceTheme c = CurrentTheme();
      if (c.harmony != kind) ApplyChange(c, c.WithHarmony(kind));
      return;
    }
    case kHitPrevious:
    case kHitNext:
      page_ = std::clamp(page_ + (id == kHitNext ? 1 : -1), 0, PageCount() - 1);
      hoveredSwatch_ = -1;
      Relayout();
      Invalidate();
      return;
    case kHitReset:
      if (snapshotValid_) {
        snapshotValid_ = false;
        ApplyTheme(snapshot_);
      }
      return;
    case kHitSave:
      if (snapshotValid_) SaveCurrentTheme();
      return;
    default:
      break;
  }
  if (id >= kHitSwatch && id < kHitDelete) {
    ApplySwatch(id - kHitSwatch);
  } else if (id >= kHitDelete) {
    const int i = id - kHitDelete;
    if (i == hoveredSwatch_ && Now() - hoveredAt_ >= kDeleteHoverMs) {
      DeleteSavedTheme(i);
    } else {
      ApplySwatch(i);
    }
  }
}

void IxoSpaceThemePanel::BeginDrag(POINT point, int target) {
  glideTimer_.Stop();
  animating_ = false;
  before_ = CurrentTheme();
  working_ = before_;
  press_ = point;
  grabbed_ = -1;
  moved_ = false;
  previewed_ = false;
  dragTarget_ = target;
  dragging_ = true;
  capture_ = MouseCapture(this);
  if (target != kDragWheel) DragTo(point);
}

void IxoSpaceThemePanel::DragTo(POINT point) {
  SpaceTheme candidate;
  if (dragTarget_ != kDragWheel) {
    const RECT& r = dragTarget_ == kDragNoise ? layout_.noise : layout_.intensity;
    const double h = r.bottom - r.top;
    const double width = std::max((r.right - r.left) - h, 1.0);
    const double v = std::clamp((point.x - r.left - h / 2.0) / width, 0.0, 1.0);
    candidate = dragTarget_ == kDragNoise ? before_.WithNoise(v) : before_.WithOpacity(v);
  } else {
    const RECT& a = layout_.points;
    const double aw = std::max(a.right - a.left, 1L);
    const double ah = std::max(a.bottom - a.top, 1L);
    if (std::hypot(point.x - press_.x, point.y - press_.y) >= Scale(3)) moved_ = true;
    if (grabbed_ < 0) {
      if (!moved_) return;
      double best = Scale(20) + 0.5;
      for (int i = 0; i < before_.ColorCount(); ++i) {
        const WheelPoint p = before_.WheelPosition(i);
        const double cx = a.left + (a.right - a.left) * p.x;
        const double cy = a.top + (a.bottom - a.top) * p.y;
        const double d = std::hypot(press_.x - cx, press_.y - cy);
        if (d <= best) {
          best = d;
          grabbed_ = i;
          grabbedUnit_ = p;
        }
      }
      if (grabbed_ < 0) return;
    }
    const WheelPoint unit{(point.x - press_.x) / aw + grabbedUnit_.x,
                          (point.y - press_.y) / ah + grabbedUnit_.y};
    candidate = before_.WithWheelPoint(grabbed_, unit, /*snapToCentre=*/true);
  }
  if (SameTheme(candidate, working_)) return;
  working_ = candidate;
  previewed_ = true;
  SendTheme(candidate, /*preview=*/true);
  Invalidate();
}

void IxoSpaceThemePanel::EndDrag(POINT point) {
  SpaceTheme t = working_;
  bool glide = false;
  if (dragTarget_ == kDragWheel) {
    DragTo(point);
    t = working_;
    if (grabbed_ < 0 && !moved_) {
      const RECT& a = layout_.points;
      const WheelPoint unit{(point.x - a.left) / static_cast<double>(std::max(a.right - a.left, 1L)),
                            (point.y - a.top) / static_cast<double>(std::max(a.bottom - a.top, 1L))};
      t = before_.WithWheelPoint(0, unit, /*snapToCentre=*/true);
      glide = true;
    }
  }
  dragging_ = false;
  capture_.Release();
  if (!SameTheme(t, before_)) {
    ApplyChange(before_, t);
  } else if (previewed_) {
    SendTheme(before_, /*preview=*/false);
    Relayout();
    Invalidate();
  }
  if (glide && !SameTheme(t, before_)) StartGlide(before_);
  if (!dismissPending_ && GetActiveWindow() == Hwnd()) return;
  dismissPending_ = false;
  DismissNow();  // May delete this.
}

void IxoSpaceThemePanel::OnCaptureLost() {
  if (!dragging_) return;
  const SpaceTheme t = working_;
  dragging_ = false;
  capture_.Release();
  if (grabbed_ >= 0 || dragTarget_ != kDragWheel) ApplyChange(before_, t);
  if (dismissPending_) {
    dismissPending_ = false;
    DismissNow();  // May delete this.
  }
}

LRESULT IxoSpaceThemePanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                      bool* handled) {
  if (dragging_ && (message == WM_MOUSEMOVE || message == WM_LBUTTONUP)) {
    const POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    *handled = true;
    if (message == WM_MOUSEMOVE) {
      DragTo(point);
    } else {
      EndDrag(point);  // May delete this.
    }
    return 0;
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoSpaceThemePanel::OnMouseWheel(int delta, POINT /*point*/) {
  if (expanded_) return;
  const int old = scroll_;
  scroll_ += (delta * Scale(28)) / -120;
  ClampScroll();
  if (scroll_ == old) return;
  Relayout();
  Invalidate();
}

bool IxoSpaceThemePanel::OnKeyDown(UINT virtualKey) {
  if (expanded_) {
    const SpaceTheme c = CurrentTheme();
    switch (virtualKey) {
      case VK_LEFT:
        ApplyChange(c, c.WithHueShift(-1.0 / 360.0));
        return true;
      case VK_RIGHT:
        ApplyChange(c, c.WithHueShift(1.0 / 360.0));
        return true;
      case VK_UP:
        ApplyChange(c, c.WithOpacity(c.opacity + 0.05));
        return true;
      case VK_DOWN:
        ApplyChange(c, c.WithOpacity(c.opacity - 0.05));
        return true;
      default:
        break;
    }
  }
  return IxoPopover::OnKeyDown(virtualKey);
}

void IxoSpaceThemePanel::OnHoverChanged(int newIndex, int /*oldIndex*/) {
  int swatch = -1;
  if (newIndex >= 0 && newIndex < static_cast<int>(HitRects().size())) {
    const int id = HitRects()[static_cast<size_t>(newIndex)].id;
    if (id >= kHitDelete) {
      swatch = id - kHitDelete;
    } else if (id >= kHitSwatch) {
      swatch = id - kHitSwatch;
    }
  }
  if (swatch != hoveredSwatch_) {
    hoveredSwatch_ = swatch;
    hoveredAt_ = Now();
  }
  Invalidate();
}

void IxoSpaceThemePanel::OnDismissRequested() {
  if (dragging_) {
    dismissPending_ = true;
    return;
  }
  DismissNow();
}

void IxoSpaceThemePanel::DismissNow() { IxoPopover::Dismiss(); }

void IxoSpaceThemePanel::OnDestroy() {
  glideTimer_.Stop();
  NoteDismissedPopover(owner());
  std::function<void()> close = std::move(onClose_);
  onClose_ = nullptr;
  if (close) close();
}

}  // namespace ixo_client
