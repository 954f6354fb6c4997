// The screenshot editor: a layer over one shell window's content area in
// which a captured page image is annotated, cropped and saved. One editor in
// the process; the window owns its object (deleted when the window is
// destroyed). UI thread only. Failures answer false or a short code.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ixo_json_value.h"
#include "ixo_layer_window.h"
#include "ixo_screenshot_document.h"
#include "ixo_screenshot_export.h"
#include "ixo_screenshot_geometry.h"
#include "ixo_screenshot_scene_cache.h"

struct ID2D1DCRenderTarget;
struct ID2D1SolidColorBrush;

namespace ixo_client {

class IxoShellWindow;

// Opens the editor over `window` with the delivered capture, replacing an
// editor that exists once its user agrees to lose its changes.
bool OpenScreenshotEditor(IxoShellWindow* window, std::shared_ptr<const BgraImage> image,
                          const std::wstring& title, double devicePixelRatio);
// True without an editor; false when the user keeps editing (unless `discard`).
bool CloseScreenshotEditor(bool discard);
// The shell window is going away: its editor goes without a prompt.
void ScreenshotEditorShellClosed(IxoShellWindow* window);
void ScreenshotEditorRelayout(IxoShellWindow* window);
void ScreenshotEditorRestack(IxoShellWindow* window);
bool IsScreenshotEditorOpenFor(IxoShellWindow* window);
bool FocusScreenshotEditor(IxoShellWindow* window);
// The editor exists and holds the keyboard focus (or its text box does).
bool IsScreenshotEditorFocused();
// The editor's automation state: {"open": false} without one.
base::DictValue ScreenshotEditorState();
// "no_editor", "bad_format", "render_failed" or the export's code.
bool ExportScreenshotEditor(const std::string& format, const std::wstring& path,
                            base::DictValue* result, std::string* error);

class IxoScreenshotEditor;
// The current editor, null when none is open.
IxoScreenshotEditor* CurrentScreenshotEditor();

// Tools in toolbar order; 1 to 6 draw the annotation kind numbered one less.
inline constexpr int kEditorToolSelect = 0;
inline constexpr int kEditorToolArrow = 1;
inline constexpr int kEditorToolFreehand = 2;
inline constexpr int kEditorToolText = 3;
inline constexpr int kEditorToolRectangle = 4;
inline constexpr int kEditorToolEllipse = 5;
inline constexpr int kEditorToolBlur = 6;
inline constexpr int kEditorToolCrop = 7;

// The running pointer gesture.
inline constexpr int kGestureNone = 0;
inline constexpr int kGestureDraw = 1;
inline constexpr int kGestureMove = 2;
inline constexpr int kGestureResize = 3;
inline constexpr int kGestureMarquee = 4;
inline constexpr int kGestureCropNew = 5;
inline constexpr int kGestureCropMove = 6;
inline constexpr int kGestureCropResize = 7;

// Command numbers of the toolbar's hit rectangles.
inline constexpr int kEditorCommandToolFirst = 100;
inline constexpr int kEditorCommandUndo = 200;
inline constexpr int kEditorCommandRedo = 201;
inline constexpr int kEditorCommandSave = 202;
inline constexpr int kEditorCommandColorFirst = 300;
inline constexpr int kEditorCommandPresetFirst = 400;
inline constexpr int kEditorCommandFill = 500;
inline constexpr int kEditorCommandZoomOut = 600;
inline constexpr int kEditorCommandFit = 601;
inline constexpr int kEditorCommandZoomIn = 602;
inline constexpr int kEditorCommandCancelCrop = 700;
inline constexpr int kEditorCommandApplyCrop = 701;

// The text box of an in-place text edit, its subclass and its focus-loss notice.
inline constexpr int kEditorTextBoxId = 0x5C21;
inline constexpr UINT_PTR kEditorTextBoxSubclassId = 0x5C2E;
inline constexpr UINT kMsgEditorTextBoxBlur = WM_APP + 0x47;

class AnnotationRenderer;

class IxoScreenshotEditor final : public IxoLayerWindow {
 public:
  IxoScreenshotEditor(IxoShellWindow* owner, std::shared_ptr<const BgraImage> image,
                      const std::wstring& title, double devicePixelRatio);
  ~IxoScreenshotEditor() override;

  bool InvokeHitRect(int index) override;
  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnSize(int width, int height) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnCaptureLost() override;
  void OnDestroy() override;
  // The owner window's colours: the editor and its menus follow the window's
  // theme, not the system's alone.
  void ResolvePalette(IxoPalette* out) override;

  // The window (ixo_screenshot_editor.cc).
  bool ConfirmClose();
  void RunCommand(int id);
  void SetTool(int newTool);
  void ApplyStyle(std::optional<uint32_t> newColor, std::optional<double> width,
                  std::optional<bool> newFill);
  bool CurrentFill() const;
  bool TextMode() const;
  void Undo();
  void Redo();
  void ApplyCrop();
  void FitToWindow();
  void SetZoomAt(double z, PointD anchor);
  void ClampOrigin();
  bool SaveTo(ExportFormat format, const std::wstring& path, base::DictValue* result,
              std::string* error);
  void SaveWithDialog();
  void PruneSelection();
  RECT CanvasRect() const;
  PointD CanvasCenter() const;
  PointD ToImage(POINT client) const;
  base::DictValue StateJson() const;

  // Pointer and keys (ixo_screenshot_editor_input.cc).
  void CancelGesture();
  void OnDoubleClick(POINT point);
  void OnContextMenu(POINT point);
  void OnWheel(UINT message, WPARAM wParam, LPARAM lParam);

  // Gestures, the text box and the selection commands
  // (ixo_screenshot_editor_gestures.cc).
  std::vector<POINT> HandlePoints(const ScreenshotAnnotation& annotation) const;
  void UpdateGesture(int x, int y);
  void BeginTextEdit(uint64_t id, DocumentState pending);
  void CommitTextEdit();
  void SyncTextFromBox();
  void PlaceTextBox();
  static LRESULT CALLBACK TextBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR subclassId, DWORD_PTR data) noexcept;
  LRESULT TextBoxColors(HDC dc);
  const wchar_t* CursorForPoint() const;
  void DeleteSelection();
  void DuplicateSelection();
  bool StepSelectionSize(double delta);
  float MeasureLabel(const std::wstring& text, float size, bool bold) const;
  void DrawLabel(ID2D1SolidColorBrush* brush, const std::wstring& text, const RECT& rect,
                 float size, bool bold, bool icon) const;

  // How the canvas shows the document now (ixo_screenshot_editor_paint.cc).
  SceneView CurrentSceneView() const;

  // The toolbar band (ixo_screenshot_editor_toolbar.cc).
  void PaintEditorToolbar(ID2D1SolidColorBrush* brush);

  // Fields the editor's parts share, in the order they were designed.
  IxoShellWindow* owner;  // Not owned.
  std::wstring title;
  std::unique_ptr<ScreenshotDocument> document;
  int32_t openedWidth = 0;
  int32_t openedHeight = 0;
  double annotationScale = 1;
  std::unique_ptr<AnnotationRenderer> renderer;
  // Draws the marks and the toolbar over the scene's kept pixels.
  ID2D1DCRenderTarget* renderTarget = nullptr;
  ScreenshotSceneCache sceneCache;
  double zoom = 1;
  PointD origin;
  int32_t tool = kEditorToolSelect;
  uint32_t color = 0xFFF21F1F;
  double stroke = 2.5;
  double fontSize = 24;
  bool fill = false;
  std::vector<uint64_t> selection;
  int32_t gesture = kGestureNone;
  MouseCapture mouseCapture;
  DocumentState gestureSnapshot;
  PointD pressPoint;
  PointD lastPoint;
  bool shiftAtPress = false;
  uint64_t drawingId = 0;
  int32_t handle = 0;
  ScreenshotAnnotation resizeStart;
  RectD marquee;
  std::vector<uint64_t> marqueeBase;
  std::optional<RectD> crop;
  RectD cropAtPress;
  HWND textBox = nullptr;
  uint64_t editingId = 0;
  DocumentState editSnapshot;
  HFONT textFont = nullptr;
  HBRUSH textBoxBrush = nullptr;
  COLORREF textBoxBrushColor = 0;
  int pressedHit = -1;
  int toolbarTop = 0;
  RECT saveButtonRect{};
  RECT zoomPanelRect{};
  // The crop bar's hint, cancel and apply widths of the last paint.
  int cropHintWidth = 0;
  int cropCancelWidth = 0;
  int cropApplyWidth = 0;

 private:
  void ReleaseDrawing();
};

}  // namespace ixo_client
