/*
 * Runs the window side of a screenshot editor: opening and closing it, dispatching toolbar
 * commands, zoom and crop, styling, saving and reporting state. A single process-wide slot holds
 * the current editor; the free functions reach it there, and code that runs a prompt, menu or
 * dialog checks the slot again afterwards, because the editor may be gone by then. Annotations
 * live in the document in image coordinates, while origin and zoom map them to client pixels.
 * Commands that change the document take a snapshot first and commit it after the change. Running
 * gestures and text edits are settled before a tool change, undo, save or close.
 */
#include "ixo_screenshot_editor.h"

#include <commdlg.h>
#include <d2d1.h>
#include <imm.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <utility>

#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_menu_model.h"
#include "ixo_page_screenshot.h"
#include "ixo_prompt_variants.h"
#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

constexpr wchar_t kEditorClass[] = L"IxoScreenshotEditor";
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 8;
// RunCommand's index ranges are written for the six entries here and the five in each preset table
// below. Change a table's length and its range together, or an index runs past the end.
constexpr uint32_t kSwatches[] = {0xFFF21F1F, 0xFFF5B326, 0xFF40A652,
                                  0xFF4073F5, 0xFF26262B, 0xFFFFFFFF};
constexpr double kStrokePresets[] = {2.5, 4, 8, 16, 32};
constexpr double kTextPresets[] = {15, 24, 44, 60, 80};

// Returns a reference to the slot, so callers both read it and assign to it.
IxoScreenshotEditor*& Current() {
  static IxoScreenshotEditor* current = nullptr;
  return current;
}

double ClampZoom(double z) { return std::min(std::max(z, kMinZoom), kMaxZoom); }

// The names are indexed by the kEditorTool constants, so both must keep the same order. A number
// outside 0 to 7 reads as select.
const char* ToolName(int tool) {
  static const char* const kNames[] = {"select", "arrow",   "freehand", "text",
                                       "rectangle", "ellipse", "blur",     "crop"};
  return tool >= 0 && tool < 8 ? kNames[tool] : "select";
}

// Destroys an editor that is no longer current and hands the focus back to
// its shell window's page.
void DiscardEditor(IxoScreenshotEditor* editor, bool refocus) {
  // The slot is emptied first, so code that runs while the window is being destroyed finds no
  // current editor.
  if (Current() == editor) Current() = nullptr;
  // Read now, because the editor object may be deleted before the handle is needed.
  const HWND ownerHwnd = editor->owner ? editor->owner->window_handle() : nullptr;
  // With a window, destroying it also deletes the object, through the deleteOnDestroy flag set on
  // opening. Without one nothing else would free it.
  if (editor->Hwnd()) {
    editor->Destroy();
  } else {
    delete editor;
  }
  if (!refocus || !ownerHwnd) return;
  if (IxoShellWindow* shell = IxoShellWindow::FromHwnd(ownerHwnd)) shell->FocusActiveContent();
}

}  // namespace

IxoScreenshotEditor* CurrentScreenshotEditor() { return Current(); }

IxoScreenshotEditor::IxoScreenshotEditor(IxoShellWindow* owner,
                                         std::shared_ptr<const BgraImage> image,
                                         const std::wstring& title, double devicePixelRatio)
    : owner(owner), title(title) {
  // The opened size must be read before the image is moved into the document. SaveTo compares it
  // with the saved size to recognise a crop.
  openedWidth = image->width;
  openedHeight = image->height;
  document = std::make_unique<ScreenshotDocument>(std::move(image));
  // Presets and defaults are multiplied by this factor. With a factor of 2, the starting stroke is
  // 5 image pixels and the starting font size 48.
  annotationScale = AnnotationScale(devicePixelRatio);
  stroke = 2.5 * annotationScale;
  fontSize = 24 * annotationScale;
  renderer = std::make_unique<AnnotationRenderer>();
}

IxoScreenshotEditor::~IxoScreenshotEditor() {
  // Covers a window destroyed by another route than DiscardEditor, which would otherwise leave a
  // dangling pointer in the slot. The comparison keeps a newer editor's entry intact.
  if (Current() == this) Current() = nullptr;
  ReleaseDrawing();
  renderer.reset();
}

void IxoScreenshotEditor::ReleaseDrawing() {
  sceneCache.Release();
  // A raw COM pointer, so it is released by hand; the null makes a second call harmless.
  if (renderTarget) renderTarget->Release();
  renderTarget = nullptr;
}

// A resize keeps the zoom and moves the image just enough to suit the new canvas.
void IxoScreenshotEditor::OnSize(int, int) {
  ClampOrigin();
  Invalidate();
}

void IxoScreenshotEditor::OnCaptureLost() {
  if (gesture != kGestureNone) CancelGesture();
}

void IxoScreenshotEditor::OnDestroy() {
  if (textFont) DeleteObject(textFont);
  textFont = nullptr;
  if (textBoxBrush) DeleteObject(textBoxBrush);
  textBoxBrush = nullptr;
  // The base handler comes last, so no member is touched here once it has run.
  IxoLayerWindow::OnDestroy();
}

// True means the index named a hit rectangle, not that its command changed anything.
bool IxoScreenshotEditor::InvokeHitRect(int index) {
  if (index < 0 || index >= static_cast<int>(HitRects().size())) return false;
  RunCommand(HitRects()[index].id);
  return true;
}

// Leaves a margin on three sides and a deeper band at the bottom. At a scale of 1, a 1000 by 700
// client area gives a canvas from 20,20 to 980,612.
RECT IxoScreenshotEditor::CanvasRect() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  RECT canvas{client.left + Scale(20), client.top + Scale(20), client.right - Scale(20),
              client.bottom - Scale(88)};
  // In a tiny window the margins would turn the rectangle inside out. A client width of 30 gives
  // left 20 and right 10, and right is raised to 20 for an empty canvas.
  canvas.right = std::max(canvas.right, canvas.left);
  canvas.bottom = std::max(canvas.bottom, canvas.top);
  return canvas;
}

PointD IxoScreenshotEditor::CanvasCenter() const {
  const RECT canvas = CanvasRect();
  return {static_cast<double>((canvas.left + canvas.right) / 2),
          static_cast<double>((canvas.top + canvas.bottom) / 2)};
}

// Origin is the client position of the image's top left corner, and zoom is client pixels per
// image pixel. With origin.x 20 and zoom 0.5, client x 120 is image x 200. FitToWindow and
// SetZoomAt clamp the zoom, which keeps the divisor above zero.
PointD IxoScreenshotEditor::ToImage(POINT client) const {
  return {(client.x - origin.x) / zoom, (client.y - origin.y) / zoom};
}

// Needed after undo, redo and crop, which can remove annotations whose ids are still selected. The
// remaining ids keep their order.
void IxoScreenshotEditor::PruneSelection() {
  std::vector<uint64_t> kept;
  for (uint64_t id : selection)
    if (document->Find(id)) kept.push_back(id);
  selection = std::move(kept);
}

bool IxoScreenshotEditor::ConfirmClose() {
  CancelGesture();
  // Text still being typed must reach the document before the dirty test, or it would be lost
  // without a prompt.
  CommitTextEdit();
  if (!document->IsDirty()) return true;
  const HWND ownerHwnd = owner ? owner->window_handle() : nullptr;
  const std::vector<IxoPromptButton> buttons = {
      {I18nString("browser.screenshot.keepEditing"), kPromptButtonPrimary},
      {I18nString("browser.screenshot.closeWithoutSaving"), kPromptButtonDestructive}};
  // The answer 1 is the index of the second button, closing without saving. Any other answer keeps
  // the editor open.
  return ShowPrompt(ownerHwnd, I18nString("browser.screenshot.discardTitle"),
                    I18nString("browser.screenshot.discardMessage"), buttons, 0, 0) == 1;
}

// Tools, colours and presets are ranges whose offset from the first number is the table index; an
// unknown number does nothing.
void IxoScreenshotEditor::RunCommand(int id) {
  if (id >= kEditorCommandToolFirst && id <= kEditorCommandToolFirst + 7) {
    SetTool(id - kEditorCommandToolFirst);
  } else if (id == kEditorCommandUndo) {
    Undo();
  } else if (id == kEditorCommandRedo) {
    Redo();
  } else if (id == kEditorCommandSave) {
    SaveWithDialog();
  } else if (id >= kEditorCommandColorFirst && id <= kEditorCommandColorFirst + 5) {
    ApplyStyle(kSwatches[id - kEditorCommandColorFirst], std::nullopt, std::nullopt);
  } else if (id >= kEditorCommandPresetFirst && id <= kEditorCommandPresetFirst + 4) {
    // The same five buttons serve both tables: number 403 picks 60 in text mode and 16 otherwise,
    // before scaling.
    const double* presets = TextMode() ? kTextPresets : kStrokePresets;
    ApplyStyle(std::nullopt, annotationScale * presets[id - kEditorCommandPresetFirst],
               std::nullopt);
  } else if (id == kEditorCommandFill) {
    ApplyStyle(std::nullopt, std::nullopt, !CurrentFill());
  } else if (id == kEditorCommandZoomOut) {
    SetZoomAt(zoom / 1.25, CanvasCenter());
  } else if (id == kEditorCommandFit) {
    FitToWindow();
    // Fitting moves the image, so an open text box has to follow. SetZoomAt does this itself.
    PlaceTextBox();
    Invalidate();
  } else if (id == kEditorCommandZoomIn) {
    SetZoomAt(zoom * 1.25, CanvasCenter());
  } else if (id == kEditorCommandCancelCrop) {
    SetTool(kEditorToolSelect);
  } else if (id == kEditorCommandApplyCrop) {
    ApplyCrop();
  }
}

void IxoScreenshotEditor::SetTool(int newTool) {
  CancelGesture();
  CommitTextEdit();
  // Choosing crop while already cropping keeps the rectangle drawn so far. Leaving crop for
  // another tool drops it, which is how the cancel command works. Entering crop clears the
  // selection.
  if (newTool == kEditorToolCrop || tool != kEditorToolCrop) {
    tool = newTool;
    if (newTool == kEditorToolCrop) selection.clear();
  } else {
    crop.reset();
    tool = newTool;
  }
  Invalidate();
}

// Decides whether a size means font size or stroke width. Without the text tool, the selection
// must be non-empty and all text; one arrow among texts makes it false.
bool IxoScreenshotEditor::TextMode() const {
  if (tool == kEditorToolText) return true;
  if (selection.empty()) return false;
  for (uint64_t id : selection) {
    const ScreenshotAnnotation* a = document->Find(id);
    if (!a || a->kind != AnnotationKind::kText) return false;
  }
  return true;
}

// The first selected rectangle or ellipse speaks for the whole selection, and without one the
// editor's own setting counts. The fill command applies the opposite to all selected shapes, so if
// the first is filled and the second is not, both end up unfilled.
bool IxoScreenshotEditor::CurrentFill() const {
  for (uint64_t id : selection) {
    const ScreenshotAnnotation* a = document->Find(id);
    if (a && (a->kind == AnnotationKind::kRectangle || a->kind == AnnotationKind::kEllipse))
      return a->fill;
  }
  return fill;
}

// An absent value leaves that property alone. The editor's own settings change even when nothing
// is selected.
void IxoScreenshotEditor::ApplyStyle(std::optional<uint32_t> newColor,
                                     std::optional<double> width, std::optional<bool> newFill) {
  CommitTextEdit();
  const bool textMode = TextMode();
  if (newColor) color = *newColor;
  if (width) (textMode ? fontSize : stroke) = *width;
  if (newFill) fill = *newFill;
  if (!selection.empty()) {
    // One snapshot and one commit span the loop, so restyling several annotations is a single
    // change to the document.
    DocumentState before = document->Snapshot();
    for (uint64_t id : selection) {
      ScreenshotAnnotation* a = document->Find(id);
      if (!a || a->kind == AnnotationKind::kBlur) continue;
      if (newColor) a->color = *newColor;
      if (width && textMode && a->kind == AnnotationKind::kText) {
        a->fontSize = *width;
        // The box height depends on the font size, so the bottom edge is measured again from the
        // fixed top edge. The width stays as it was.
        a->corner2.y = a->corner1.y + TextBoxHeight(renderer.get(), *a);
      } else if (width && !textMode && a->kind != AnnotationKind::kText) {
        a->stroke = *width;
      }
      if (newFill &&
          (a->kind == AnnotationKind::kRectangle || a->kind == AnnotationKind::kEllipse)) {
        a->fill = *newFill;
      }
    }
    document->Commit(std::move(before));
  }
  Invalidate();
}

void IxoScreenshotEditor::Undo() {
  CancelGesture();
  // An open text edit is committed first, so it takes part in the history instead of being left
  // over a state that has changed beneath it.
  CommitTextEdit();
  if (!document->Undo()) return;
  PruneSelection();
  Invalidate();
}

void IxoScreenshotEditor::Redo() {
  CancelGesture();
  CommitTextEdit();
  if (!document->Redo()) return;
  PruneSelection();
  Invalidate();
}

void IxoScreenshotEditor::ApplyCrop() {
  // A rectangle under one image pixel in either direction is ignored, and crop mode stays on with
  // it.
  if (!crop || crop->right - crop->left < 1 || crop->bottom - crop->top < 1) return;
  DocumentState before = document->Snapshot();
  // The snapshot is committed when the crop succeeds. Crop mode ends either way.
  if (document->Crop(*crop)) document->Commit(std::move(before));
  crop.reset();
  tool = kEditorToolSelect;
  PruneSelection();
  FitToWindow();
  ClampOrigin();
  Invalidate();
}

void IxoScreenshotEditor::FitToWindow() {
  const BgraImage& image = *document->Current().image;
  const RECT canvas = CanvasRect();
  // At least 1, so that an empty canvas still gives ratios above zero.
  const double w = std::max<LONG>(1, canvas.right - canvas.left);
  const double h = std::max<LONG>(1, canvas.bottom - canvas.top);
  const double rx = w / image.width;
  const double ry = h / image.height;
  // The cap of 1 means fitting shrinks an image but does not enlarge it. On a 1000 by 600 canvas,
  // a 1200 by 1000 image has ratios 0.83 and 0.6; 0.6 is at least half of 0.83, so it is shown
  // whole. A 1200 by 4800 page would need 0.125, less than half, so it gets 0.83 and scrolls.
  const double full = std::min({1.0, rx, ry});
  const double widthFit = std::min(rx, 1.0);
  // A long page is shown at the width that fits, from its top.
  zoom = ClampZoom(full >= widthFit / 2 ? full : widthFit);
  origin.x = canvas.left + (w - zoom * image.width) / 2;
  // The lower bound of zero pins an image taller than the canvas to its top edge instead of
  // centring it.
  origin.y = canvas.top + std::max(0.0, (h - zoom * image.height) / 2);
  ClampOrigin();
}

void IxoScreenshotEditor::ClampOrigin() {
  if (!Hwnd()) return;
  const BgraImage& image = *document->Current().image;
  const RECT canvas = CanvasRect();
  // An image that fits is centred; a larger one may move until an edge would leave a gap. For a
  // canvas from 20 to 980, a scaled width of 480 puts the origin at 260, while 1920 allows origins
  // from -940 to 20.
  auto clampAxis = [](double* o, double nearEdge, double farEdge, double scaled) {
    const double extent = farEdge - nearEdge;
    if (extent >= scaled) {
      *o = nearEdge + (extent - scaled) / 2;
    } else if (*o > nearEdge) {
      *o = nearEdge;
    } else if (*o < farEdge - scaled) {
      *o = farEdge - scaled;
    }
  };
  clampAxis(&origin.x, canvas.left, canvas.right, zoom * image.width);
  clampAxis(&origin.y, canvas.top, canvas.bottom, zoom * image.height);
}

// Keeps the image point under the anchor in place. With anchor 500, origin 100 and zoom going from
// 1 to 2, the origin becomes -300, and image position 400 is under the anchor both before and
// after. Clamping may then shift the image near its edges.
void IxoScreenshotEditor::SetZoomAt(double z, PointD anchor) {
  z = ClampZoom(z);
  origin.x = anchor.x - z * (anchor.x - origin.x) / zoom;
  origin.y = anchor.y - z * (anchor.y - origin.y) / zoom;
  // Assigned after both origins are computed, since they divide by the old zoom.
  zoom = z;
  ClampOrigin();
  PlaceTextBox();
  Invalidate();
}

bool IxoScreenshotEditor::SaveTo(ExportFormat format, const std::wstring& path,
                                 base::DictValue* result, std::string* error) {
  std::string scratch;
  // Callers may pass no error pointer; failures are then written to the scratch string.
  std::string& out = error ? *error : scratch;
  CancelGesture();
  CommitTextEdit();
  // The revision is noted before rendering, and the document is marked saved if it is still at
  // that revision after the export.
  const uint64_t revision = document->Current().revision;
  BgraImage flat;
  if (!RenderFlattened(renderer.get(), *document, &flat)) {
    out = "render_failed";
    return false;
  }
  if (!ExportImageToFile(flat, format, path, &out)) return false;
  if (document->Current().revision == revision) document->MarkSaved(revision);
  // A save counts as edited if annotations exist or the size differs from the opened one. Saving
  // an untouched capture sends no event.
  if (!document->Current().annotations.empty() || flat.width != openedWidth ||
      flat.height != openedHeight) {
    TrackPageCaptureEvent("screenshot", "edited_screenshot_saved", base::DictValue());
  }
  if (result) {
    result->Set("width", static_cast<int>(flat.width));
    result->Set("height", static_cast<int>(flat.height));
  }
  Invalidate();
  return true;
}

// Without an owner the palette passed in is left unchanged.
void IxoScreenshotEditor::ResolvePalette(IxoPalette* out) {
  if (out && owner) owner->CurrentPalette(out);
}

void IxoScreenshotEditor::SaveWithDialog() {
  CancelGesture();
  CommitTextEdit();
  const std::vector<IxoMenuItem> items = {{"png", L"PNG"}, {"jpg", L"JPG"}, {"pdf", L"PDF"}};
  // A point just above the save button; with bottom alignment the menu opens upwards from it.
  POINT at{saveButtonRect.left, saveButtonRect.top - Scale(4)};
  ClientToScreen(Hwnd(), &at);
  IxoMenuAnchor anchor;
  anchor.owner = Hwnd();
  anchor.x = at.x;
  anchor.y = at.y;
  anchor.trackFlags = TPM_BOTTOMALIGN;
  // The anchor holds a pointer to this copy, so it must stay alive until the menu returns.
  const IxoPalette menuPalette = palette();
  anchor.palette = &menuPalette;
  const IxoMenuPick pick = ShowMenuModel(items, anchor);
  // The editor may have been destroyed while the menu was open. The pointer is compared with the
  // slot before any member is used again.
  if (pick.id.empty() || Current() != this) return;
  ExportFormat format = ExportFormat::kPng;
  if (!ParseExportFormat(pick.id, &format)) format = ExportFormat::kPng;
  const wchar_t* ext = ExportFormatExtension(format);
  const std::wstring suggested =
      SuggestedFileName(title, I18nString("browser.screenshot.fileName"), ext);
  std::vector<wchar_t> file(1040, L'\0');
  // At most 1039 characters are copied into the zero-filled buffer of 1040, so the name stays
  // terminated.
  std::copy_n(suggested.begin(), std::min<size_t>(suggested.size(), 1039), file.begin());
  std::wstring upper = ext;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  // The dialog expects pairs of label and pattern, each ended by a null, and one more null after
  // the list. For the extension png this is PNG, null, *.png, null, null.
  std::wstring filter = upper;
  filter.push_back(L'\0');
  filter += L"*.";
  filter += ext;
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  const HWND ownerHwnd = owner ? owner->window_handle() : nullptr;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = ownerHwnd;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = ext;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  // A cancelled dialog ends quietly, and the slot is checked again because the dialog also runs a
  // message loop.
  if (!GetSaveFileNameW(&ofn) || Current() != this) return;
  if (SaveTo(format, file.data(), nullptr, nullptr)) return;
  const IxoPalette toastPalette = palette();
  ShowToast(ownerHwnd, &toastPalette, I18nString("browser.screenshot.saveFailed"),
            I18nString("browser.screenshot.exportRetry"), 3000);
}

base::DictValue IxoScreenshotEditor::StateJson() const {
  const DocumentState& state = document->Current();
  base::DictValue out;
  out.Set("open", true);
  // Handles and ids go out as doubles, which hold whole numbers exactly up to 2 to the 53rd.
  out.Set("hwnd", static_cast<double>(reinterpret_cast<uintptr_t>(Hwnd())));
  out.Set("tool", ToolName(tool));
  out.Set("imageWidth", static_cast<int>(state.image->width));
  out.Set("imageHeight", static_cast<int>(state.image->height));
  out.Set("undo", static_cast<int>(document->UndoDepth()));
  out.Set("redo", static_cast<int>(document->RedoDepth()));
  out.Set("dirty", document->IsDirty());
  out.Set("zoom", zoom);
  out.Set("editingText", editingId != 0);
  out.Set("focused", IsScreenshotEditorFocused());
  base::ListValue objects;
  for (const ScreenshotAnnotation& a : state.annotations) {
    const RectD b = AnnotationBounds(a);
    base::DictValue o;
    o.Set("id", static_cast<double>(a.id));
    o.Set("kind", AnnotationKindName(a.kind));
    o.Set("x", b.left);
    o.Set("y", b.top);
    o.Set("width", b.right - b.left);
    o.Set("height", b.bottom - b.top);
    // An opaque colour such as 0xFFF21F1F is larger than a signed 32-bit integer can hold, hence
    // the double.
    o.Set("color", static_cast<double>(a.color));
    o.Set("stroke", a.stroke);
    o.Set("fill", a.fill);
    o.Set("fontSize", a.fontSize);
    o.Set("text", WideToUtf8(a.text));
    o.Set("selected", std::find(selection.begin(), selection.end(), a.id) != selection.end());
    objects.Append(std::move(o));
  }
  out.Set("objects", std::move(objects));
  // The crop key is absent when no rectangle exists.
  if (crop) {
    base::DictValue c;
    c.Set("x", crop->left);
    c.Set("y", crop->top);
    c.Set("width", crop->right - crop->left);
    c.Set("height", crop->bottom - crop->top);
    out.Set("crop", std::move(c));
  }
  RECT window{};
  if (Hwnd()) GetWindowRect(Hwnd(), &window);
  const RECT canvasRect = CanvasRect();
  // The canvas corners are mapped into the image and cut to its bounds. With a canvas from 20 to
  // 980, origin 20 and zoom 0.5, the corners map to 0 and 1920, and a 1200 pixel wide image
  // reports 0 to 1200.
  const RectD visible = ClampRect(
      NormalizeRect(ToImage({canvasRect.left, canvasRect.top}),
                    ToImage({canvasRect.right, canvasRect.bottom})),
      {0, 0, static_cast<double>(state.image->width), static_cast<double>(state.image->height)});
  base::DictValue canvas;
  canvas.Set("screenX", window.left + origin.x);
  canvas.Set("screenY", window.top + origin.y);
  canvas.Set("scale", zoom);
  canvas.Set("visibleX", visible.left);
  canvas.Set("visibleY", visible.top);
  canvas.Set("visibleWidth", visible.right - visible.left);
  canvas.Set("visibleHeight", visible.bottom - visible.top);
  out.Set("canvas", std::move(canvas));
  return out;
}

bool OpenScreenshotEditor(IxoShellWindow* window, std::shared_ptr<const BgraImage> image,
                          const std::wstring& title, double devicePixelRatio) {
  // FitToWindow divides by the image size, so empty images are turned away here.
  if (!window || !image || image->width <= 0 || image->height <= 0) return false;
  if (IxoScreenshotEditor* old = Current()) {
    if (!old->ConfirmClose()) return false;
    // The prompt's loop may have closed it meanwhile.
    if (Current() == old) DiscardEditor(old, true);
  }
  auto editor =
      std::make_unique<IxoScreenshotEditor>(window, std::move(image), title, devicePixelRatio);
  WindowClassSpec spec;
  spec.className = kEditorClass;
  spec.classStyle = CS_DBLCLKS;
  spec.cursor = IDC_ARROW;
  IxoLayerOptions options;
  options.layered = false;
  options.perPixelAlpha = false;
  options.clickThrough = false;
  options.managedZOrder = true;
  // Until the window exists the unique pointer owns the editor, so a failed creation frees it on
  // return.
  if (!editor->Create(spec, window->window_handle(), RECT{}, options)) return false;
  IxoScreenshotEditor* opened = editor.release();
  // From here the window owns the object and deletes it when destroyed.
  opened->deleteOnDestroy = true;
  // Detaches the input method from the editor window, so that its key presses arrive as plain
  // keys. The text box is a separate window with its own association.
  ImmAssociateContextEx(opened->Hwnd(), nullptr, 0);
  opened->SetTooltipsEnabled(true);
  RECT bounds{};
  window->ContentBounds(&bounds);
  // The bounds must be set before fitting, because the canvas is computed from the client area.
  opened->SetBounds(bounds);
  opened->ClampOrigin();
  opened->Invalidate();
  opened->FitToWindow();
  opened->ClampOrigin();
  opened->Show();
  SetFocus(opened->Hwnd());
  if (!opened->Hwnd()) return false;
  Current() = opened;
  return true;
}

// True means no editor remains from this call's point of view, including when there was none to
// begin with.
bool CloseScreenshotEditor(bool discard) {
  IxoScreenshotEditor* editor = Current();
  if (!editor) return true;
  if (!discard && !editor->ConfirmClose()) return false;
  if (Current() == editor) DiscardEditor(editor, true);
  return true;
}

void ScreenshotEditorShellClosed(IxoShellWindow* window) {
  IxoScreenshotEditor* editor = Current();
  // No refocus, since the shell window that would receive it is closing.
  if (editor && editor->owner == window) DiscardEditor(editor, false);
}

// Follows the owner's content area while keeping the user's zoom; the image is not fitted again.
void ScreenshotEditorRelayout(IxoShellWindow* window) {
  IxoScreenshotEditor* editor = Current();
  if (!editor || editor->owner != window || !editor->Hwnd()) return;
  RECT bounds{};
  window->ContentBounds(&bounds);
  editor->SetBounds(bounds);
  editor->ClampOrigin();
  editor->Invalidate();
}

void ScreenshotEditorRestack(IxoShellWindow* window) {
  IxoScreenshotEditor* editor = Current();
  if (editor && editor->owner == window && editor->Hwnd()) editor->BringToFront();
}

bool IsScreenshotEditorOpenFor(IxoShellWindow* window) {
  IxoScreenshotEditor* editor = Current();
  return editor && editor->owner == window && editor->Hwnd();
}

bool FocusScreenshotEditor(IxoShellWindow* window) {
  IxoScreenshotEditor* editor = Current();
  if (!editor || editor->owner != window || !editor->Hwnd()) return false;
  // During a text edit the text box takes the keyboard, so focus goes there and not to the editor
  // window behind it.
  SetFocus(editor->textBox ? editor->textBox : editor->Hwnd());
  return true;
}

bool IsScreenshotEditorFocused() {
  IxoScreenshotEditor* editor = Current();
  if (!editor || !editor->Hwnd()) return false;
  const HWND focus = GetFocus();
  // The parent test covers the text box, a direct child of the editor window.
  return focus && (focus == editor->Hwnd() || GetParent(focus) == editor->Hwnd());
}

base::DictValue ScreenshotEditorState() {
  if (IxoScreenshotEditor* editor = Current()) return editor->StateJson();
  base::DictValue state;
  state.Set("open", false);
  return state;
}

// Saves without menu or dialog. A missing editor is reported before a bad format, and later
// failures carry the code set by SaveTo.
bool ExportScreenshotEditor(const std::string& format, const std::wstring& path,
                            base::DictValue* result, std::string* error) {
  std::string scratch;
  std::string& out = error ? *error : scratch;
  IxoScreenshotEditor* editor = Current();
  if (!editor) {
    out = "no_editor";
    return false;
  }
  ExportFormat parsed = ExportFormat::kPng;
  if (!ParseExportFormat(format, &parsed)) {
    out = "bad_format";
    return false;
  }
  return editor->SaveTo(parsed, path, result, &out);
}

}  // namespace ixo_client
