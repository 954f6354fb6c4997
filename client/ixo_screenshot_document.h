// The screenshot editor's document: the captured image, the annotations drawn
// over it in stacking order, and whole-state undo and redo. A plain model
// owned by the editor window; UI thread only. Nothing reports an error: ids
// that are not present are ignored, lookups answer none or 0, and a crop that
// would leave no pixels answers false and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ixo_screenshot_export.h"
#include "ixo_screenshot_geometry.h"

namespace ixo_client {

// Stored in the record as a signed 32-bit value; any other value is an
// unknown kind that bounds to its corners and is never hit.
enum class AnnotationKind : int32_t {
  kArrow = 0,
  kFreehand = 1,
  kText = 2,
  kRectangle = 3,
  kEllipse = 4,
  kBlur = 5,
};

// Geometry is in image pixels of the document's current image. Every kind
// carries every field and ignores the geometry it does not use: arrows use
// start/end, freehand strokes points, the others corner1/corner2 (in order
// after any edit; for text corner2.y follows from the laid-out text).
struct ScreenshotAnnotation {
  uint64_t id = 0;  // 0 is no annotation
  AnnotationKind kind = AnnotationKind::kArrow;
  PointD corner1;
  PointD corner2;
  PointD start;
  PointD end;
  std::vector<PointD> points;
  uint32_t color = 0xFF000000;  // 0xAARRGGBB
  double stroke = 0;
  bool fill = false;
  double fontSize = 0;
  std::wstring text;  // lines separated by a line feed alone
};

struct DocumentState {
  std::shared_ptr<const BgraImage> image;  // never changed once made
  std::vector<ScreenshotAnnotation> annotations;  // bottom first, top last
  // Equal revisions mean equal content after every Commit, Restore, Undo
  // and Redo.
  uint64_t revision = 0;
};

// "arrow", "freehand", "text", "rectangle", "ellipse", "blur", else "unknown".
const char* AnnotationKindName(AnnotationKind kind);
// max(ratio * 0.5, 1) for a positive finite device pixel ratio, else 1.
double AnnotationScale(double devicePixelRatio);
// The geometry box without stroke.
RectD AnnotationBounds(const ScreenshotAnnotation& annotation);
// A box that holds everything drawn for the annotation (stroke, arrow head).
RectD AnnotationVisualBounds(const ScreenshotAnnotation& annotation);
// Whether `point` lies on what is drawn, within `tolerance` image pixels.
bool AnnotationHitTest(const ScreenshotAnnotation& annotation, PointD point, double tolerance);
void TranslateAnnotation(ScreenshotAnnotation* annotation, double dx, double dy);
// Maps the geometry from `from` onto `to`, whose edges may be in either order
// (a mirrored drag). A text only changes its width, at least one pixel; the
// caller then sets its height from the laid-out text. Stroke and font size
// are never scaled.
void MapAnnotation(ScreenshotAnnotation* annotation, const RectD& from, const RectD& to);
// Steps the font size of a text or the stroke of the others, never below 1;
// false when nothing changed (always for blur).
bool StepAnnotationSize(ScreenshotAnnotation* annotation, double delta);
// The pixels of `image` inside `rect` (edges rounded half away from zero and
// clamped to the image), or an empty pointer when none remain.
std::shared_ptr<const BgraImage> CropImage(const BgraImage& image, const RectD& rect);

class ScreenshotDocument {
 public:
  static constexpr size_t kMaxUndoStates = 100;

  explicit ScreenshotDocument(std::shared_ptr<const BgraImage> image);
  ScreenshotDocument(const ScreenshotDocument&) = delete;
  ScreenshotDocument& operator=(const ScreenshotDocument&) = delete;

  const DocumentState& Current() const { return current; }

  // The annotation with `id` in the current state, or null. The pointer is
  // valid until the next operation that adds, removes, reorders or replaces
  // annotations.
  ScreenshotAnnotation* Find(uint64_t id);
  const ScreenshotAnnotation* Find(uint64_t id) const;
  // Appends on top; answers the new id. The annotation's own id is ignored.
  uint64_t Add(ScreenshotAnnotation annotation);
  void Remove(const std::vector<uint64_t>& ids);
  // Copies of the listed annotations, taken bottom to top and moved by
  // (offset, offset), added on top; their new ids in that order.
  std::vector<uint64_t> Duplicate(const std::vector<uint64_t>& ids, double offset);
  void BringToFront(const std::vector<uint64_t>& ids);
  void SendToBack(const std::vector<uint64_t>& ids);
  // The topmost annotation hit, else 0.
  uint64_t HitTest(PointD point, double tolerance) const;
  // Annotations whose visual bounds touch `rect` (normalised), bottom to top.
  std::vector<uint64_t> IdsInRect(const RectD& rect) const;
  // Cuts the image to `rect`, moves the annotations with it and drops those
  // left wholly outside; false and no change when no pixels would remain.
  // The caller commits its snapshot.
  bool Crop(const RectD& rect);

  // An edit: take a Snapshot, change the current state, then Commit the
  // snapshot (one undo step, none when nothing changed) or Restore it.
  DocumentState Snapshot() const;
  void Restore(DocumentState state);
  void Commit(DocumentState before);
  bool Undo();
  bool Redo();

  bool IsDirty() const { return current.revision != savedRevision; }
  void MarkSaved(uint64_t revision) { savedRevision = revision; }
  size_t UndoDepth() const { return undoStack.size(); }
  size_t RedoDepth() const { return redoStack.size(); }

 private:
  bool SameContent(const DocumentState& state) const;

  DocumentState current;
  std::vector<DocumentState> undoStack;  // oldest first
  std::vector<DocumentState> redoStack;  // next to redo last
  uint64_t nextId = 1;
  uint64_t nextRevision = 1;
  uint64_t savedRevision = 0;
};

}  // namespace ixo_client
