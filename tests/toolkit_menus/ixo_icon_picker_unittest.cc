/*
 * Checks the icon picker at two levels: its layout, selection and scroll functions with plain
 * numbers, then the popover driven through real windows. The layout tests fill an input, lay it
 * out and compare rectangles, hits and scroll limits. The window tests call IxoPickSpaceIcon,
 * which blocks in its own message loop, so a script that plays the user is armed before the call
 * and runs from a timer or ticker inside that loop. What they compare is the returned ref, empty
 * when nothing was chosen.
 */
#include "ixo_icon_picker.h"

#include "ixo_glyphs.h"
#include "ixo_placement.h"
#include "ixo_system_helpers.h"
#include "ixo_text_util.h"
#include "ixo_themed_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_menus_test_ticker.h"

namespace ixo_client {
namespace {

// Takes the place of dpi scaling and changes nothing, so the layout tests can expect plain 96-dpi
// pixels.
int S96(int v) { return v; }

// Makes groups of 10, 0 and 3 items. The ref joins the index and the numeric code of the title's
// first letter, so the groups share no ref: item 0 is emoji:065 in Alpha and emoji:071 in Gamma.
std::vector<IconPickerSection> FakeSections() {
  auto section = [](const wchar_t* title, int count) {
    IconPickerSection s;
    s.title = title;
    for (int i = 0; i < count; ++i) {
      IconPickerItem item;
      item.label = std::wstring(title) + L" item " + std::to_wstring(i);
      item.glyph = L"x";
      item.ref = "emoji:" + std::to_string(i) + std::to_string(title[0]);
      item.searchKey = WideLowerCopy(item.label);
      s.items.push_back(item);
    }
    return s;
  };
  return {section(L"Alpha", 10), section(L"Beta", 0), section(L"Gamma", 3)};
}

// The width follows from the grid: eight 20 px cells at a 30 px pitch take 7 * 30 + 20 = 230 px,
// and 16 px margins on both sides make 262. Another 16 px below the viewport give the content
// height, 412 + 16 = 428.
TEST(IxoIconPickerLayoutTest, IconTabGridNumbersAt96Dpi) {
  IconPickerLayoutInput in;
  in.sections = &IconPickerSections(false);
  in.scale = S96;
  in.currentRef = "ixo:ixo-icon-mail";
  IconPickerLayout layout = LayoutIconPicker(in);
  EXPECT_EQ(layout.width, 262);
  EXPECT_TRUE(EqualRect(&layout.iconTab, std::data({RECT{16, 16, 88, 44}})));
  EXPECT_TRUE(EqualRect(&layout.emojiTab, std::data({RECT{92, 16, 164, 44}})));
  EXPECT_TRUE(EqualRect(&layout.searchBox, std::data({RECT{16, 52, 246, 84}})));
  EXPECT_TRUE(EqualRect(&layout.viewport, std::data({RECT{16, 92, 246, 412}})));
  EXPECT_TRUE(layout.groupTabs.empty());
  ASSERT_EQ(layout.items.size(), GlyphTable::Get().size());
  // 158 glyphs in rows of 8 at a 30 px pitch: 20 rows + 8 = 608; 92 + 608 - 412 - 8.
  EXPECT_EQ(layout.maxScroll, 280);
  EXPECT_EQ(layout.contentHeight, 428);
  // Cell 9 is row 1, column 1; only cells inside the viewport are hit targets.
  const IconPickerHit* nine = nullptr;
  bool beyond = false;
  // A cell's hit carries its item index as id. Cell 9 stands one pitch right of and below the
  // first: 16 + 30 = 46 and 92 + 30 = 122.
  for (const IconPickerHit& hit : layout.hits) {
    if (hit.id == 9) nine = &hit;
    if (hit.id >= 0 && hit.rect.top >= layout.viewport.bottom) beyond = true;
  }
  ASSERT_TRUE(nine);
  EXPECT_EQ(nine->rect.left, 46);
  EXPECT_EQ(nine->rect.top, 122);
  EXPECT_EQ(nine->rect.right - nine->rect.left, 20);
  EXPECT_EQ(nine->role, 3);
  EXPECT_FALSE(beyond);
  EXPECT_TRUE(layout.hits[2].selected);  // the mail glyph is the current ref
  EXPECT_EQ(layout.hits[2].id, 0);
  EXPECT_TRUE(layout.hits[0].selected);  // Icon tab shown
  EXPECT_FALSE(layout.hits[1].selected);

  // The layout clamps the scroll to 0 up to maxScroll and reports the clamped value.
  in.scroll = 10000;
  EXPECT_EQ(LayoutIconPicker(in).scroll, 280);
  in.scroll = -5;
  EXPECT_EQ(LayoutIconPicker(in).scroll, 0);
}

// Group tabs spread evenly between the margins: 262 - 24 - 32 leaves 206 px for the two steps
// between three tabs, so the second starts at 16 + 103 = 119. The strip moves the viewport down
// from 92 to 128.
TEST(IxoIconPickerLayoutTest, EmojiTabHasGroupTabsHeadersAndSectionStarts) {
  std::vector<IconPickerSection> sections = FakeSections();
  IconPickerLayoutInput in;
  in.sections = &sections;
  in.emojiTab = true;
  in.scale = S96;
  IconPickerLayout layout = LayoutIconPicker(in);
  ASSERT_EQ(layout.groupTabs.size(), 3u);
  EXPECT_EQ(layout.groupTabs[0].left, 16);
  EXPECT_EQ(layout.groupTabs[1].left, 16 + (262 - 24 - 32) / 2);
  EXPECT_EQ(layout.groupTabs[0].top, 92);
  EXPECT_EQ(layout.viewport.top, 128);
  // An empty group keeps its start, so a tab index is also an index here. The headers skip such
  // groups: entry 1 is Gamma, not Beta.
  ASSERT_EQ(layout.sectionStarts.size(), 3u);
  EXPECT_EQ(layout.sectionStarts[0], 0);
  EXPECT_EQ(layout.sectionStarts[1], 94);  // header 26 + 2 rows 60 + 8
  EXPECT_EQ(layout.sectionStarts[2], 94);  // the empty group takes no room
  ASSERT_EQ(layout.headers.size(), 2u);
  EXPECT_EQ(layout.headers[0].first, L"Alpha");
  EXPECT_EQ(layout.headers[1].second.top, 128 + 94);
  EXPECT_EQ(layout.items.size(), 13u);
  EXPECT_EQ(layout.maxScroll, 0);

  // A query hides the group strip and, in the Emoji tab, the headers.
  in.query = L"GAMMA";
  layout = LayoutIconPicker(in);
  EXPECT_TRUE(layout.groupTabs.empty());
  EXPECT_TRUE(layout.headers.empty());
  EXPECT_EQ(layout.viewport.top, 92);
  ASSERT_EQ(layout.items.size(), 3u);
  EXPECT_EQ(layout.items[0].label, L"Gamma item 0");

  // A single group gets one tab at the left edge.
  std::vector<IconPickerSection> one(sections.begin(), sections.begin() + 1);
  // The input holds only a pointer, so this vector must outlive the layout call. One tab has no
  // steps to divide the free width by.
  in.sections = &one;
  in.query.clear();
  layout = LayoutIconPicker(in);
  ASSERT_EQ(layout.groupTabs.size(), 1u);
  EXPECT_EQ(layout.groupTabs[0].left, 16);
}

// Matches are not ranked: the table row of a result must not lie before that of the result above
// it.
TEST(IxoIconPickerLayoutTest, SearchKeepsTableOrderAndIgnoresCase) {
  IconPickerLayoutInput in;
  in.sections = &IconPickerSections(false);
  in.scale = S96;
  in.query = L"MA";
  IconPickerLayout layout = LayoutIconPicker(in);
  ASSERT_GE(layout.items.size(), 2u);
  EXPECT_EQ(layout.items[0].ref, "ixo:ixo-icon-mail");
  size_t last = 0;
  const auto& table = GlyphTable::Get();
  for (const IconPickerItem& item : layout.items) {
    EXPECT_NE(WideLowerCopy(item.label).find(L"ma"), std::wstring::npos) << item.ref;
    size_t row = 0;
    while (row < table.size() && "ixo:" + table[row].name != item.ref) ++row;
    EXPECT_GE(row, last);
    last = row;
  }
  bool hasMap = false;
  for (const IconPickerItem& item : layout.items) hasMap |= item.ref == "ixo:ixo-icon-map";
  EXPECT_TRUE(hasMap);
}

// A selection of -1 means none, and Down or Left then goes to item 0. Up and Down move by a row of
// eight, clamped to the list: in a list of ten, 8 + 8 = 16 becomes 9 and 3 - 8 becomes 0. An empty
// list answers -1, which is no usable index.
TEST(IxoIconPickerLayoutTest, SelectionAndWheelArithmetic) {
  EXPECT_EQ(MoveIconPickerSelection(-1, VK_DOWN, 10), 0);
  EXPECT_EQ(MoveIconPickerSelection(-1, VK_LEFT, 10), 0);
  EXPECT_EQ(MoveIconPickerSelection(0, VK_DOWN, 10), 8);
  EXPECT_EQ(MoveIconPickerSelection(8, VK_DOWN, 10), 9);
  EXPECT_EQ(MoveIconPickerSelection(3, VK_UP, 10), 0);
  EXPECT_EQ(MoveIconPickerSelection(0, VK_LEFT, 10), 0);
  EXPECT_EQ(MoveIconPickerSelection(9, VK_RIGHT, 10), 9);
  EXPECT_EQ(MoveIconPickerSelection(4, VK_RIGHT, 10), 5);
  EXPECT_EQ(MoveIconPickerSelection(0, VK_DOWN, 0), -1);
  // A notch of 120 moves three rows of 30 px, down for a negative delta, and the last argument is
  // the limit: 270 + 90 = 360 is cut to 280.
  EXPECT_EQ(WheelIconPickerScroll(0, -120, 30, 280), 90);
  EXPECT_EQ(WheelIconPickerScroll(90, 120, 30, 280), 0);
  EXPECT_EQ(WheelIconPickerScroll(0, 120, 30, 280), 0);
  EXPECT_EQ(WheelIconPickerScroll(270, -120, 30, 280), 280);
  EXPECT_EQ(WheelIconPickerScroll(0, -240, 30, 0), 0);
}

TEST(IxoIconPickerSectionsTest, SectionsComeFromTheTableAndTheCatalogue) {
  const auto& icons = IconPickerSections(false);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_TRUE(icons[0].title.empty());
  ASSERT_EQ(icons[0].items.size(), GlyphTable::Get().size());
  EXPECT_EQ(icons[0].items[0].label, L"mail");
  EXPECT_EQ(icons[0].items[0].glyph, std::wstring(1, GlyphTable::Get()[0].codePoint));
  const auto& emoji = IconPickerSections(true);
  ASSERT_FALSE(emoji.empty());
  EXPECT_EQ(emoji[0].title, L"Smileys & Emotion");
  EXPECT_EQ(emoji[0].items[0].ref, "emoji:1F600");
  // The second call must return the same object, since a layout input keeps only the address of
  // its sections.
  EXPECT_EQ(&IconPickerSections(true), &emoji);
}

// ----- The picker through real windows -----

std::function<void()> g_pickerStep;
// Runs the armed step once, from the message loop inside the picker call. A timer repeats until it
// is killed, so it is killed first, with the id the system gave it.
void CALLBACK RunPickerStep(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_pickerStep) g_pickerStep();
}

class IxoIconPickerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoPickerTestOwner";
    // From the second test in a process on, this fails because the class already exists, and
    // CreateWindowExW uses the one registered before.
    RegisterClassW(&wc);
    owner_ = CreateWindowExW(0, L"IxoPickerTestOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             60, 60, 500, 400, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    palette_.popupBackground = RGB(250, 250, 250);
    palette_.text = RGB(20, 20, 20);
    palette_.accent = RGB(0, 100, 220);
    palette_.accentWash = RGB(220, 232, 250);
    palette_.hover = RGB(235, 235, 235);
    palette_.hoverAlt = RGB(242, 242, 242);
    palette_.border = RGB(200, 200, 200);
    palette_.textSecondary = RGB(90, 90, 90);
    palette_.textTertiary = RGB(140, 140, 140);
  }
  void TearDown() override {
    // The step refers to locals of the test body that has ended, so it must not run again.
    g_pickerStep = nullptr;
    DestroyWindow(owner_);
  }
  // Arms the step, then blocks until the picker has ended and returns its answer. The step gets
  // the picker's window, or null if none is found, and has to end the picker itself by a choice,
  // Escape or a quit message. An ASSERT inside it leaves only the step, not the test.
  std::string Pick(const std::string& current, std::function<void(HWND)> step) {
    g_pickerStep = [step] { step(FindWindowW(L"IxoSpaceIconPicker", nullptr)); };
    SetTimer(nullptr, 0, 200, RunPickerStep);
    RECT anchor{100, 100, 140, 130};
    return IxoPickSpaceIcon(owner_, palette_, anchor, current, false);
  }
  HWND owner_ = nullptr;
  IxoPalette palette_;
};

// Typing has to clear the selection: Down goes from none to item 0, the mail icon, but from item 0
// it would move on to a later match.
TEST_F(IxoIconPickerRunTest, TypedSearchThenDownAndEnterChoosesTheFirstMatch) {
  std::wstring dir;
  ASSERT_TRUE(GetExecutableDirectory(&dir));
  const std::wstring shot = dir + L"\\ixo_icon_picker.png";
  bool saved = false;
  std::string ref = Pick("ixo:ixo-icon-cog", [&](HWND picker) {
    ASSERT_TRUE(picker);
    saved = CaptureWindowToPng(picker, RECT{}, L"", shot);
    SendMessageW(picker, WM_CHAR, L'm', 0);
    SendMessageW(picker, WM_CHAR, L'a', 0);
    SendMessageW(picker, WM_CHAR, 1, 0);  // control characters are swallowed
    SendMessageW(picker, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(picker, WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_EQ(ref, "ixo:ixo-icon-mail");
  EXPECT_TRUE(saved);
  EXPECT_FALSE(FindWindowW(L"IxoSpaceIconPicker", nullptr));
}

// The ref passed in picks the tab but not the keyboard selection, as Right lands on item 0. Escape
// answers an empty string, not the current ref.
TEST_F(IxoIconPickerRunTest, EscapeReturnsNothingAndEmojiRefsOpenTheEmojiTab) {
  // The Emoji tab is shown: Right then Enter chooses its first emoji.
  std::string ref = Pick("emoji:1F977", [&](HWND picker) {
    ASSERT_TRUE(picker);
    SendMessageW(picker, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(picker, WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_EQ(ref, IconPickerSections(true)[0].items[0].ref);
  ref = Pick("ixo:ixo-icon-mail", [&](HWND picker) {
    ASSERT_TRUE(picker);
    SendMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(ref, "");
}

TEST_F(IxoIconPickerRunTest, TabSwitchesAndEnterWithoutSelectionChoosesNothing) {
  std::string ref = Pick("", [&](HWND picker) {
    ASSERT_TRUE(picker);
    SendMessageW(picker, WM_KEYDOWN, VK_RETURN, 0);  // no selection: stays open
    ASSERT_TRUE(IsWindow(picker));
    SendMessageW(picker, WM_KEYDOWN, VK_TAB, 0);     // to Emoji
    SendMessageW(picker, WM_KEYDOWN, VK_RIGHT, 0);   // selection 0
    SendMessageW(picker, WM_KEYDOWN, VK_RIGHT, 0);   // selection 1
    SendMessageW(picker, WM_KEYDOWN, VK_RETURN, 0);
  });
  ASSERT_GE(IconPickerSections(true)[0].items.size(), 2u);
  EXPECT_EQ(ref, IconPickerSections(true)[0].items[1].ref);
}

// A quit message that ends the picker's inner loop must still reach the outer one with its exit
// code. PeekMessageW checks this and also removes the message, so the next test's loop does not
// quit at once.
TEST_F(IxoIconPickerRunTest, QuitEndsTheCallAndClosesThePopover) {
  std::string ref = Pick("", [&](HWND) { PostQuitMessage(3); });
  EXPECT_EQ(ref, "");
  EXPECT_FALSE(FindWindowW(L"IxoSpaceIconPicker", nullptr));
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(IxoIconPickerRunTest, InstalledRevealFadesThePopoverInAndFliesItOut) {
  InstallWindowReveal();
  HWND seen = nullptr;
  bool remembered = false;
  std::string ref = Pick("", [&](HWND picker) {
    seen = picker;
    remembered = HasRevealOriginForTesting(picker);
    SendMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // The effects are not part of the fixture, so default ones are put back before an ASSERT can
  // leave the test.
  SetPopoverEffects(PopoverEffects());
  EXPECT_EQ(ref, "");
  ASSERT_TRUE(seen);
  EXPECT_TRUE(remembered);
  EXPECT_FALSE(HasRevealOriginForTesting(seen));  // the fly-out took it
}

// Takes a client rectangle, as the layout gives it, while mousemove needs screen coordinates. The
// last argument holds further xdotool words, such as a click.
bool PointerTo(HWND window, const RECT& rect, const wchar_t* then) {
  POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(window, &centre);
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(centre.x) + L" " +
                              std::to_wstring(centre.y) + L" " + then);
}

// The cell of the item at `index` where it is drawn now, or null.
const IconPickerHit* CellOf(IconPickerPopover* popover, int index) {
  // Only cells in view have a hit, so null also means scrolled out of view. Fetch the cell anew in
  // each step, as scrolling and typing change the layout.
  for (const IconPickerHit& hit : popover->layout().hits) {
    if (hit.id == index) return &hit;
  }
  return nullptr;
}

// Real input goes to the window in front, so each case below first waits here.
bool InFront(IconPickerPopover* popover) {
  return GetForegroundWindow() == popover->Hwnd() && !IsRevealing(popover->Hwnd());
}

// A second after the real clock: the popover's grace after showing is over.
uint64_t ASecondLater() { return GetTickCount64() + 1000; }

// A real click on the owner beside the popover, once its grace is over.
bool ClickOwnerBeside(IconPickerPopover* p) {
  HWND owner = GetWindow(p->Hwnd(), GW_OWNER);
  RECT ownerRect{}, popoverRect{};
  if (!owner || !GetWindowRect(owner, &ownerRect) || !GetWindowRect(p->Hwnd(), &popoverRect))
    return false;
  // For an owner at 60, 60 sized 500 by 400 this is 530, 430. The popover must not cover it, or
  // the click would land there instead.
  const POINT at{ownerRect.right - 30, ownerRect.bottom - 30};
  EXPECT_FALSE(PtInRect(&popoverRect, at));
  IxoPopover::SetTickSourceForTesting(&ASecondLater);
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                              std::to_wstring(at.y) + L" click 1");
}

// One notch of the real wheel scrolls three rows (90 px at 96 dpi), so the
// cell under a real click is the one drawn there after the scroll; real keys
// type the search and walk the selection past the view, a real click on a
// group tab brings the group up, and one beside the popover closes it empty.
TEST_F(IxoIconPickerRunTest, RealWheelClicksAndKeysDriveThePicker) {
  ixo_test::RunFrameClockOnItsOwn();  // the reveal the steps wait for
  const auto& icons = IconPickerSections(false)[0].items;
  ASSERT_GT(icons.size(), 88u);
  // A step that returns false runs again on the next tick, so one that sends input must return
  // true once it is sent. A second wheel click would scroll on to 180 while the next step waits
  // for 90.
  struct Case {
    const char* name;
    const char* current;
    std::vector<std::function<bool(IconPickerPopover*)>> steps;
    std::string expected;
  } cases[] = {
      {"wheel",
       "",
       {InFront,
        [](IconPickerPopover* p) {
          return PointerTo(p->Hwnd(), p->layout().viewport, L"click 5");
        },
        [](IconPickerPopover* p) { return p->scroll() == p->Scale(90); },
        [](IconPickerPopover* p) {
          // Three rows of eight went by: item 24 is the first cell of the view.
          const IconPickerHit* cell = CellOf(p, 24);
          EXPECT_TRUE(cell && cell->rect.top >= p->layout().viewport.top &&
                      cell->rect.top < p->layout().viewport.top + p->Scale(30));
          return cell && PointerTo(p->Hwnd(), cell->rect, L"click 1");
        }},
       icons[24].ref},
      {"typed search",
       "",
       {InFront, [](IconPickerPopover*) { return ixo_test::RunXdotool(L"type ma"); },
        [](IconPickerPopover* p) { return p->query() == L"ma"; },
        [](IconPickerPopover* p) {
          const IconPickerHit* cell = CellOf(p, 0);
          return cell && PointerTo(p->Hwnd(), cell->rect, L"click 1");
        }},
       "ixo:ixo-icon-mail"},
      {"group tab",
       "emoji:1F977",
       {InFront,
        [](IconPickerPopover* p) {
          const auto& tabs = p->layout().groupTabs;
          return tabs.size() > 1 && PointerTo(p->Hwnd(), tabs[1], L"click 1");
        },
        [](IconPickerPopover* p) {
          const IconPickerLayout& layout = p->layout();
          // A group near the end cannot reach the top of the view, so the expected scroll is cut
          // to maxScroll. Asking for more than 0 proves that the view moved.
          return layout.sectionStarts.size() > 1 &&
                 p->scroll() == std::min(layout.sectionStarts[1], layout.maxScroll) &&
                 p->scroll() > 0;
        },
        [](IconPickerPopover* p) {
          EXPECT_EQ(p->layout().activeSection, 1);
          return ixo_test::RunXdotool(L"key Escape");
        }},
       ""},
      // Twelve Downs reach row 11, below the ten and a bit rows in view: only
      // that last step scrolls, by one row, and Enter takes the item.
      {"keys past the view",
       "",
       {InFront,
        [](IconPickerPopover*) {
          // The first Down only selects item 0; the other eleven move a row each, to 11 * 8 = 88.
          return ixo_test::RunXdotool(
              L"key Down Down Down Down Down Down Down Down Down Down Down Down");
        },
        [](IconPickerPopover* p) { return p->selection() == 88; },
        [](IconPickerPopover* p) {
          EXPECT_EQ(p->scroll(), p->Scale(30));
          EXPECT_TRUE(CellOf(p, 88));
          return ixo_test::RunXdotool(L"key Return");
        }},
       icons[88].ref},
      {"current chosen again",
       "ixo:ixo-icon-mail",
       {InFront,
        [](IconPickerPopover* p) {
          const IconPickerHit* cell = CellOf(p, 0);
          EXPECT_TRUE(cell && cell->selected);
          return cell && PointerTo(p->Hwnd(), cell->rect, L"click 1");
        }},
       "ixo:ixo-icon-mail"},
      {"click beside", "ixo:ixo-icon-mail", {InFront, ClickOwnerBeside}, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The steps run in turn inside the picker's own loop; a step answers false
    // while what it waits for has not come yet. A picker still open long
    // after its script is closed and fails.
    size_t next = 0;
    int ticks = 0;
    std::string ref;
    {
      ixo_test::LoopTicker ticker([&] {
        HWND picker = FindWindowW(L"IxoSpaceIconPicker", nullptr);
        if (!picker) return;
        // User data that is still zero gives a null popover, and the tick then runs no step.
        auto* popover = dynamic_cast<IconPickerPopover*>(
            reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(picker, GWLP_USERDATA)));
        if (++ticks == 200) {
          ADD_FAILURE() << "the picker is still open at step " << next;
          DestroyWindow(picker);
        } else if (popover && next < c.steps.size() && c.steps[next](popover)) {
          ++next;
        }
      });
      RECT anchor{100, 100, 140, 130};
      ref = IxoPickSpaceIcon(owner_, palette_, anchor, c.current, false);
    }
    IxoPopover::SetTickSourceForTesting(nullptr);
    // Two cases expect an empty ref, which a picker that closed too early would return as well.
    EXPECT_EQ(next, c.steps.size());
    EXPECT_EQ(ref, c.expected);
    EXPECT_FALSE(FindWindowW(L"IxoSpaceIconPicker", nullptr));
  }
}

// A move to a 144-dpi monitor: the popover takes the suggested place, then
// its own width and content height there, and its fonts and grid scale.
TEST_F(IxoIconPickerRunTest, ADpiChangeResizesThePopoverInPlace) {
  // Copied out in the step, because the popover is gone when Pick returns. At 144 dpi the width is
  // 393 and the pitch (393 - 30 - 48) / 7 = 45.
  RECT seen{};
  int width = 0, height = 0, cellPitch = 0;
  std::string ref = Pick("", [&](HWND picker) {
    ASSERT_TRUE(picker);
    auto* popover = dynamic_cast<IconPickerPopover*>(
        reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(picker, GWLP_USERDATA)));
    ASSERT_TRUE(popover);
    RECT suggested{120, 140, 120 + 50, 140 + 60};
    SendMessageW(picker, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    GetWindowRect(picker, &seen);
    width = popover->layout().width;
    height = popover->layout().contentHeight;
    const IconPickerHit* first = CellOf(popover, 0);
    const IconPickerHit* second = CellOf(popover, 1);
    if (first && second) cellPitch = second->rect.left - first->rect.left;
    SendMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(ref, "");
  EXPECT_EQ(width, MulDiv(262, 144, 96));
  EXPECT_EQ(cellPitch, (width - MulDiv(20, 144, 96) - 2 * MulDiv(16, 144, 96)) / 7);
  EXPECT_EQ(seen.left, 120);
  EXPECT_EQ(seen.top, 140);
  EXPECT_EQ(seen.right - seen.left, width);
  EXPECT_EQ(seen.bottom - seen.top, height);
}

// No step is armed here, so a picker that opened in spite of the dead owner would have nothing to
// close it.
TEST_F(IxoIconPickerRunTest, DeadOwnerAnswersAtOnce) {
  RECT anchor{0, 0, 10, 10};
  EXPECT_EQ(IxoPickSpaceIcon(nullptr, palette_, anchor, "ixo:x", false), "");
  HWND dead = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr);
  DestroyWindow(dead);
  EXPECT_EQ(IxoPickSpaceIcon(dead, palette_, anchor, "ixo:x", false), "");
}

}  // namespace
}  // namespace ixo_client
