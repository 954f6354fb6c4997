#include "ixo_setup_ui_paint.h"

// gdiplus.h needs the property types that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>

namespace ixo_setup_ui {
namespace {

Gdiplus::Color Argb(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

void PrepareGraphics(Gdiplus::Graphics& g) {
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
}

void AddRoundedPath(Gdiplus::GraphicsPath& path, float x, float y, float w, float h, float d) {
  if (d <= 0) {
    path.AddRectangle(Gdiplus::RectF(x, y, w, h));
    return;
  }
  path.AddArc(x, y, d, d, 180, 90);
  path.AddArc(x + w - d, y, d, d, 270, 90);
  path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
  path.AddArc(x, y + h - d, d, d, 90, 90);
  path.CloseFigure();
}

void FillRectColour(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

RECT Inset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

std::wstring ControlText(HWND window) {
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

void DrawTextLine(HDC dc, const RECT& rect, const std::wstring& text, HFONT font, COLORREF colour,
                  UINT align) {
  RECT r = rect;
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

}  // namespace

void DrawRoundedRect(HDC dc, const RECT& rect, int radius, std::optional<COLORREF> fill,
                     std::optional<COLORREF> outline) {
  if (!EnsureGdiplus()) return;
  Gdiplus::Graphics g(dc);
  if (g.GetLastStatus() != Gdiplus::Ok) return;
  PrepareGraphics(g);
  const float x = static_cast<float>(rect.left), y = static_cast<float>(rect.top);
  const float w = static_cast<float>(rect.right - rect.left), h = static_cast<float>(rect.bottom - rect.top);
  if (w <= 0 || h <= 0) return;
  if (fill) {
    Gdiplus::GraphicsPath path;
    AddRoundedPath(path, x, y, w, h, std::min({2.0f * radius, w, h}));
    Gdiplus::SolidBrush brush(Argb(*fill));
    g.FillPath(&brush, &path);
  }
  if (outline) {
    Gdiplus::GraphicsPath path;
    AddRoundedPath(path, x + 0.5f, y + 0.5f, w - 1, h - 1, std::max(0.0f, std::min({2.0f * (radius - 0.5f), w - 1, h - 1})));
    Gdiplus::Pen pen(Argb(*outline), 1.0f);
    g.DrawPath(&pen, &path);
  }
}

void FillEllipse(HDC dc, const RECT& rect, COLORREF colour) {
  if (!EnsureGdiplus()) return;
  Gdiplus::Graphics g(dc);
  if (g.GetLastStatus() != Gdiplus::Ok) return;
  PrepareGraphics(g);
  Gdiplus::SolidBrush brush(Argb(colour));
  g.FillEllipse(&brush, static_cast<float>(rect.left), static_cast<float>(rect.top),
                static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top));
}

void DrawCheckMark(HDC dc, const RECT& rect, float pen_width, COLORREF colour) {
  if (!EnsureGdiplus()) return;
  Gdiplus::Graphics g(dc);
  if (g.GetLastStatus() != Gdiplus::Ok) return;
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  const float r = (rect.right - rect.left) / 2.0f;
  const float cx = (rect.left + rect.right) / 2.0f, cy = (rect.top + rect.bottom) / 2.0f;
  Gdiplus::Pen pen(Argb(colour), pen_width);
  pen.SetStartCap(Gdiplus::LineCapRound);
  pen.SetEndCap(Gdiplus::LineCapRound);
  pen.SetLineJoin(Gdiplus::LineJoinRound);
  const Gdiplus::PointF points[3] = {{cx - 0.55f * r, cy + 0.05f * r},
                                     {cx - 0.15f * r, cy + 0.45f * r},
                                     {cx + 0.6f * r, cy - 0.4f * r}};
  g.DrawLines(&pen, points, 3);
}

HFONT GlyphFont(int size) {
  PluginState& s = State();
  for (auto& slot : s.glyph_fonts) {
    if (slot.font && slot.size == size) return slot.font;
  }
  for (auto& slot : s.glyph_fonts) {
    if (!slot.font) {
      slot.font = CreateFontW(-Scale(size), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, s.icon_family);
      slot.size = size;
      return slot.font;
    }
  }
  return s.glyph_fonts[0].font;
}

void DrawGlyph(HDC dc, const RECT& rect, wchar_t code_unit, int size, COLORREF colour) {
  RECT r = rect;
  HGDIOBJ old = SelectObject(dc, GlyphFont(size));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, &code_unit, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

bool ShowsFocusCue(const DRAWITEMSTRUCT& item) {
  if (!(item.itemState & ODS_FOCUS) || !State().keyboard_cues) return false;
  const LRESULT ui = SendMessageW(item.hwndItem, WM_QUERYUISTATE, 0, 0);
  return !(ui & UISF_HIDEFOCUS);
}

void PaintButton(const StyledControl& entry, const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& rc = item.rcItem;
  const bool dark = State().dark;
  FillRectColour(dc, rc, Colour(BackgroundColour(entry.background)));
  const std::wstring text = ControlText(item.hwndItem);
  if (entry.kind == ControlKind::kLink) {
    const COLORREF link = Colour(ColourRole::kLink);
    DrawTextLine(dc, rc, text, Font(FontRole::kSmall), link, DT_LEFT);
    if (entry.hover) {
      HGDIOBJ old = SelectObject(dc, Font(FontRole::kSmall));
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      SelectObject(dc, old);
      const int bottom = (rc.top + rc.bottom) / 2 + extent.cy / 2;
      FillRectColour(dc, RECT{rc.left, bottom - 1, rc.left + extent.cx, bottom}, link);
    }
    return;
  }
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  COLORREF fill, text_colour;
  std::optional<COLORREF> outline;
  if (disabled) {
    fill = Colour(ColourRole::kDisabledFill);
    text_colour = Colour(ColourRole::kDisabledText);
  } else if (entry.kind == ControlKind::kButtonDanger) {
    fill = Colour(pressed || entry.hover ? ColourRole::kDangerHover : ColourRole::kDanger);
    text_colour = Colour(ColourRole::kTextOnDanger);
    if (!dark) outline = RGB(0xA6, 0x24, 0x17);
  } else if (entry.kind == ControlKind::kButtonPrimary) {
    fill = Colour(pressed ? ColourRole::kAccentPressed
                          : entry.hover ? ColourRole::kAccentHover : ColourRole::kAccent);
    text_colour = Colour(ColourRole::kTextOnAccent);
    if (!dark) outline = RGB(0x1F, 0x6E, 0x96);
  } else {
    fill = Colour(pressed ? ColourRole::kPressedFill
                          : entry.hover ? ColourRole::kControlFillHover : ColourRole::kControlFill);
    text_colour = Colour(pressed ? ColourRole::kSecondaryText : ColourRole::kPrimaryText);
    outline = Colour(ColourRole::kFieldBorder);
  }
  DrawRoundedRect(dc, rc, Scale(4), fill, outline);
  if (ShowsFocusCue(item)) DrawRoundedRect(dc, Inset(rc, Scale(2)), Scale(3), std::nullopt, text_colour);
  const HFONT font = Font(entry.kind == ControlKind::kButtonSmall ? FontRole::kSmall : FontRole::kBody);
  DrawTextLine(dc, rc, text, font, text_colour, DT_CENTER);
}

void PaintToggleCheckChevron(const StyledControl& entry, const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& rc = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  const COLORREF background = Colour(BackgroundColour(entry.background));
  FillRectColour(dc, rc, background);
  if (entry.kind == ControlKind::kChevron) {
    if (pressed || entry.hover) {
      DrawRoundedRect(dc, rc, Scale(4), Colour(pressed ? ColourRole::kPressedFill : ColourRole::kHoverFill),
                      std::nullopt);
    }
    DrawGlyph(dc, rc, entry.value == 0 ? 0xE70D : 0xE70E, 12, Colour(ColourRole::kPrimaryText));
  } else if (entry.kind == ControlKind::kToggle) {
    const int w = Scale(40), h = Scale(20), knob = Scale(12), gap = Scale(4);
    const int top = (rc.top + rc.bottom - h) / 2;
    const RECT track{rc.left, top, rc.left + w, top + h};
    const int knob_top = top + (h - knob) / 2;
    if (entry.value != 0) {
      DrawRoundedRect(dc, track, h / 2, Colour(entry.hover ? ColourRole::kAccentHover : ColourRole::kAccent),
                      std::nullopt);
      FillEllipse(dc, RECT{track.right - gap - knob, knob_top, track.right - gap, knob_top + knob},
                  Colour(ColourRole::kTextOnAccent));
    } else {
      DrawRoundedRect(dc, track, h / 2, entry.hover ? Colour(ColourRole::kPressedFill) : background,
                      Colour(ColourRole::kSecondaryText));
      FillEllipse(dc, RECT{track.left + gap, knob_top, track.left + gap + knob, knob_top + knob},
                  Colour(ColourRole::kSecondaryText));
    }
  } else {
    const int box = Scale(20);
    const int top = (rc.top + rc.bottom - box) / 2;
    const RECT square{rc.left, top, rc.left + box, top + box};
    if (entry.value != 0) {
      DrawRoundedRect(dc, square, Scale(4), Colour(entry.hover ? ColourRole::kAccentHover : ColourRole::kAccent),
                      std::nullopt);
      DrawCheckMark(dc, Inset(square, Scale(4)), Scale(1) + 0.5f, Colour(ColourRole::kTextOnAccent));
    } else {
      DrawRoundedRect(dc, square, Scale(4), Colour(entry.hover ? ColourRole::kPressedFill : ColourRole::kControlFill),
                      Colour(ColourRole::kSecondaryText));
    }
  }
  if (ShowsFocusCue(item)) DrawRoundedRect(dc, Inset(rc, 1), Scale(4), std::nullopt, Colour(ColourRole::kPrimaryText));
}

namespace {

void PaintMark(HDC dc, const RECT& rc) {
  PluginState& s = State();
  const int size = rc.right - rc.left;
  if (size <= 0) return;
  if (!s.mark_icon || s.mark_size != size) {
    if (s.mark_icon && s.mark_owned) DestroyIcon(s.mark_icon);
    s.mark_icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(103), IMAGE_ICON, size, size, 0));
    s.mark_owned = s.mark_icon != nullptr;
    if (!s.mark_icon && s.installer) {
      s.mark_icon = reinterpret_cast<HICON>(SendMessageW(s.installer, WM_GETICON, ICON_BIG, 0));
    }
    s.mark_size = size;
  }
  if (s.mark_icon) DrawIconEx(dc, rc.left, rc.top, s.mark_icon, size, size, 0, nullptr, DI_NORMAL);
}

}  // namespace

void PaintStaticKind(const StyledControl& entry, const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& rc = item.rcItem;
  FillRectColour(dc, rc, Colour(BackgroundColour(entry.background)));
  switch (entry.kind) {
    case ControlKind::kField:
      DrawRoundedRect(dc, rc, Scale(4), Colour(ColourRole::kEditBackground), Colour(ColourRole::kFieldBorder));
      break;
    case ControlKind::kCard:
      DrawRoundedRect(dc, rc, Scale(4), Colour(ColourRole::kCardBackground), Colour(ColourRole::kCardBorder));
      break;
    case ControlKind::kInfobarWarn:
      DrawRoundedRect(dc, rc, Scale(4), Colour(ColourRole::kWarningBackground), Colour(ColourRole::kWarningBorder));
      break;
    case ControlKind::kOkCircle:
      FillEllipse(dc, rc, Colour(ColourRole::kSuccessBackground));
      DrawCheckMark(dc, Inset(rc, Scale(11)), static_cast<float>(Scale(2)), Colour(ColourRole::kSuccess));
      break;
    case ControlKind::kBlockCircle:
      FillEllipse(dc, rc, Colour(ColourRole::kDisabledFill));
      DrawGlyph(dc, rc, 0xE733, 20, Colour(ColourRole::kPrimaryText));
      break;
    case ControlKind::kGlyph:
      DrawGlyph(dc, rc, static_cast<wchar_t>(entry.value & 0xFFFF), 16,
                entry.colour ? entry.colour : Colour(ColourRole::kPrimaryText));
      break;
    case ControlKind::kSeparator:
      FillRectColour(dc, rc, Colour(ColourRole::kSeparator));
      break;
    case ControlKind::kProgress: {
      DrawRoundedRect(dc, rc, Scale(2), Colour(ColourRole::kProgressTrack), std::nullopt);
      const int filled = MulDiv(rc.right - rc.left, entry.value, 100);
      if (filled > 0) {
        DrawRoundedRect(dc, RECT{rc.left, rc.top, rc.left + filled, rc.bottom}, Scale(2), Colour(ColourRole::kAccent),
                        std::nullopt);
      }
      break;
    }
    case ControlKind::kMark:
      PaintMark(dc, rc);
      break;
    default:
      break;
  }
}

}  // namespace ixo_setup_ui
