// The Spaces page and the Space editor as a person uses them, over the
// coordinator's own neighbours and a real Space manager: the settings item of
// the shell window's application menu opens the window, real clicks pick a
// Space, give it an icon, switch the picker's tab and type into its search,
// drag a Space by its grip to another place and delete one after the
// confirmation. What changed is read back from the database file with the
// sqlite3 tool and from the shell window. The menu of the sidebar's empty
// area leads to no Settings page. Screenshots: settings-spaces-*.png beside
// the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_sqlite_tool.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_icon_picker.h"
#include "ixo_icon_picker_catalog.h"
#include "ixo_library_overlay.h"
#include "ixo_prompt_variants.h"
#include "ixo_prompt.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_service.h"
#include "ixo_settings_window_shot.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

// Fixture that adds two Spaces to the base shell's own and drives the settings window with real
// mouse and keyboard input. Find and OfKind hand out pointers into the window's current item list,
// so the tests look an item up again after a step that can rebuild the page, and copy what they
// need from it beforehand.
class SettingsWindowSpacesTest : public CoordinatorWorkShellTest {
 protected:
  // The base set-up runs first because it provides manager_. Travel gets no icon and Garden an
  // emoji, so the tests can see the editor open on either picker tab. Garden is added last, and
  // the drag test relies on it starting as the last row.
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    IxoSpace two;
    two.name = "Travel";
    two.profileId = "Profile 2";
    travel_ = manager_->AddRestoredSpace(two);
    IxoSpace three;
    three.name = "Garden";
    three.profileId = "Profile 2";
    three.iconName = "emoji:" + FirstEmojiId();
    garden_ = manager_->AddRestoredSpace(three);
    ASSERT_FALSE(travel_.empty());
    ASSERT_FALSE(garden_.empty());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  // The delete test registers an observer whose context is a local of its body. TearDown also runs
  // after a failed ASSERT, so the pointer is dropped on that path too and no later prompt calls
  // into it.
  void TearDown() override { SetPromptObserverForTesting(nullptr, nullptr); }

  // The first emoji of the picker's emoji tab.
  static std::string FirstEmojiId() {
    const std::vector<IconPickerGroup>& groups = IconPickerCatalog(/*emoji=*/true);
    for (const IconPickerGroup& g : groups) {
      // Entry refs here have the form "emoji:<id>". substr(6) drops the six characters of
      // "emoji:", and SetUp puts the prefix back when it builds iconName. Empty groups are skipped
      // because front() on an empty vector is undefined.
      if (!g.entries.empty()) return g.entries.front().ref.substr(6);
    }
    return {};
  }

  // Null while there is no window, which is why OpenSpaces waits on it and Find checks it. The
  // static_cast has no runtime check: it holds only while the coordinator's service really is an
  // IxoSettingsWindowService.
  IxoSettingsWindow* Settings() {
    return static_cast<IxoSettingsWindowService&>(coordinator_->services().settings_window())
        .window();
  }
  void OpenSpaces() {
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    ClickAppMenuCommand(shell_, 1002);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return Settings() && ixo_test::IsShownWhole(Settings()->Hwnd()); },
        "the settings window to show"));
    ASSERT_NE(Settings(), nullptr) << "the menu item opened the settings window";
    // Clicks are aimed at screen points worked out from item rectangles, so the window gets a set
    // place and size and is painted before the first item is looked up.
    SetWindowPos(Settings()->Hwnd(), HWND_TOP, 60, 20, 1180, 860, SWP_SHOWWINDOW);
    ASSERT_TRUE(ixo_test::WaitForPainted(Settings()->Hwnd()));
    const Item* entry = Find("section", "spaces");
    ASSERT_NE(entry, nullptr) << "the rail lists the Spaces page";
    ASSERT_TRUE(Click(*entry));
    ASSERT_EQ(Settings()->section(), "spaces");
  }
  const Item* Find(const std::string& command, const std::string& arg = {}) {
    IxoSettingsWindow* w = Settings();
    return w ? w->FindItem(command, arg) : nullptr;
  }
  // Returns the first item of the kind in list order; an empty arg accepts any item of that kind.
  // Unlike Find it does not check for a missing window, so the settings window must exist before
  // the call.
  const Item* OfKind(uint32_t kind, const std::string& arg = {}) {
    for (const Item& item : Settings()->items()) {
      if (item.kind == kind && (arg.empty() || item.arg == arg)) return &item;
    }
    return nullptr;
  }
  // Item rectangles are in client coordinates. The centre is taken first, for example left 100 and
  // right 140 give x 120, and then shifted to screen coordinates for the input tool.
  POINT ScreenPoint(const Item& item) {
    POINT p{(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
    ClientToScreen(Settings()->Hwnd(), &p);
    return p;
  }
  // Formats a point as the two arguments of a mousemove command, so {120, 45} becomes "120 45".
  static std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
  // Brings the window to the front first so that the press lands on it and not on a window above
  // it. The result says only whether the input was sent; what the page did with it is for the
  // caller to check.
  bool Click(const Item& item) {
    SetForegroundWindow(Settings()->Hwnd());
    EXPECT_TRUE(ixo_test::WaitForForeground(Settings()->Hwnd()));
    const ::testing::AssertionResult sent =
        ixo_test::SendInputAndWait(L"mousemove " + At(ScreenPoint(item)) + L" click 1");
    EXPECT_TRUE(sent);
    return static_cast<bool>(sent);
  }
  // Space ids in the order the page lists its rows. During a drag this runs ahead of ManagerOrder,
  // which changes only on release, and the tests use the pair to tell the preview from the
  // committed order.
  std::vector<std::string> RowOrder() {
    std::vector<std::string> ids;
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::SpaceRow) ids.push_back(item.arg);
    }
    return ids;
  }
  std::vector<std::string> ManagerOrder() {
    std::vector<std::string> ids;
    for (const SpaceEntry& e : manager_->SpaceEntries()) ids.push_back(e.id);
    return ids;
  }
  // Reads the database file from outside the program. Save comes first so that the current state
  // is in the file, then the store is closed while the tool reads it and opened again from the
  // same directory. The directory is copied before Close because both the query and the reopening
  // need it.
  std::vector<std::string> Db(const std::string& sql) {
    (void)coordinator_->services().space_manager().Save();
    LocalStore& store = coordinator_->local_store();
    const std::string dir = store.directory();
    store.Close();
    std::vector<std::string> lines =
        ixo_test::SqliteQuery(Utf8ToWide(dir) + L"\\LocalStore.sqlite", sql);
    EXPECT_EQ(store.Open(dir), 0);
    return lines;
  }
  // Handles window messages in slices of 20 ms until the condition holds or the time is up. The
  // condition is tested once more at the end, so a change during the last slice still counts. It
  // therefore runs at least twice, even when already true, and must have no side effects.
  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 4000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }

  // Ids returned by AddRestoredSpace in SetUp. They stay valid across renames and reorders, so
  // rows, manager entries and database records are all matched by them.
  std::string travel_;
  std::string garden_;
};

// The steps build on each other: the icon change needs Garden selected, the drag needs Garden
// still last, and the deletion comes at the end because Travel is gone afterwards.
TEST_F(SettingsWindowSpacesTest, TheListPicksAnIconReordersByDragAndDeletes) {
  OpenSpaces();
  IxoSettingsWindow* w = Settings();
  EXPECT_EQ(RowOrder(), ManagerOrder()) << "one row per Space, in the Space manager's order";
  const std::string defaultId = manager_->DefaultSpaceId();
  ASSERT_NE(OfKind(IxoSettingsWindow::ProfileChip, defaultId), nullptr);
  EXPECT_FALSE(OfKind(IxoSettingsWindow::ProfileChip, defaultId)->enabled)
      << "the default Space keeps its profile";
  ASSERT_NE(OfKind(IxoSettingsWindow::ProfileChip, garden_), nullptr);
  EXPECT_TRUE(OfKind(IxoSettingsWindow::ProfileChip, garden_)->enabled);
  ShotSettingsWindow(w, L"settings-spaces-light.png");

  // Picking Garden opens its editor on the emoji tab, its icon marked.
  ASSERT_TRUE(Click(*OfKind(IxoSettingsWindow::SpaceRow, garden_)));
  EXPECT_EQ(w->selected_space(), garden_);
  const Item* emojiTab = Find("icontab", "emoji");
  ASSERT_NE(emojiTab, nullptr);
  EXPECT_TRUE(emojiTab->selected) << "an emoji icon opens the emoji tab";
  // A copy of the icon as it is before the glyph click further down replaces it.
  const std::string gardenIcon = manager_->FindSpace(garden_)->iconName;
  bool marked = false;
  for (const Item& item : w->items()) {
    if (item.kind == IxoSettingsWindow::PickerCell && item.selected) {
      marked = item.arg == gardenIcon;
    }
  }
  EXPECT_TRUE(marked) << "the grid shows Garden's icon as chosen";

  // The icon tab, then a glyph for Garden.
  ASSERT_TRUE(Click(*Find("icontab", "icon")));
  ASSERT_NE(Find("icontab", "icon"), nullptr);
  EXPECT_TRUE(Find("icontab", "icon")->selected);
  const Item* glyph = nullptr;
  for (const Item& item : w->items()) {
    if (item.kind == IxoSettingsWindow::PickerCell && item.value == 3) glyph = &item;
  }
  ASSERT_NE(glyph, nullptr);
  // Copied out of the item because the click can rebuild the list and leave glyph pointing at
  // nothing, while the ref is still needed for the two checks after it.
  const std::string chosen = glyph->arg;
  // rfind with position 0 can match only at the very start, so this is a test for the prefix
  // "ixo:", the counterpart of "emoji:" on the other tab.
  ASSERT_EQ(chosen.rfind("ixo:", 0), 0u);
  ASSERT_TRUE(Click(*glyph));
  EXPECT_EQ(manager_->FindSpace(garden_)->iconName, chosen);
  EXPECT_EQ(Db("SELECT iconName FROM space WHERE spaceId='" + garden_ + "';"),
            std::vector<std::string>{chosen})
      << "the icon reached the database";

  // Garden's grip dragged above the first row puts it first.
  const std::vector<std::string> before = ManagerOrder();
  ASSERT_EQ(before.back(), garden_);
  const Item* grip = OfKind(IxoSettingsWindow::DragHandle, garden_);
  const Item* top = OfKind(IxoSettingsWindow::SpaceRow, before.front());
  ASSERT_NE(grip, nullptr);
  ASSERT_NE(top, nullptr);
  // Both points are worked out before the button goes down. Once the drag starts the rows move,
  // and positions read from the items would no longer be the starting ones.
  const POINT from = ScreenPoint(*grip);
  // The x stays on the grip's column, and the target is two pixels above the middle of the first
  // row: with that middle at y 200 the pointer ends at 198, in the row's upper half.
  const POINT to{from.x, ScreenPoint(*top).y - 2};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(from) + L" mousedown 1"));
  // A stop halfway, so the window sees the pointer travel and not just one jump. From y 300 to 198
  // it lies at 249.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(POINT{from.x, (from.y + to.y) / 2})));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(to)));
  EXPECT_EQ(RowOrder().front(), garden_) << "the rows follow the drag";
  EXPECT_EQ(ManagerOrder(), before) << "nothing moves before the release";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_EQ(ManagerOrder().front(), garden_);
  EXPECT_EQ(Db("SELECT spaceId FROM space ORDER BY sortOrder LIMIT 1;"),
            std::vector<std::string>{garden_});

  // Deleting Travel after the confirmation.
  ASSERT_TRUE(Click(*OfKind(IxoSettingsWindow::SpaceRow, travel_)));
  ASSERT_EQ(w->selected_space(), travel_);
  ASSERT_NE(Find("delspace"), nullptr);
  EXPECT_TRUE(Find("delspace")->enabled);
  // Shared by the test body and the prompt observer. As the checks below show, answer 1 cancels
  // the deletion and answer 0 carries it out; shown counts the prompts, so a click that raises
  // none or two is noticed.
  struct Confirm {
    int shown = 0;
    int answer = 1;
  } confirm;
  // The lambda captures nothing, so that it can be passed as a plain function pointer, and reaches
  // its state through the context argument. It finishes the prompt at once, which spares the test
  // from having to click a button in it.
  SetPromptObserverForTesting(
      [](IxoPrompt* prompt, void* context) {
        auto* c = static_cast<Confirm*>(context);
        ++c->shown;
        prompt->Finish(c->answer);
      },
      &confirm);
  ASSERT_TRUE(Click(*Find("delspace")));
  EXPECT_EQ(confirm.shown, 1);
  EXPECT_NE(manager_->FindSpace(travel_), nullptr) << "cancelled, Travel stays";
  confirm.answer = 0;
  ASSERT_TRUE(Click(*Find("delspace")));
  EXPECT_EQ(confirm.shown, 2);
  // The Space may leave the manager only after the click has returned, so messages are handled
  // until it does. The database is read after that.
  EXPECT_TRUE(PumpUntil([&] { return manager_->FindSpace(travel_) == nullptr; }));
  EXPECT_EQ(Db("SELECT count(*) FROM space WHERE spaceId='" + travel_ + "';"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(OfKind(IxoSettingsWindow::SpaceRow, travel_), nullptr);
  EXPECT_NE(w->selected_space(), travel_) << "the selection fell back to a Space that exists";

  coordinator_->preferences().SetUserAppearanceChoice(2);
  ASSERT_TRUE(ixo_test::WaitForPainted(w->Hwnd()));
  ShotSettingsWindow(w, L"settings-spaces-dark.png");
}

// While a Space is dragged nothing shows hovered: the page's rebuilds under
// the pointer do not hover what the pointer passes over.
TEST_F(SettingsWindowSpacesTest, ADraggedSpaceShowsNothingHovered) {
  OpenSpaces();
  IxoSettingsWindow* w = Settings();
  const Item* grip = OfKind(IxoSettingsWindow::DragHandle, garden_);
  const Item* chip = OfKind(IxoSettingsWindow::ProfileChip, garden_);
  ASSERT_NE(grip, nullptr);
  ASSERT_NE(chip, nullptr);
  const Item* top = OfKind(IxoSettingsWindow::SpaceRow, ManagerOrder().front());
  ASSERT_NE(top, nullptr);
  const POINT from = ScreenPoint(*grip);
  // Up to the first row, over the chip's column: the rows follow, and the
  // pointer ends over Garden's chip, not its grip.
  const POINT to{ScreenPoint(*chip).x, ScreenPoint(*top).y};
  // This test sends raw input and waits for each state itself, because it has to look at the
  // window in the middle of a drag.
  SetForegroundWindow(w->Hwnd());
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(from)));
  // The hover must be seen switched on first. Otherwise the later check for a negative index would
  // also pass if hovering never worked at all.
  ASSERT_TRUE(PumpUntil([&] { return w->hover_index() >= 0; })) << "the grip is hovered";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  // GetCapture reports only windows of the calling thread, so this works because the settings
  // window runs on the test's own thread. Holding the capture is taken as the sign that the press
  // became a drag.
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == w->Hwnd(); })) << "the drag started";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(to)));
  ASSERT_TRUE(PumpUntil([&] { return RowOrder().front() == garden_; })) << "the rows follow";
  EXPECT_LT(w->hover_index(), 0) << "nothing shows hovered while the Space is dragged";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  // The drag is ended here and the capture seen to go, so no pressed button or captured mouse is
  // left behind for the next test.
  EXPECT_TRUE(PumpUntil([&] { return GetCapture() != w->Hwnd(); }));
}

TEST_F(SettingsWindowSpacesTest, ThePickerSearchFiltersTheGridAndEscapeClearsIt) {
  OpenSpaces();
  IxoSettingsWindow* w = Settings();
  ASSERT_TRUE(Click(*OfKind(IxoSettingsWindow::SpaceRow, travel_)));
  ASSERT_TRUE(Find("icontab", "icon")->selected) << "a Space without emoji opens on icons";
  // Cell count with no filter. It is the upper bound for the filtered count and the value that
  // must come back after Escape.
  const int all = w->picker_cell_count();
  ASSERT_GT(all, 8);
  const Item* field = OfKind(IxoSettingsWindow::PickerSearch);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->detail, I18nString("common.iconPicker.iconsSearchPlaceholder"));
  ASSERT_TRUE(Click(*field));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 60 star"));
  ASSERT_NE(OfKind(IxoSettingsWindow::PickerSearch), nullptr);
  EXPECT_EQ(OfKind(IxoSettingsWindow::PickerSearch)->text, L"star");
  EXPECT_TRUE(w->search_text().empty()) << "the picker's typing stays out of the page search";
  const int stars = w->picker_cell_count();
  EXPECT_GT(stars, 0);
  EXPECT_LT(stars, all);
  // Checks the cells themselves as well as their number: each one listed must carry the typed word
  // in its note.
  for (const Item& item : w->items()) {
    if (item.kind == IxoSettingsWindow::PickerCell) {
      EXPECT_NE(item.note.find(L"star"), std::wstring::npos) << WideToUtf8(item.note);
    }
  }
  ShotSettingsWindow(w, L"settings-spaces-search.png");

  // Nothing matches: only the empty message.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 60 qqzz"));
  // Nothing cleared the field in between, so these letters were typed on after "star". The counter
  // and the item list are checked separately, since a count of zero alone would not show that the
  // old cells had left the page.
  EXPECT_EQ(w->picker_cell_count(), 0);
  EXPECT_EQ(OfKind(IxoSettingsWindow::PickerCell), nullptr);
  bool empty = false;
  for (const Item& item : w->items()) {
    if (item.kind == IxoSettingsWindow::PanelText &&
        item.text == I18nString("common.iconPicker.searchEmptyMessage")) {
      empty = true;
    }
  }
  EXPECT_TRUE(empty);

  // Escape clears the picker's search first; the window stays.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
  EXPECT_TRUE(IsWindowVisible(w->Hwnd()));
  EXPECT_EQ(w->picker_cell_count(), all);
  ASSERT_NE(OfKind(IxoSettingsWindow::PickerSearch), nullptr);
  EXPECT_TRUE(OfKind(IxoSettingsWindow::PickerSearch)->text.empty());
}

// The grid shows the icon picker's own cells: each icon goes by its short
// alias, and a search finds what the picker's search finds.
TEST_F(SettingsWindowSpacesTest, ThePickerGridNamesAndFindsIconsAsTheIconPickerDoes) {
  OpenSpaces();
  IxoSettingsWindow* w = Settings();
  ASSERT_TRUE(Click(*OfKind(IxoSettingsWindow::SpaceRow, travel_)));
  ASSERT_TRUE(Find("icontab", "icon")->selected);
  const std::vector<IconPickerSection>& sections = IconPickerSections(/*emoji=*/false);
  const struct {
    const wchar_t* query;
  } kCases[] = {{L"icon"}, {L"letter"}, {L"mail"}, {L"arrow"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(WideToUtf8(c.query));
    // The expected result is built straight from the picker's catalogue, section by section and
    // item by item, with a plain case-sensitive substring match on searchKey. The cells are
    // compared by index, so their order matters too.
    std::vector<std::string> refs;
    std::vector<std::wstring> labels;
    for (const IconPickerSection& section : sections) {
      for (const IconPickerItem& item : section.items) {
        if (item.searchKey.find(c.query) != std::wstring::npos) {
          refs.push_back(item.ref);
          labels.push_back(item.label);
        }
      }
    }
    const Item* field = OfKind(IxoSettingsWindow::PickerSearch);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(Click(*field));
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"type --delay 60 ") + c.query));
    ASSERT_EQ(OfKind(IxoSettingsWindow::PickerSearch)->text, c.query);
    EXPECT_EQ(w->picker_cell_count(), static_cast<int>(refs.size()));
    // The counter must equal the full number of matches, but the item list may hold fewer cells.
    // With 40 matches and 24 cells listed, the 24 are compared with the first 24 expected and the
    // test passes; with 40 matches and no cell it fails at the check after the loop.
    size_t shown = 0;
    for (const Item& item : w->items()) {
      if (item.kind != IxoSettingsWindow::PickerCell) continue;
      // Has to stay an ASSERT ahead of the comparisons, since refs[shown] and labels[shown] would
      // read past the end for a surplus cell.
      ASSERT_LT(shown, refs.size()) << "a cell the picker's search leaves out: " << item.arg;
      EXPECT_EQ(item.arg, refs[shown]);
      EXPECT_EQ(item.note, labels[shown]) << item.arg;
      ++shown;
    }
    EXPECT_EQ(shown == 0, refs.empty());
    // Empties the field for the next round. Without it "letter" would be typed on after "icon" and
    // match something else.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
    ASSERT_TRUE(OfKind(IxoSettingsWindow::PickerSearch)->text.empty());
  }
}

TEST_F(SettingsWindowSpacesTest, ADoubleClickRenamesAndTheKeyboardMovesASpace) {
  OpenSpaces();
  IxoSettingsWindow* w = Settings();
  const Item* row = OfKind(IxoSettingsWindow::SpaceRow, travel_);
  ASSERT_NE(row, nullptr);
  // Two quick presses on the row open the name editor over it.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(ScreenPoint(*row)) +
                                         L" click --repeat 2 --delay 80 1"));
  EXPECT_EQ(w->selected_space(), travel_);
  // Selects and removes the old name first, so that the result is "Journeys" and not a mix with
  // "Travel". Return then commits it.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+a BackSpace"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 Journeys"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
  ASSERT_NE(manager_->FindSpace(travel_), nullptr);
  EXPECT_EQ(manager_->FindSpace(travel_)->name, "Journeys");
  EXPECT_EQ(Db("SELECT name FROM space WHERE spaceId='" + travel_ + "';"),
            std::vector<std::string>{"Journeys"});
  ASSERT_NE(OfKind(IxoSettingsWindow::SpaceRow, travel_), nullptr);
  EXPECT_EQ(OfKind(IxoSettingsWindow::SpaceRow, travel_)->text, L"Journeys");

  // Down on the focused grip moves the Space one place down.
  const std::vector<std::string> before = ManagerOrder();
  const auto at = std::find(before.begin(), before.end(), travel_);
  ASSERT_NE(at, before.end());
  // Travel must not be the last Space, or there would be no place below it. Garden, added after
  // it, sees to that: in an order such as default, Travel, Garden, Travel is at index 1 and 1 + 1
  // is less than 3.
  ASSERT_LT(at - before.begin() + 1, static_cast<long>(before.size()));
  const Item* grip = OfKind(IxoSettingsWindow::DragHandle, travel_);
  ASSERT_NE(grip, nullptr);
  // A press and release on the grip without moving leaves the order alone
  // and the grip focused.
  ASSERT_TRUE(Click(*grip));
  EXPECT_EQ(ManagerOrder(), before);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Down"));
  const std::vector<std::string> after = ManagerOrder();
  const auto moved = std::find(after.begin(), after.end(), travel_);
  // Compares indexes and not neighbours: a Travel at index 1 must now be at index 2.
  EXPECT_EQ(moved - after.begin(), at - before.begin() + 1) << "one place down";
  EXPECT_EQ(RowOrder(), after);
}

TEST_F(SettingsWindowSpacesTest, TheKioskIntervalGoesToTheTabArchive) {
  OpenSpaces();
  const Item* entry = Find("section", "navigation");
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(Click(*entry));
  ASSERT_NE(Find("kioskautoarchive"), nullptr);
  EXPECT_EQ(Find("kioskautoarchive")->text,
            I18nString("settings.navigations.kiosk.autoArchive.off"));
  // Entry 3 archives kiosk pages after six hours.
  std::atomic<bool> shown{false};
  // An open popup menu runs its own message loop on the thread that shows it, so the test's thread
  // may be held until a choice is made. The keys therefore come from a second thread. Its
  // eight-second limit makes it end, and the join return, even if no menu appears.
  std::thread answer([&] {
    const ULONGLONG end = GetTickCount64() + 8000;
    while (GetTickCount64() < end) {
      // #32768 is the window class Windows gives its popup menus.
      HWND menu = FindWindowW(L"#32768", nullptr);
      // Keys go to the menu once it shows whole.
      if (menu && IsWindowVisible(menu) && ixo_test::WaitUntilShownWhole(menu)) {
        shown = true;
        // The first Down highlights entry 1, so three of them reach entry 3 before Return picks
        // it.
        ixo_test::RunXdotool(L"key Down Down Down Return");
        return;
      }
      Sleep(50);
    }
  });
  ASSERT_TRUE(Click(*Find("kioskautoarchive")));
  PumpUntil([&] { return shown.load(); }, 6000);
  // shown is set before the keys are sent, so only the join tells that they have gone out. The
  // messages they cause are handled after it, and the preference is read last.
  answer.join();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(shown);
  // The interval is kept in minutes: 6 × 60 = 360.
  EXPECT_EQ(coordinator_->preferences().data().kiosk_auto_archive_interval, 360);
  ASSERT_NE(Find("kioskautoarchive"), nullptr);
  EXPECT_EQ(Find("kioskautoarchive")->text,
            I18nString("settings.navigations.kiosk.autoArchive.sixHours"));
}

// Calls the static rule directly, without a window. The table pins both kinds of hidden section:
// "ai" stays hidden with developer mode on or off, while "developer" is hidden only when it is
// off.
TEST(SettingsWindowSectionsTest, HiddenSectionsFollowDeveloperMode) {
  struct Case {
    bool developer;
    const char* section;
    bool hidden;
  };
  const Case cases[] = {
      {false, "ai", true},         {true, "ai", true},          {false, "developer", true},
      {true, "developer", false},  {false, "spaces", false},    {false, "about", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IxoSettingsWindow::IsSectionHidden(c.developer, c.section), c.hidden)
        << c.section << " developer=" << c.developer;
  }
}

// The menu of the sidebar's empty area, opened with a real right click, holds
// the Space items and none that opens Settings at the Space.
TEST_F(SettingsWindowSpacesTest, OpeningAtASpaceShowsItOnTheSpacesPageWithTheSearchCleared) {
  // Prepares everything that opening at a Space has to replace: another page, a text in the page
  // search and a selection other than Garden. Each is confirmed first, so the checks after the
  // call cannot pass by chance.
  OpenSpaces();
  const Item* general = Find("section", "general");
  ASSERT_NE(general, nullptr);
  ASSERT_TRUE(Click(*general));
  ASSERT_EQ(Settings()->section(), "general");
  SetForegroundWindow(Settings()->Hwnd());
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'tab'"));
  ASSERT_TRUE(PumpUntil([&] { return Settings()->search_text() == L"tab"; }));
  ASSERT_NE(Settings()->selected_space(), garden_);

  coordinator_->windows().OpenSettingsAtSpace(garden_);
  EXPECT_EQ(Settings()->section(), "spaces");
  EXPECT_EQ(Settings()->selected_space(), garden_);
  EXPECT_EQ(Settings()->search_text(), L"");
  EXPECT_EQ(Settings()->scroll(), 0);
  const Item* row = OfKind(IxoSettingsWindow::SpaceRow, garden_);
  ASSERT_NE(row, nullptr) << "the page lists every Space, not search results";
  EXPECT_TRUE(row->selected);
  EXPECT_TRUE(IsWindowVisible(Settings()->Hwnd()));
}

TEST_F(SettingsWindowSpacesTest, TheSidebarAreaMenuOffersNoSpaceSettings) {
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }));
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  // Sidebar coordinates are relative to the window, hence the conversion below. For a sidebar with
  // left 0 and bottom 640 the point is (60, 520), which has to be clear of any row for the area's
  // own menu to open.
  POINT empty{layout.sidebar.left + 60, layout.sidebar.bottom - 120};
  ClientToScreen(hwnd_, &empty);
  std::wstring seen;
  EXPECT_FALSE(PickFromPopup(
      [&] { return ixo_test::RunXdotool(L"mousemove " + At(empty) + L" click 3"); },
      L"Space Settings\u2026", &seen))
      << "the menu offers Space settings";
  // Proves that a menu really opened, since the check above would also pass with no menu at all.
  // The labels in seen are each followed by "|", so including it matches the label to its end.
  EXPECT_NE(seen.find(std::wstring(I18nString("contextMenu.deleteSpace")) + L"|"), std::wstring::npos)
      << "the menu shown: " << WideToUtf8(seen);
  EXPECT_TRUE(Settings() == nullptr || !IsWindowVisible(Settings()->Hwnd()));
}

// With the settings window in front, the Library button opens the Library over
// the person's window and brings it forward; an agent's task window, which the
// person does not see and which comes first in the window table, never takes it.
TEST_F(SettingsWindowSpacesTest, TheLibraryButtonOpensOverThePersonsWindowNotAnAgentsTaskWindow) {
  const int64_t task = OpenAgentTaskWindow(*coordinator_, "library-task", "codex");
  ASSERT_GT(task, 0) << "the agent's task window did not open";
  ixo_framework::WindowId other_window = 0;
  IxoShellWindow* other = OpenDefaultProfileWindow(&other_window);
  ASSERT_NE(other, nullptr);
  // The case only means something if the task window has the lower id and so comes before the
  // person's window in the table.
  ASSERT_LT(task, other_window);
  // The fixture's first window is closed so that only the task window and the new one remain as
  // candidates for the Library.
  engine_->RequestClose(window_);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !coordinator_->shell_table().Find(window_); },
                                     "the first window to close"));
  auto* task_shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().Find(task));
  ASSERT_NE(task_shell, nullptr);
  // The helpers work on shell_ and hwnd_, so both are pointed at the new window before OpenSpaces
  // uses its application menu.
  shell_ = other;
  hwnd_ = other->window_handle();
  SetWindowPos(hwnd_, HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
  OpenSpaces();
  const Item* library = Find("library");
  ASSERT_NE(library, nullptr) << "the Spaces page has no Library button";
  // The handle is kept because Settings() may no longer give this window once the click has closed
  // it. The check below accepts a destroyed window as well as a hidden one.
  const HWND settings = Settings()->Hwnd();
  ASSERT_TRUE(Click(*library));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return LibraryOverlayViewHwnd(other) != nullptr; },
                                     "the Library to open over the person's window"));
  EXPECT_EQ(LibraryOverlayViewHwnd(task_shell), nullptr);
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd_)) << "the window under the Library is not in front";
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !IsWindow(settings) || !IsWindowVisible(settings); },
                                     "the settings window to close"));
  // Closing goes on after the call returns, so the test waits until no overlay is open and none is
  // still closing before the fixture takes the windows down.
  CloseLibraryOverlay();
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen() && ClosingLibraryOverlays().empty(); }));
}

}  // namespace
}  // namespace ixo_client
