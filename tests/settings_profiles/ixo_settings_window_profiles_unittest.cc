// The profiles page of the settings window the coordinator opens with this
// build's own neighbours over the stand-in engine: real clicks choose a
// profile and open its details, a real double step of click and typing
// renames it in place (Enter keeps, Escape drops, a taken or reserved name is
// refused with a message), a new profile is asked for by name, and the
// profile's content blocking is switched in the engine, a category without a
// usable list being switched off again while the window is open.
// Screenshots: settings-profiles-*.png beside the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_wait_for_shell.h"
#include "ixo_content_blocking.h"
#include "ixo_content_blocking_window.h"
#include "ixo_fonts.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

bool PumpFor(const std::function<bool()>& done, ULONGLONG ms = 4000) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    if (done()) return true;
    ixo_test::PumpMessagesFor(30);
  }
  return done();
}

class SettingsProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    I18nLoadCatalog();
    built_ = std::make_unique<BuiltInCoordinator>();
    ASSERT_TRUE(built_->started());
    built_->coordinator().delegate()->OnProfileLoaded("Default");
    const ixo_framework::WindowId window = built_->engine().OpenWindowForTesting(
        ixo_framework::kUser, "Default", "Page", "https://page.test/");
    ASSERT_TRUE(WaitForShellOf(built_->coordinator(), window, &shell_));
    ASSERT_NE(shell_, nullptr);
  }
  void TearDown() override {
    if (IxoSettingsWindow* w = Settings()) ShowWindow(w->Hwnd(), SW_HIDE);
    built_.reset();
  }

  IxoCoordinator& coordinator() { return built_->coordinator(); }
  ixo_engine::IxoStandInFramework& engine() { return built_->engine(); }
  IxoSettingsWindow* Settings() {
    return static_cast<IxoSettingsWindowService&>(coordinator().services().settings_window())
        .window();
  }
  std::string EngineProfileName(const std::string& id) {
    for (const auto& p : engine().profiles()) {
      if (p.id == id) return p.name;
    }
    return "<none>";
  }
  // A profile the engine makes, listed once the coordinator heard of it.
  std::string MakeProfile(const std::string& name) {
    engine().CreateProfile(name.c_str());
    std::string id;
    PumpFor([&] {
      for (const ProfileEntry& p : coordinator().services().profiles().ListProfiles()) {
        if (p.name == name) id = p.id;
      }
      return !id.empty();
    });
    return id;
  }
  void OpenProfilesPage() { OpenPage("profiles"); }
  void OpenPage(const std::string& section) {
    coordinator().windows().OpenSettingsWindow();
    ASSERT_TRUE(PumpFor([&] { return Settings() && IsWindowVisible(Settings()->Hwnd()); }));
    const Item* rail = nullptr;
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::RailEntry && item.arg == section) rail = &item;
    }
    ASSERT_NE(rail, nullptr) << "the rail lists the page";
    ASSERT_TRUE(Click(*rail));
    ASSERT_EQ(Settings()->section(), section);
  }
  const Item* FindKind(uint32_t kind, const std::string& command, const std::string& arg = {}) {
    IxoSettingsWindow* w = Settings();
    if (!w) return nullptr;
    for (const Item& item : w->items()) {
      if (item.kind == kind && item.command == command && (arg.empty() || item.arg == arg)) {
        return &item;
      }
    }
    return nullptr;
  }
  const Item* ProfileRow(const std::string& id) {
    return FindKind(IxoSettingsWindow::EntityRow, "selectprofile", id);
  }
  bool Click(const Item& item) { return ClickSettingsItem(Settings(), item); }
  // Opens the name editor of `id`'s details with a real click.
  bool OpenNameEditor(const std::string& id) {
    const Item* field = FindKind(IxoSettingsWindow::TextField, "renprofile", id);
    if (!field || !Click(*field)) return false;
    return PumpFor([&] { return Settings()->name_edit() != nullptr; }, 2000);
  }
  // Replaces the editor's text by typing, as a person would.
  void TypeName(const std::wstring& text) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key End shift+Home BackSpace"));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 20 '" + text + L"'"));
  }
  void Key(const wchar_t* key) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"key ") + key));
  }
  std::wstring EditorText() {
    return Settings()->name_edit() ? ReadControlText(Settings()->name_edit()) : L"<closed>";
  }
  void Shot(const std::wstring& name) {
    ShotSettingsWindow(Settings(), L"settings-profiles-" + name + L".png");
  }

  std::unique_ptr<BuiltInCoordinator> built_;
  IxoShellWindow* shell_ = nullptr;
};

TEST_F(SettingsProfilesTest, ChoosingAProfileOpensItsDetailsBelowItsRow) {
  const std::string work = MakeProfile("Work");
  ASSERT_FALSE(work.empty());
  OpenProfilesPage();
  ASSERT_NE(ProfileRow("Default"), nullptr);
  ASSERT_NE(ProfileRow(work), nullptr);
  EXPECT_TRUE(ProfileRow("Default")->selected) << "the default profile is marked";
  EXPECT_FALSE(ProfileRow(work)->selected);
  EXPECT_EQ(ProfileRow(work)->text, L"Work");
  EXPECT_EQ(ProfileRow(work)->detail, I18nString("settings.profiles.unusedStatus"))
      << "no Space uses the new profile";
  EXPECT_NE(ProfileRow("Default")->detail, ProfileRow(work)->detail)
      << "the default profile's Space is counted";
  EXPECT_NE(ProfileRow("Default")->tint, ProfileRow(work)->tint) << "rows take turns of accent";
  EXPECT_EQ(FindKind(IxoSettingsWindow::TextField, "renprofile"), nullptr)
      << "no details before a choice";

  ASSERT_TRUE(Click(*ProfileRow(work)));
  ASSERT_NE(ProfileRow(work), nullptr);
  EXPECT_TRUE(ProfileRow(work)->checked);
  const Item* name = FindKind(IxoSettingsWindow::TextField, "renprofile", work);
  ASSERT_NE(name, nullptr) << "the chosen profile's details opened";
  EXPECT_EQ(name->text, L"Work");
  EXPECT_GT(name->rect.top, ProfileRow(work)->rect.bottom - 4) << "the details follow its row";
  // A profile no Space uses can be deleted, and cannot open its data pages.
  const Item* del = FindKind(IxoSettingsWindow::Button, "delprofile", work);
  ASSERT_NE(del, nullptr);
  EXPECT_TRUE(del->enabled);
  EXPECT_EQ(FindKind(IxoSettingsWindow::RowLink, "openpage"), nullptr);
  EXPECT_NE(FindKind(IxoSettingsWindow::Toggle, "cbswitch", work), nullptr)
      << "the details hold the profile's content blocking";
  Shot(L"details-light");

  // The default profile is in use by the first Space: it cannot be deleted.
  ASSERT_TRUE(Click(*ProfileRow("Default")));
  EXPECT_EQ(FindKind(IxoSettingsWindow::TextField, "renprofile", work), nullptr)
      << "one profile is open at a time";
  del = FindKind(IxoSettingsWindow::Button, "delprofile", "Default");
  ASSERT_NE(del, nullptr);
  EXPECT_FALSE(del->enabled);
  EXPECT_NE(FindKind(IxoSettingsWindow::RowLink, "openpage"), nullptr)
      << "a profile with a Space opens its data pages";

  coordinator().preferences().SetUserAppearanceChoice(2);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  Shot(L"details-dark");
  coordinator().preferences().SetUserAppearanceChoice(1);
}

// The details put their labels in one fixed column and their controls in
// the next, whatever the labels' lengths.
TEST_F(SettingsProfilesTest, TheDetailsLabelsAndControlsStandInFixedColumns) {
  OpenProfilesPage();
  ASSERT_TRUE(Click(*ProfileRow("Default")));
  IxoSettingsWindow* w = Settings();
  const Item* name = FindKind(IxoSettingsWindow::TextField, "renprofile", "Default");
  ASSERT_NE(name, nullptr);
  auto label = [&](const char* key) -> const Item* {
    for (const Item& item : w->items()) {
      if (item.kind == IxoSettingsWindow::RowTitle && item.text == I18nString(key)) return &item;
    }
    return nullptr;
  };
  const Item* first = label("common.editor.nameField.label");
  ASSERT_NE(first, nullptr);
  const int column = first->rect.left;
  for (const char* key : {"common.editor.nameField.label", "settings.profiles.searchEngine.label",
                          "settings.profiles.downloadLocation.label",
                          "settings.profiles.details.folioLabel", "settings.profiles.usedByLabel"}) {
    SCOPED_TRACE(key);
    const Item* title = label(key);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.left, column);
    EXPECT_EQ(title->rect.right - title->rect.left, w->Scale(128)) << "the label column's width";
  }
  EXPECT_EQ(name->rect.left, column + w->Scale(136));
  EXPECT_EQ(name->rect.right - name->rect.left, w->Scale(260));
  const Item* folder = FindKind(IxoSettingsWindow::Dropdown, "downloadfolder", "Default");
  const Item* choose = FindKind(IxoSettingsWindow::Button, "downloadfolder", "Default");
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(choose, nullptr);
  EXPECT_EQ(folder->rect.left, column + w->Scale(136));
  EXPECT_EQ(folder->rect.right - folder->rect.left, w->Scale(260));
  EXPECT_EQ(choose->rect.right - choose->rect.left, w->Scale(88));
  EXPECT_EQ(choose->rect.right, folder->rect.left + w->Scale(360)) << "the row's control is 360 wide";
  EXPECT_LE(folder->rect.right, choose->rect.left) << "the folder and its button overlap";
  Shot(L"details-labels");
}

TEST_F(SettingsProfilesTest, ANameIsChangedInPlaceWithEnterAndDroppedWithEscape) {
  const std::string work = MakeProfile("Work");
  ASSERT_FALSE(work.empty());
  OpenProfilesPage();
  ASSERT_TRUE(Click(*ProfileRow(work)));
  ASSERT_TRUE(OpenNameEditor(work));
  EXPECT_EQ(EditorText(), L"Work");
  EXPECT_EQ(GetFocus(), Settings()->name_edit()) << "the editor takes the keys";
  TypeName(L"  Travel  ");
  Shot(L"rename-light");
  Key(L"Return");
  EXPECT_EQ(Settings()->name_edit(), nullptr) << "Enter closed the editor";
  EXPECT_TRUE(PumpFor([&] { return EngineProfileName(work) == "Travel"; }))
      << "the engine's profile is " << EngineProfileName(work);
  ASSERT_NE(ProfileRow(work), nullptr);
  EXPECT_EQ(ProfileRow(work)->text, L"Travel") << "the row shows the new name";

  ASSERT_TRUE(OpenNameEditor(work));
  TypeName(L"Holiday");
  Key(L"Escape");
  EXPECT_EQ(Settings()->name_edit(), nullptr) << "Escape closed the editor";
  // A renaming would have been posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(EngineProfileName(work), "Travel") << "Escape kept the old name";

  // A press elsewhere in the window drops the typed name too.
  ASSERT_TRUE(OpenNameEditor(work));
  TypeName(L"Elsewhere");
  ASSERT_TRUE(Click(*ProfileRow("Default")));
  EXPECT_EQ(Settings()->name_edit(), nullptr);
  EXPECT_EQ(EngineProfileName(work), "Travel");
}

TEST_F(SettingsProfilesTest, ATakenOrReservedNameIsRefusedAndTheEditorStaysOpen) {
  const std::string work = MakeProfile("Work");
  ASSERT_FALSE(work.empty());
  OpenProfilesPage();
  ASSERT_TRUE(Click(*ProfileRow(work)));
  const std::wstring duplicate = I18nString("settings.profiles.nameField.duplicateError");
  const struct {
    const wchar_t* typed;
    std::wstring message;
  } refused[] = {
      {L"person 1", duplicate},  // the default profile's name in another case
      {L"Ixo Agent (reserved)", duplicate},
      {L"", L""},  // empty: refused without a message
  };
  ASSERT_TRUE(OpenNameEditor(work));
  for (const auto& c : refused) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    TypeName(c.typed);
    if (*c.typed) {
      EXPECT_EQ(Settings()->name_edit_error(), c.message) << "the message shows while typing";
      bool shown = false;
      for (const Item& item : Settings()->items()) {
        if (item.kind == IxoSettingsWindow::Description && item.danger && item.text == c.message) {
          shown = true;
        }
      }
      EXPECT_TRUE(shown) << "the message is drawn under the field";
      if (c.typed == refused[0].typed) Shot(L"rename-refused");
    }
    Key(L"Return");
    EXPECT_NE(Settings()->name_edit(), nullptr) << "Enter kept the editor open";
    EXPECT_EQ(Settings()->name_edit_error(), c.message);
    EXPECT_EQ(EngineProfileName(work), "Work");
  }
  // The profile's own name in another case is no clash.
  TypeName(L"WORK");
  EXPECT_TRUE(Settings()->name_edit_error().empty());
  Key(L"Return");
  EXPECT_EQ(Settings()->name_edit(), nullptr);
  EXPECT_TRUE(PumpFor([&] { return EngineProfileName(work) == "WORK"; }));
}

TEST_F(SettingsProfilesTest, TheNewProfileButtonAsksForANameAndTheEngineMakesIt) {
  OpenProfilesPage();
  const Item* add = FindKind(IxoSettingsWindow::Button, "addprofile");
  ASSERT_NE(add, nullptr);
  WhenWindowShows prompt(L"IxoPrompt", L"", [](HWND window) {
    ixo_test::RunXdotool(L"type --delay 20 'Research'");
    // Return goes once the name stands in the prompt's focused field.
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
    for (;;) {
      GUITHREADINFO info{};
      info.cbSize = sizeof(info);
      wchar_t typed[64] = {};
      if (GetGUIThreadInfo(thread, &info) && info.hwndFocus) GetWindowTextW(info.hwndFocus, typed, 64);
      if (std::wstring(typed) == L"Research" || GetTickCount64() >= until) break;
      Sleep(20);
    }
    ixo_test::RunXdotool(L"key Return");
  });
  ASSERT_TRUE(Click(*add));
  PumpFor([&] { return prompt.shown(); }, 5000);
  ASSERT_TRUE(prompt.shown()) << "the name prompt came";
  std::string id;
  EXPECT_TRUE(PumpFor([&] {
    for (const auto& p : engine().profiles()) {
      if (p.name == "Research") id = p.id;
    }
    return !id.empty() && ProfileRow(id) != nullptr;
  }, 6000)) << "the engine made the profile and the page lists it";
}

TEST_F(SettingsProfilesTest, BlockingSwitchesReachTheEngineAndAListlessCategoryTurnsOff) {
  OpenProfilesPage();
  ASSERT_TRUE(Click(*ProfileRow("Default")));
  IxoContentBlocking* blocking = coordinator().settings_controller().ContentBlocking();
  ASSERT_NE(blocking, nullptr);
  ASSERT_TRUE(PumpFor([&] { return blocking->FindProfile("Default") != nullptr; }))
      << "the page asked the engine for the profile's blocking";
  ASSERT_TRUE(ixo_test::WaitForPainted(Settings()->Hwnd()));
  auto toggle = [&](int category) -> const Item* {
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::Toggle && item.command == "cbswitch" &&
          item.arg == "Default" && item.value == category) {
        return &item;
      }
    }
    return nullptr;
  };
  ASSERT_NE(toggle(0), nullptr);
  EXPECT_TRUE(toggle(0)->enabled);
  EXPECT_FALSE(toggle(0)->checked);
  EXPECT_NE(FindKind(IxoSettingsWindow::IconButton, "cbchooser", "Default"), nullptr);

  // Without a usable list, switching ads on opens the list chooser and
  // leaves the category off.
  ASSERT_TRUE(Click(*toggle(0)));
  EXPECT_TRUE(PumpFor([&] { return LiveContentBlockingWindow() != nullptr; }))
      << "the list chooser opened";
  EXPECT_FALSE(engine().Blocking("Default")->modes[0]);
  CloseContentBlockingWindow();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  // Trackers switched on elsewhere without a usable list: the open window
  // switches the category off again.
  blocking->SetCategory("Default", IxoContentBlockingCategory::kTrackers, true, nullptr);
  EXPECT_TRUE(PumpFor([&] {
    const IxoContentBlockingState* s = blocking->FindProfile("Default");
    return !engine().Blocking("Default")->modes[2] && s && !s->blockTrackers;
  })) << "a category without a usable list was left on";

  // A list of the user's own rules is usable: switching ads on reaches the engine.
  bool added = false;
  blocking->AddCustomList("Default", "Mine", "", "||ads.example^",
                          [&](bool ok, const std::string&) { added = ok; });
  ASSERT_TRUE(PumpFor([&] { return added; }));
  ASSERT_TRUE(ixo_test::WaitForPainted(Settings()->Hwnd()));
  ASSERT_TRUE(Click(*toggle(0)));
  EXPECT_TRUE(PumpFor([&] { return engine().Blocking("Default")->modes[0]; }))
      << "the engine blocks ads";
  EXPECT_TRUE(PumpFor([&] { return toggle(0) && toggle(0)->checked; }));
  Shot(L"blocking-light");
  ASSERT_TRUE(Click(*toggle(0)));
  EXPECT_TRUE(PumpFor([&] { return !engine().Blocking("Default")->modes[0]; }))
      << "switching ads off reached the engine";
}

// Escape backs out of what the page has open (the chosen profile's details,
// the shortcuts page's own filter) before it hides the window; typing on the
// shortcuts page stays in that page's filter field.
TEST_F(SettingsProfilesTest, EscapeClosesWhatThePageHasOpenBeforeItHidesTheWindow) {
  struct Case {
    const char* page;
    std::function<void()> open;
    std::function<bool()> isOpen;
  };
  const Case cases[] = {
      {"profiles",
       [&] { ASSERT_TRUE(Click(*ProfileRow("Default"))); },
       [&] { return ProfileRow("Default") && ProfileRow("Default")->checked; }},
      {"shortcuts",
       [&] {
         ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 tab"));
         ASSERT_TRUE(PumpFor([&] { return Settings()->shortcut_search() == L"tab"; }));
         const int focused = Settings()->focused_item();
         ASSERT_GE(focused, 0);
         const Item& field = Settings()->items()[focused];
         EXPECT_EQ(field.kind, static_cast<uint32_t>(IxoSettingsWindow::TextField));
         EXPECT_FALSE(field.checked) << "the focus went to the rail's field, not the page's";
         EXPECT_TRUE(Settings()->search_text().empty());
       },
       [&] { return !Settings()->shortcut_search().empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    OpenPage(c.page);
    SetForegroundWindow(Settings()->Hwnd());
    ASSERT_TRUE(PumpFor([&] { return GetForegroundWindow() == Settings()->Hwnd(); }));
    c.open();
    ASSERT_TRUE(PumpFor(c.isOpen));
    HWND window = Settings()->Hwnd();
    Key(L"Escape");
    EXPECT_TRUE(PumpFor([&] { return !c.isOpen(); })) << "the first Escape closes it";
    EXPECT_TRUE(IsWindowVisible(window)) << "and leaves the window open";
    Key(L"Escape");
    EXPECT_TRUE(PumpFor([&] { return !IsWindowVisible(window); })) << "the next one hides it";
  }
}

// Ctrl+W is no key of this window: it neither hides it nor types; Escape
// hides it, and the next opening shows it again on the page it had.
TEST_F(SettingsProfilesTest, CtrlWLeavesTheWindowAndEscapeHidesIt) {
  OpenPage("profiles");
  HWND window = Settings()->Hwnd();
  SetForegroundWindow(window);
  ASSERT_TRUE(PumpFor([&] { return GetForegroundWindow() == window; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+w"));
  // A letter typed after it reaches the rail search, so Ctrl+W has been seen.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key x"));
  ASSERT_TRUE(PumpFor([&] { return Settings()->search_text() == L"x"; }))
      << "the search has " << WideToUtf8(Settings()->search_text());
  EXPECT_TRUE(IsWindowVisible(window)) << "Ctrl+W hid the window";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpFor([&] { return Settings()->search_text().empty(); }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpFor([&] { return !IsWindowVisible(window); })) << "Escape left the window open";
  coordinator().windows().OpenSettingsWindow();
  ASSERT_TRUE(PumpFor([&] { return IsWindowVisible(window); }));
  EXPECT_EQ(Settings()->section(), "profiles");
}

// The rail's search over the profiles: a profile is found by its name or the
// names of its Spaces, never by its content blocking, and the block is shown
// only where one profile's settings are open, never among search results.
TEST_F(SettingsProfilesTest, TheRailSearchFindsProfilesByNameOrSpacesButNotTheirBlocking) {
  const std::string work = MakeProfile("Work");
  ASSERT_FALSE(work.empty());
  OpenProfilesPage();
  auto typeQuery = [&](const std::wstring& query) {
    SetForegroundWindow(Settings()->Hwnd());
    if (!Settings()->search_text().empty()) {
      std::wstring keys = L"key";
      for (size_t i = 0; i < Settings()->search_text().size(); ++i) keys += L" BackSpace";
      ASSERT_TRUE(ixo_test::RunXdotool(keys));
      ASSERT_TRUE(PumpFor([&] { return Settings()->search_text().empty(); }));
    }
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 '" + query + L"'"));
    ASSERT_TRUE(PumpFor([&] { return Settings()->search_text() == query; }))
        << "the rail's search field has " << WideToUtf8(Settings()->search_text());
  };
  auto blockingItems = [&] {
    int count = 0;
    for (const Item& item : Settings()->items()) {
      if (item.command == "cbswitch" || item.command == "cbchooser") ++count;
    }
    return count;
  };
  auto hasHeading = [&](const std::wstring& text) {
    for (const Item& item : Settings()->items()) {
      if (item.kind == IxoSettingsWindow::GroupHeading && item.text == text) return true;
    }
    return false;
  };
  const std::wstring blockingTitle = I18nString("settings.privacy.contentBlocking.title");
  const std::wstring trackers = I18nString("settings.privacy.contentBlocking.blockTrackers");
  struct Case {
    std::wstring query;
    bool work_row;
  };
  const Case cases[] = {
      {blockingTitle.substr(0, std::min<size_t>(blockingTitle.size(), 8)), false},
      {trackers, false},
      {L"Work", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.query));
    typeQuery(c.query);
    EXPECT_EQ(ProfileRow(work) != nullptr, c.work_row);
    EXPECT_EQ(ProfileRow("Default"), nullptr);
    EXPECT_EQ(blockingItems(), 0) << "no content-blocking row among the results";
    EXPECT_FALSE(hasHeading(blockingTitle));
  }
  Shot(L"search-blocking");
}

// With one profile the general page's summary of it is left out of a search
// entirely, its content blocking too.
TEST_F(SettingsProfilesTest, WithOneProfileASearchLeavesTheProfileSummaryOut) {
  OpenProfilesPage();
  const std::wstring trackers = I18nString("settings.privacy.contentBlocking.blockTrackers");
  SetForegroundWindow(Settings()->Hwnd());
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 '" + trackers + L"'"));
  ASSERT_TRUE(PumpFor([&] { return Settings()->search_text() == trackers; }));
  const std::wstring summary = I18nString("settings.general.profile.sectionTitle");
  for (const Item& item : Settings()->items()) {
    EXPECT_FALSE(item.kind == IxoSettingsWindow::GroupHeading && item.text == summary);
    EXPECT_NE(item.command, "cbswitch");
  }
}

}  // namespace
}  // namespace ixo_client
