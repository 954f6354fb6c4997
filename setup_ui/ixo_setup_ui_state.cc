#include "ixo_setup_ui_state.h"

// gdiplus.h needs the property types that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>
#include <uxtheme.h>

namespace ixo_setup_ui {

PluginState& State() {
  static PluginState state;
  return state;
}

int Scale(int dip) { return MulDiv(dip, State().dpi, 96); }

COLORREF Colour(ColourRole role) { return State().palette[role]; }

HFONT Font(FontRole role) { return State().fonts[static_cast<int>(role)]; }

HBRUSH BackgroundBrush(Background background) {
  PluginState& s = State();
  switch (background) {
    case Background::kCard: return s.card_brush;
    case Background::kWarning: return s.warning_brush;
    case Background::kWindow: break;
  }
  return s.window_brush;
}

StyledControl* FindStyledControl(HWND window) {
  PluginState& s = State();
  if (!window) return nullptr;
  for (int i = 0; i < s.control_count; ++i) {
    if (s.controls[i].window == window) return &s.controls[i];
  }
  return nullptr;
}

StyledControl* AddStyledControl(HWND window) {
  PluginState& s = State();
  if (s.control_count >= kMaxStyledControls) return nullptr;
  StyledControl& entry = s.controls[s.control_count++];
  entry = StyledControl{};
  entry.window = window;
  return &entry;
}

SubclassedWindow* FindSubclassed(HWND window) {
  PluginState& s = State();
  if (!window) return nullptr;
  for (int i = 0; i < s.subclassed_count; ++i) {
    if (s.subclassed[i].window == window) return &s.subclassed[i];
  }
  return nullptr;
}

bool SubclassParent(HWND window) {
  PluginState& s = State();
  if (!window || !IsWindow(window)) return false;
  if (FindSubclassed(window)) return true;
  if (s.subclassed_count >= kMaxSubclassed) return false;
  SubclassedWindow& entry = s.subclassed[s.subclassed_count++];
  entry.window = window;
  // The entry exists before the swap, so the first message already finds it.
  entry.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentWindowProc)));
  return true;
}

bool ApplyControlStyle(HWND control, std::wstring_view spec_text, int value) {
  if (!control) return false;
  const StyleSpec spec = ParseStyleSpec(spec_text);
  if (spec.kind == ControlKind::kGlyph) value = static_cast<int>(spec.code_point);
  StyledControl* entry = FindStyledControl(control);
  if (!entry) entry = AddStyledControl(control);
  if (!entry) return false;
  entry->kind = spec.kind;
  entry->value = value;
  entry->background = spec.background;
  SubclassParent(GetParent(control));
  entry->font = spec.font;
  entry->colour = Colour(spec.colour);

  const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
  if (IsButtonKind(spec.kind)) {
    SetWindowLongPtrW(control, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    const bool small = spec.kind == ControlKind::kButtonSmall || spec.kind == ControlKind::kLink;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(small ? FontRole::kSmall : FontRole::kBody)), TRUE);
    if (!entry->previous) {
      entry->previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonHoverProc)));
    }
  } else if (spec.kind == ControlKind::kText) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(spec.font)), TRUE);
  } else if (spec.kind == ControlKind::kEdit) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(FontRole::kBody)), TRUE);
    SetWindowTheme(control, State().dark ? L"DarkMode_CFD" : L"Explorer", nullptr);
  } else {
    SetWindowLongPtrW(control, GWL_STYLE, (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_OWNERDRAW);
  }
  InvalidateRect(control, nullptr, TRUE);
  return true;
}

bool EnsureGdiplus() {
  PluginState& s = State();
  if (!s.gdiplus_started) {
    Gdiplus::GdiplusStartupInput input;
    s.gdiplus_started = Gdiplus::GdiplusStartup(&s.gdiplus_token, &input, nullptr) == Gdiplus::Ok;
  }
  return s.gdiplus_started;
}

void ResetStateForTesting() {
  PluginState& s = State();
  s.control_count = 0;
  s.subclassed_count = 0;
  s.caption[0] = L'\0';
  s.progress_label = nullptr;
  s.keyboard_cues = false;
  s.installer = nullptr;
  s.dpi = 96;
}

}  // namespace ixo_setup_ui
