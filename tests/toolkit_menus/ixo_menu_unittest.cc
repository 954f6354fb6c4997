/*
 * Checks owner-drawn menus from the item records up to the painted pixels. An OwnerDrawMenu adds
 * items to a native menu and keeps a record for each, and the free functions find these records
 * again through the menu or through the item data of a measure or draw request. Most tests build
 * such requests by hand, so no menu has to be shown. The later ones paint into a canvas and read
 * back colours, and the last covers the menu background and dark mode.
 */
#include "ixo_menu.h"

#include "ixo_fonts.h"
#include "ixo_glyph_masks.h"
#include "ixo_menus_test_canvas.h"
#include "ixo_text_util.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

// Ink, background, accent and danger all differ, so a pixel read back tells which colour was used.
IxoPalette TestPalette(bool dark) {
  IxoPalette p;
  p.ink = dark ? RGB(250, 250, 250) : RGB(0, 0, 0);
  p.popupBackground = dark ? RGB(30, 30, 30) : RGB(255, 255, 255);
  p.accent = RGB(200, 0, 0);
  p.danger = RGB(0, 0, 220);
  p.dark = dark;
  return p;
}

// Owns a popup menu and destroys it at the end of the scope. Copying is deleted because two owners
// would destroy the same handle twice.
class MenuHandle {
 public:
  MenuHandle() : menu_(CreatePopupMenu()) {}
  ~MenuHandle() { DestroyMenu(menu_); }
  MenuHandle(const MenuHandle&) = delete;
  MenuHandle& operator=(const MenuHandle&) = delete;
  HMENU get() const { return menu_; }

 private:
  HMENU menu_;
};

// Builds the request that the system would send with WM_DRAWITEM for a menu item. The item data is
// the address of the record, which is how the painting code gets from the request to the label and
// icon.
DRAWITEMSTRUCT DrawFor(const MenuItemData* item, HDC dc, RECT rc, UINT state) {
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_MENU;
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = state;
  draw.hDC = dc;
  draw.rcItem = rc;
  draw.itemData = reinterpret_cast<ULONG_PTR>(item);
  return draw;
}

MEASUREITEMSTRUCT MeasureFor(const MenuItemData* item) {
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_MENU;
  measure.itemData = reinterpret_cast<ULONG_PTR>(item);
  return measure;
}

// Only the first tab splits the text: A, tab, B, tab, C becomes label A and a shortcut that still
// contains a tab. The label keeps its ampersand, and a position past the end answers null.
TEST(IxoOwnerDrawMenuTest, TextSplitsAtFirstTabIntoLabelAndShortcut) {
  MenuHandle menu;
  OwnerDrawMenu builder;
  MenuItemData* copy = builder.AddItem(menu.get(), 10, L"&Copy\tCtrl+C", nullptr, true);
  MenuItemData* plain = builder.AddItem(menu.get(), 11, L"Paste", L"\xE77F", true);
  MenuItemData* two = builder.AddItem(menu.get(), 12, L"A\tB\tC", nullptr, true);
  EXPECT_EQ(copy->label, L"&Copy");
  EXPECT_EQ(copy->shortcut, L"Ctrl+C");
  EXPECT_EQ(plain->label, L"Paste");
  EXPECT_EQ(plain->shortcut, L"");
  EXPECT_EQ(plain->iconText, L"\xE77F");
  EXPECT_EQ(two->label, L"A");
  EXPECT_EQ(two->shortcut, L"B\tC");
  EXPECT_EQ(MenuItemDataById(menu.get(), 11), plain);
  EXPECT_EQ(MenuItemDataAt(menu.get(), 0), copy);
  EXPECT_EQ(MenuItemDataAt(menu.get(), 3), nullptr);
}

TEST(IxoOwnerDrawMenuTest, ItemsAreOwnerDrawnAndDisabledItemsGrayed) {
  MenuHandle menu;
  OwnerDrawMenu builder;
  builder.AddItem(menu.get(), 1, L"On", nullptr, true);
  builder.AddItem(menu.get(), 2, L"Off", nullptr, false);
  builder.AddSeparator(menu.get());
  MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_STATE};
  // TRUE asks by position, so 1 is the second item, Off, and not the command with id 1.
  ASSERT_TRUE(GetMenuItemInfoW(menu.get(), 1, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
  EXPECT_TRUE(info.fState & MFS_GRAYED);
  ASSERT_TRUE(GetMenuItemInfoW(menu.get(), 2, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);
  EXPECT_TRUE(MenuItemDataAt(menu.get(), 2)->isSeparator);
}

TEST(IxoOwnerDrawMenuTest, InsertionsByPositionAndBeforeCommand) {
  MenuHandle menu;
  OwnerDrawMenu builder;
  builder.AddItem(menu.get(), 1, L"One", nullptr, true);
  builder.AddItem(menu.get(), 3, L"Three", nullptr, true);
  builder.InsertItemAt(menu.get(), 1, 2, L"Two", nullptr, true);
  // The 3 is a command id, not a position. The separator goes before Three, at position 2; read as
  // a position, 3 would put it at the end.
  builder.InsertSeparatorBefore(menu.get(), 3);
  ASSERT_EQ(GetMenuItemCount(menu.get()), 4);
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 0), L"One");
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 1), L"Two");
  EXPECT_TRUE(MenuItemDataAt(menu.get(), 2)->isSeparator);
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 3), L"Three");
}

TEST(IxoOwnerDrawMenuTest, ReleasedRecordsAreNoLongerAnswered) {
  MenuHandle menu;
  MenuHandle sub;
  OwnerDrawMenu builder;
  builder.AddItem(sub.get(), 7, L"Inner", nullptr, true);
  builder.AddSubmenu(menu.get(), sub.get(), L"Outer", nullptr, true);
  MenuItemData* item = builder.AddItem(menu.get(), 8, L"Gone", nullptr, true);
  // The request keeps the record's address beyond DeleteItem. Measuring it again must then fail,
  // so such an address has to be recognised as released rather than read.
  MEASUREITEMSTRUCT measure = MeasureFor(item);
  ASSERT_TRUE(MeasureMenuItem(nullptr, &measure));
  builder.DeleteItem(menu.get(), 8);
  EXPECT_EQ(GetMenuItemCount(menu.get()), 1);
  EXPECT_FALSE(MeasureMenuItem(nullptr, &measure));

  // Releasing drops the records, those of the submenu included, but leaves the native items, so
  // the count stays 1. Clear further down removes both.
  builder.ReleaseMenuItems(menu.get());
  EXPECT_EQ(GetMenuItemCount(menu.get()), 1);
  EXPECT_EQ(MenuItemDataAt(menu.get(), 0), nullptr);
  EXPECT_EQ(MenuItemDataAt(sub.get(), 0), nullptr);
  EXPECT_EQ(builder.record_count(), 0u);

  builder.AddItem(menu.get(), 9, L"Again", nullptr, true);
  builder.Clear(menu.get());
  EXPECT_EQ(GetMenuItemCount(menu.get()), 0);
  EXPECT_EQ(builder.record_count(), 0u);
}

TEST(IxoOwnerDrawMenuTest, ItemDataOfOtherCodeIsNeverTakenForOurs) {
  // A look-alike record with the right tag that no builder made.
  MenuItemData stranger;
  stranger.label = L"&Fake";
  // The address decides, not the content: a record no builder made is refused in measuring, in
  // lookup and for its mnemonic, although its label has an F to match.
  MEASUREITEMSTRUCT measure = MeasureFor(&stranger);
  EXPECT_FALSE(MeasureMenuItem(nullptr, &measure));
  MenuHandle menu;
  AppendMenuW(menu.get(), MF_OWNERDRAW, 5, reinterpret_cast<LPCWSTR>(&stranger));
  EXPECT_EQ(MenuItemDataAt(menu.get(), 0), nullptr);
  EXPECT_EQ(MenuCharToItem(menu.get(), L'f'), 0);

  OwnerDrawMenu builder;
  MenuItemData* ours = builder.AddItem(menu.get(), 6, L"x", nullptr, true);
  // A valid record is not enough either; the request must be for a menu, as other control types
  // send the same structure.
  MEASUREITEMSTRUCT wrong_kind = MeasureFor(ours);
  wrong_kind.CtlType = ODT_BUTTON;
  EXPECT_FALSE(MeasureMenuItem(nullptr, &wrong_kind));
}

// Works for owner-drawn and plain string items alike. A single ampersand is dropped, a double one
// shows as one, a lone one at the end stays, and text after a tab is left out.
TEST(IxoOwnerDrawMenuTest, VisibleLabelsDropMnemonicMarks) {
  MenuHandle menu;
  OwnerDrawMenu builder;
  builder.AddItem(menu.get(), 1, L"&Open\tCtrl+O", nullptr, true);
  AppendMenuW(menu.get(), MF_STRING, 2, L"R&&D &Lab\tF5");
  AppendMenuW(menu.get(), MF_STRING, 3, L"End&");
  builder.AddItem(menu.get(), 4, L"Tom && Jerry", nullptr, true);
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 0), L"Open");
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 1), L"R&D Lab");
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 2), L"End&");
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 3), L"Tom & Jerry");
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 9), L"");
}

// Text from users is escaped before it becomes a label, so an ampersand makes no mnemonic and a
// tab no shortcut: A&B, tab, C turns into A&&B C and shows as A&B C.
TEST(IxoOwnerDrawMenuTest, EscapeMenuTextShowsUserTextLiterally) {
  EXPECT_EQ(EscapeMenuText(L"Work & Play\tNow"), L"Work && Play Now");
  EXPECT_EQ(EscapeMenuText(L"&&"), L"&&&&");
  EXPECT_EQ(EscapeMenuText(L""), L"");
  MenuHandle menu;
  OwnerDrawMenu builder;
  MenuItemData* item = builder.AddItem(menu.get(), 1, EscapeMenuText(L"A&B\tC"), nullptr, true);
  EXPECT_EQ(item->shortcut, L"");
  EXPECT_EQ(MenuItemLabelAt(menu.get(), 0), L"A&B C");
  EXPECT_EQ(MenuCharToItem(menu.get(), L'b'), 0);
}

// Pairs are skipped from the left, so in a&&&b the first two are a literal ampersand and the third
// marks b. The mnemonic comes back in lower case, or 0 if there is none.
TEST(IxoOwnerDrawMenuTest, MnemonicsFindTheFirstSingleAmpersand) {
  struct Case {
    const wchar_t* label;
    wchar_t mnemonic;
  } cases[] = {
      {L"&Open", L'o'}, {L"Save &As", L'a'}, {L"&&Literal", 0}, {L"R&&D &x", L'x'},
      {L"End&", 0},     {L"&", 0},           {L"&Q", L'q'},     {L"a&&&b", L'b'},
      {L"None", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuMnemonicOf(c.label), c.mnemonic) << c.label;

  MenuHandle menu;
  OwnerDrawMenu builder;
  builder.AddItem(menu.get(), 1, L"&Open", nullptr, true);
  builder.AddSeparator(menu.get());
  builder.AddItem(menu.get(), 2, L"Save &As", nullptr, true);
  builder.AddItem(menu.get(), 3, L"End&", nullptr, true);
  AppendMenuW(menu.get(), MF_STRING, 4, L"&Zed");
  // The low word is the position, with separators counted: Open has id 1 but answers 0. Case is
  // ignored, and the plain string item Zed is not matched.
  EXPECT_EQ(MenuCharToItem(menu.get(), L'A'), MAKELRESULT(2, MNC_EXECUTE));
  EXPECT_EQ(MenuCharToItem(menu.get(), L'o'), MAKELRESULT(0, MNC_EXECUTE));
  EXPECT_EQ(MenuCharToItem(menu.get(), L'&'), 0);
  EXPECT_EQ(MenuCharToItem(menu.get(), L'z'), 0);
  EXPECT_EQ(MenuCharToItem(menu.get(), L'q'), 0);
}

// Sizes 14 to 16 are kept and centred with the offset rounded down: 15 gives (16 - 15) / 2 = 0, 14
// gives 1. The others fill the whole square, as does 16 by 13, where only the height is off, and a
// width of 0.
TEST(IxoOwnerDrawMenuTest, ImagesNearTheSquareSizeKeepTheirSizeOthersAreScaled) {
  const RECT square{12, 9, 28, 25};
  struct Case {
    int w, h;
    RECT expected;
  } cases[] = {
      {15, 15, {12, 9, 27, 24}}, {16, 16, {12, 9, 28, 25}}, {14, 14, {13, 10, 27, 24}},
      {13, 13, {12, 9, 28, 25}}, {12, 12, {12, 9, 28, 25}}, {32, 32, {12, 9, 28, 25}},
      {0, 16, {12, 9, 28, 25}},  {16, 13, {12, 9, 28, 25}},
  };
  for (const Case& c : cases) {
    RECT r = FitImageRect(square, c.w, c.h);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.w << "x" << c.h << " -> " << r.left << ","
                                            << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(IxoOwnerDrawMenuTest, LongMenusShrinkToTheWorkArea) {
  // An item's flag says whether it is a separator, and its height is in 96-dpi units. An answer of
  // 0 means no override. The floor of 24 wins over the fit: 40 * 24 = 960 is still more than the
  // 888 px available.
  std::vector<MenuFitItem> forty(40, MenuFitItem{false, 34});
  std::vector<int32_t> fit = ComputeMenuFit(forty, 900, 96);
  for (int32_t h : fit) EXPECT_EQ(h, 24);  // 888 * 34 / 1360 = 22, raised to 24.

  std::vector<MenuFitItem> small(10, MenuFitItem{false, 34});
  for (int32_t h : ComputeMenuFit(small, 900, 96)) EXPECT_EQ(h, 0);

  // 30 items and 4 separators on 800: room 788 - 20 = 768, 768 * 34 / 1020 = 25.
  std::vector<MenuFitItem> mixed(30, MenuFitItem{false, 34});
  // Puts separators at 0, 5, 10 and 15. Their own 34 is not counted, only 5 px each: 30 * 25 + 20
  // = 770 fits into 788.
  for (int i = 0; i < 4; ++i) mixed.insert(mixed.begin() + 5 * i, MenuFitItem{true, 34});
  fit = ComputeMenuFit(mixed, 800, 96);
  for (size_t i = 0; i < mixed.size(); ++i) EXPECT_EQ(fit[i], mixed[i].isSeparator ? 5 : 25) << i;

  // Exactly fitting: 26 items of 34 = 884 <= 888.
  for (int32_t h : ComputeMenuFit(std::vector<MenuFitItem>(26, {false, 34}), 900, 96)) {
    EXPECT_EQ(h, 0);
  }
  // An item already below its share keeps its own height (override 0).
  std::vector<MenuFitItem> low(40, MenuFitItem{false, 34});
  // Its share would be raised to 24, which is more than its own 20, so an override would make it
  // taller.
  low[0].height = 20;
  fit = ComputeMenuFit(low, 900, 96);
  EXPECT_EQ(fit[0], 0);
  EXPECT_EQ(fit[1], 24);
  // Only separators: compressed to 5, no division by zero.
  for (int32_t h : ComputeMenuFit(std::vector<MenuFitItem>(200, {true, 34}), 900, 96)) {
    EXPECT_EQ(h, 5);
  }
  // At 144 dpi: available 1350 - 18 = 1332; t = 40 * 51 = 2040; 1332 * 34 / 2040 = 22 -> 24.
  for (int32_t h : ComputeMenuFit(forty, 1350, 144)) EXPECT_EQ(h, 24);
}

TEST(IxoOwnerDrawMenuTest, FitMenuToMonitorWritesOverridesOnlyForFullyOwnerDrawnMenus) {
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{sizeof(info)};
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  const int work = info.rcWork.bottom - info.rcWork.top;
  MenuHandle menu;
  OwnerDrawMenu builder;
  // Ten items more than fit, whatever the monitor. A work area of 1040 px gives 40 items, 1360 px
  // in all.
  const int count = work / 34 + 10;
  for (int i = 0; i < count; ++i) builder.AddItem(menu.get(), 100 + i, L"Item", nullptr, true);
  FitMenuToMonitor(menu.get(), monitor, 96);
  std::vector<int32_t> expected =
      ComputeMenuFit(std::vector<MenuFitItem>(count, {false, 34}), work, 96);
  ASSERT_NE(expected[0], 0);
  EXPECT_EQ(MenuItemDataAt(menu.get(), 0)->heightOverride, expected[0]);
  MEASUREITEMSTRUCT measure = MeasureFor(MenuItemDataAt(menu.get(), 0));
  ASSERT_TRUE(MeasureMenuItem(nullptr, &measure));
  EXPECT_EQ(static_cast<int>(measure.itemHeight), expected[0]);

  // One foreign item: the menu is left alone.
  MenuHandle mixed;
  MenuItemData* first = builder.AddItem(mixed.get(), 1, L"Ours", nullptr, true);
  for (int i = 0; i < count; ++i) builder.AddItem(mixed.get(), 200 + i, L"Item", nullptr, true);
  AppendMenuW(mixed.get(), MF_STRING, 999, L"Theirs");
  FitMenuToMonitor(mixed.get(), monitor, 96);
  EXPECT_EQ(first->heightOverride, 0);
  // Without a monitor or with a dpi of 0 the call changes nothing, so the earlier override must
  // still be there.
  FitMenuToMonitor(menu.get(), nullptr, 96);
  FitMenuToMonitor(menu.get(), monitor, 0);
  EXPECT_EQ(MenuItemDataAt(menu.get(), 0)->heightOverride, expected[0]);
}

TEST(IxoOwnerDrawMenuTest, MeasuringUsesHeightsMinimumWidthAndCheckColumn) {
  MenuHandle menu;
  OwnerDrawMenu builder;
  // The system adds the width of the check column to an owner-drawn item, so the measured width
  // leaves it out: a minimum of 400 is reported as 400 - cw.
  const int cw = MenuCheckWidth(96);
  EXPECT_GT(cw, 0);
  EXPECT_EQ(cw % 2, 0);

  MenuItemData* wide = builder.AddItem(menu.get(), 1, L"x", nullptr, true);
  wide->minWidth = 400;
  MEASUREITEMSTRUCT m = MeasureFor(wide);
  ASSERT_TRUE(MeasureMenuItem(nullptr, &m));
  EXPECT_EQ(static_cast<int>(m.itemWidth), 400 - cw);
  EXPECT_EQ(m.itemHeight, 34u);
  wide->heightOverride = 24;
  ASSERT_TRUE(MeasureMenuItem(nullptr, &m));
  EXPECT_EQ(m.itemHeight, 24u);

  builder.AddSeparator(menu.get());
  MEASUREITEMSTRUCT sep = MeasureFor(MenuItemDataAt(menu.get(), 1));
  ASSERT_TRUE(MeasureMenuItem(nullptr, &sep));
  EXPECT_EQ(sep.itemHeight, 9u);
  EXPECT_EQ(sep.itemWidth, 0u);
  MenuItemDataAt(menu.get(), 1)->heightOverride = 5;
  ASSERT_TRUE(MeasureMenuItem(nullptr, &sep));
  EXPECT_EQ(sep.itemHeight, 5u);

  // The label is measured in the bold font without its mnemonic mark; a
  // shortcut adds its width and a 28 px gap; a submenu arrow 20 px, not 12.
  HFONT bold = CreateUiFont(96, 14, 600);
  HFONT small = CreateUiFont(96, 12, 400);
  HDC dc = GetDC(nullptr);
  auto width = [&](HFONT font, const wchar_t* text) {
    // The old font is selected again at the end, because a font still selected into a device
    // context cannot be deleted.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    SelectObject(dc, old);
    return static_cast<int>(size.cx);
  };
  const int label = width(bold, L"Open file");
  const int shortcut = width(small, L"Ctrl+O");
  ReleaseDC(nullptr, dc);
  DeleteObject(bold);
  DeleteObject(small);
  MenuItemData* open = builder.AddItem(menu.get(), 2, L"&Open file\tCtrl+O", nullptr, true);
  m = MeasureFor(open);
  ASSERT_TRUE(MeasureMenuItem(nullptr, &m));
  EXPECT_EQ(static_cast<int>(m.itemWidth), std::max(0, 40 + label + 28 + shortcut + 12 - cw));
  MenuItemData* sub = builder.AddSubmenu(menu.get(), nullptr, L"Open file", nullptr, true);
  m = MeasureFor(sub);
  ASSERT_TRUE(MeasureMenuItem(nullptr, &m));
  EXPECT_EQ(static_cast<int>(m.itemWidth), std::max(0, 40 + label + 20 - cw));
}

// Paints one item at a time into a 220 by 34 canvas. The palette is a member so that a test can
// switch it between paints, and Blend mixes it as the expected colours need, so the tests state
// weights instead of colour values.
class IxoMenuPaintTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 220;
  static constexpr int kHeight = 34;
  MenuHandle menu_;
  OwnerDrawMenu builder_;
  ixo_test::MenuCanvas canvas_{kWidth, kHeight};
  IxoPalette palette_ = TestPalette(false);

  void Paint(const MenuItemData* item, UINT state, int height = kHeight) {
    DRAWITEMSTRUCT draw = DrawFor(item, canvas_.dc(), RECT{0, 0, kWidth, height}, state);
    ASSERT_TRUE(DrawMenuItem(nullptr, &draw, palette_));
  }
  COLORREF Blend(int weight) const {
    return BlendRgb(palette_.ink, palette_.popupBackground, weight);
  }
};

// In a row 9 px high the line is at y 4, the middle, and runs from x 12 to 207, which leaves 12 px
// free on either side.
TEST_F(IxoMenuPaintTest, SeparatorIsOneThinLineInsetFromBothEdges) {
  builder_.AddSeparator(menu_.get());
  Paint(MenuItemDataAt(menu_.get(), 0), 0, 9);
  EXPECT_EQ(canvas_.At(100, 4), Blend(18));
  EXPECT_EQ(canvas_.At(12, 4), Blend(18));
  EXPECT_EQ(canvas_.At(kWidth - 13, 4), Blend(18));
  EXPECT_EQ(canvas_.At(11, 4), palette_.popupBackground);
  EXPECT_EQ(canvas_.At(kWidth - 12, 4), palette_.popupBackground);
  EXPECT_EQ(canvas_.At(100, 3), palette_.popupBackground);
  EXPECT_EQ(canvas_.At(100, 5), palette_.popupBackground);
}

// The fill has a weight of 11 on light and 15 on dark, and stops short of the left edge. Nothing
// clears the canvas between cases, so those without hover also show that painting covers an
// earlier fill.
TEST_F(IxoMenuPaintTest, HoverFillOnlyForEnabledNonHeaderItems) {
  MenuItemData* item = builder_.AddItem(menu_.get(), 1, L"", nullptr, true);
  const RECT inside{8, 6, 210, 28};
  struct Case {
    bool light;
    bool header;
    UINT state;
    bool hover;
  } cases[] = {
      {true, false, ODS_SELECTED, true},
      {false, false, ODS_SELECTED, true},
      {true, false, 0, false},
      {true, false, ODS_SELECTED | ODS_GRAYED, false},
      {true, false, ODS_SELECTED | ODS_DISABLED, false},
      {true, true, ODS_SELECTED, false},
  };
  for (const Case& c : cases) {
    palette_ = TestPalette(!c.light);
    item->isHeader = c.header;
    Paint(item, c.state);
    const COLORREF expected = c.hover ? Blend(c.light ? 11 : 15) : palette_.popupBackground;
    EXPECT_TRUE(canvas_.AllInRect(inside, expected)) << c.header << " " << c.state;
    EXPECT_EQ(canvas_.At(1, 17), palette_.popupBackground);
  }
}

TEST_F(IxoMenuPaintTest, CheckedRadioDotUsesAccentOrTextColourWhenDisabled) {
  MenuItemData* item = builder_.AddItem(menu_.get(), 1, L"", nullptr, true);
  item->isRadio = true;
  Paint(item, ODS_CHECKED);
  // Icon square 12..28 x 9..25, the dot inset 4 px.
  EXPECT_EQ(canvas_.At(20, 17), palette_.accent);
  // Inside the icon square but outside the dot, so a fill of the whole square would be noticed.
  EXPECT_EQ(canvas_.At(13, 10), palette_.popupBackground);
  Paint(item, ODS_CHECKED | ODS_GRAYED);
  EXPECT_EQ(canvas_.At(20, 17), Blend(92));
  Paint(item, 0);
  EXPECT_EQ(canvas_.At(20, 17), palette_.popupBackground);
}

TEST_F(IxoMenuPaintTest, ImageNearSquareSizeIsDrawnUnscaledAndCentred) {
  MenuItemData* item = builder_.AddItem(menu_.get(), 1, L"", nullptr, true);
  item->imageWidth = 15;
  item->imageHeight = 15;
  // Four bytes per pixel, 900 in all, in the order blue, green, red, alpha. Drawn unscaled, the
  // last pixel is at 12 + 14 = 26 and 9 + 14 = 23.
  item->image.assign(15 * 15 * 4, 0);
  for (int i = 0; i < 15 * 15; ++i) {
    item->image[i * 4 + 2] = 255;  // red
    item->image[i * 4 + 3] = 255;
  }
  Paint(item, 0);
  EXPECT_EQ(canvas_.At(12, 9), RGB(255, 0, 0));
  EXPECT_EQ(canvas_.At(26, 23), RGB(255, 0, 0));
  EXPECT_EQ(canvas_.At(27, 24), palette_.popupBackground);
  EXPECT_EQ(canvas_.At(11, 9), palette_.popupBackground);
  // A picture whose bytes do not match its size is not drawn at all.
  item->image.resize(10);
  Paint(item, 0);
  EXPECT_EQ(canvas_.At(20, 17), palette_.popupBackground);
}

TEST_F(IxoMenuPaintTest, GlyphMaskIsDrawnInsideTheIconSquareInTextColour) {
  MenuItemData* item = builder_.AddItem(menu_.get(), 1, L"", nullptr, true);
  // With an empty label the mask is the only thing drawn, so the columns on both sides of the icon
  // square must stay plain background.
  item->glyphMask = BugGlyphMask();
  ASSERT_NE(item->glyphMask, nullptr);
  Paint(item, 0);
  EXPECT_FALSE(canvas_.AllInRect(RECT{12, 9, 28, 25}, palette_.popupBackground));
  EXPECT_TRUE(canvas_.AllInRect(RECT{0, 0, 12, kHeight}, palette_.popupBackground));
  EXPECT_TRUE(canvas_.AllInRect(RECT{28, 0, kWidth, kHeight}, palette_.popupBackground));
}

// Disabled wins over danger. The label starts at x 40, which keeps the icon column free, and a
// header uses the same weight of 107 as a shortcut.
TEST_F(IxoMenuPaintTest, LabelColoursFollowDangerHeaderAndDisabledStates) {
  MenuItemData* item = builder_.AddItem(menu_.get(), 1, L"WWWWWWWW", nullptr, true);
  const RECT text{40, 0, kWidth, kHeight};
  item->isDanger = true;
  Paint(item, 0);
  EXPECT_TRUE(canvas_.AnyInRect(text, palette_.danger));
  Paint(item, ODS_GRAYED);
  EXPECT_FALSE(canvas_.AnyInRect(text, palette_.danger));
  EXPECT_TRUE(canvas_.AnyInRect(text, Blend(92)));
  item->isDanger = false;
  item->isHeader = true;
  Paint(item, 0);
  EXPECT_TRUE(canvas_.AnyInRect(text, Blend(107)));
  EXPECT_FALSE(canvas_.AnyInRect(RECT{0, 0, 40, kHeight}, Blend(107)));
}

TEST_F(IxoMenuPaintTest, ShortcutIsRightAlignedInSecondaryColour) {
  MenuItemData* item = builder_.AddItem(menu_.get(), 1, L"A\tWWW", nullptr, true);
  Paint(item, 0);
  // The shortcut ends 12 px before the right edge; the label is one letter.
  EXPECT_TRUE(canvas_.AnyInRect(RECT{150, 0, kWidth - 12, kHeight}, Blend(107)));
  // With the shortcut ending at 220 - 12 = 208, the columns from 209 on stay empty, as does the
  // gap between the one-letter label and the shortcut.
  EXPECT_TRUE(canvas_.AllInRect(RECT{kWidth - 11, 0, kWidth, kHeight}, palette_.popupBackground));
  EXPECT_TRUE(canvas_.AllInRect(RECT{70, 0, 140, kHeight}, palette_.popupBackground));
}

TEST(IxoMenuFrameTest, BackgroundBrushAndDarkModeAreAppliedOnce) {
  MenuHandle menu;
  EXPECT_FALSE(MenuHasBackgroundBrush(menu.get()));
  EXPECT_FALSE(MenuHasBackgroundBrush(nullptr));
  ResetMenuDarkModeForTesting();
  // The counter is not tied to this menu, so the checks compare with its value at the start. A
  // dark background applies dark mode once, setting the same mode again adds nothing, and a change
  // to light counts as one more.
  const int before = MenuDarkModeApplyCountForTesting();
  ApplyMenuBackground(menu.get(), TestPalette(true));
  EXPECT_TRUE(MenuHasBackgroundBrush(menu.get()));
  EXPECT_EQ(MenuDarkModeApplyCountForTesting(), before + 1);
  SetMenuDarkMode(true);
  EXPECT_EQ(MenuDarkModeApplyCountForTesting(), before + 1);
  SetMenuDarkMode(false);
  EXPECT_EQ(MenuDarkModeApplyCountForTesting(), before + 2);
}

}  // namespace
}  // namespace ixo_client
