// The extension shelf: what a refresh tells the shell window, the in-shelf
// form painted into a memory bitmap, and the geometry JSON read back.
#include "ixo_extension_shelf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_json_reader.h"
#include "ixo_layer_window.h"
#include "ixo_shapes.h"
#include "ixo_menus_null_engine.h"

namespace ixo_client {
namespace {

class ShelfListEngine final : public IxoNullFramework {
 public:
  const char* ListExtensionsJson(int64_t) override { return json.c_str(); }
  const uint32_t* GetExtensionIcon(const char* id, int32_t* width, int32_t* height) override {
    if (std::string(id) != "red") return nullptr;
    *width = 2;
    *height = 2;
    return red;
  }
  std::string json = "[]";
  uint32_t red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
};

// Writes each callback into one list of strings, so a single comparison checks which callbacks
// came, how often and in what order. The tests steer the shelf by changing engine.json and window
// between refreshes.
class RecordingShelfHost final : public IxoExtensionShelf::Host {
 public:
  ixo_framework::IxoFramework* ShelfFramework() override { return &engine; }
  ixo_framework::WindowId ShelfEngineWindow() override { return window; }
  void OnShelfChanged(bool countChanged) override {
    events.push_back(countChanged ? "changed+count" : "changed");
  }
  void OnSidebarExtensionChanged() override { events.push_back("sidebar"); }

  ShelfListEngine engine;
  ixo_framework::WindowId window = 3;
  std::vector<std::string> events;
};

TEST(IxoExtensionShelfTest, RefreshTellsTheWindowOnlyWhatChanged) {
  RecordingShelfHost host;
  IxoExtensionShelf shelf(host);
  struct Step {
    const char* json;
    std::vector<std::string> events;
    int shown;
    int pinned;
  };
  // The trailing comma lets this element be put in front of others inside a list.
  const std::string sidebar = R"({"id":")" + std::string(kSidebarExtensionId) + R"("},)";
  // The steps run in order on one shelf, and each is compared with the model the previous step
  // left behind, so moving or dropping a step changes what the later ones should report. The first
  // starts from an empty model. In the last, the shown count falls from 2 to 1 while the pinned
  // count stays 2, and that still counts as a new count.
  const std::vector<Step> steps = {
      {R"([{"id":"a","pinned":true},{"id":"b","pinned":true,"pinnedIndex":-1}])",
       {"changed+count"}, 2, 2},
      // The same list again: nothing to do.
      {R"([{"id":"a","pinned":true},{"id":"b","pinned":true,"pinnedIndex":-1}])", {}, 2, 2},
      // A badge alone repaints without a new count.
      {R"([{"id":"a","pinned":true,"badgeText":"3"},{"id":"b","pinned":true,"pinnedIndex":-1}])",
       {"changed"}, 2, 2},
      // A hidden action still counts as pinned.
      {R"([{"id":"a","pinned":true,"badgeText":"3","visible":false},)"
       R"({"id":"b","pinned":true,"pinnedIndex":-1}])",
       {"changed+count"}, 1, 2},
  };
  for (const Step& step : steps) {
    // Cleared before the refresh, so the expected list holds the callbacks of this step alone.
    host.events.clear();
    host.engine.json = step.json;
    shelf.Refresh();
    EXPECT_EQ(host.events, step.events) << step.json;
    EXPECT_EQ(shelf.shown_count(), step.shown) << step.json;
    EXPECT_EQ(shelf.pinned_count(), step.pinned) << step.json;
  }
  // "a" is hidden by the last step and has no slot, which leaves "b" as the first entry.
  EXPECT_EQ(shelf.model().entries[0].id, "b");

  // The sidebar extension arriving leaves the shelf as it is but is news for
  // the pane chrome.
  host.events.clear();
  host.engine.json = "[" + sidebar +
                     R"({"id":"a","pinned":true,"badgeText":"3","visible":false},)"
                     R"({"id":"b","pinned":true,"pinnedIndex":-1}])";
  shelf.Refresh();
  // The order matters to the comparison: the sidebar callback comes before the general one, and
  // the counts are unchanged so there is no count suffix.
  EXPECT_EQ(host.events, (std::vector<std::string>{"sidebar", "changed"}));
  EXPECT_TRUE(shelf.sidebar_extension_present());
  EXPECT_EQ(shelf.shown_count(), 1);

  // No engine window: the model empties.
  host.events.clear();
  // Window 0 drops the sidebar flag along with the entries, so the host hears about both, and the
  // counts fall from 1 shown and 2 pinned to 0.
  host.window = 0;
  shelf.Refresh();
  EXPECT_EQ(host.events, (std::vector<std::string>{"sidebar", "changed+count"}));
  EXPECT_EQ(shelf.shown_count(), 0);
  EXPECT_EQ(shelf.pinned_count(), 0);
}

IxoShellLayout StripLayout() {
  IxoShellLayout l;
  l.urlField = RECT{100, 10, 500, 42};
  // The strip is exactly as wide as two slots: 24 + 2 + 24 = 50. The tests pair it with three
  // entries, so the third has no room.
  l.pinnedExtensions = RECT{400, 14, 450, 38};
  l.pinnedExtensionCount = 2;
  l.pinnedExtensionSize = 24;
  l.pinnedExtensionGap = 2;
  l.extensions = RECT{460, 14, 484, 38};
  l.pinnedGrid = RECT{8, 60, 200, 120};
  return l;
}

ExtensionShelfModel ThreeEntries() {
  ExtensionShelfModel m;
  for (const char* id : {"x", "y", "z"}) {
    ShelfEntry e;
    e.id = id;
    m.entries.push_back(e);
  }
  // Four pinned against three entries stands for one hidden action, and keeps the pinned and shown
  // numbers apart in the JSON so that one cannot pass for the other.
  m.pinnedCount = 4;
  return m;
}

// A parse failure is reported but does not stop the test; the empty dictionary handed back lets
// the calling test run on to its own checks.
base::DictValue Parse(const std::string& text) {
  std::optional<base::DictValue> d = ParseJsonDict(text, 0, kJsonDepthLimit);
  EXPECT_TRUE(d.has_value()) << text;
  return d ? std::move(*d) : base::DictValue();
}

// A missing or non-integer key becomes -999, which no check expects, so it fails visibly instead
// of passing for a real 0.
int Int(const base::DictValue& d, const char* key) { return d.FindInt(key).value_or(-999); }

TEST(IxoExtensionShelfJsonTest, FieldStripSlotsBeyondWhatItShowsAreEmpty) {
  const base::DictValue d = Parse(ExtensionShelfJson(StripLayout(), ThreeEntries(), 96, nullptr));
  EXPECT_EQ(d.FindBool("floating"), false);
  // Without a floating panel the key is absent altogether, not present with a zero.
  EXPECT_EQ(d.Find("panelHwnd"), nullptr);
  EXPECT_EQ(Int(d, "pinnedCount"), 4);
  EXPECT_EQ(Int(d, "shownCount"), 3);
  EXPECT_EQ(d.FindBool("inShelf"), false);
  EXPECT_EQ(Int(d, "fieldShown"), 2);
  // The address text ends 8 px before the strip, the nearer of strip and button.
  EXPECT_EQ(Int(d, "textRight"), 392);
  const base::DictValue* strip = d.FindDict("fieldStrip");
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(Int(*strip, "x"), 400);
  EXPECT_EQ(Int(*strip, "width"), 50);
  const base::ListValue* slots = d.FindList("slots");
  ASSERT_NE(slots, nullptr);
  ASSERT_EQ(slots->size(), 3u);
  const base::DictValue& second = (*slots)[1].GetDict();
  EXPECT_EQ(*second.FindString("id"), "y");
  // The second slot starts one slot and one gap after the strip's left edge: 400 + 24 + 2 = 426.
  EXPECT_EQ(Int(second, "x"), 426);
  EXPECT_EQ(Int(second, "y"), 14);
  EXPECT_EQ(Int(second, "width"), 24);
  EXPECT_EQ(Int(second, "height"), 24);
  // An entry that does not fit keeps its place in the list with an empty rectangle, so slot
  // indexes still match the model's entries.
  const base::DictValue& third = (*slots)[2].GetDict();
  EXPECT_EQ(*third.FindString("id"), "z");
  EXPECT_EQ(Int(third, "width"), 0);
  EXPECT_EQ(Int(third, "height"), 0);
}

TEST(IxoExtensionShelfJsonTest, FloatingAnswersMoveEveryShownRectangleUpByThePanelOffset) {
  // The offset of 30 is taken off each top edge and sizes stay as they were, so the field's y goes
  // from 10 to -20. Negative values are expected and must not be clamped.
  const ShelfFloatingPanel panel{0x1234, 30};
  const base::DictValue normal =
      Parse(ExtensionShelfJson(StripLayout(), ThreeEntries(), 96, nullptr));
  const base::DictValue floating =
      Parse(ExtensionShelfJson(StripLayout(), ThreeEntries(), 96, &panel));
  EXPECT_EQ(floating.FindBool("floating"), true);
  // FindDouble also accepts a number stored as an integer, so the check holds for either way the
  // handle is written.
  EXPECT_EQ(floating.FindDouble("panelHwnd"), 0x1234);
  for (const char* key : {"urlField", "fieldStrip", "extensionsButton", "favorites"}) {
    EXPECT_EQ(Int(*floating.FindDict(key), "y"), Int(*normal.FindDict(key), "y") - 30) << key;
    EXPECT_EQ(Int(*floating.FindDict(key), "height"), Int(*normal.FindDict(key), "height"))
        << key;
  }
  // Empty rectangles stay as they are.
  EXPECT_EQ(Int(*floating.FindDict("shelf"), "y"), 0);
  EXPECT_EQ(Int((*floating.FindList("slots"))[0].GetDict(), "y"), 14 - 30);
  // The third slot is empty and stays at 0; shifting it as well would give -30 and make it look
  // like a placed rectangle.
  EXPECT_EQ(Int((*floating.FindList("slots"))[2].GetDict(), "y"), 0);
  // The rectangle writer alone.
  const base::DictValue r = ShelfRectJson(-5, RECT{1, 20, 11, 40});
  EXPECT_EQ(Int(r, "x"), 1);
  EXPECT_EQ(Int(r, "y"), 15);
  EXPECT_EQ(Int(r, "width"), 10);
  EXPECT_EQ(Int(r, "height"), 20);
}

// The toolkit's 32-bit top-down canvas, filled with one colour.
class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill) {
    CreateDibCanvas(&canvas_, w, h);
    RECT all{0, 0, w, h};
    if (canvas_.dc) FillSolidRect(canvas_.dc, &all, fill);
  }
  ~Canvas() { ReleaseDibCanvas(&canvas_); }
  HDC dc() const { return canvas_.dc; }
  COLORREF At(int x, int y) const {
    // Pending GDI drawing is flushed on each read, because the pixels are taken straight from the
    // bitmap's memory.
    GdiFlush();
    // Without a pixel buffer the answer is magenta, a colour the paint test never expects, so a
    // canvas that could not be created fails the checks.
    const uint32_t p = canvas_.pixels ? canvas_.pixels[y * canvas_.width + x] : 0xFF00FF;
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  DibCanvas canvas_;
};

TEST(IxoExtensionShelfPaintTest, InShelfSlotsGetTheirFillIconAndHover) {
  IxoShellLayout l;
  l.narrowSidebar = true;
  l.extensionGrid = RECT{0, 0, 120, 40};
  // Two cells have room and the third is empty, so the model's third entry has nowhere to be
  // drawn.
  l.extensionCells = {RECT{4, 4, 36, 36}, RECT{40, 4, 72, 36}, RECT{}};
  ExtensionShelfModel model;
  ShelfEntry red;
  red.id = "red";
  red.iconPixels.assign(16, 0);
  for (int i = 0; i < 4; ++i) {
    red.iconPixels[i * 4 + 2] = 0xFF;  // BGRA: red, opaque.
    red.iconPixels[i * 4 + 3] = 0xFF;
  }
  red.iconWidth = red.iconHeight = 2;
  // Same pixels as the red entry with the grayscale flag set, so a difference between the two
  // icons comes from the flag.
  ShelfEntry grey = red;
  grey.id = "grey";
  grey.action.grayscale = true;
  ShelfEntry third;
  third.id = "third";
  model.entries = {red, grey, third};
  IxoPalette palette;
  palette.hover = RGB(0, 0, 200);
  palette.pressed = RGB(0, 200, 0);
  palette.textSecondary = RGB(90, 90, 90);
  const COLORREF ground = RGB(255, 255, 255);

  Canvas canvas(120, 40, ground);
  ShelfPaintStyle style;
  style.hoveredSlot = 1;
  PaintExtensionShelf(canvas.dc(), l, palette, model, style);
  // In this form a slot at rest is filled with the hover colour, and the hovered slot, index 1,
  // steps up to the pressed colour. Both probes lie 4 px inside their cell's left edge, clear of
  // the icon.
  EXPECT_EQ(canvas.At(8, 20), palette.hover);
  EXPECT_EQ(canvas.At(44, 20), palette.pressed);
  EXPECT_EQ(canvas.At(20, 20), RGB(255, 0, 0));
  const COLORREF centre = canvas.At(56, 20);
  // The red icon must come out with equal channels. The green fill behind it has unequal ones, so
  // this also shows that an icon was painted over the fill.
  EXPECT_EQ(GetRValue(centre), GetGValue(centre));
  EXPECT_EQ(GetGValue(centre), GetBValue(centre));
  EXPECT_GT(GetRValue(centre), 0);
  // The third entry's slot is empty: nothing drawn beyond the second slot.
  EXPECT_EQ(canvas.At(100, 20), ground);

  // Not the in-shelf form: the shell's own paint draws the strip.
  Canvas plain(120, 40, ground);
  // The same layout and style are reused with just this flag turned off, so the untouched ground
  // is due to the flag and not to missing cells or entries.
  l.narrowSidebar = false;
  PaintExtensionShelf(plain.dc(), l, palette, model, style);
  EXPECT_EQ(plain.At(8, 20), ground);
  EXPECT_EQ(plain.At(20, 20), ground);
}

}  // namespace
}  // namespace ixo_client
