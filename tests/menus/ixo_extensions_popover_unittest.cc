// The extensions popover: its measures as arithmetic, its list from the
// engine's JSON, and the real window driven by real clicks (xdotool) against
// an engine that records every call.
#include "ixo_extensions_popover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_extension_icons.h"
#include "ixo_menus_null_engine.h"
#include "ixo_menus_test_window.h"

namespace ixo_client {
namespace {

// The extra text goes in unchanged just before the closing brace, so it has to start with a comma
// and be valid JSON members.
std::string Extension(const std::string& id, const std::string& extra = "") {
  return R"({"id":")" + id + R"(","name":"Ext )" + id + R"(")" + extra + "}";
}

// Ids run from e0 upwards and each element gets the same extra members. A count of 0 gives "[]".
std::string List(int count, const std::string& extra = "") {
  std::string json = "[";
  for (int i = 0; i < count; ++i) {
    if (i) json += ",";
    json += Extension("e" + std::to_string(i), extra);
  }
  return json + "]";
}

// Records every extension call and, at the moment of the call, whether the
// popover's window still existed and what the engine was handed.
class ExtensionsEngine final : public IxoNullFramework {
 public:
  // Record fills this by position, so the order of the fields has to match the order of the values
  // in its braces.
  struct Call {
    std::string op;
    int64_t target = 0;
    std::string arg;
    RECT rect{};
    bool popoverAlive = false;
    int64_t request = 0;
  };

  const char* ListExtensionsJson(int64_t target) override {
    // Noted on each read, including the popover's own polling, so the list grows while a popover
    // is open and tests look at its front entry.
    listTargets.push_back(target);
    return hasList ? json.c_str() : nullptr;
  }
  const uint32_t* GetExtensionIcon(const char* id, int32_t* width, int32_t* height) override {
    if (std::string(id) != iconFor) return nullptr;
    *width = 2;
    *height = 2;
    return icon;
  }
  void RunExtensionAction(int64_t target, const char* id, int32_t x, int32_t y, int32_t w,
                          int32_t h) override {
    // Position and size are turned into left, top, right and bottom, so a test can compare the
    // result directly with a tile's screen rectangle.
    Record("run", target, id, RECT{x, y, x + w, y + h}, 0);
  }
  void SetExtensionPinned(int64_t target, const char* id, bool pinned) override {
    Record(pinned ? "pin" : "unpin", target, id, RECT{}, 0);
  }
  void OpenTab(TabId* out, WindowId window, const char* url) override {
    if (out) *out = 1;
    Record("openTab", window, url, RECT{}, 0);
  }
  void ShowExtensionContextMenu(int64_t target, const char* id, int32_t x, int32_t y, void*,
                                int64_t request, ExtensionMenuClosed closed) override {
    // The menu's anchor is kept as a rectangle without size. The completion callback is stored and
    // not called, which leaves the menu open until a test calls onClosed itself.
    Record("menu", target, id, RECT{x, y, x, y}, request);
    onClosed = closed;
  }
  void CloseExtensionContextMenu(int64_t target, int64_t request) override {
    Record("closeMenu", target, "", RECT{}, request);
  }

  std::string json = "[]";
  bool hasList = true;
  std::string iconFor;
  uint32_t icon[4] = {0xFF2060C0, 0xFF2060C0, 0xFF2060C0, 0xFF2060C0};
  std::vector<int64_t> listTargets;
  std::vector<Call> calls;
  ExtensionMenuClosed onClosed = nullptr;

 private:
  void Record(const char* op, int64_t target, const char* arg, RECT rect, int64_t request) {
    // The popover is looked up inside the engine call, because that is the moment that matters: a
    // check made after the click could not tell whether the window was closed before or after the
    // engine was called.
    IxoExtensionsPopover* open = IxoExtensionsPopover::Current();
    calls.push_back(
        {op, target, arg ? arg : "", rect, open != nullptr && IsWindow(open->Hwnd()), request});
  }
};

TEST(IxoExtensionsPopoverGeometryTest, HeightFollowsTheRowsInView) {
  struct Case {
    int count;
    int height;
  };
  // Four tiles fit in a row, each further row adds 38 px, and four rows is the most in view: 5
  // entries give 138 + 38 = 176, 13 give 138 + 3 * 38 = 252, and 40 stay at 252. An empty list is
  // taller than a single row, at 206.
  for (const Case& c : {Case{0, 206}, Case{1, 138}, Case{4, 138}, Case{5, 176}, Case{12, 214},
                        Case{13, 252}, Case{40, 252}}) {
    const ExtensionsPopoverGeometry g = MeasureExtensionsPopover(c.count, 96);
    EXPECT_EQ(g.width, 240) << c.count;
    EXPECT_EQ(g.height, c.height) << c.count;
    EXPECT_EQ(g.manageRow.top, g.settingsTop + 24) << c.count;
    EXPECT_EQ(g.manageRow.bottom, g.height - 12) << c.count;
  }
  // Every length scales on its own: 1.5 x (206) at 144 dpi.
  EXPECT_EQ(MeasureExtensionsPopover(0, 144).height, 309);
  EXPECT_EQ(MeasureExtensionsPopover(0, 144).width, 360);
}

TEST(IxoExtensionsPopoverGeometryTest, TilesFollowTheScrolledRowAndPinsHangOffTheirCorner) {
  RECT tile{}, pin{};
  // Tiles are 50 x 32 and the pin 16 x 16. The pin starts 12 px inside the tile's right and bottom
  // edges and ends 4 px beyond them, so its area overlaps the tile's.
  ExtensionTileRects(0, 17, 0, 96, &tile, &pin);
  EXPECT_EQ(tile.left, 12);
  EXPECT_EQ(tile.top, 40);
  EXPECT_EQ(tile.right, 62);
  EXPECT_EQ(tile.bottom, 72);
  EXPECT_EQ(pin.left, 50);
  EXPECT_EQ(pin.top, 60);
  EXPECT_EQ(pin.right, 66);
  EXPECT_EQ(pin.bottom, 76);
  // Entry 5 is column 1 of row 1. Columns are 56 px apart and rows 38, so 12 + 56 = 68 and 40 + 38
  // = 78.
  ExtensionTileRects(5, 17, 0, 96, &tile, &pin);
  EXPECT_EQ(tile.left, 68);
  EXPECT_EQ(tile.top, 78);
  // Scrolled one row: the first row is out of view, entry 4 is top left,
  // entry 16 is the last one in view.
  ExtensionTileRects(3, 17, 1, 96, &tile, &pin);
  // A left edge at or past the right edge marks an entry that is out of view; tile and pin are
  // emptied together.
  EXPECT_GE(tile.left, tile.right);
  EXPECT_GE(pin.left, pin.right);
  ExtensionTileRects(4, 17, 1, 96, &tile, &pin);
  EXPECT_EQ(tile.left, 12);
  EXPECT_EQ(tile.top, 40);
  // Entry 16 sits in row 4, and rows 0 to 3 are in view when unscrolled, so it is empty until the
  // list scrolls by one and it becomes the fourth visible row.
  ExtensionTileRects(16, 17, 0, 96, &tile, &pin);
  EXPECT_GE(tile.left, tile.right);
  ExtensionTileRects(16, 17, 1, 96, &tile, &pin);
  EXPECT_EQ(tile.top, 40 + 3 * 38);
  // Index 17 is one past the last of 17 entries and is answered with an empty rectangle.
  ExtensionTileRects(17, 17, 1, 96, &tile, &pin);
  EXPECT_GE(tile.left, tile.right);
}

TEST(IxoExtensionsPopoverListTest, BuiltinsAndMalformedElementsAreSkippedInEngineOrder) {
  // Skipped are the bare number, the element without an id, the two builtins and the element whose
  // id is a number. A missing name is no reason to skip, as "a" has none either and is kept. Its
  // pinned value is a string and not a boolean, so it reads as not pinned.
  const std::string json =
      R"([{"id":"b","name":"Bee","pinned":true,"badgeText":"12"},7,{"name":"no id"},)"
      R"({"id":"mhjfbmdgcfjbbpaeojofohoefgiehjai","name":"sidebar"},)"
      R"({"id":"ihgpdnejclmbokafihgpdnejclmbokac"},{"id":5},)"
      R"({"id":"a","pinned":"yes","enabled":false}])";
  const std::vector<ExtensionEntry> entries = ParseExtensionEntries(json.c_str());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "b");
  EXPECT_EQ(entries[0].name, L"Bee");
  EXPECT_TRUE(entries[0].pinned);
  EXPECT_EQ(entries[0].action.badgeText, L"12");
  EXPECT_EQ(entries[1].id, "a");
  EXPECT_TRUE(entries[1].name.empty());
  EXPECT_FALSE(entries[1].pinned);
  EXPECT_FALSE(entries[1].action.enabled);
  // Empty text, a dictionary, a bare word, an unclosed list and a cut-off object all give an empty
  // list, as a null pointer does.
  for (const char* bad : {"", "{}", "nope", "[", R"({"id":"x"})"}) {
    EXPECT_TRUE(ParseExtensionEntries(bad).empty()) << bad;
  }
  EXPECT_TRUE(ParseExtensionEntries(nullptr).empty());
}

// The tick source is a plain function pointer and cannot carry state, so the fake time lives in a
// global. It stands still unless a test moves it.
uint64_t g_fakeNow = 0;
uint64_t FakeNow() { return g_fakeNow; }

class IxoExtensionsPopoverWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake clock starts from the real tick count, and is installed before a test can open a
    // popover.
    g_fakeNow = GetTickCount64();
    IxoPopover::SetTickSourceForTesting(&FakeNow);
    owner_.ShowInFront();
    PumpPending();
  }
  void TearDown() override {
    // An open popover is closed and its messages are pumped while the owner window and the engine
    // still exist, since both are members of the fixture and are destroyed after this.
    if (IxoExtensionsPopover* open = IxoExtensionsPopover::Current()) open->Dismiss();
    PumpPending();
    // The tick source is process-wide state; left in place, the frozen clock would carry over into
    // later tests.
    IxoPopover::SetTickSourceForTesting(nullptr);
  }

  // The button the popover hangs from, in screen coordinates.
  RECT Button() const {
    RECT r{20, 20, 52, 52};
    MapWindowPoints(owner_.hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  IxoExtensionsPopover* Open() {
    // Opening goes through Toggle, as a press of the button does. Called while a popover is open
    // it therefore closes that one, and it returns null when no popover results.
    IxoExtensionsPopover::Toggle(owner_.hwnd(), Button(), owner_.palette, &engine_, kTarget);
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    IxoExtensionsPopover* open = IxoExtensionsPopover::Current();
    if (open) {
      EXPECT_TRUE(ixo_test::WaitForPainted(open->Hwnd()));
    }
    return open;
  }
  // A real click at the middle of a client rectangle of the popover.
  ::testing::AssertionResult ClickAt(const RECT& client, int button = 1) {
    IxoExtensionsPopover* open = IxoExtensionsPopover::Current();
    if (!open) return ::testing::AssertionFailure() << "no popover to click";
    // The point is worked out before the input is sent, since the click itself may close the
    // popover. Button 1 is the left button and 3 the right.
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(open->Hwnd(), &p);
    ::testing::AssertionResult sent = ixo_test::SendInputAndWait(
        L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" click " +
        std::to_wstring(button));
    return sent ? ixo_test::WaitForPostedMessages() : sent;
  }
  RECT TileScreenRect(int entry) {
    // Needs an open popover, so a test whose click closes it has to call this first.
    RECT r = IxoExtensionsPopover::Current()->entries()[entry].cellRect;
    MapWindowPoints(IxoExtensionsPopover::Current()->Hwnd(), nullptr,
                    reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  static constexpr int64_t kTarget = 4242;
  MenusTestWindow owner_{520, 420};
  ExtensionsEngine engine_;
};

TEST_F(IxoExtensionsPopoverWindowTest, OpensSizedForItsListAndLaysOutHitRects) {
  engine_.json = R"([{"id":"a","name":"Alpha","pinned":true},{"id":"b","name":"Beta"},)"
                 R"({"id":"ihgpdnejclmbokafihgpdnejclmbokad","name":"hidden"}])";
  IxoExtensionsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  wchar_t name[64] = {};
  GetClassNameW(popover->Hwnd(), name, 64);
  EXPECT_STREQ(name, L"IxoExtensionsPopover");
  RECT bounds{};
  GetWindowRect(popover->Hwnd(), &bounds);
  // The plain pixel numbers assume 96 dpi. Two listed entries make one row, hence 138.
  EXPECT_EQ(bounds.right - bounds.left, 240);
  EXPECT_EQ(bounds.bottom - bounds.top, 138);
  // Below the button, which sits in the owner's upper half, 8 px apart.
  EXPECT_EQ(bounds.top, Button().bottom + 8);
  ASSERT_FALSE(engine_.listTargets.empty());
  EXPECT_EQ(engine_.listTargets.front(), kTarget);
  ASSERT_EQ(popover->entries().size(), 2u);
  // Entry n has hit id 2n for its tile and 2n + 1 for its pin, so 2 is Beta's tile, 1 is Alpha's
  // pin and 3 is Beta's pin. Id 4 would be a third entry, which does not exist because the builtin
  // was left out of the list.
  const HitRect* tile = popover->FindHitRect(2);
  const HitRect* pin = popover->FindHitRect(1);
  const HitRect* manage = popover->FindHitRect(kExtensionsManageHitId);
  ASSERT_TRUE(tile && pin && manage);
  EXPECT_EQ(tile->name, L"Beta");
  EXPECT_EQ(tile->role, 1);
  EXPECT_EQ(pin->role, 2);
  EXPECT_TRUE(pin->selected);
  EXPECT_EQ(pin->name, L"Unpin from toolbar");
  EXPECT_EQ(popover->FindHitRect(3)->name, L"Pin to toolbar");
  EXPECT_EQ(manage->name, L"Manage extensions");
  EXPECT_EQ(popover->FindHitRect(4), nullptr);

  // A second press of the button closes it.
  IxoExtensionsPopover::Toggle(owner_.hwnd(), Button(), owner_.palette, &engine_, kTarget);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(IxoExtensionsPopover::Current(), nullptr);
}

TEST_F(IxoExtensionsPopoverWindowTest, ManageRowDismissesFirstThenOpensTheExtensionsPage) {
  engine_.json = List(2);
  IxoExtensionsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  // Measured with the popover's own dpi, so the click lands on the row at other scalings too.
  const RECT manage = MeasureExtensionsPopover(2, popover->dpi()).manageRow;
  ASSERT_TRUE(ClickAt(manage));
  EXPECT_EQ(IxoExtensionsPopover::Current(), nullptr);
  ASSERT_EQ(engine_.calls.size(), 1u);
  EXPECT_EQ(engine_.calls[0].op, "openTab");
  EXPECT_EQ(engine_.calls[0].target, kTarget);
  EXPECT_EQ(engine_.calls[0].arg, "chrome://extensions");
  // The window has to be gone by the time the tab is opened, not merely soon after.
  EXPECT_FALSE(engine_.calls[0].popoverAlive);
}

TEST_F(IxoExtensionsPopoverWindowTest, EnabledTileRunsItsActionWithWhatItCopiedBeforeClosing) {
  // Ids longer than any short-string buffer, so the copy is what reaches the engine.
  const std::string id = "abcdefghijklmnopabcdefghijklmnop";
  engine_.json = "[" + Extension("first-extension-with-a-long-id") + "," + Extension(id) + "]";
  ASSERT_NE(Open(), nullptr);
  // Taken before the click, because the popover that holds the rectangle is gone afterwards. The
  // engine is handed the tile in screen coordinates.
  const RECT expected = TileScreenRect(1);
  ASSERT_TRUE(ClickAt(IxoExtensionsPopover::Current()->entries()[1].cellRect));
  EXPECT_EQ(IxoExtensionsPopover::Current(), nullptr);
  ASSERT_EQ(engine_.calls.size(), 1u);
  const ExtensionsEngine::Call& run = engine_.calls[0];
  EXPECT_EQ(run.op, "run");
  EXPECT_EQ(run.target, kTarget);
  EXPECT_EQ(run.arg, id);
  EXPECT_FALSE(run.popoverAlive);
  EXPECT_EQ(run.rect.left, expected.left);
  EXPECT_EQ(run.rect.top, expected.top);
  EXPECT_EQ(run.rect.right, expected.right);
  EXPECT_EQ(run.rect.bottom, expected.bottom);
}

TEST_F(IxoExtensionsPopoverWindowTest, PinButtonFlipsAtOnceAndKeepsThePopoverOpen) {
  engine_.json = "[" + Extension("a", R"(,"pinned":true)") + "," + Extension("b") + "]";
  IxoExtensionsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(ClickAt(popover->entries()[0].pinRect));
  ASSERT_TRUE(ClickAt(popover->entries()[1].pinRect));
  // The same object must still be current; a popover closed and opened again would not pass.
  ASSERT_EQ(IxoExtensionsPopover::Current(), popover);
  ASSERT_EQ(engine_.calls.size(), 2u);
  EXPECT_EQ(engine_.calls[0].op, "unpin");
  EXPECT_EQ(engine_.calls[0].arg, "a");
  EXPECT_EQ(engine_.calls[1].op, "pin");
  EXPECT_EQ(engine_.calls[1].arg, "b");
  // The fake engine's JSON still lists "a" as pinned and "b" as not, so these flags are the
  // popover's own change and do not come from reading the list again.
  EXPECT_FALSE(popover->entries()[0].pinned);
  EXPECT_TRUE(popover->entries()[1].pinned);
  EXPECT_EQ(popover->FindHitRect(1)->name, L"Pin to toolbar");
}

TEST_F(IxoExtensionsPopoverWindowTest, DisabledTileOpensItsMenuAndBlocksClicksUntilItCloses) {
  engine_.json = "[" + Extension("off", R"(,"enabled":false)") + "," + Extension("on") + "]";
  IxoExtensionsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  const RECT tile = TileScreenRect(0);
  ASSERT_TRUE(ClickAt(popover->entries()[0].cellRect));
  ASSERT_EQ(IxoExtensionsPopover::Current(), popover);
  ASSERT_EQ(engine_.calls.size(), 1u);
  EXPECT_EQ(engine_.calls[0].op, "menu");
  EXPECT_EQ(engine_.calls[0].arg, "off");
  // A left click on a disabled tile anchors the menu at the tile's lower left corner and runs no
  // action.
  EXPECT_EQ(engine_.calls[0].rect.left, tile.left);
  EXPECT_EQ(engine_.calls[0].rect.top, tile.bottom);
  const int64_t request = popover->pending_menu_request();
  EXPECT_EQ(engine_.calls[0].request, request);
  EXPECT_GT(request, 0);

  // While the engine's menu is open, clicks and right clicks do nothing.
  ASSERT_TRUE(ClickAt(popover->entries()[1].cellRect));
  ASSERT_TRUE(ClickAt(popover->entries()[1].cellRect, 3));
  EXPECT_EQ(engine_.calls.size(), 1u);

  // An older request's completion is ignored; this one's, with another window
  // in front, closes the popover.
  ASSERT_NE(engine_.onClosed, nullptr);
  // The request number ties a completion to its menu. One that does not match leaves the popover
  // open and the menu still pending.
  engine_.onClosed(request - 1);
  EXPECT_EQ(IxoExtensionsPopover::Current(), popover);
  MenusTestWindow other(200, 120);
  other.ShowInFront();
  engine_.onClosed(request);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(IxoExtensionsPopover::Current(), nullptr);
}

TEST_F(IxoExtensionsPopoverWindowTest, RightClickOpensTheMenuAtThePointAndClosingAsksTheEngine) {
  engine_.json = List(3);
  IxoExtensionsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(ClickAt(popover->entries()[2].cellRect, 3));
  ASSERT_EQ(engine_.calls.size(), 1u);
  EXPECT_EQ(engine_.calls[0].op, "menu");
  EXPECT_EQ(engine_.calls[0].arg, "e2");
  const RECT tile = TileScreenRect(2);
  // A right click anchors the menu at the pointer, which ClickAt puts in the middle of the tile,
  // and not at the tile's corner as a left click on a disabled tile does.
  EXPECT_EQ(engine_.calls[0].rect.left, (tile.left + tile.right) / 2);
  const int64_t request = popover->pending_menu_request();
  // Closed with its menu still open: the engine is told to close that menu.
  popover->Dismiss();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(engine_.calls.size(), 2u);
  EXPECT_EQ(engine_.calls[1].op, "closeMenu");
  // The close call has to carry the number and target of the menu that was opened, so that the
  // engine closes that menu and no other.
  EXPECT_EQ(engine_.calls[1].request, request);
  EXPECT_EQ(engine_.calls[1].target, kTarget);
  // A late completion finds no popover and does nothing.
  engine_.onClosed(request);
  EXPECT_EQ(engine_.calls.size(), 2u);
}

TEST_F(IxoExtensionsPopoverWindowTest, WheelScrollsARowPerNotchAndShorterListsPullBack) {
  engine_.json = List(17);
  IxoExtensionsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  RECT bounds{};
  GetWindowRect(popover->Hwnd(), &bounds);
  EXPECT_EQ(bounds.bottom - bounds.top, 252);
  // Wheel messages carry screen coordinates, so the point is built from the window's screen
  // bounds.
  const POINT inside{bounds.left + 60, bounds.top + 60};
  auto wheel = [&](int delta) {
    // The delta travels in the high word and the key state in the low one. SendMessageW returns
    // after the window has handled the message, so the row can be checked straight away.
    SendMessageW(popover->Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta),
                 MAKELPARAM(inside.x, inside.y));
  };
  wheel(-120);
  EXPECT_EQ(popover->first_row(), 1);
  EXPECT_GE(popover->entries()[0].cellRect.left, popover->entries()[0].cellRect.right);
  // Seventeen entries take five rows with four in view, so row 1 is the furthest scroll. There
  // entry 16 has its tile, id 32, and entry 0 has lost its own.
  EXPECT_NE(popover->FindHitRect(2 * 16), nullptr);
  EXPECT_EQ(popover->FindHitRect(0), nullptr);
  // Two notches at the end of the list change nothing, and they are not saved up: the next notch
  // upwards moves the list back at once.
  wheel(-240);
  EXPECT_EQ(popover->first_row(), 1);
  wheel(120);
  EXPECT_EQ(popover->first_row(), 0);
  wheel(-120);
  // Eight entries fill two rows, which fit without scrolling, so the first row has to fall from 1
  // back to 0. Left at 1, it would hide the first four entries.
  engine_.json = List(8);
  IxoExtensionsPopover::RefreshOpen();
  EXPECT_EQ(popover->first_row(), 0);
  GetWindowRect(popover->Hwnd(), &bounds);
  EXPECT_EQ(bounds.bottom - bounds.top, 176);
}

TEST_F(IxoExtensionsPopoverWindowTest, TheListIsReReadWhileOpenAndNullMeansEmpty) {
  engine_.json = List(1);
  IxoExtensionsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  ASSERT_EQ(popover->entries().size(), 1u);
  // The popover's own poll reads the list again.
  engine_.json = List(5);
  // Nothing here asks for a refresh, so the wait succeeds only if the open popover reads the list
  // by itself.
  EXPECT_TRUE(ixo_test::WaitForState([&] { return popover->entries().size() == 5u; },
                                     "the popover to list the five extensions"));
  EXPECT_EQ(popover->entries().size(), 5u);
  engine_.hasList = false;
  EXPECT_TRUE(ixo_test::WaitForState([&] { return popover->entries().empty(); },
                                     "the popover to list nothing"));
  EXPECT_TRUE(popover->entries().empty());
  RECT bounds{};
  GetWindowRect(popover->Hwnd(), &bounds);
  // The window is resized along with the list and ends at the height for no entries.
  EXPECT_EQ(bounds.bottom - bounds.top, 206);
}

TEST_F(IxoExtensionsPopoverWindowTest, WithoutAnEngineItShowsNothingAndClicksDoNothing) {
  IxoExtensionsPopover::Toggle(owner_.hwnd(), Button(), owner_.palette, nullptr, kTarget);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  IxoExtensionsPopover* popover = IxoExtensionsPopover::Current();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(ixo_test::WaitForPainted(popover->Hwnd()));
  EXPECT_TRUE(popover->entries().empty());
  // The manage row is still laid out, but without an engine a click on it neither opens a page nor
  // closes the popover.
  ASSERT_TRUE(ClickAt(MeasureExtensionsPopover(0, popover->dpi()).manageRow));
  EXPECT_EQ(IxoExtensionsPopover::Current(), popover);
}

TEST_F(IxoExtensionsPopoverWindowTest, TheClickThatClosedItDoesNotReopenIt) {
  engine_.json = List(1);
  ASSERT_NE(Open(), nullptr);
  // Past the grace period, the owner takes the foreground back.
  g_fakeNow += 600;
  SetForegroundWindow(owner_.hwnd());
  SetActiveWindow(owner_.hwnd());
  ASSERT_TRUE(ixo_test::WaitForState([] { return IxoExtensionsPopover::Current() == nullptr; },
                                     "the popover to close as its owner comes in front"));
  // Time counts from the close, as the fake clock stands still in between. A press 200 ms later is
  // taken as part of the click that closed the popover and opens nothing, while one at 400 ms
  // opens it again.
  g_fakeNow += 200;
  EXPECT_EQ(Open(), nullptr);
  g_fakeNow += 200;
  EXPECT_NE(Open(), nullptr);
}

TEST_F(IxoExtensionsPopoverWindowTest, PinnedTilesShowTheirBlackPinWithoutHover) {
  engine_.json = "[" + Extension("pinned", R"(,"pinned":true,"badgeText":"123456")") + "," +
                 Extension("loose", R"(,"badgeText":"7","badgeBackground":"#FF000000")") + "," +
                 Extension("grey", R"(,"grayscale":true)") + "]";
  engine_.iconFor = "loose";
  IxoExtensionsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  // Away from every tile, so nothing is hovered.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 5"));
  popover->Invalidate();
  ASSERT_TRUE(ixo_test::WaitForPainted(popover->Hwnd()));
  const uint32_t* pixels = popover->back_buffer_pixels();
  ASSERT_NE(pixels, nullptr);
  const int width = popover->back_buffer_width();
  // The buffer is addressed row by row from the top, one uint32_t per pixel. The mask leaves just
  // the colour bits, so black compares equal to 0 whatever the top byte holds.
  auto at = [&](int x, int y) { return pixels[y * width + x] & 0xFFFFFF; };
  // Left inside each pin circle, clear of the glyph: black when pinned, not
  // drawn (the tile or surface shows) when not.
  const RECT pin0 = popover->entries()[0].pinRect;
  const RECT pin1 = popover->entries()[1].pinRect;
  // Both tiles are in the first row, so one height serves both pins.
  const int y0 = (pin0.top + pin0.bottom) / 2;
  EXPECT_EQ(at(pin0.left + popover->Scale(2), y0), 0u);
  EXPECT_NE(at(pin1.left + popover->Scale(2), y0), 0u);

  RECT area{};
  GetWindowRect(popover->Hwnd(), &area);
  // The picture goes next to the test program for viewing by eye; the test checks that it was
  // saved, not what it shows.
  const std::wstring path = ixo_test::ExeDir() + L"\\ixo_extensions_popover.png";
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, path));
}

}  // namespace
}  // namespace ixo_client
