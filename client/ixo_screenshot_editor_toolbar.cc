// The editor's floating toolbar (or the crop bar in its place), the property
// bar above it and the zoom control, painted last in every frame; each
// button becomes a hit rectangle carrying its command number.
#include "ixo_screenshot_editor.h"

#include <d2d1.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ixo_i18n.h"
#include "ixo_screenshot_annotation_renderer.h"

namespace ixo_client {
namespace {

// Written as 0xAARRGGBB. A swatch's position is added to kEditorCommandColorFirst, so reordering
// changes what each command number means, and the property bar's loop and width count on six
// entries.
constexpr uint32_t kSwatches[] = {0xFFF21F1F, 0xFFF5B326, 0xFF40A652,
                                  0xFF4073F5, 0xFF26262B, 0xFFFFFFFF};
// Both preset lists need five entries, as one loop walks either of them and sends the position as
// an offset from kEditorCommandPresetFirst. The values are multiplied by annotationScale before
// they are compared with a stroke or font size.
constexpr double kStrokePresets[] = {2.5, 4, 8, 16, 32};
constexpr double kTextPresets[] = {15, 24, 44, 60, 80};

struct ToolEntry {
  const char* key;
  wchar_t letter;
};
// The position is also the tool number: PaintToolbar compares it with the editor's tool and passes
// it to ToolIcon. The order must therefore follow the kEditorTool constants, or buttons would show
// another tool's icon.
constexpr ToolEntry kTools[8] = {
    {"browser.screenshot.select", L'V'},    {"browser.screenshot.arrow", L'A'},
    {"browser.screenshot.freehand", L'P'},  {"browser.screenshot.text", L'T'},
    {"browser.screenshot.rectangle", L'R'}, {"browser.screenshot.ellipse", L'O'},
    {"browser.screenshot.mosaic", L'M'},    {"browser.screenshot.crop", L'C'}};

constexpr int kRoleButton = 1;
constexpr int kRoleCheck = 2;

D2D1_COLOR_F FromColorRef(COLORREF c, float alpha = 1.0f) {
  return D2D1::ColorF(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, alpha);
}

// The alpha sits in the top byte, unlike in a COLORREF, which also keeps red lowest. 0xFFF5B326
// gives red 245/255, green 179/255, blue 38/255 and alpha 1.
D2D1_COLOR_F FromArgb(uint32_t c) {
  return D2D1::ColorF(((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
                      (c >> 24) / 255.0f);
}

D2D1_RECT_F F(const RECT& r) {
  return D2D1::RectF(static_cast<float>(r.left), static_cast<float>(r.top),
                     static_cast<float>(r.right), static_cast<float>(r.bottom));
}

RECT Box(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

// Paints one frame and registers its buttons on the way. Everything is drawn with a single
// borrowed brush, so each Colour call holds until the next one; helpers such as Bar and ButtonBack
// leave their own colour behind, and callers must set theirs afterwards.
class ToolbarPainter {
 public:
  ToolbarPainter(IxoScreenshotEditor* editor, ID2D1SolidColorBrush* brush)
      : e_(*editor), target_(editor->renderTarget), brush_(brush), p_(editor->palette()) {
    // The icons are laid out in units around a button's centre, and this is the number of pixels
    // in one unit.
    u_ = static_cast<float>(e_.Scale(1));
  }

  // Places the bar 16 units above the bottom edge, centred, and adds the zoom control in both
  // modes. In crop mode no tool, history or save button is registered.
  void Run() {
    RECT client{};
    GetClientRect(e_.Hwnd(), &client);
    const bool cropMode = e_.tool == kEditorToolCrop;
    const int height = S(44);
    const int bottom = client.bottom - S(16);
    const int top = bottom - height;
    if (cropMode) {
      PaintCropBar(client, top, height);
    } else {
      // Must add up to the steps PaintToolbar takes: eight tools, a gap, undo and redo, a gap,
      // save. At scale 1 that is 390, so a client 1000 wide puts the left edge at 305.
      const int width =
          S(6) + 8 * S(32) + S(13) + 2 * S(32) + S(13) + S(32) + S(6);
      const int left = (client.right - client.left - width) / 2;
      PaintToolbar(Box(left, top, width, height));
    }
    PaintZoom(client);
  }

 private:
  int S(int v) const { return e_.Scale(v); }

  void Colour(const D2D1_COLOR_F& c) { brush_->SetColor(c); }

  // Registers the button's hit rectangle; the index it gets tells its hover.
  bool Register(const RECT& r, int id, const std::wstring& name, bool current, bool enabled) {
    // The index is the list's length before the button joins it. The hover index is compared by
    // position, so highlights stay right between frames as long as buttons are registered in the
    // same order. A disabled button is registered too but doesn't report a hover.
    const int index = static_cast<int>(e_.HitRects().size());
    e_.AddHitRect(r, id, name, current ? kRoleCheck : kRoleButton, current, enabled, false);
    return enabled && e_.hover_index() == index;
  }

  // Background of a button by its state; answers the colour of its content.
  D2D1_COLOR_F ButtonBack(const RECT& r, bool current, bool hovered, bool enabled) {
    const float radius = static_cast<float>(S(8));
    const D2D1_ROUNDED_RECT shape = D2D1::RoundedRect(F(r), radius, radius);
    // The current state wins over hover and ignores enabled, so a caller that may pass both must
    // decide beforehand, as the crop bar does with canApply.
    if (current) {
      Colour(FromColorRef(p_.accent));
      target_->FillRoundedRectangle(shape, brush_);
      return FromColorRef(p_.onAccent);
    }
    if (hovered) {
      Colour(FromColorRef(p_.ink, 0.08f));
      target_->FillRoundedRectangle(shape, brush_);
    }
    return FromColorRef(p_.text, enabled ? 1.0f : 0.35f);
  }

  void Bar(const RECT& r, bool shadow) {
    // Half the height as radius makes the ends full semicircles.
    const float radius = (r.bottom - r.top) / 2.0f;
    // The shadow goes first, so that the bar covers all of it but the strip that sticks out below.
    if (shadow) {
      RECT down = r;
      OffsetRect(&down, 0, S(2));
      Colour(D2D1::ColorF(0, 0, 0, 0.12f));
      target_->FillRoundedRectangle(D2D1::RoundedRect(F(down), radius, radius), brush_);
    }
    const D2D1_ROUNDED_RECT shape = D2D1::RoundedRect(F(r), radius, radius);
    Colour(p_.dark ? FromColorRef(RGB(44, 44, 46)) : FromColorRef(RGB(251, 251, 251)));
    target_->FillRoundedRectangle(shape, brush_);
    Colour(FromColorRef(p_.ink, 0.1f));
    target_->DrawRoundedRectangle(shape, brush_, 1.0f);
  }

  void Separator(int x, int top, int bottom) {
    Colour(FromColorRef(p_.ink, 0.12f));
    // Half a pixel puts the one-pixel line on the middle of a pixel column instead of across two,
    // where antialiasing would blur it.
    const float fx = x + 0.5f;
    target_->DrawLine(D2D1::Point2F(fx, static_cast<float>(top)),
                      D2D1::Point2F(fx, static_cast<float>(bottom)), brush_, 1.0f);
  }

  void Glyph(wchar_t glyph, const RECT& r, int size) {
    e_.DrawLabel(brush_, std::wstring(1, glyph), r, static_cast<float>(S(size)), false, true);
  }

  // Converts icon units, with y growing downwards, to target pixels. In a button from 100 to 132
  // the centre is 116, so x = -6 gives 110 when a unit is one pixel and 104 when it is two.
  D2D1_POINT_2F At(const RECT& r, float x, float y) const {
    const float cx = (r.left + r.right) / 2.0f;
    const float cy = (r.top + r.bottom) / 2.0f;
    return D2D1::Point2F(cx + x * u_, cy + y * u_);
  }

  void Line(const RECT& r, float x0, float y0, float x1, float y1, float width) {
    target_->DrawLine(At(r, x0, y0), At(r, x1, y1), brush_, width * u_);
  }

  // Answers null without a renderer or factory, or when creation fails. Otherwise the caller owns
  // the geometry and must release it.
  ID2D1PathGeometry* NewPath() const {
    ID2D1Factory* factory = e_.renderer ? e_.renderer->d2dFactory : nullptr;
    ID2D1PathGeometry* path = nullptr;
    if (!factory || FAILED(factory->CreatePathGeometry(&path))) return nullptr;
    return path;
  }

  // Strokes with whatever colour the brush holds, so the caller sets it from ButtonBack first. An
  // unknown tool number draws nothing.
  void ToolIcon(int tool, const RECT& r) {
    const float w = 1.6f;
    switch (tool) {
      case kEditorToolSelect: {
        static const float kPointer[7][2] = {{-4, -7}, {-4, 6},   {-0.8f, 3}, {1.6f, 8},
                                             {3.4f, 7.2f}, {1, 2.2f}, {5.4f, 2.2f}};
        ID2D1PathGeometry* path = NewPath();
        ID2D1GeometrySink* sink = nullptr;
        // The geometry can be drawn after its sink has closed successfully. If any step fails the
        // button merely lacks its icon, and sink and path are still released.
        if (path && SUCCEEDED(path->Open(&sink))) {
          sink->BeginFigure(At(r, kPointer[0][0], kPointer[0][1]), D2D1_FIGURE_BEGIN_HOLLOW);
          for (int i = 1; i < 7; ++i) sink->AddLine(At(r, kPointer[i][0], kPointer[i][1]));
          sink->EndFigure(D2D1_FIGURE_END_CLOSED);
          if (SUCCEEDED(sink->Close())) target_->DrawGeometry(path, brush_, w * u_);
          sink->Release();
        }
        if (path) path->Release();
        break;
      }
      case kEditorToolArrow:
        Line(r, -6, 6, 6, -6, w);
        Line(r, 6, -6, 0, -6, w);
        Line(r, 6, -6, 6, 0, w);
        break;
      case kEditorToolFreehand: {
        // The S curve as short separate lines: Wine strokes the joints of a
        // curved path with spikes.
        static const float kCurves[2][4][2] = {{{-7, 4}, {-4, -6}, {-1, -6}, {0, 0}},
                                               {{0, 0}, {1, 6}, {4, 6}, {7, -4}}};
        constexpr int kSteps = 8;
        // Two cubic Bézier curves that meet at the centre, each cut into eight lines. The factors
        // a, b, d and e weigh the four control points and add up to 1: halfway they are 0.125,
        // 0.375, 0.375 and 0.125, which puts the first curve at (-2.75, -4).
        for (const auto& c : kCurves) {
          float px = c[0][0], py = c[0][1];
          for (int i = 1; i <= kSteps; ++i) {
            const float t = static_cast<float>(i) / kSteps, s = 1 - t;
            const float a = s * s * s, b = 3 * s * s * t, d = 3 * s * t * t, e = t * t * t;
            const float x = a * c[0][0] + b * c[1][0] + d * c[2][0] + e * c[3][0];
            const float y = a * c[0][1] + b * c[1][1] + d * c[2][1] + e * c[3][1];
            Line(r, px, py, x, y, w);
            px = x;
            py = y;
          }
        }
        break;
      }
      case kEditorToolText:
        Line(r, -6, -6, 6, -6, 1.92f);
        Line(r, 0, -6, 0, 7, 1.92f);
        break;
      case kEditorToolRectangle: {
        const D2D1_POINT_2F a = At(r, -7, -5.5f);
        const D2D1_POINT_2F b = At(r, 7, 5.5f);
        target_->DrawRoundedRectangle(
            D2D1::RoundedRect(D2D1::RectF(a.x, a.y, b.x, b.y), 1.5f * u_, 1.5f * u_), brush_,
            w * u_);
        break;
      }
      case kEditorToolEllipse:
        target_->DrawEllipse(D2D1::Ellipse(At(r, 0, 0), 7 * u_, 5.5f * u_), brush_, w * u_);
        break;
      case kEditorToolBlur:
        // A checkerboard of nine cells, 4 units wide, from -6 to 6. Cells with an even row plus
        // column are filled, the other four outlined; the inset of half a unit keeps their stroke
        // inside the cell.
        for (int row = 0; row < 3; ++row) {
          for (int col = 0; col < 3; ++col) {
            const D2D1_POINT_2F a = At(r, -6.0f + 4 * col, -6.0f + 4 * row);
            const D2D1_POINT_2F b = At(r, -2.0f + 4 * col, -2.0f + 4 * row);
            if ((row + col) % 2 == 0) {
              target_->FillRectangle(D2D1::RectF(a.x, a.y, b.x, b.y), brush_);
            } else {
              const float in = 0.5f * u_;
              target_->DrawRectangle(D2D1::RectF(a.x + in, a.y + in, b.x - in, b.y - in), brush_,
                                     1.0f * u_);
            }
          }
        }
        break;
      case kEditorToolCrop:
        Line(r, -4, -8, -4, 4, w);
        Line(r, -4, 4, 8, 4, w);
        Line(r, -8, -4, 4, -4, w);
        Line(r, 4, -4, 4, 8, w);
        break;
      default:
        break;
    }
  }

  // Lays out one row from left to right, with x as the running left edge. Any button added here
  // must also be counted in the width Run computes.
  void PaintToolbar(const RECT& bar) {
    Bar(bar, true);
    const int size = S(32);
    const int rowTop = bar.top + S(6);
    int x = bar.left + S(6);
    for (int i = 0; i < 8; ++i) {
      const RECT r = Box(x, rowTop, size, size);
      const bool current = e_.tool == i;
      const std::wstring name = std::wstring(I18nString(kTools[i].key)) + L" (" +
                                kTools[i].letter + L")";
      // Registering comes before painting because it yields the hover state that ButtonBack needs.
      const bool hovered = Register(r, kEditorCommandToolFirst + i, name, current, true);
      Colour(ButtonBack(r, current, hovered, true));
      ToolIcon(i, r);
      x += size;
    }
    // The line stands in the middle of the 13-unit gap, which the next step then skips.
    Separator(x + S(13) / 2, rowTop + S(7), rowTop + size - S(7));
    x += S(13);
    const bool canUndo = e_.document->UndoDepth() > 0;
    const bool canRedo = e_.document->RedoDepth() > 0;
    const struct {
      int id;
      const char* key;
      wchar_t glyph;
      bool enabled;
    } history[2] = {{kEditorCommandUndo, "browser.screenshot.undo", 0xE7A7, canUndo},
                    {kEditorCommandRedo, "browser.screenshot.redo", 0xE7A6, canRedo}};
    for (const auto& h : history) {
      const RECT r = Box(x, rowTop, size, size);
      const bool hovered = Register(r, h.id, I18nString(h.key), false, h.enabled);
      Colour(ButtonBack(r, false, hovered, h.enabled));
      Glyph(h.glyph, r, 15);
      x += size;
    }
    Separator(x + S(13) / 2, rowTop + S(7), rowTop + size - S(7));
    x += S(13);
    const RECT save = Box(x, rowTop, size, size);
    e_.saveButtonRect = save;
    const bool hovered =
        Register(save, kEditorCommandSave, I18nString("browser.screenshot.export"), false, true);
    Colour(ButtonBack(save, false, hovered, true));
    Glyph(0xE74E, save, 15);
    // Unsaved changes show as an accent dot in the button's upper right corner: for a button at
    // (0, 0) and scale 1 it is centred on (25, 7) with radius 3.
    if (e_.document->IsDirty()) {
      Colour(FromColorRef(p_.accent));
      const float r = static_cast<float>(S(3));
      target_->FillEllipse(
          D2D1::Ellipse(D2D1::Point2F(static_cast<float>(save.right - S(7)),
                                      static_cast<float>(save.top + S(7))),
                        r, r),
          brush_);
    }
    // Set before the property bar is painted, since that bar replaces the value with its own
    // higher top when it appears and leaves it alone when it returns early.
    e_.toolbarTop = bar.top;
    PaintPropertyBar(bar);
  }

  // Shows the colours, sizes and fill that apply to the selection or, without one, to the next
  // annotation. The blur tool has no such bar, and the select tool gets one when something other
  // than a blur is selected.
  void PaintPropertyBar(const RECT& toolbar) {
    const int tool = e_.tool;
    if (tool == kEditorToolBlur || tool == kEditorToolCrop) return;
    const ScreenshotAnnotation* first = nullptr;
    const ScreenshotAnnotation* firstShape = nullptr;
    // Ids the document no longer knows are skipped. For a selection of a blur, a text and an
    // ellipse, first is the text, which supplies colour and size, and firstShape the ellipse,
    // which supplies the fill.
    for (uint64_t id : e_.selection) {
      const ScreenshotAnnotation* a = e_.document->Find(id);
      if (!a) continue;
      if (!first && a->kind != AnnotationKind::kBlur) first = a;
      if (!firstShape &&
          (a->kind == AnnotationKind::kRectangle || a->kind == AnnotationKind::kEllipse)) {
        firstShape = a;
      }
    }
    if (tool == kEditorToolSelect && !first) return;
    const bool textMode = e_.TextMode();
    const bool fillSection =
        tool == kEditorToolRectangle || tool == kEditorToolEllipse || firstShape;
    const int size = S(28);
    // Has to match the steps of x below: 333 at scale 1, or 398 with the fill section. The latter
    // is wider than the toolbar's 390, so the centred bar then starts 4 to the left of it.
    int width = S(6) + 6 * size + S(13) + 5 * size + S(6);
    if (fillSection) width += S(13) + S(52);
    const int height = S(40);
    const int left = toolbar.left + (toolbar.right - toolbar.left - width) / 2;
    const int bottom = toolbar.top - S(8);
    const RECT bar = Box(left, bottom - height, width, height);
    Bar(bar, false);
    e_.toolbarTop = bar.top;

    // A selected annotation's own values win over the editor's defaults; with several selected,
    // the first one decides what is marked.
    const uint32_t currentColor = first ? first->color : e_.color;
    const double currentValue =
        first ? (textMode ? first->fontSize : first->stroke) : (textMode ? e_.fontSize : e_.stroke);
    const bool currentFill = firstShape ? firstShape->fill : e_.fill;
    const int rowTop = bar.top + S(6);
    int x = bar.left + S(6);
    for (int i = 0; i < 6; ++i) {
      const RECT r = Box(x, rowTop, size, size);
      const bool hovered = Register(r, kEditorCommandColorFirst + i,
                                    I18nString("browser.screenshot.color"), false, true);
      // Called for the hover background alone. The returned content colour is dropped because the
      // dot brings its own.
      ButtonBack(r, false, hovered, true);
      const D2D1_ELLIPSE dot = D2D1::Ellipse(
          D2D1::Point2F((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f),
          static_cast<float>(S(8)), static_cast<float>(S(8)));
      Colour(FromArgb(kSwatches[i]));
      target_->FillEllipse(dot, brush_);
      Colour(FromColorRef(p_.ink, 0.25f));
      target_->DrawEllipse(dot, brush_, 1.0f);
      // Compares all four bytes, so a colour outside the list, or one with another alpha, leaves
      // every swatch without a ring.
      if (kSwatches[i] == currentColor) {
        Colour(FromColorRef(p_.accent));
        target_->DrawEllipse(D2D1::Ellipse(dot.point, static_cast<float>(S(11)),
                                           static_cast<float>(S(11))),
                             brush_, 2.0f);
      }
      x += size;
    }
    Separator(x + S(13) / 2, rowTop + S(5), rowTop + size - S(5));
    x += S(13);
    const double* presets = textMode ? kTextPresets : kStrokePresets;
    const wchar_t* presetName =
        I18nString(textMode ? "browser.screenshot.textSize" : "browser.screenshot.width");
    for (int i = 0; i < 5; ++i) {
      const RECT r = Box(x, rowTop, size, size);
      const double v = presets[i];
      // Presets count in scaled units: at an annotationScale of 2, preset 4 is marked for a stroke
      // of 8. The tolerance absorbs floating-point rounding.
      const bool current = std::fabs(e_.annotationScale * v - currentValue) < 0.01;
      const bool hovered = Register(r, kEditorCommandPresetFirst + i, presetName, current, true);
      Colour(ButtonBack(r, current, hovered, true));
      if (textMode) {
        e_.DrawLabel(brush_, std::to_wstring(static_cast<int>(v)), r,
                     static_cast<float>(S(11)), true, false);
      } else {
        // The dot hints at the stroke without being true to size. At scale 1 the presets give
        // radii of 1, 2, 3, 6 and 10; the last would be 11 but for the cap, which is in pixels and
        // doesn't grow with the scale.
        const float radius =
            static_cast<float>(std::min(1 + static_cast<int>(v * S(1) / 3), 10));
        target_->FillEllipse(
            D2D1::Ellipse(D2D1::Point2F((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f),
                          radius, radius),
            brush_);
      }
      x += size;
    }
    if (!fillSection) return;
    Separator(x + S(13) / 2, rowTop + S(5), rowTop + size - S(5));
    x += S(13);
    const RECT r = Box(x, rowTop, S(52), size);
    const std::wstring label = I18nString("browser.screenshot.fill");
    const bool hovered = Register(r, kEditorCommandFill, label, currentFill, true);
    Colour(ButtonBack(r, currentFill, hovered, true));
    e_.DrawLabel(brush_, label, r, static_cast<float>(S(12)), false, false);
  }

  // Unlike the toolbar, this bar gets its width from the measured texts, so it changes with the
  // language and with the crop size shown in the hint.
  void PaintCropBar(const RECT& client, int top, int height) {
    std::wstring hint;
    // With a crop set, the hint is its size rounded to whole numbers: edges at 10.4 and 110.6 read
    // as 100.
    if (e_.crop) {
      hint = std::to_wstring(std::lround(e_.crop->right - e_.crop->left)) + L" \u00D7 " +
             std::to_wstring(std::lround(e_.crop->bottom - e_.crop->top));
    } else {
      hint = I18nString("browser.screenshot.cropHint");
    }
    const std::wstring cancel = I18nString("browser.screenshot.cancelCrop");
    const std::wstring apply = I18nString("browser.screenshot.applyCrop");
    const float textSize = static_cast<float>(S(13));
    // The cast cuts off a fraction of a pixel, which the added padding makes up for. The apply
    // label is measured with the same flag it is drawn with, or its box might not fit.
    const int hintWidth = static_cast<int>(e_.MeasureLabel(hint, textSize, false)) + S(20);
    const int cancelWidth = static_cast<int>(e_.MeasureLabel(cancel, textSize, false)) + S(28);
    const int applyWidth = static_cast<int>(e_.MeasureLabel(apply, textSize, true)) + S(28);
    e_.cropHintWidth = hintWidth;
    e_.cropCancelWidth = cancelWidth;
    e_.cropApplyWidth = applyWidth;
    const int width = S(6) + hintWidth + cancelWidth + S(6) + applyWidth + S(6);
    const int left = (client.right - client.left - width) / 2;
    const RECT bar = Box(left, top, width, height);
    Bar(bar, true);
    e_.toolbarTop = bar.top;
    const int rowTop = bar.top + S(6);
    const int size = S(32);
    int x = bar.left + S(6);
    Colour(FromColorRef(p_.textSecondary));
    e_.DrawLabel(brush_, hint, Box(x, rowTop, hintWidth, size), textSize, false, false);
    x += hintWidth;
    const RECT cancelRect = Box(x, rowTop, cancelWidth, size);
    bool hovered = Register(cancelRect, kEditorCommandCancelCrop, cancel, false, true);
    Colour(ButtonBack(cancelRect, false, hovered, true));
    e_.DrawLabel(brush_, cancel, cancelRect, textSize, false, false);
    x += cancelWidth + S(6);
    const RECT applyRect = Box(x, rowTop, applyWidth, size);
    // Applying needs at least 1 in both directions and no gesture under way, so the button is
    // dimmed while the crop is being dragged.
    const bool canApply = e_.crop && e_.crop->right - e_.crop->left >= 1 &&
                          e_.crop->bottom - e_.crop->top >= 1 && e_.gesture == kGestureNone;
    // The same flag serves as current and enabled, giving the button the accent colour whenever it
    // can be used.
    hovered = Register(applyRect, kEditorCommandApplyCrop, apply, canApply, canApply);
    Colour(ButtonBack(applyRect, canApply, hovered, canApply));
    e_.DrawLabel(brush_, apply, applyRect, textSize, true, false);
  }

  void PaintZoom(const RECT& client) {
    const int width = S(116);
    const int height = S(36);
    const int right = client.right - S(16);
    // The zoom control is 8 units lower in height than the main bar, so half of that lifts it
    // until both share a centre line. At scale 1 it spans 56 to 20 above the client's bottom edge,
    // the bar 60 to 16.
    const int bottom = client.bottom - (S(16) + (S(44) - S(36)) / 2);
    const RECT pill = Box(right - width, bottom - height, width, height);
    e_.zoomPanelRect = pill;
    Bar(pill, false);
    const int size = S(28);
    const int rowTop = pill.top + S(4);
    int x = pill.left + S(4);
    // At 5% and at 800% the matching button turns grey and loses its hover, but keeps its place in
    // the hit list, so the indexes don't shift.
    const bool canOut = e_.zoom > 0.05;
    const bool canIn = e_.zoom < 8;
    RECT r = Box(x, rowTop, size, size);
    bool hovered =
        Register(r, kEditorCommandZoomOut, I18nString("browser.screenshot.zoomOut"), false, canOut);
    Colour(ButtonBack(r, false, hovered, canOut));
    Glyph(0xE71F, r, 12);
    x += size;
    // The percentage doubles as the fit button; a zoom of 0.333 reads 33%.
    r = Box(x, rowTop, S(52), size);
    hovered = Register(r, kEditorCommandFit, I18nString("browser.screenshot.fit"), false, true);
    Colour(ButtonBack(r, false, hovered, true));
    e_.DrawLabel(brush_, std::to_wstring(std::lround(e_.zoom * 100)) + L"%", r,
                 static_cast<float>(S(12)), false, false);
    x += S(52);
    r = Box(x, rowTop, size, size);
    hovered =
        Register(r, kEditorCommandZoomIn, I18nString("browser.screenshot.zoomIn"), false, canIn);
    Colour(ButtonBack(r, false, hovered, canIn));
    Glyph(0xE8A3, r, 12);
  }

  IxoScreenshotEditor& e_;
  ID2D1DCRenderTarget* target_;  // Not owned.
  ID2D1SolidColorBrush* brush_;  // Not owned.
  // A reference like e_, so the palette must last until Run returns.
  const IxoPalette& p_;
  float u_ = 1;
};

}  // namespace

// Must be called between the target's BeginDraw and EndDraw. The hit rectangles are appended and
// not cleared here, so the list has to be emptied before each frame; without a target or brush
// none are added.
void IxoScreenshotEditor::PaintEditorToolbar(ID2D1SolidColorBrush* brush) {
  if (!renderTarget || !brush) return;
  ToolbarPainter(this, brush).Run();
}

}  // namespace ixo_client
