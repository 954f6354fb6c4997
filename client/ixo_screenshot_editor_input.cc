// The editor's pointer, wheel and keyboard input: where gestures start and
// end, toolbar clicks, the annotation context menu and the shortcuts.
#include "ixo_screenshot_editor.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_menu_model.h"
#include "ixo_screenshot_annotation_renderer.h"

namespace ixo_client {
namespace {

// Receives the editor's window messages and turns them into gestures, commands and view changes.
// OnMessage handles moves, wheel, focus and the text box's notifications and passes the rest to
// the base class; OnLButtonDown starts a gesture, UpdateGesture follows it, and OnLButtonUp or
// CancelGesture finishes it. The gesture field ties these together: while it is not kGestureNone,
// gestureSnapshot or the saved crop or marquee state holds what is needed to go back. Edits are
// committed with a snapshot taken before them, so the snapshot must come before the first change.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool Contains(const std::vector<uint64_t>& ids, uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The right and bottom edges are outside, as is usual for a RECT.
bool InsideRect(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// Records the pressed hit area first, then leaves canvas handling alone when the press lies on a
// button, the toolbar band or the zoom panel. On the canvas, an open text edit is committed before
// anything is hit-tested or snapshotted, so the gesture starts from the finished text.
void IxoScreenshotEditor::OnLButtonDown(int hitIndex, POINT point) {
  SetFocus(Hwnd());
  pressedHit = hitIndex;
  if (hitIndex >= 0 || point.y >= toolbarTop || InsideRect(zoomPanelRect, point)) return;
  CommitTextEdit();
  const PointD p = ToImage(point);
  pressPoint = p;
  lastPoint = p;
  // Kept for the whole gesture: OnLButtonUp reads it to decide whether the drawing tool stays
  // active, even if the key has been let go by then.
  shiftAtPress = KeyDown(VK_SHIFT);
  // Divided by zoom because the document tests in image coordinates. If Scale(4) is 4, the
  // tolerance at zoom 2 is 2 image pixels, which is still 4 on screen.
  const double hitTolerance = Scale(4) / zoom;
  const int handleTolerance = Scale(8);
  auto nearHandle = [&](POINT h) {
    return std::abs(h.x - point.x) <= handleTolerance && std::abs(h.y - point.y) <= handleTolerance;
  };
  switch (tool) {
    case kEditorToolSelect: {
      // Handles are tried before the annotations, so a handle that overlaps another annotation
      // still resizes the selected one. With several annotations selected there is no resizing.
      if (selection.size() == 1) {
        if (const ScreenshotAnnotation* a = document->Find(selection[0])) {
          const std::vector<POINT> handles = HandlePoints(*a);
          for (size_t i = 0; i < handles.size(); ++i) {
            if (!nearHandle(handles[i])) continue;
            gestureSnapshot = document->Snapshot();
            // A full copy, since UpdateGesture puts it back before applying each new position.
            resizeStart = *a;
            handle = static_cast<int32_t>(i);
            // A text box is only ever resized in width.
            if (a->kind == AnnotationKind::kText) handle = i == 0 ? 7 : 3;
            gesture = kGestureResize;
            break;
          }
        }
      }
      if (gesture != kGestureNone) break;
      const uint64_t hit = document->HitTest(p, hitTolerance);
      if (hit) {
        // Shift toggles the annotation under the pointer. Without Shift, pressing one that is
        // already selected leaves the group as it is, so the whole group can be dragged.
        if (shiftAtPress) {
          auto at = std::find(selection.begin(), selection.end(), hit);
          if (at == selection.end()) {
            selection.push_back(hit);
          } else {
            selection.erase(at);
          }
        } else if (!Contains(selection, hit)) {
          selection = {hit};
        }
        // True only when Shift has just taken the annotation out of the selection; there is then
        // nothing to drag under the pointer, so no gesture starts.
        if (!Contains(selection, hit)) {
          Invalidate();
          return;
        }
        gestureSnapshot = document->Snapshot();
        gesture = kGestureMove;
      } else {
        if (!shiftAtPress) selection.clear();
        // Saved after the optional clearing, so with Shift the marquee adds to the old selection
        // and without it starts from nothing. CancelGesture goes back to this list.
        marqueeBase = selection;
        marquee = RectD{p.x, p.y, p.x, p.y};
        gesture = kGestureMarquee;
      }
      break;
    }
    case kEditorToolText: {
      const uint64_t hit = document->HitTest(p, hitTolerance);
      const ScreenshotAnnotation* hitText = hit ? document->Find(hit) : nullptr;
      if (hitText && hitText->kind == AnnotationKind::kText) {
        BeginTextEdit(hit, document->Snapshot());
        return;
      }
      // Taken before the new box is added, so the state handed to BeginTextEdit does not contain
      // it.
      DocumentState before = document->Snapshot();
      const double imageWidth = document->Current().image->width;
      ScreenshotAnnotation text;
      text.kind = AnnotationKind::kText;
      text.corner1 = {p.x, p.y - 0.6 * fontSize};
      // At font size 20, a press at x = 100 in an image 800 wide gives a width of 360. At x = 750
      // only 50 pixels are left, so the minimum of 8 * 20 = 160 applies and the box runs past the
      // image edge.
      text.corner2.x = p.x + std::max(8 * fontSize, std::min(360.0, imageWidth - p.x));
      text.start = text.end = p;
      text.color = color;
      text.stroke = stroke;
      text.fontSize = fontSize;
      text.fill = false;
      // The height comes last, because it is computed from the width and font size set above.
      text.corner2.y = text.corner1.y + TextBoxHeight(renderer.get(), text);
      const uint64_t id = document->Add(std::move(text));
      BeginTextEdit(id, std::move(before));
      return;
    }
    case kEditorToolCrop: {
      if (crop) {
        // The corners are converted just as in HandlePoints, so that the handles can be compared
        // with the mouse in client pixels.
        const RECT c{static_cast<LONG>(std::lround(origin.x + zoom * crop->left)),
                     static_cast<LONG>(std::lround(origin.y + zoom * crop->top)),
                     static_cast<LONG>(std::lround(origin.x + zoom * crop->right)),
                     static_cast<LONG>(std::lround(origin.y + zoom * crop->bottom))};
        const LONG mx = (c.left + c.right) / 2;
        const LONG my = (c.top + c.bottom) / 2;
        // In the same order as the rows of kEdges, so the index can be stored as the handle
        // directly. Reordering one list without the other would move the wrong edges.
        const POINT handles[8] = {{c.left, c.top},     {mx, c.top},      {c.right, c.top},
                                  {c.right, my},       {c.right, c.bottom}, {mx, c.bottom},
                                  {c.left, c.bottom},  {c.left, my}};
        for (int i = 0; i < 8; ++i) {
          if (!nearHandle(handles[i])) continue;
          cropAtPress = *crop;
          handle = i;
          gesture = kGestureCropResize;
          break;
        }
        // A handle wins over the inside of the crop, and a press outside both falls through to the
        // block below, which starts a new crop.
        if (gesture == kGestureNone) {
          cropAtPress = *crop;
          if (p.x >= crop->left && p.x <= crop->right && p.y >= crop->top && p.y <= crop->bottom)
            gesture = kGestureCropMove;
        }
      }
      if (gesture == kGestureNone) {
        const BgraImage& image = *document->Current().image;
        // Starts as an empty rectangle at the press. A click without a drag leaves it smaller than
        // one pixel, and OnLButtonUp then removes it.
        crop = ClampRect(NormalizeRect(p, p), {0, 0, static_cast<double>(image.width),
                                               static_cast<double>(image.height)});
        cropAtPress = *crop;
        gesture = kGestureCropNew;
      }
      break;
    }
    default: {
      if (tool < kEditorToolArrow || tool > kEditorToolBlur) return;
      gestureSnapshot = document->Snapshot();
      ScreenshotAnnotation drawn;
      // Relies on each drawing tool's number being one above the value of its annotation kind; a
      // new entry in either enumeration has to keep that step.
      drawn.kind = static_cast<AnnotationKind>(tool - 1);
      drawn.corner1 = drawn.corner2 = drawn.start = drawn.end = p;
      if (tool == kEditorToolFreehand) drawn.points = {p};
      drawn.color = color;
      drawn.stroke = stroke;
      drawn.fontSize = fontSize;
      drawn.fill = (tool == kEditorToolRectangle || tool == kEditorToolEllipse) && fill;
      // The annotation is in the document from the press on, so it shows while it is drawn. The
      // snapshot above was taken without it and removes it again if the drawing is cancelled or
      // too small.
      drawingId = document->Add(std::move(drawn));
      selection.clear();
      gesture = kGestureDraw;
      break;
    }
  }
  if (gesture != kGestureNone) {
    // With the mouse captured, moves and the release still arrive when the pointer leaves the
    // window.
    mouseCapture = MouseCapture(this);
    Invalidate();
  }
}

// Without a gesture this completes a toolbar click, otherwise it ends the gesture. A command runs
// only if the button goes up over the same area it went down on and that area is still enabled.
void IxoScreenshotEditor::OnLButtonUp(int hitIndex, POINT point) {
  if (gesture == kGestureNone) {
    const int pressed = pressedHit;
    pressedHit = -1;
    // The index is checked against the current list because Paint rebuilds the hit areas, and
    // their number may have changed since the press.
    if (hitIndex == pressed && hitIndex >= 0 && hitIndex < static_cast<int>(HitRects().size()) &&
        HitRects()[hitIndex].enabled) {
      RunCommand(HitRects()[hitIndex].id);
    }
    return;
  }
  // Applies the release position too, as it may differ from the last move. This has to happen
  // while gesture is still set, since UpdateGesture switches on it.
  UpdateGesture(point.x, point.y);
  const int ended = gesture;
  gesture = kGestureNone;
  mouseCapture.Release();
  switch (ended) {
    case kGestureDraw: {
      const ScreenshotAnnotation* a = document->Find(drawingId);
      bool keep = false;
      if (a) {
        // Two screen pixels expressed in image units: at zoom 0.5 a shape needs 4 image pixels, at
        // zoom 2 only 1. Boxes need that in both directions, so a flat line drawn with the
        // rectangle tool is dropped.
        const double least = 2 / zoom;
        if (a->kind == AnnotationKind::kFreehand) {
          keep = a->points.size() > 1;
        } else if (a->kind == AnnotationKind::kArrow) {
          keep = std::hypot(a->end.x - a->start.x, a->end.y - a->start.y) >= least;
        } else {
          const RectD b = AnnotationBounds(*a);
          keep = b.right - b.left >= least && b.bottom - b.top >= least;
        }
      }
      if (keep) {
        const uint64_t id = drawingId;
        document->Commit(std::move(gestureSnapshot));
        selection = {id};
        // Goes back to selecting after one shape, so it can be adjusted at once. Freehand stays
        // active, as does any tool when Shift was down at the press or is down at the release.
        if (tool != kEditorToolFreehand && !shiftAtPress && !KeyDown(VK_SHIFT))
          tool = kEditorToolSelect;
      } else {
        document->Restore(std::move(gestureSnapshot));
      }
      drawingId = 0;
      break;
    }
    case kGestureMove:
    case kGestureResize:
      document->Commit(std::move(gestureSnapshot));
      break;
    case kGestureMarquee:
      marquee = RectD{};
      break;
    case kGestureCropNew:
    case kGestureCropMove:
    case kGestureCropResize:
      if (crop && (crop->right - crop->left < 1 || crop->bottom - crop->top < 1)) crop.reset();
      break;
    default:
      break;
  }
  Invalidate();
}

// Does nothing when no gesture runs. The gesture field is cleared before the capture is released,
// so code run by the release would not find a gesture to cancel a second time.
void IxoScreenshotEditor::CancelGesture() {
  if (gesture == kGestureNone) return;
  const int running = gesture;
  gesture = kGestureNone;
  mouseCapture.Release();
  switch (running) {
    case kGestureDraw:
    case kGestureMove:
    case kGestureResize:
      document->Restore(std::move(gestureSnapshot));
      if (running == kGestureDraw) {
        drawingId = 0;
        selection.clear();
      }
      break;
    case kGestureMarquee:
      marquee = RectD{};
      selection = marqueeBase;
      break;
    case kGestureCropNew:
      // The rectangle that stood before a new crop was begun is not kept, so cancelling leaves no
      // crop at all.
      crop.reset();
      break;
    case kGestureCropMove:
    case kGestureCropResize:
      crop = cropAtPress;
      break;
    default:
      break;
  }
  Invalidate();
}

void IxoScreenshotEditor::OnDoubleClick(POINT point) {
  const int hit = HitTest(point);
  if (hit >= 0) {
    // Windows sends the second press of a quick pair as a double click instead of a button down.
    // Passing it on records the pressed area, so the release that follows runs the command again.
    OnLButtonDown(hit, point);
    return;
  }
  const uint64_t id = document->HitTest(ToImage(point), Scale(4) / zoom);
  const ScreenshotAnnotation* a = id ? document->Find(id) : nullptr;
  if (a && a->kind == AnnotationKind::kText) BeginTextEdit(id, document->Snapshot());
}

void IxoScreenshotEditor::OnContextMenu(POINT point) {
  if (gesture != kGestureNone || tool == kEditorToolCrop) return;
  CommitTextEdit();
  const uint64_t id = document->HitTest(ToImage(point), Scale(4) / zoom);
  if (!id) return;
  // A right click on an annotation inside the selection keeps the group, so the menu acts on all
  // of it; one outside the selection replaces it.
  if (!Contains(selection, id)) {
    selection = {id};
    Invalidate();
  }
  const std::vector<IxoMenuItem> items = {
      {"front", I18nString("browser.screenshot.bringToFront")},
      {"back", I18nString("browser.screenshot.sendToBack")},
      IxoMenuItem::InitSeparator(),
      {"duplicate", I18nString("browser.screenshot.duplicate")},
      {"delete", I18nString("browser.screenshot.delete")}};
  POINT screen = point;
  ClientToScreen(Hwnd(), &screen);
  // The anchor holds only a pointer to the palette, so this copy has to live until ShowMenuModel
  // returns.
  const IxoPalette menuPalette = palette();
  IxoMenuAnchor anchor;
  anchor.owner = Hwnd();
  anchor.x = screen.x;
  anchor.y = screen.y;
  anchor.trackFlags = TPM_LEFTALIGN | TPM_TOPALIGN;
  anchor.palette = &menuPalette;
  // Copied to a local because the object may be gone after the menu, when asking it for its window
  // would no longer be valid.
  const HWND self = Hwnd();
  const IxoMenuPick pick = ShowMenuModel(items, anchor);
  // The menu's loop may have replaced or closed the editor.
  if (pick.id.empty() || !IsWindow(self) || CurrentScreenshotEditor() != this) return;
  // The document may have changed while the menu was open, so ids that no longer exist are dropped
  // before the selection is used.
  PruneSelection();
  if (pick.id == "front" || pick.id == "back") {
    DocumentState before = document->Snapshot();
    if (pick.id == "front") {
      document->BringToFront(selection);
    } else {
      document->SendToBack(selection);
    }
    document->Commit(std::move(before));
    Invalidate();
  } else if (pick.id == "delete") {
    DeleteSelection();
  } else if (pick.id == "duplicate") {
    DuplicateSelection();
  }
}

void IxoScreenshotEditor::OnWheel(UINT message, WPARAM wParam, LPARAM lParam) {
  // Wheel messages carry screen coordinates, unlike the other mouse messages handled here.
  POINT cursor{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(Hwnd(), &cursor);
  const int d = GET_WHEEL_DELTA_WPARAM(wParam);
  const WORD keys = GET_KEYSTATE_WPARAM(wParam);
  // Pixels per unit of wheel delta. If Scale(40) is 40 the step is 1, so a full notch of 120 moves
  // the view by 120 pixels, and finer wheels move it in proportion.
  const double step = 3.0 * Scale(40) / 120;
  if (message == WM_MOUSEWHEEL && (keys & MK_CONTROL)) {
    const double z = std::min(std::max(zoom * std::pow(1.1, d / 120.0), 0.05), 8.0);
    // Keeps the image point under the cursor in place. With the cursor at 300, origin 100 and zoom
    // 1 going to 1.1, the origin becomes 300 - 1.1 * 200 = 80, and image point 200 is still at
    // 300. The old zoom is needed here, so it is replaced only afterwards.
    origin.x = cursor.x - z * (cursor.x - origin.x) / zoom;
    origin.y = cursor.y - z * (cursor.y - origin.y) / zoom;
    zoom = z;
  } else if (message == WM_MOUSEHWHEEL) {
    // The sign is opposite to the vertical wheel: tilting right has a positive delta and must move
    // the image left.
    origin.x += step * -d;
  } else if (keys & MK_SHIFT) {
    origin.x += step * d;
  } else {
    origin.y += step * d;
  }
  ClampOrigin();
  // The text box is placed in client pixels, so it has to follow each change of origin or zoom.
  PlaceTextBox();
  Invalidate();
}

LRESULT IxoScreenshotEditor::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                       bool* handled) {
  switch (message) {
    case WM_KILLFOCUS:
      // wParam is the window that gets the focus. Losing it to the editor's own text box does not
      // end the gesture.
      if (gesture != kGestureNone && reinterpret_cast<HWND>(wParam) != textBox) CancelGesture();
      break;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == Hwnd() && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, CursorForPoint()));
        *handled = true;
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (DrawMenuItem(Hwnd(), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), palette())) {
        *handled = true;
        return TRUE;
      }
      break;
    case WM_MEASUREITEM:
      if (MeasureMenuItem(Hwnd(), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) {
        *handled = true;
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kEditorTextBoxId && HIWORD(wParam) == EN_CHANGE) {
        SyncTextFromBox();
        *handled = true;
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
      if (textBox && reinterpret_cast<HWND>(lParam) == textBox) {
        *handled = true;
        return TextBoxColors(reinterpret_cast<HDC>(wParam));
      }
      break;
    case WM_MOUSEMOVE:
      if (gesture != kGestureNone) {
        UpdateGesture(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        *handled = true;
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK:
      *handled = true;
      OnDoubleClick({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_RBUTTONUP:
      *handled = true;
      OnContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      *handled = true;
      OnWheel(message, wParam, lParam);
      return 0;
    case kMsgEditorTextBoxBlur:
      *handled = true;
      // By the time this message is handled the focus may be back in the box, in which case
      // editing goes on.
      if (textBox && GetFocus() != textBox) CommitTextEdit();
      return 0;
    default:
      break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

// Returns false only while Alt is down, leaving those keys to others. With Ctrl each key counts as
// handled, even one without a shortcut, so it never falls through to the plain letter keys.
bool IxoScreenshotEditor::OnKeyDown(UINT key) {
  if (KeyDown(VK_MENU)) return false;
  const bool ctrl = KeyDown(VK_CONTROL);
  const bool shift = KeyDown(VK_SHIFT);
  if (ctrl) {
    switch (key) {
      case '0':
        FitToWindow();
        Invalidate();
        break;
      case 'A':
        selection.clear();
        for (const ScreenshotAnnotation& a : document->Current().annotations)
          selection.push_back(a.id);
        Invalidate();
        break;
      case 'D':
        DuplicateSelection();
        break;
      case 'W':
        CloseScreenshotEditor(false);
        break;
      case 'Z':
        if (shift) {
          Redo();
        } else {
          Undo();
        }
        break;
      case 'Y':
        Redo();
        break;
      case VK_ADD:
      case VK_OEM_PLUS:
        // Plus and minus resize the selection if there is one, and zoom around the middle of the
        // canvas otherwise.
        if (!StepSelectionSize(1)) SetZoomAt(zoom * 1.25, CanvasCenter());
        break;
      case VK_SUBTRACT:
      case VK_OEM_MINUS:
        if (!StepSelectionSize(-1)) SetZoomAt(zoom / 1.25, CanvasCenter());
        break;
      default:
        break;
    }
    return true;
  }
  switch (key) {
    case VK_RETURN:
      if (tool == kEditorToolCrop) ApplyCrop();
      break;
    case VK_ESCAPE:
      // Escape undoes one level at a time: first the running gesture, then the crop tool, and only
      // then the editor itself.
      if (gesture != kGestureNone) {
        CancelGesture();
      } else if (tool == kEditorToolCrop) {
        CommitTextEdit();
        crop.reset();
        tool = kEditorToolSelect;
        Invalidate();
      } else {
        CloseScreenshotEditor(false);
      }
      break;
    case VK_BACK:
    case VK_DELETE:
      DeleteSelection();
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      if (selection.empty()) break;
      // In image pixels, so one press covers more of the screen when zoomed in.
      const double step = shift ? 10 : 1;
      const double dx = key == VK_LEFT ? -step : key == VK_RIGHT ? step : 0;
      const double dy = key == VK_UP ? -step : key == VK_DOWN ? step : 0;
      DocumentState before = document->Snapshot();
      for (uint64_t id : selection)
        if (ScreenshotAnnotation* a = document->Find(id)) TranslateAnnotation(a, dx, dy);
      document->Commit(std::move(before));
      Invalidate();
      break;
    }
    default: {
      // The position of a letter is its tool number: T is at index 3 and calls SetTool(3). Virtual
      // key codes of letters equal their capitals, so the comparison is direct.
      static const char kLetters[] = "VAPTROMC";
      for (int i = 0; i < 8; ++i) {
        if (key == static_cast<UINT>(kLetters[i])) {
          SetTool(i);
          break;
        }
      }
      break;
    }
  }
  return true;
}

}  // namespace ixo_client
