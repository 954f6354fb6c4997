/*
 * Compares two snapshots of a window's chrome and lists the areas that differ. A change of layout
 * input or general chrome ends the comparison with a full repaint; otherwise rows, hover, toolbar
 * and strip are checked in turn and each adds its own rectangles. Signatures are plain texts built
 * by chained ChromeSignature calls, so equal drawing inputs must be appended in the same order
 * each time to compare equal.
 */
#include "ixo_chrome_snapshot.h"

namespace ixo_client {

namespace {

constexpr size_t kMostRowRects = 4;

bool NonEmpty(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// Order counts: the same entries in another sequence are a change.
bool SameEntries(const std::vector<ChromeSnapshotEntry>& a,
                 const std::vector<ChromeSnapshotEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].signature != b[i].signature || !SameRect(a[i].rect, b[i].rect)) return false;
  }
  return true;
}

// rfind with position 0 tests only the start of the text, so a "b:" further in does not match.
bool IsBookmark(const std::string& signature) { return signature.rfind("b:", 0) == 0; }

void Add(ChromeInvalidation* plan, const RECT& r) {
  if (NonEmpty(r)) plan->rects.push_back(r);
}

void PlanRows(const ChromeSnapshot& previous, const ChromeSnapshot& fresh,
              const IxoShellLayout& layout, bool floatingSidebar, ChromeInvalidation* plan) {
  if (SameEntries(previous.rows, fresh.rows)) return;
  // The size check must come first: the loop below indexes both lists with one index.
  bool region = previous.rows.size() != fresh.rows.size() || floatingSidebar;
  std::vector<RECT> changed;
  bool bookmark = false;
  for (size_t i = 0; !region && i < fresh.rows.size(); ++i) {
    const ChromeSnapshotEntry& before = previous.rows[i];
    const ChromeSnapshotEntry& after = fresh.rows[i];
    // A moved row leaves old pixels behind, so the whole region is repainted. Past this test both
    // rectangles are equal, and after.rect covers the old and the new drawing.
    if (!SameRect(before.rect, after.rect)) {
      region = true;
    } else if (before.signature != after.signature) {
      changed.push_back(after.rect);
      // Both sides are tested so that a row turning into a bookmark, or ceasing to be one, also
      // refreshes the bookmarks bar.
      bookmark = bookmark || IsBookmark(before.signature) || IsBookmark(after.signature);
      // Past four rectangles one sidebar repaint is cheaper.
      region = changed.size() > kMostRowRects;
    }
  }
  if (region) {
    // The docked sidebar's full column below the title band: with a band ending at 40, a sidebar
    // ending at 240 and a window ending at 900 it is {0, 40, 240, 900}.
    Add(plan, floatingSidebar ? layout.titleBand
                              : RECT{0, layout.titleBand.bottom, layout.sidebar.right,
                                     layout.window.bottom});
    // Tabs across the top move within the title band, where no sidebar is.
    if (layout.horizontalTabs) Add(plan, layout.titleBand);
    Add(plan, layout.bookmarksBar);
    return;
  }
  for (const RECT& r : changed) Add(plan, r);
  if (bookmark) Add(plan, layout.bookmarksBar);
}

}  // namespace

uint32_t Fnv1a32(const void* data, size_t size) {
  // Empty input returns this start value. Bytes are read as unsigned so values above 127 do not
  // sign-extend, and the product wraps at 32 bits; the single byte "a" gives 0xE40C292C.
  uint32_t hash = 0x811C9DC5u;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 16777619u;
  }
  return hash;
}

ChromeSignature& ChromeSignature::Text(std::string_view text) {
  // Length first, so a separator inside a title cannot fake a field boundary.
  text_ += std::to_string(text.size());
  // Text("a;b") becomes "3:a;b;", with the length counted in bytes.
  text_ += ':';
  text_ += text;
  text_ += ';';
  return *this;
}

ChromeSignature& ChromeSignature::Number(int64_t value) {
  text_ += std::to_string(value);
  text_ += ';';
  return *this;
}

ChromeSignature& ChromeSignature::Hash(const void* data, size_t size) {
  return Number(Fnv1a32(data, size));
}

ChromeSignature& ChromeSignature::Rect(const RECT& rect) {
  text_ += std::to_string(rect.left) + ',' + std::to_string(rect.top) + ',' +
           std::to_string(rect.right) + ',' + std::to_string(rect.bottom) + ';';
  return *this;
}

ChromeSignature& ChromeSignature::Flag(char letter, bool on) {
  // No separator follows, so Flag('p', true).Number(3) gives "p3;". Neighbouring flags need
  // different letters, or one set flag could not be told from the other.
  if (on) text_ += letter;
  return *this;
}

ChromeInvalidation PlanChromeInvalidation(const ChromeSnapshot& previous,
                                          const ChromeSnapshot& fresh,
                                          const IxoShellLayout& layout, bool floatingSidebar) {
  ChromeInvalidation plan;
  if (!(previous.input == fresh.input) || previous.chrome != fresh.chrome) {
    plan.whole = true;
    plan.relayoutAddress = true;
    return plan;
  }
  PlanRows(previous, fresh, layout, floatingSidebar, &plan);
  if (previous.hoverId != fresh.hoverId || previous.hover != fresh.hover) {
    Add(&plan, layout.bookmarksBar);
    Add(&plan, layout.titleBand);
    Add(&plan, layout.contentHeader);
    plan.relayoutAddress = true;
  }
  if (previous.addressText != fresh.addressText || previous.header != fresh.header ||
      previous.backEnabled != fresh.backEnabled ||
      previous.forwardEnabled != fresh.forwardEnabled ||
      previous.toolbarFlag != fresh.toolbarFlag) {
    Add(&plan, layout.titleBand);
    Add(&plan, layout.contentHeader);
    RECT field = layout.urlField;
    if (field.right > field.left) {
      // Grows the field by two scaled dips per side, so that pixels drawn just outside its edge
      // are repainted too.
      const int grow = ScaleDip(2, fresh.input.dpi);
      field = RECT{field.left - grow, field.top - grow, field.right + grow, field.bottom + grow};
      Add(&plan, field);
    }
  }
  if (!SameEntries(previous.strip, fresh.strip)) {
    // One changed entry repaints the whole strip, unlike rows, which can be repainted singly.
    Add(&plan, floatingSidebar ? layout.titleBand : layout.stripRow);
  }
  return plan;
}

void InvalidateChromePlan(HWND window, const ChromeInvalidation& plan) {
  if (!window) return;
  if (plan.whole) {
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  // The plan may hold the same rectangle twice; Windows merges them into one update region.
  for (const RECT& r : plan.rects) InvalidateRect(window, &r, FALSE);
}

}  // namespace ixo_client
