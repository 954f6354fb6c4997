// The appearance page as a person uses it: the rail of the window the
// coordinator opens has an appearance entry; real clicks on its layout
// tiles, switches, slider and menus change the coordinator's preferences,
// which reach IxoPreferences.json and the shell window's look, and the page
// shows the new state (and the rows that depend on it) after its rebuild.
// Screenshots: settings-appearance-*.png beside the test program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"
#include "ixo_shell_layout_mode.h"

namespace ixo_client {
namespace {

// Drives the appearance page with real clicks and typed keys, then checks each result where it
// lands: the preferences, the saved file, the shell window and the page's own items. The tests
// call MakeShell first, set the preferences they start from, then open the page through the helper
// here. The lookup helpers return pointers into the window's current item list, so a pointer taken
// before a click that rebuilds the page must not be used after it; the tests look items up again
// instead.
class SettingsWindowAppearanceTest : public SettingsWindowTest {
 protected:
  void OpenAppearance() {
    OpenFromAppMenu();
    ASSERT_NE(Settings(), nullptr);
    const Item* entry = Find("section", "appearance");
    ASSERT_NE(entry, nullptr) << "the rail lists the appearance page";
    ASSERT_TRUE(ClickItem(*entry));
    ASSERT_EQ(Settings()->section(), "appearance");
  }
  // Finds a tile by kind as well as argument, so another item with the same argument is not taken
  // for it. Null means that the page shows no such tile, which the search test uses as its sign
  // that the tiles were left out.
  const Item* Layout(const char* arg) {
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::LayoutOption && item.arg == arg) return &item;
    }
    return nullptr;
  }
  // Every item of the row whose control carries `command`: its texts and
  // the control itself.
  std::vector<const Item*> RowOf(const std::string& command) {
    // A row is found by position: an item belongs to it when its vertical span overlaps the
    // control's, widened by Scale(14) above and below. With a control from 100 to 120 and
    // Scale(14) giving 14, items that start above 134 and end below 86 count. Cards and dividers
    // are left out because they are background, not content of the row. An absent control gives an
    // empty row.
    const Item* control = Find(command);
    std::vector<const Item*> row;
    if (!control) return row;
    for (const Item& item : Settings()->items()) {
      if (item.rect.top < control->rect.bottom + Settings()->Scale(14) &&
          item.rect.bottom > control->rect.top - Settings()->Scale(14) &&
          item.kind != IxoSettingsWindow::Card && item.kind != IxoSettingsWindow::Divider) {
        row.push_back(&item);
      }
    }
    return row;
  }
  bool RowEnabled(const std::string& command, bool want) {
    const std::vector<const Item*> row = RowOf(command);
    // A row needs its control and at least one text. Without this check an empty row would pass
    // the loop below for either value of `want`, and a control that had vanished would look
    // correctly dimmed.
    if (row.size() < 2) return false;
    for (const Item* item : row) {
      if (item->enabled != want) return false;
    }
    return true;
  }
  void Shot(const std::wstring& name) {
    ShotSettingsWindow(Settings(), L"settings-appearance-" + name + L".png");
  }
};

TEST_F(SettingsWindowAppearanceTest, LayoutTilesAndSwitchesChangeThePreferences) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  // Mode 1 is the balanced tile. Fixing it before the page opens makes the later click on the
  // performance tile a real change, whatever the default is.
  prefs.SetLayoutMode(static_cast<IxoShellLayoutMode>(1));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  OpenAppearance();
  ASSERT_NE(Layout("balanced"), nullptr);
  EXPECT_TRUE(Layout("balanced")->selected);
  EXPECT_FALSE(Layout("performance")->selected);
  Shot(L"opened");

  // A layout tile switches the shell window's layout.
  ASSERT_TRUE(ClickItem(*Layout("performance")));
  // The preference and the shell are read with no further wait, so this relies on ClickItem
  // returning after the click has been handled.
  EXPECT_EQ(static_cast<int>(prefs.LayoutMode()), 0);
  EXPECT_EQ(shell_->layout_mode(), 0) << "the shell window took the new layout";
  EXPECT_TRUE(Layout("performance")->selected) << "the page shows the new layout";
  EXPECT_FALSE(Layout("balanced")->selected);
  EXPECT_TRUE(SavedStringIs("layoutMode", ShellLayoutModeName(static_cast<IxoShellLayoutMode>(0))));

  struct Case {
    const char* command;
    const char* key;
    bool (*read)(const IxoPreferencesData&);
  };
  // The translucent frame case needs a sidebar transparency above 0, since at 0 that switch is
  // disabled and the click would change nothing.
  const Case cases[] = {
      {"tabpreviews", "showTabPreviews",
       [](const IxoPreferencesData& d) { return d.show_tab_previews; }},
      {"openindicators", "showOpenTabIndicators",
       [](const IxoPreferencesData& d) { return d.show_open_tab_indicators; }},
      {"dimunloaded", "dimUnloadedTabIcons",
       [](const IxoPreferencesData& d) { return d.dim_unloaded_tab_icons; }},
      {"fullurl", "alwaysShowURLPath",
       [](const IxoPreferencesData& d) { return d.always_show_url_path; }},
      {"pagemargin", "pageMargin", [](const IxoPreferencesData& d) { return d.page_margin; }},
      {"translucentframe", "translucentFrame",
       [](const IxoPreferencesData& d) { return d.translucent_frame; }},
  };
  for (const Case& c : cases) {
    const Item* toggle = Find(c.command);
    ASSERT_NE(toggle, nullptr) << c.command;
    // The starting value is read, not assumed, so the check holds for either default: the click
    // must invert it in the preferences, on the page and in the saved file.
    const bool before = c.read(prefs.data());
    EXPECT_EQ(toggle->checked, before) << c.command;
    ASSERT_TRUE(ClickItem(*toggle)) << c.command;
    EXPECT_EQ(c.read(prefs.data()), !before) << c.command;
    ASSERT_NE(Find(c.command), nullptr);
    EXPECT_EQ(Find(c.command)->checked, !before) << c.command << " shows the new state";
    EXPECT_TRUE(SavedBoolIs(c.key, !before)) << c.key;
  }
  Shot(L"changed");
}

TEST_F(SettingsWindowAppearanceTest, TheLayoutTilesAreFoundByTheirHeadingOrAnOptionsName) {
  MakeShell();
  coordinator_->preferences().SetLayoutMode(static_cast<IxoShellLayoutMode>(1));
  OpenAppearance();
  // Replaces the search text with `query`. The keys go to whichever window has the focus, hence
  // the call to bring the settings window forward. An ASSERT that fails in here leaves only the
  // lambda, not the test.
  const auto type = [&](const std::wstring& query) {
    SetForegroundWindow(Settings()->Hwnd());
    if (!Settings()->search_text().empty()) {
      // Builds one xdotool call with a BackSpace for each character of the old query; two
      // characters give "key BackSpace BackSpace". The wait for an empty text keeps the new query
      // from being appended to leftovers.
      std::wstring keys = L"key";
      for (size_t i = 0; i < Settings()->search_text().size(); ++i) keys += L" BackSpace";
      ASSERT_TRUE(ixo_test::RunXdotool(keys));
      ASSERT_TRUE(PumpUntil([&] { return Settings()->search_text().empty(); }, 5000));
    }
    // The quotes keep a query with a space in it, such as the third case below, together as one
    // argument.
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 '" + query + L"'"));
    ASSERT_TRUE(PumpUntil([&] { return Settings()->search_text() == query; }, 5000));
  };
  // The slider and its number are controls of a row no query below but the
  // last matches: a row the search leaves out takes its controls with it.
  ASSERT_NE(Find("sidebartransparency"), nullptr);
  struct Case {
    std::wstring query;
    bool tiles;
    bool slider;
  };
  // The third query joins one option's full name with the first four characters of another's, so
  // its words must be matched separately and by their beginnings. The last takes six characters of
  // the transparency hint and must bring the slider without the tiles.
  const Case cases[] = {
      {I18nString("appMenu.layout"), true, false},
      {I18nString("oobe.layoutSelection.comfortableOption"), true, false},
      {std::wstring(I18nString("oobe.layoutSelection.balancedOption")) + L" " +
           std::wstring(I18nString("oobe.layoutSelection.performanceOption")).substr(0, 4),
       true, false},
      {std::wstring(I18nString("settings.appearance.sidebarTransparency.hint")).substr(0, 6),
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.query));
    type(c.query);
    // All three tiles come and go together, even when the query names just one of them.
    for (const char* arg : {"balanced", "performance", "comfortable"}) {
      EXPECT_EQ(Layout(arg) != nullptr, c.tiles) << arg;
    }
    EXPECT_EQ(Find("sidebartransparency") != nullptr, c.slider);
    // The slider's value is not fixed in this test, so its number is recognised by the closing
    // percent sign alone. The empty check comes first because back() on an empty string is
    // undefined.
    bool percent = false;
    for (const Item& item : Settings()->items()) {
      percent = percent || (item.kind == IxoSettingsWindow::Description && !item.text.empty() &&
                            item.text.back() == L'%');
    }
    EXPECT_EQ(percent, c.slider) << "the number beside the slider";
  }
  // A found tile acts as on the page.
  type(I18nString("oobe.layoutSelection.comfortableOption"));
  ASSERT_NE(Layout("comfortable"), nullptr);
  Shot(L"search-layout");
  ASSERT_TRUE(ClickItem(*Layout("comfortable")));
  EXPECT_TRUE(PumpUntil(
      [&] { return static_cast<int>(coordinator_->preferences().LayoutMode()) == 2; }, 5000));
}

TEST_F(SettingsWindowAppearanceTest, TheSliderSetsTransparencyAndDependentRowsFollow) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  prefs.SetLayoutMode(static_cast<IxoShellLayoutMode>(1));
  prefs.SetSidebarTransparency(50);
  // The margin must start off: the dimmed rows further down depend on it, and the click on its
  // switch at the end has to turn it on.
  prefs.SetPageMargin(false);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  OpenAppearance();

  // A click a quarter along the track sets a quarter.
  const Item* slider = Find("sidebartransparency");
  ASSERT_NE(slider, nullptr);
  // Taken before the click, as the rebuilt page may leave `slider` pointing at an item that is
  // gone.
  const int width = slider->rect.right - slider->rect.left;
  {
    // Aimed by hand: a click anywhere on the track counts, not its middle.
    POINT p{slider->rect.left + width / 4, (slider->rect.top + slider->rect.bottom) / 2};
    // Item rectangles are in client coordinates, while xdotool moves the pointer in screen
    // coordinates.
    ClientToScreen(Settings()->Hwnd(), &p);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) + L" click 1"));
  }
  // Integer division rounds down twice, so the result can be below 25: a width of 200 gives 50 *
  // 100 / 200 = 25, a width of 150 gives 37 * 100 / 150 = 24.
  const int expected = (width / 4) * 100 / width;
  EXPECT_EQ(prefs.data().sidebar_transparency, expected);
  EXPECT_TRUE(SavedIntIs("sidebarTransparency", expected));
  ASSERT_NE(Find("sidebartransparency"), nullptr);
  EXPECT_EQ(Find("sidebartransparency")->value, expected) << "the knob moved";
  bool shown = false;
  for (const Item& item : Settings()->items()) {
    if (item.kind == IxoSettingsWindow::Description &&
        item.text == std::wstring(I18nFormatInteger(expected)) + L"%") {
      shown = true;
    }
  }
  EXPECT_TRUE(shown) << "the number beside the slider follows";

  // At the far left the transparency is 0 and the translucent frame switch
  // can no longer be used.
  {
    const Item* now = Find("sidebartransparency");
    // Aims within a few pixels of the track's left end; where Scale(2) is 2, that is one pixel
    // inside it.
    POINT p{now->rect.left - Settings()->Scale(2) + 3, (now->rect.top + now->rect.bottom) / 2};
    ClientToScreen(Settings()->Hwnd(), &p);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) + L" click 1"));
  }
  EXPECT_LE(prefs.data().sidebar_transparency, 2);
  // The click may land on 1 or 2, but the switch is disabled at exactly 0, so the value is set
  // directly.
  prefs.SetSidebarTransparency(0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(Find("translucentframe"), nullptr);
  EXPECT_FALSE(Find("translucentframe")->enabled);
  const bool frame = prefs.data().translucent_frame;
  // ClickItem is expected to succeed on a disabled switch too: it reports that the click was made,
  // not that it had an effect.
  ASSERT_TRUE(ClickItem(*Find("translucentframe")));
  EXPECT_EQ(prefs.data().translucent_frame, frame) << "a disabled switch takes no click";

  // The comfortable layout without frame or margin has no sidebar: the
  // transparency and Spaces strip rows are dimmed.
  prefs.SetTranslucentFrame(false);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ClickItem(*Layout("comfortable")));
  ASSERT_EQ(static_cast<int>(prefs.LayoutMode()), 2);
  EXPECT_TRUE(RowEnabled("sidebartransparency", false));
  EXPECT_TRUE(RowEnabled("spaceswitchermenu", false));
  Shot(L"no-sidebar");
  // Turns the margin from off to on. The transparency row comes back although its value is still
  // 0, so that value dims the frame switch but not the slider's own row.
  ASSERT_TRUE(ClickItem(*Find("pagemargin")));
  EXPECT_TRUE(RowEnabled("sidebartransparency", true)) << "the page margin brings it back";
  EXPECT_TRUE(RowEnabled("spaceswitchermenu", false)) << "the strip row follows the layout";
}

TEST_F(SettingsWindowAppearanceTest, MenusChooseDarkLookAndTheSpacesStripPosition) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  prefs.SetUserAppearanceChoice(1);
  prefs.SetLayoutMode(static_cast<IxoShellLayoutMode>(1));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  OpenAppearance();
  ASSERT_FALSE(prefs.Palette().dark);
  Shot(L"light");

  // The entry's position and the stored value differ by one: entry 3 stores choice 2, the dark
  // look.
  ASSERT_TRUE(PickFromMenu("appearancemenu", 3)) << "the menu opened";
  EXPECT_EQ(prefs.UserAppearanceChoice(), 2);
  EXPECT_TRUE(prefs.Palette().dark);
  EXPECT_TRUE(shell_->SpacePalette().dark) << "the shell window turned dark";
  EXPECT_TRUE(SavedIntIs("IxoUserAppearanceChoice", 2));
  ASSERT_NE(Find("appearancemenu"), nullptr);
  EXPECT_EQ(Find("appearancemenu")->text, I18nString("themes.appearance.darkOption"));
  Shot(L"dark");

  ASSERT_TRUE(PickFromMenu("spaceswitchermenu", 2));
  // The position is a flag in memory but the word "bottom" in the saved file, so both forms are
  // checked.
  EXPECT_TRUE(prefs.data().space_strip_at_bottom);
  EXPECT_TRUE(SavedStringIs("sidebarSpaceStripPosition", "bottom"));
  EXPECT_EQ(Find("spaceswitchermenu")->text,
            I18nString("settings.general.spaceSwitcherPosition.bottom"));

  // Acrylic is the only material this Windows build offers.
  const std::string before = prefs.data().window_material;
  // The entry is picked on every system, but the outcome is checked only where mica is
  // unavailable; there the pick must leave the stored material and the menu's text as they were.
  ASSERT_TRUE(PickFromMenu("materialmenu", 2));
  if (!IxoSettingsWindow::MicaAvailable()) {
    EXPECT_EQ(prefs.data().window_material, before) << "mica is greyed out";
    EXPECT_EQ(Find("materialmenu")->text,
              I18nString("settings.appearance.windowMaterial.acrylic"));
  }
}

}  // namespace
}  // namespace ixo_client
