// The shortcuts page and the rail's search results as a person uses them:
// the coordinator's window, real clicks and keys; the chord recorded on the
// page is the one the preferences keep, and restoring brings the default back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"

namespace ixo_client {
namespace {

// Drives the shortcuts page, its chord recorder and the rail search with real clicks and keys,
// then compares what the window lists with what the coordinator's preferences hold. A test makes
// the shell and opens the window before it uses the other helpers, because they go through
// Settings() unchecked. Lookups are repeated after a change rather than kept, for items as well as
// shortcut rows. The recorder is a separate prompt window: a watcher is set up before the click
// that opens it, and the results are read once it has closed.
class SettingsWindowShortcutsTest : public SettingsWindowTest {
 protected:
  // Returns void because the fatal ASSERT macros can only be used in a void function; Type and
  // Erase follow the same rule.
  void OpenShortcuts() {
    MakeShell();
    OpenFromAppMenu();
    ASSERT_NE(Settings(), nullptr);
    const Item* rail = Find("section", "shortcuts");
    ASSERT_NE(rail, nullptr) << "the shortcuts page is on the rail";
    ASSERT_TRUE(ClickItem(*rail));
    ASSERT_EQ(Settings()->section(), "shortcuts");
  }
  // Takes a fresh copy of the rows on each call and returns a pointer into it, or null for an
  // unknown name. The next call replaces rows_, so a caller must finish with one result, or copy
  // what it needs, before asking again.
  const IxoShortcutRow* Row(const std::string& name) {
    rows_ = coordinator_->preferences().ShortcutRows();
    for (const IxoShortcutRow& row : rows_) {
      if (row.command_name == name) return &row;
    }
    return nullptr;
  }
  // Copies the texts in item order, so the result stays valid when the window lists other items
  // and positions in it can be compared.
  std::vector<std::wstring> Texts(uint32_t kind) {
    std::vector<std::wstring> out;
    for (const Item& item : Settings()->items()) {
      if (item.kind == kind) out.push_back(item.text);
    }
    return out;
  }
  // Injected keys go to the window that has the keyboard, so the settings window must be in front
  // first. The single quotes keep a text with a space, such as "NEW WIN", in one argument; the
  // text itself must not contain one.
  void Type(const std::wstring& text) {
    SetForegroundWindow(Settings()->Hwnd());
    ASSERT_TRUE(ixo_test::WaitForForeground(Settings()->Hwnd()));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 40 '" + text + L"'"));
  }
  // Sends one command for the whole run: a count of 3 gives "key BackSpace BackSpace BackSpace".
  // It does not bring the window forward, so it relies on a preceding Type, and the count must be
  // the length of what was typed.
  void Erase(size_t count) {
    std::wstring keys = L"key";
    for (size_t i = 0; i < count; ++i) keys += L" BackSpace";
    ASSERT_TRUE(ixo_test::SendInputAndWait(keys));
  }

  std::vector<IxoShortcutRow> rows_;
};

TEST_F(SettingsWindowShortcutsTest, ARecordedChordIsStoredAndRestoringBringsTheDefaultBack) {
  OpenShortcuts();
  const IxoShortcutRow* before = Row("newWindow");
  ASSERT_NE(before, nullptr);
  // A copy, because the later Row calls replace the rows that before points into.
  const std::string defaultChord = before->shortcut_text;
  EXPECT_FALSE(before->customised);
  const Item* restoreAll = Find("restoreshortcuts");
  ASSERT_NE(restoreAll, nullptr);
  EXPECT_FALSE(restoreAll->enabled) << "nothing to restore yet";
  EXPECT_EQ(Find("restoreshortcut"), nullptr);
  ShotSettingsWindow(Settings(), L"settings-window-shortcuts-light.png");

  // The page's own field filters by label and chord, in any letter case.
  Type(L"NEW WIN");
  EXPECT_EQ(Settings()->shortcut_search(), L"NEW WIN");
  EXPECT_TRUE(Settings()->search_text().empty()) << "the rail search stays out of it";
  const std::wstring label = I18nString("settings.shortcuts.command.newWindow");
  std::vector<std::wstring> titles = Texts(IxoSettingsWindow::RowTitle);
  EXPECT_NE(std::find(titles.begin(), titles.end(), label), titles.end());
  EXPECT_EQ(std::find(titles.begin(), titles.end(),
                      std::wstring(I18nString("settings.shortcuts.command.newTab"))),
            titles.end())
      << "rows that do not match go";
  Erase(7);
  Type(L"zzqx");
  // The button for restoring everything stays on the page even when the filter leaves no row.
  EXPECT_NE(Find("restoreshortcuts"), nullptr);
  titles = Texts(IxoSettingsWindow::Description);
  EXPECT_NE(std::find(titles.begin(), titles.end(),
                      std::wstring(I18nString("settings.shortcuts.searchResults.emptyMessage"))),
            titles.end());
  // Empties the filter again, since the chip looked up next belongs to a row that "zzqx" hides.
  Erase(4);

  // A click on the chip opens the recorder; real keys give the new chord.
  const Item* chip = Find("shortcut", "newWindow");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->detail, label);
  {
    WhenWindowShows recorder(L"IxoPrompt", L"", [](HWND prompt) {
      ixo_test::RunXdotool(L"key ctrl+shift+g");
      // The chord ends the recorder; one the keys did not reach is cancelled,
      // and the test fails below.
      const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
      while (IsWindow(prompt) && IsWindowVisible(prompt) && GetTickCount64() < until) Sleep(20);
      // Posted to the prompt itself, so it does not depend on which window has the keyboard.
      if (IsWindow(prompt)) PostMessageW(prompt, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    ASSERT_TRUE(ClickItem(*chip));
    PumpUntil([&] { return recorder.shown(); }, 5000);
    // A prompt that does not exist counts as closed, so this wait means something only after the
    // wait above has seen the prompt open.
    ASSERT_TRUE(ixo_test::WaitForState(
        [] {
          HWND prompt = FindWindowW(L"IxoPrompt", nullptr);
          return !prompt || !IsWindowVisible(prompt);
        },
        "the recorder to close"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(recorder.shown()) << "the recorder opened";
  }
  const IxoShortcutRow* changed = Row("newWindow");
  ASSERT_NE(changed, nullptr);
  EXPECT_TRUE(changed->customised);
  EXPECT_EQ(changed->shortcut_text, "Ctrl+Shift+G");
  // The map is keyed by command name, and at() throws if nothing was stored. For a letter the
  // virtual key code equals its capital, hence the comparison with 'G'.
  const IxoShortcutChord chord = coordinator_->preferences().data().custom_shortcuts.at("newWindow");
  EXPECT_EQ(chord.vk, 'G');
  EXPECT_TRUE(chord.ctrl && chord.shift && !chord.alt);
  ASSERT_NE(Find("shortcut", "newWindow"), nullptr);
  EXPECT_EQ(Find("shortcut", "newWindow")->text, L"Ctrl+Shift+G") << "the chip shows it";
  EXPECT_TRUE(Find("shortcut", "newWindow")->checked);
  ASSERT_NE(Find("restoreshortcuts"), nullptr);
  EXPECT_TRUE(Find("restoreshortcuts")->enabled);
  ShotSettingsWindow(Settings(), L"settings-window-shortcuts-recorded.png");

  coordinator_->settings_controller().SetAppearanceChoice(2);
  ASSERT_TRUE(ixo_test::WaitForPainted(Settings()->Hwnd()));
  ShotSettingsWindow(Settings(), L"settings-window-shortcuts-dark.png");
  coordinator_->settings_controller().SetAppearanceChoice(0);

  const Item* restore = Find("restoreshortcut", "newWindow");
  ASSERT_NE(restore, nullptr) << "a changed chord can be restored";
  ASSERT_TRUE(ClickItem(*restore));
  const IxoShortcutRow* restored = Row("newWindow");
  ASSERT_NE(restored, nullptr);
  EXPECT_FALSE(restored->customised);
  EXPECT_EQ(restored->shortcut_text, defaultChord);
  // Restoring removes the stored entry instead of saving the default chord as a custom one.
  EXPECT_EQ(coordinator_->preferences().data().custom_shortcuts.count("newWindow"), 0u);
  EXPECT_EQ(Find("restoreshortcut", "newWindow"), nullptr);
}

// Each refusal names the chord the person holds, and the recorder's one-line
// label must show it whole: text wider than the label is cut at both ends.
TEST_F(SettingsWindowShortcutsTest, TheRecordersRefusalsReadWholeInItsLabel) {
  OpenShortcuts();
  const Item* chip = Find("shortcut", "newWindow");
  ASSERT_NE(chip, nullptr);
  struct Case {
    const wchar_t* hold;  // xdotool key names, held while the key goes down
    const wchar_t* key;
    std::wstring expected;
  };
  // A refused chord leaves the recorder open, so one prompt serves the cases in turn.
  std::vector<Case> cases = {
      {L"", L"k", I18nString("prompt.shortcut.needsModifier")},
      {L"ctrl shift", L"c", I18nFormat("prompt.shortcut.reservedForEditing", {L"Ctrl+Shift+C"})},
      {L"ctrl alt shift", L"q",
       I18nFormat("prompt.shortcut.reservedForAltGr", {L"Ctrl+Alt+Shift+Q"})},
  };
  // Filled in while the prompt is open and judged after it has closed. If the label is not found,
  // the empty text and zero room make the checks below fail.
  struct Seen {
    std::wstring text;
    int width = 0;
    int room = 0;
  };
  std::vector<Seen> seen(cases.size());
  {
    WhenWindowShows recorder(L"IxoPrompt", L"", [&](HWND prompt) {
      HWND label = GetDlgItem(prompt, 100);
      for (size_t i = 0; i < cases.size() && label; ++i) {
        std::wstring down, up;
        // Splits the names at spaces and builds the releases in reverse order: "ctrl shift" gives
        // " keydown ctrl keydown shift" and " keyup shift keyup ctrl".
        for (const wchar_t* k = cases[i].hold; *k;) {
          const wchar_t* end = wcschr(k, L' ');
          const std::wstring name(k, end ? end - k : wcslen(k));
          down += L" keydown " + name;
          up = L" keyup " + name + up;
          k = end ? end + 1 : k + name.size();
        }
        // Drops the leading space, giving "keydown ctrl keydown shift key c", or just "key k" when
        // nothing is held. The modifiers stay down until the label has been read and measured.
        ixo_test::RunXdotool(down.substr(down.empty() ? 0 : 1) + (down.empty() ? L"" : L" ") +
                             L"key " + cases[i].key);
        const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
        wchar_t text[512] = {};
        while (GetTickCount64() < until) {
          GetWindowTextW(label, text, 512);
          if (cases[i].expected == text) break;
          Sleep(20);
        }
        // After a timeout this is the last text read, so a failure shows what the label really
        // said.
        seen[i].text = text;
        RECT room{};
        GetClientRect(label, &room);
        seen[i].room = room.right - room.left;
        HDC dc = GetDC(label);
        // A device context from GetDC starts with the system font, so the label's own font is
        // selected to measure the width it really draws.
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        seen[i].width = size.cx;
        // With nothing held, up is empty and substr(1) would throw.
        if (!up.empty()) ixo_test::RunXdotool(up.substr(1));
      }
      ixo_test::RunXdotool(L"key Escape");
    });
    ASSERT_TRUE(ClickItem(*chip));
    PumpUntil([&] { return recorder.shown(); }, ixo_test::kStateWaitMs);
    ASSERT_TRUE(ixo_test::WaitForState(
        [] {
          HWND prompt = FindWindowW(L"IxoPrompt", nullptr);
          return !prompt || !IsWindowVisible(prompt);
        },
        "the recorder to close"));
    ASSERT_TRUE(recorder.shown()) << "the recorder opened";
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen[i].text, cases[i].expected) << cases[i].key;
    EXPECT_GT(seen[i].room, 0) << cases[i].key;
    EXPECT_LE(seen[i].width, seen[i].room) << "cut in the label: " << WideToUtf8(seen[i].text);
  }
  EXPECT_EQ(coordinator_->preferences().data().custom_shortcuts.count("newWindow"), 0u)
      << "a refused chord is not kept";
}

TEST_F(SettingsWindowShortcutsTest, TheRailSearchListsMatchingRowsOfEveryPageUnderTheirTitles) {
  MakeShell();
  OpenFromAppMenu();
  ASSERT_NE(Settings(), nullptr);
  // No field is clicked first: keys typed here reach the rail search, while on the shortcuts page
  // they reach that page's own filter.
  Type(L"tab");
  const std::vector<std::wstring> headings = Texts(IxoSettingsWindow::GroupHeading);
  const auto general = std::find(headings.begin(), headings.end(),
                                 std::wstring(I18nString("settings.navigation.generalTitle")));
  const auto appearance = std::find(headings.begin(), headings.end(),
                                    std::wstring(I18nString("settings.general.appearance.sectionTitle")));
  ASSERT_NE(general, headings.end()) << "the general page has a matching row";
  ASSERT_NE(appearance, headings.end()) << "so has the appearance page";
  EXPECT_LT(general - headings.begin(), appearance - headings.begin()) << "in rail order";
  const std::vector<std::wstring> titles = Texts(IxoSettingsWindow::RowTitle);
  for (const char* key : {"settings.general.newTabPosition.title",
                          "settings.advanced.tabPreview.showToggle"}) {
    EXPECT_NE(std::find(titles.begin(), titles.end(), std::wstring(I18nString(key))),
              titles.end())
        << key;
  }
  EXPECT_EQ(std::find(titles.begin(), titles.end(),
                      std::wstring(I18nString("settings.general.analytics.toggle"))),
            titles.end())
      << "a row without the text goes";
  ShotSettingsWindow(Settings(), L"settings-window-search-results.png");
  // A click on a found row acts on its setting.
  const bool before = coordinator_->preferences().data().show_tab_previews;
  const Item* previews = Find("tabpreviews");
  ASSERT_NE(previews, nullptr);
  ASSERT_TRUE(ClickItem(*previews));
  // Compared with the earlier value, so the check holds whichever way the setting starts.
  EXPECT_NE(coordinator_->preferences().data().show_tab_previews, before);

  Erase(3);
  // Mixed case, so a message that repeated the query in lower case would fail the check.
  Type(L"ZzQx");
  const std::vector<std::wstring> none = Texts(IxoSettingsWindow::Description);
  EXPECT_NE(std::find(none.begin(), none.end(), I18nFormat("settings.search.noResults", {L"ZzQx"})),
            none.end())
      << "the query as typed";
  // With no matching row, the page titles go too.
  EXPECT_TRUE(Texts(IxoSettingsWindow::GroupHeading).empty());
  ShotSettingsWindow(Settings(), L"settings-window-search-none.png");
}

}  // namespace
}  // namespace ixo_client
