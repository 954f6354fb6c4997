/*
 * Edits and hit-tests the annotations over a captured image and keeps undo steps as whole states.
 * Changes go straight into current; Commit then compares it with the earlier snapshot, and it
 * alone hands out a new revision and opens a new undo step. Undo and Redo only move states between
 * the two stacks and current. The free functions work on one annotation or image and hold no
 * state. nextId and nextRevision live outside DocumentState, so undo never turns them back.
 */
#include "ixo_screenshot_document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ixo_client {

namespace {

bool Listed(const std::vector<uint64_t>& ids, uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Projects p onto the line and clamps the position s to the segment's ends. For p (5, 3) and a
// segment from (0, 0) to (4, 0), s is 1.25 clamped to 1, so the distance runs to (4, 0). A segment
// of no length keeps s at 0 and measures to a.
double DistanceToSegment(PointD p, PointD a, PointD b) {
  const double bx = b.x - a.x, by = b.y - a.y;
  const double length2 = bx * bx + by * by;
  double s = 0;
  if (length2 != 0) s = std::clamp(((p.x - a.x) * bx + (p.y - a.y) * by) / length2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + s * bx), p.y - (a.y + s * by));
}

RectD PointBox(const std::vector<PointD>& points) {
  if (points.empty()) return {};
  RectD box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const PointD& p : points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

// Nearest integer, halves away from zero; 0 for what no int32 holds, so a
// NaN or infinite crop edge lands on the image's first column or row.
int64_t NearestInt(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::round(v);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int64_t>(r);
}

int64_t ClampEdge(int64_t v, int64_t size) { return std::min(size, std::max<int64_t>(0, v)); }

// The near and far pixel edges of one axis of a crop, in either order. Rounding
// each edge first keeps a NaN edge from swallowing the other one.
std::pair<int64_t, int64_t> CropSpan(double a, double b, int64_t size) {
  // With size 100, edges 120.4 and -3 round to 120 and -3 and give {0, 100}; NaN and 40 give {0,
  // 40}. Two edges beyond the same side clamp to an empty span, which CropImage refuses.
  const int64_t na = NearestInt(a), nb = NearestInt(b);
  return {ClampEdge(std::min(na, nb), size), ClampEdge(std::max(na, nb), size)};
}

bool SamePoint(PointD a, PointD b) { return a.x == b.x && a.y == b.y; }

// Commit relies on this to tell an edit from a gesture that changed nothing. A field added to
// ScreenshotAnnotation must be compared here too, or an edit to it alone would get no undo step.
bool SameAnnotation(const ScreenshotAnnotation& a, const ScreenshotAnnotation& b) {
  if (a.id != b.id || a.kind != b.kind || !SamePoint(a.corner1, b.corner1) ||
      !SamePoint(a.corner2, b.corner2) || !SamePoint(a.start, b.start) ||
      !SamePoint(a.end, b.end) || a.color != b.color || a.stroke != b.stroke ||
      a.fill != b.fill || a.fontSize != b.fontSize || a.text != b.text ||
      a.points.size() != b.points.size())
    return false;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (!SamePoint(a.points[i], b.points[i])) return false;
  return true;
}

bool BoxHit(const ScreenshotAnnotation& a, PointD p, double tol) {
  const RectD box = NormalizeRect(a.corner1, a.corner2);
  return p.x >= box.left - tol && p.x <= box.right + tol && p.y >= box.top - tol &&
         p.y <= box.bottom + tol;
}

// Without fill only a band of t on either side of the outline counts. For a box from 0 to 100 and
// t = 5, the band runs from -5 to 5 and from 95 to 105, so (50, 50) misses.
bool RectangleHit(const ScreenshotAnnotation& a, PointD p, double t) {
  const RectD box = NormalizeRect(a.corner1, a.corner2);
  if (p.x < box.left - t || p.x > box.right + t || p.y < box.top - t || p.y > box.bottom + t)
    return false;
  if (a.fill) return true;
  const RectD inner{box.left + t, box.top + t, box.right - t, box.bottom - t};
  // A box no wider or higher than 2t has no hole left, so the whole of it is hit.
  if (inner.left >= inner.right || inner.top >= inner.bottom) return true;
  return p.x < inner.left || p.x > inner.right || p.y < inner.top || p.y > inner.bottom;
}

bool EllipseHit(const ScreenshotAnnotation& a, PointD p, double t) {
  const RectD box = NormalizeRect(a.corner1, a.corner2);
  const double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
  // A flat ellipse is tested as a line, which also keeps the divisions below away from a zero
  // radius.
  if (rx <= 0 || ry <= 0)
    return DistanceToSegment(p, {box.left, box.top}, {box.right, box.bottom}) <= t;
  // u is 1 on the outline, less inside and more outside. Scaling u - 1 by the smaller radius gives
  // an estimate that never exceeds the true distance, so the test leans towards a hit: with radii
  // 100 and 20, a point 10 beyond the long end has u = 1.1 and counts as 2 away.
  const double u = std::hypot((p.x - (box.left + rx)) / rx, (p.y - (box.top + ry)) / ry);
  if (a.fill && u <= 1) return true;
  return std::min(rx, ry) * std::fabs(u - 1) <= t;
}

bool FreehandHit(const ScreenshotAnnotation& a, PointD p, double t) {
  if (a.points.empty()) return false;
  if (a.points.size() == 1) return std::hypot(p.x - a.points[0].x, p.y - a.points[0].y) <= t;
  for (size_t i = 1; i < a.points.size(); ++i)
    if (DistanceToSegment(p, a.points[i - 1], a.points[i]) <= t) return true;
  return false;
}

// Stable partition: the listed annotations go to the front (top) or back.
void Restack(std::vector<ScreenshotAnnotation>* annotations, const std::vector<uint64_t>& ids,
             bool toFront) {
  // Entries for which the test is true move to the start of the list, which is the bottom of the
  // stack. Order within both groups is kept: [1, 2, 3, 4] with ids 1 and 3 becomes [2, 4, 1, 3] to
  // the front and [1, 3, 2, 4] to the back.
  std::stable_partition(annotations->begin(), annotations->end(),
                        [&](const ScreenshotAnnotation& a) { return Listed(ids, a.id) != toFront; });
}

}  // namespace

const char* AnnotationKindName(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::kArrow: return "arrow";
    case AnnotationKind::kFreehand: return "freehand";
    case AnnotationKind::kText: return "text";
    case AnnotationKind::kRectangle: return "rectangle";
    case AnnotationKind::kEllipse: return "ellipse";
    case AnnotationKind::kBlur: return "blur";
  }
  return "unknown";
}

double AnnotationScale(double devicePixelRatio) {
  if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0) return 1;
  // Ratios up to 2 all give 1; a ratio of 3 gives 1.5.
  return std::max(devicePixelRatio * 0.5, 1.0);
}

RectD AnnotationBounds(const ScreenshotAnnotation& annotation) {
  switch (annotation.kind) {
    case AnnotationKind::kFreehand: return PointBox(annotation.points);
    case AnnotationKind::kArrow: return NormalizeRect(annotation.start, annotation.end);
    default: return NormalizeRect(annotation.corner1, annotation.corner2);
  }
}

RectD AnnotationVisualBounds(const ScreenshotAnnotation& annotation) {
  RectD box = AnnotationBounds(annotation);
  double margin = 0;
  switch (annotation.kind) {
    // A stroke of 5 gives 32 * 2 * 0.75 + 5 = 53 pixels on every side; strokes of 2.5 or less
    // share the smallest head, 24 plus the stroke.
    case AnnotationKind::kArrow:
      // The head, whose length never exceeds this, plus the stroke.
      margin = std::min(32 * std::max(annotation.stroke / 2.5, 1.0), 300000000.0) * 0.75 +
               annotation.stroke;
      break;
    case AnnotationKind::kFreehand:
    case AnnotationKind::kRectangle:
    case AnnotationKind::kEllipse:
      margin = annotation.stroke * 0.5;
      break;
    default:
      break;
  }
  box.left -= margin;
  box.top -= margin;
  box.right += margin;
  box.bottom += margin;
  return box;
}

bool AnnotationHitTest(const ScreenshotAnnotation& annotation, PointD point, double tolerance) {
  // Half the stroke lies on either side of the geometry, so stroke 6 with tolerance 4 reaches 7
  // pixels. Text and blur are tested with the bare tolerance, as their boxes have no outline.
  const double t = annotation.stroke * 0.5 + tolerance;
  switch (annotation.kind) {
    case AnnotationKind::kArrow:
      return DistanceToSegment(point, annotation.start, annotation.end) <= t;
    case AnnotationKind::kFreehand: return FreehandHit(annotation, point, t);
    case AnnotationKind::kRectangle: return RectangleHit(annotation, point, t);
    case AnnotationKind::kEllipse: return EllipseHit(annotation, point, t);
    case AnnotationKind::kText:
    case AnnotationKind::kBlur: return BoxHit(annotation, point, tolerance);
  }
  return false;
}

void TranslateAnnotation(ScreenshotAnnotation* annotation, double dx, double dy) {
  for (PointD* p : {&annotation->corner1, &annotation->corner2, &annotation->start, &annotation->end}) {
    p->x += dx;
    p->y += dy;
  }
  for (PointD& p : annotation->points) {
    p.x += dx;
    p.y += dy;
  }
}

void MapAnnotation(ScreenshotAnnotation* annotation, const RectD& from, const RectD& to) {
  if (annotation->kind == AnnotationKind::kText) {
    const double left = std::min(to.left, to.right);
    annotation->corner1.x = left;
    annotation->corner2.x = std::max(left + 1, std::max(to.left, to.right));
    return;
  }
  // A source with no width or height, such as a level arrow, gets the factor 1 on that axis: it
  // moves but does not stretch, and nothing is divided by zero.
  const double fromWidth = from.right - from.left, fromHeight = from.bottom - from.top;
  const double fx = fromWidth == 0 ? 1 : (to.right - to.left) / fromWidth;
  const double fy = fromHeight == 0 ? 1 : (to.bottom - to.top) / fromHeight;
  auto map = [&](PointD* p) {
    // A mirrored target gives a negative factor: from 0..100 onto 200..100, fx is -1 and x = 25
    // lands on 175.
    p->x = (p->x - from.left) * fx + to.left;
    p->y = (p->y - from.top) * fy + to.top;
  };
  map(&annotation->corner1);
  map(&annotation->corner2);
  // Mirroring can swap the corners, so they are put back in order. start and end are left as
  // mapped, because swapping them would turn an arrow round.
  const RectD box = NormalizeRect(annotation->corner1, annotation->corner2);
  annotation->corner1 = {box.left, box.top};
  annotation->corner2 = {box.right, box.bottom};
  map(&annotation->start);
  map(&annotation->end);
  for (PointD& p : annotation->points) map(&p);
}

bool StepAnnotationSize(ScreenshotAnnotation* annotation, double delta) {
  if (annotation->kind == AnnotationKind::kBlur) return false;
  double& value = annotation->kind == AnnotationKind::kText ? annotation->fontSize : annotation->stroke;
  double stepped = value + delta;
  // A step below 1 stops at 1 if the value was above it: 2.5 with delta -2 becomes 1 and answers
  // true, while a further step down answers false.
  if (stepped < 1) {
    if (!(value > 1)) return false;
    stepped = 1;
  }
  value = stepped;
  return true;
}

std::shared_ptr<const BgraImage> CropImage(const BgraImage& image, const RectD& rect) {
  const int64_t w = std::max<int32_t>(0, image.width), h = std::max<int32_t>(0, image.height);
  // A short pixel buffer is read nowhere rather than past its end.
  if (image.pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return nullptr;
  const auto [left, right] = CropSpan(rect.left, rect.right, w);
  const auto [top, bottom] = CropSpan(rect.top, rect.bottom, h);
  if (right <= left || bottom <= top) return nullptr;
  auto out = std::make_shared<BgraImage>();
  out->width = static_cast<int32_t>(right - left);
  out->height = static_cast<int32_t>(bottom - top);
  const size_t rowBytes = static_cast<size_t>(out->width) * 4;
  out->pixels.resize(rowBytes * static_cast<size_t>(out->height));
  for (int64_t y = top; y < bottom; ++y) {
    // Source rows are a full image width apart, output rows only rowBytes. With w = 1920, y = 10
    // and left = 5 the copy starts at pixel 19205.
    const uint8_t* src = image.pixels.data() + (static_cast<size_t>(y) * w + left) * 4;
    std::copy(src, src + rowBytes, out->pixels.data() + static_cast<size_t>(y - top) * rowBytes);
  }
  return out;
}

ScreenshotDocument::ScreenshotDocument(std::shared_ptr<const BgraImage> image) {
  current.image = image ? std::move(image) : std::make_shared<const BgraImage>();
}

ScreenshotAnnotation* ScreenshotDocument::Find(uint64_t id) {
  if (id == 0) return nullptr;
  for (ScreenshotAnnotation& a : current.annotations)
    if (a.id == id) return &a;
  return nullptr;
}

const ScreenshotAnnotation* ScreenshotDocument::Find(uint64_t id) const {
  return const_cast<ScreenshotDocument*>(this)->Find(id);
}

uint64_t ScreenshotDocument::Add(ScreenshotAnnotation annotation) {
  // The counter is not part of the undo state, so an id taken back by Undo is never given to
  // another annotation.
  annotation.id = nextId++;
  current.annotations.push_back(std::move(annotation));
  return current.annotations.back().id;
}

void ScreenshotDocument::Remove(const std::vector<uint64_t>& ids) {
  auto& list = current.annotations;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const ScreenshotAnnotation& a) { return Listed(ids, a.id); }),
             list.end());
}

std::vector<uint64_t> ScreenshotDocument::Duplicate(const std::vector<uint64_t>& ids,
                                                    double offset) {
  // Copies are collected first because Add appends to the list being walked, which could
  // invalidate the loop. The walk follows the stacking order, not the order of ids, and an id
  // listed twice yields one copy.
  std::vector<ScreenshotAnnotation> copies;
  for (const ScreenshotAnnotation& a : current.annotations) {
    if (!Listed(ids, a.id)) continue;
    copies.push_back(a);
    TranslateAnnotation(&copies.back(), offset, offset);
  }
  std::vector<uint64_t> added;
  for (ScreenshotAnnotation& copy : copies) added.push_back(Add(std::move(copy)));
  return added;
}

void ScreenshotDocument::BringToFront(const std::vector<uint64_t>& ids) {
  Restack(&current.annotations, ids, /*toFront=*/true);
}

void ScreenshotDocument::SendToBack(const std::vector<uint64_t>& ids) {
  Restack(&current.annotations, ids, /*toFront=*/false);
}

uint64_t ScreenshotDocument::HitTest(PointD point, double tolerance) const {
  for (auto it = current.annotations.rbegin(); it != current.annotations.rend(); ++it)
    if (AnnotationHitTest(*it, point, tolerance)) return it->id;
  return 0;
}

std::vector<uint64_t> ScreenshotDocument::IdsInRect(const RectD& rect) const {
  std::vector<uint64_t> ids;
  for (const ScreenshotAnnotation& a : current.annotations) {
    const RectD b = AnnotationVisualBounds(a);
    // The comparisons include equality, so boxes that only share an edge count as touching.
    if (rect.right >= b.left && b.right >= rect.left && rect.bottom >= b.top &&
        b.bottom >= rect.top)
      ids.push_back(a.id);
  }
  return ids;
}

bool ScreenshotDocument::Crop(const RectD& rect) {
  if (!current.image) return false;
  std::shared_ptr<const BgraImage> cropped = CropImage(*current.image, rect);
  if (!cropped) return false;
  // The offsets come from the same rounding CropImage used, so annotations stay on their pixels: a
  // left edge of 10.6 becomes 11 and x = 30 moves to 19. They must be taken while current.image is
  // still the old image.
  const double ox = static_cast<double>(CropSpan(rect.left, rect.right, current.image->width).first);
  const double oy = static_cast<double>(CropSpan(rect.top, rect.bottom, current.image->height).first);
  const double width = cropped->width, height = cropped->height;
  auto& list = current.annotations;
  for (ScreenshotAnnotation& a : list) TranslateAnnotation(&a, -ox, -oy);
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const ScreenshotAnnotation& a) {
                              const RectD b = AnnotationVisualBounds(a);
                              // Bounds are already in the cropped image's coordinates here, so the
                              // test is against 0 and the new size.
                              return !(width >= b.left && b.right >= 0 && height >= b.top &&
                                       b.bottom >= 0);
                            }),
             list.end());
  current.image = std::move(cropped);
  return true;
}

// Copies the annotations but only shares the image pointer, so undo steps cost no pixels until a
// crop makes a new image.
DocumentState ScreenshotDocument::Snapshot() const { return current; }

void ScreenshotDocument::Restore(DocumentState state) { current = std::move(state); }

bool ScreenshotDocument::SameContent(const DocumentState& state) const {
  // Images are compared by pointer, not by pixels. Crop makes a new image each time it succeeds,
  // so even a crop to the full size counts as a change.
  if (state.image != current.image || state.annotations.size() != current.annotations.size())
    return false;
  for (size_t i = 0; i < state.annotations.size(); ++i)
    if (!SameAnnotation(state.annotations[i], current.annotations[i])) return false;
  return true;
}

void ScreenshotDocument::Commit(DocumentState before) {
  if (SameContent(before)) {
    // A gesture that ended where it began: no step, and redo survives.
    current.revision = before.revision;
    return;
  }
  // A number is never used twice, even after Undo. If revision 3 was saved and then undone, the
  // next edit gets 4, so IsDirty cannot mistake it for the saved state.
  current.revision = nextRevision++;
  undoStack.push_back(std::move(before));
  if (undoStack.size() > kMaxUndoStates)
    undoStack.erase(undoStack.begin(), undoStack.end() - kMaxUndoStates);
  redoStack.clear();
}

bool ScreenshotDocument::Undo() {
  if (undoStack.empty()) return false;
  // The state moves whole, with its revision, so undoing back to the saved state makes the
  // document clean again. Undo and Redo keep the two depths' sum unchanged, so the cap in Commit
  // is enough for both stacks.
  redoStack.push_back(std::move(current));
  current = std::move(undoStack.back());
  undoStack.pop_back();
  return true;
}

bool ScreenshotDocument::Redo() {
  if (redoStack.empty()) return false;
  undoStack.push_back(std::move(current));
  current = std::move(redoStack.back());
  redoStack.pop_back();
  return true;
}

}  // namespace ixo_client
