// The editor's gestures, its in-place text box, the selection commands and
// the label routines of its toolbar.
#include "ixo_screenshot_editor.h"

#include <commctrl.h>
#include <d2d1.h>
#include <dwrite.h>

#include <algorithm>
#include <cmath>

#include "ixo_screenshot_area_overlay.h"
#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// Turns pointer positions into edits of annotations or the crop, runs commands on the selected
// annotations, and measures and draws toolbar text with DirectWrite. OnLButtonDown chooses a
// gesture and stores the state at the press, UpdateGesture applies each later position, and
// OnLButtonUp or CancelGesture ends it. Annotations and the crop are kept in image coordinates,
// handles and mouse points in client pixels, with origin and zoom linking the two. The selection
// commands take a snapshot before editing and give it to Commit afterwards. Whoever gets a label
// format from the helper below must release it.
IDWriteTextFormat* LabelFormat(IDWriteFactory* factory, const wchar_t* family, float size,
                               bool bold) {
  IDWriteTextFormat* format = nullptr;
  if (!factory ||
      FAILED(factory->CreateTextFormat(family, nullptr,
                                       bold ? DWRITE_FONT_WEIGHT_SEMI_BOLD
                                            : DWRITE_FONT_WEIGHT_NORMAL,
                                       DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size,
                                       L"", &format))) {
    return nullptr;
  }
  format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  return format;
}

}  // namespace

// The order of the points matters, because OnLButtonDown stores an index into this list as the
// handle. An arrow gives its start, then its end; a text box gives its left and right sides; other
// kinds give eight points clockwise from the top left, matching the rows of kEdges in
// UpdateGesture.
std::vector<POINT> IxoScreenshotEditor::HandlePoints(const ScreenshotAnnotation& a) const {
  // With origin (10, 20) and zoom 2, image point (30, 5) becomes client point (70, 30).
  // UpdateGesture applies the inverse to the mouse position.
  auto toClient = [&](PointD p) {
    return POINT{static_cast<LONG>(std::lround(origin.x + zoom * p.x)),
                 static_cast<LONG>(std::lround(origin.y + zoom * p.y))};
  };
  if (a.kind == AnnotationKind::kArrow) return {toClient(a.start), toClient(a.end)};
  const RectD b = AnnotationBounds(a);
  const POINT p0 = toClient({b.left, b.top});
  const POINT p1 = toClient({b.right, b.bottom});
  const LONG left = std::min(p0.x, p1.x), right = std::max(p0.x, p1.x);
  const LONG top = std::min(p0.y, p1.y), bottom = std::max(p0.y, p1.y);
  const LONG mx = (left + right) / 2, my = (top + bottom) / 2;
  if (a.kind == AnnotationKind::kText) return {{left, my}, {right, my}};
  return {{left, top},     {mx, top},    {right, top}, {right, my},
          {right, bottom}, {mx, bottom}, {left, bottom}, {left, my}};
}

// Relies on OnLButtonDown having set pressPoint, lastPoint and the start state of the running
// gesture. It is called for each mouse move and once more at the button's release, so a repeated
// position must do no harm.
void IxoScreenshotEditor::UpdateGesture(int x, int y) {
  const PointD p{(x - origin.x) / zoom, (y - origin.y) / zoom};
  const BgraImage& image = *document->Current().image;
  const RectD imageRect{0, 0, static_cast<double>(image.width), static_cast<double>(image.height)};
  // Which edges each handle moves: left, top, right, bottom.
  static const bool kEdges[8][4] = {{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0},
                                    {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}};
  // Handle 2 moves top and right: a rectangle from (10, 10) to (50, 40) with the pointer at (70,
  // 5) becomes (10, 5) to (70, 40). The edges can cross when the pointer passes the opposite side,
  // so left may exceed right in the result.
  auto moveEdges = [&](RectD r) {
    if (handle < 0 || handle > 7) return r;
    const bool* e = kEdges[handle];
    if (e[0]) r.left = p.x;
    if (e[1]) r.top = p.y;
    if (e[2]) r.right = p.x;
    if (e[3]) r.bottom = p.y;
    return r;
  };
  switch (gesture) {
    case kGestureDraw: {
      ScreenshotAnnotation* a = document->Find(drawingId);
      if (!a) break;
      if (a->kind == AnnotationKind::kArrow) {
        a->end = p;
      } else if (a->kind == AnnotationKind::kFreehand) {
        const PointD last = a->points.empty() ? pressPoint : a->points.back();
        // The distance is measured in screen pixels, so the density of points follows what the
        // user sees. At zoom 4 a step of 0.3 image pixels is 1.2 on screen and is skipped, while
        // 0.5 is 2 and is kept.
        if (std::hypot(p.x - last.x, p.y - last.y) * zoom >= 1.5) a->points.push_back(p);
      } else {
        const RectD r = NormalizeRect(pressPoint, p);
        a->corner1 = {r.left, r.top};
        a->corner2 = {r.right, r.bottom};
      }
      break;
    }
    // Moves add up step by step from lastPoint, unlike resizing. A second call with the same
    // position adds zero.
    case kGestureMove:
      for (uint64_t id : selection)
        if (ScreenshotAnnotation* a = document->Find(id))
          TranslateAnnotation(a, p.x - lastPoint.x, p.y - lastPoint.y);
      break;
    case kGestureResize: {
      ScreenshotAnnotation* a = document->Find(resizeStart.id);
      if (!a) break;
      // Every step starts again from the press, so nothing drifts.
      *a = resizeStart;
      if (a->kind == AnnotationKind::kArrow) {
        (handle == 0 ? a->start : a->end) = p;
        break;
      }
      const RectD from = AnnotationBounds(*a);
      MapAnnotation(a, from, moveEdges(from));
      // A new width can wrap the text differently, so the height is computed again from the
      // resized box.
      if (a->kind == AnnotationKind::kText)
        a->corner2.y = a->corner1.y + TextBoxHeight(renderer.get(), *a);
      break;
    }
    case kGestureMarquee: {
      marquee = NormalizeRect(pressPoint, p);
      // Starting from the selection at the press on each step lets annotations drop out again when
      // the marquee shrinks, while those kept with Shift stay. The search avoids adding an id
      // twice.
      selection = marqueeBase;
      for (uint64_t id : document->IdsInRect(marquee))
        if (std::find(selection.begin(), selection.end(), id) == selection.end())
          selection.push_back(id);
      break;
    }
    case kGestureCropNew:
      crop = ClampRect(NormalizeRect(pressPoint, p), imageRect);
      break;
    case kGestureCropMove: {
      // Limits the shift, not the rectangle, so the crop keeps its size at the image border. For a
      // crop from 10 to 60 in an image 100 wide, a shift of 50 becomes 40 and a shift of -25
      // becomes -10.
      auto limit = [](double d, double nearEdge, double farEdge, double size) {
        const double upper = size - farEdge;
        return d > upper ? upper : std::max(d, -nearEdge);
      };
      const double dx = limit(p.x - pressPoint.x, cropAtPress.left, cropAtPress.right, imageRect.right);
      const double dy =
          limit(p.y - pressPoint.y, cropAtPress.top, cropAtPress.bottom, imageRect.bottom);
      crop = RectD{cropAtPress.left + dx, cropAtPress.top + dy, cropAtPress.right + dx,
                   cropAtPress.bottom + dy};
      break;
    }
    case kGestureCropResize: {
      // Dragging an edge past its opposite is allowed here: the rectangle is put back in order
      // before it is clamped to the image.
      const RectD moved = moveEdges(cropAtPress);
      crop = ClampRect(NormalizeRect({moved.left, moved.top}, {moved.right, moved.bottom}),
                       imageRect);
      break;
    }
    default:
      break;
  }
  // Must come after the switch, since the move case needs the previous position to work out its
  // step.
  lastPoint = p;
  Invalidate();
}

// Reads the live cursor position, because WM_SETCURSOR carries no coordinates. Hit areas and the
// toolbar band win over the tool's own cursor.
const wchar_t* IxoScreenshotEditor::CursorForPoint() const {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(Hwnd(), &p);
  if (HitTest(p) >= 0 || p.y >= toolbarTop) return IDC_HAND;
  if (tool == kEditorToolSelect) return IDC_ARROW;
  if (tool == kEditorToolText) return IDC_IBEAM;
  return IDC_CROSS;
}

// The early return keeps the Delete key from committing an unchanged document when nothing is
// selected. The ids are cleared at the end because they no longer name anything in the document.
void IxoScreenshotEditor::DeleteSelection() {
  if (selection.empty()) return;
  DocumentState before = document->Snapshot();
  document->Remove(selection);
  document->Commit(std::move(before));
  selection.clear();
  Invalidate();
}

void IxoScreenshotEditor::DuplicateSelection() {
  if (selection.empty()) return;
  DocumentState before = document->Snapshot();
  // The selection moves to the new copies, so a following drag or arrow key acts on them and
  // leaves the originals in place.
  selection = document->Duplicate(selection, 12);
  document->Commit(std::move(before));
  Invalidate();
}

// Returns false only for an empty selection, which OnKeyDown takes as the sign to zoom instead.
// Annotations that cannot be stepped still count as handled.
bool IxoScreenshotEditor::StepSelectionSize(double delta) {
  if (selection.empty()) return false;
  DocumentState before = document->Snapshot();
  for (uint64_t id : selection) {
    ScreenshotAnnotation* a = document->Find(id);
    if (a && StepAnnotationSize(a, delta) && a->kind == AnnotationKind::kText)
      a->corner2.y = a->corner1.y + TextBoxHeight(renderer.get(), *a);
  }
  document->Commit(std::move(before));
  Invalidate();
  return true;
}

// Falls back to an estimate when DirectWrite fails at any step: five characters at size 12 give 12
// * 5 * 0.6 = 36. The layout box is very wide and wrapping is off, so the measured width is that
// of the text itself.
float IxoScreenshotEditor::MeasureLabel(const std::wstring& text, float size, bool bold) const {
  const float estimate = size * static_cast<float>(text.size()) * 0.6f;
  IDWriteFactory* factory = renderer ? renderer->dwriteFactory : nullptr;
  IDWriteTextFormat* format = LabelFormat(factory, DirectWriteFamilyFor(L"Segoe UI").c_str(), size, bold);
  if (!format) return estimate;
  IDWriteTextLayout* layout = nullptr;
  float width = estimate;
  if (SUCCEEDED(factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format,
                                          10000.0f, 100.0f, &layout))) {
    DWRITE_TEXT_METRICS metrics{};
    if (SUCCEEDED(layout->GetMetrics(&metrics))) width = metrics.widthIncludingTrailingWhitespace;
    layout->Release();
  }
  format->Release();
  return width;
}

void IxoScreenshotEditor::DrawLabel(ID2D1SolidColorBrush* brush, const std::wstring& text,
                                    const RECT& rect, float size, bool bold, bool icon) const {
  IDWriteFactory* factory = renderer ? renderer->dwriteFactory : nullptr;
  IDWriteTextFormat* format =
      LabelFormat(factory, DirectWriteFamilyFor(icon ? IconFontFace() : L"Segoe UI").c_str(), size, bold);
  // The format can exist without a render target, so it has to be released on this path too.
  if (!format || !renderTarget) {
    if (format) format->Release();
    return;
  }
  renderTarget->DrawText(text.c_str(), static_cast<UINT32>(text.size()), format,
                         D2D1::RectF(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                     static_cast<float>(rect.right),
                                     static_cast<float>(rect.bottom)),
                         brush, D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
  format->Release();
}

}  // namespace ixo_client
