// The coordinator's Space operations run the Space verbs the product
// registers at start-up, over the real Space manager and shell windows made
// by the coordinator on the stand-in engine: numbered Spaces, Spaces from the
// create form's fields, switching, and the strip's add button pressed by hand, with
// the form's colour edited in the Space theme panel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_sqlite_tool.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_create_space_panel.h"
#include "ixo_json_reader.h"
#include "ixo_local_store.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme.h"
#include "ixo_space_theme_panel_clicks.h"
#include "ixo_space_undo_controller.h"
#include "ixo_spaces_strip.h"
#include "ixo_sql.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// The form's inline panel in the window, found among the window's children.
IxoCreateSpacePanel* InlineFormOf(HWND window) {
  for (HWND child = FindWindowExW(window, nullptr, L"IxoCreateSpacePanel", nullptr); child;
       child = FindWindowExW(window, child, L"IxoCreateSpacePanel", nullptr)) {
    auto* found = reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(child, GWLP_USERDATA));
    if (auto* form = dynamic_cast<IxoCreateSpacePanel*>(found)) return form;
  }
  return nullptr;
}

POINT MiddleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The inline form, opened from the add button with `name` typed, whose colour
// row pressed for real opened the Space theme panel, in which a click off the
// centre of the colour field moved the first point: the form holds that theme
// and the whole window previews it.
struct FormWithItsThemePanel {
  IxoShellWindow* shell = nullptr;
  IxoSpacesStrip* strip = nullptr;
  IxoCreateSpacePanel* form = nullptr;
  IxoCreateSpacePanel::Geometry g;
  IxoSpaceThemePanel* editor = nullptr;
  IxoPalette before;    // the window's colours before the change (the built-in theme's)
  IxoPalette expected;  // the palette of the form's theme
  NewSpaceRequest asked;
};

class IxoCoordinatorSpaceVerbsTest : public ::testing::Test {
 protected:
  IxoCoordinator& coordinator() { return built_.coordinator(); }
  IxoSpaceManager& manager() { return *coordinator().services().space_manager().manager(); }
  std::string Run(const std::string& verb, const std::string& payload) {
    return coordinator().services().control_dispatcher().RunVerbText(verb, payload, 0, 0);
  }
  // The text of the focused edit control, or null when the focus is elsewhere.
  static const std::wstring* FocusedEditText() {
    static std::wstring text;
    HWND focus = GetFocus();
    wchar_t name[16] = {};
    if (!focus || !GetClassNameW(focus, name, 16) || _wcsicmp(name, L"Edit") != 0) return nullptr;
    text.assign(static_cast<size_t>(GetWindowTextLengthW(focus)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(focus, text.data(), static_cast<int>(text.size()))));
    return &text;
  }

  static bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 5000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }
  // A user window of the engine, hosted by the coordinator in a real shell
  // window; its shell-table id in `id`.
  IxoShellWindow* OpenShellWindow(int64_t* id) {
    built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                         "https://first.example/");
    PumpUntil([&] { return !coordinator().shell_table().Live().empty(); });
    for (const auto& [shell_id, entry] : coordinator().shell_table().shells()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(entry.shell.get());
      if (!shell || !shell->window_handle()) continue;
      *id = shell_id;
      return shell;
    }
    return nullptr;
  }
  const IxoSpace* SpaceNamed(const std::string& name) {
    for (const IxoSpace& space : manager().spaces) {
      if (space.name == name) return &space;
    }
    return nullptr;
  }

  // A window in front with a second Space, whose strip's add button, pressed
  // for real, opened the form inline; `name` typed into its name field.
  void OpenFormFromTheAddButton(const std::wstring& name, IxoShellWindow** out) {
    ASSERT_TRUE(built_.started());
    int64_t id = 0;
    IxoShellWindow* shell = OpenShellWindow(&id);
    ASSERT_NE(shell, nullptr);
    HWND window = shell->window_handle();
    SetWindowPos(window, HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    UpdateWindow(window);
    ASSERT_TRUE(ixo_test::WaitForForeground(window));
    IxoSpacesStrip* strip = shell->hosts()->strip();
    ASSERT_NE(strip, nullptr);
    // The strip and its add button show once the window has a second Space.
    IxoSpace errands;
    errands.name = "Errands";
    errands.profileId = manager().spaces.front().profileId;
    ASSERT_FALSE(manager().AddRestoredSpace(errands).empty());
    ASSERT_TRUE(PumpUntil([&] {
      const RECT button = strip->addButtonRect();
      return button.left < button.right;
    })) << "a second Space brings the strip and its add button";
    const RECT add = strip->addButtonRect();
    POINT at{(add.left + add.right) / 2, (add.top + add.bottom) / 2};
    ClientToScreen(window, &at);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 1"));
    ASSERT_TRUE(PumpUntil([&] { return strip->panelOpen(); })) << "the create form opens";
    // Keys typed before the name field has the focus go elsewhere; under load the
    // field can take a while to get it, and the typed name to reach it.
    ASSERT_TRUE(PumpUntil([&] { return FocusedEditText() != nullptr; }, 20000))
        << "the form's name field takes the focus";
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 " + name));
    ASSERT_TRUE(PumpUntil([&] { return FocusedEditText() && *FocusedEditText() == name; }, 20000))
        << "the typed name is in the field";
    *out = shell;
  }

  // See FormWithItsThemePanel.
  void OpenTheFormsThemePanelAndChangeIt(const std::wstring& name, FormWithItsThemePanel* f) {
    ASSERT_NO_FATAL_FAILURE(OpenFormFromTheAddButton(name, &f->shell));
    f->strip = f->shell->hosts()->strip();
    f->form = InlineFormOf(f->shell->window_handle());
    ASSERT_NE(f->form, nullptr);
    IxoCreateSpacePanel* form = f->form;
    const std::string theme_id = form->theme_id();
    f->before = f->shell->CurrentPalette();
    ASSERT_NO_FATAL_FAILURE(PressTheColourRow(form, &f->editor));
    form->ComputeGeometry(&f->g);
    EXPECT_TRUE(form->theme_editor_open());
    EXPECT_TRUE(f->editor->new_space_mode()) << "its changes are the form's, not a Space's";
    EXPECT_FALSE(form->has_custom_theme()) << "opening changes nothing";

    ASSERT_TRUE(ExpandAndClickTheColourField(f->editor));
    ASSERT_TRUE(PumpUntil([&] { return form->has_custom_theme(); }))
        << "the panel's change reaches the form";
    EXPECT_EQ(form->theme_id(), theme_id) << "the panel changes only the custom theme";
    ASSERT_TRUE(form->BuildRequest(&f->asked));
    MakeSpacePalette(&f->expected, FindTheme(theme_id),
                     coordinator().preferences().UserAppearanceChoice(), f->asked.customTheme);
    EXPECT_NE(f->expected.background, f->before.background)
        << "a colour that tells the two apart";
    EXPECT_TRUE(PumpUntil([&] {
      const IxoPalette now = f->shell->CurrentPalette();
      return f->strip->previewActive() && now.background == f->expected.background &&
             now.accent == f->expected.accent;
    })) << "the window previews the panel's theme";
  }

  BuiltInCoordinator built_;
};

TEST_F(IxoCoordinatorSpaceVerbsTest, TheProductAnswersTheSpaceVerbsItself) {
  ASSERT_TRUE(built_.started());
  ASSERT_NE(coordinator().services().space_manager().manager(), nullptr);
  const size_t before = manager().spaces.size();
  std::optional<base::DictValue> created =
      ParseJsonDict(Run("agentSpace.spaces.create", R"({"name":"Errands"})"), 0, kJsonDepthLimit);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->FindBool("ok"), true);
  ASSERT_NE(created->FindString("id"), nullptr);
  const std::string id = *created->FindString("id");
  EXPECT_EQ(manager().spaces.size(), before + 1);
  ASSERT_NE(manager().FindSpace(id), nullptr);
  EXPECT_EQ(manager().FindSpace(id)->name, "Errands");

  std::optional<base::DictValue> list =
      ParseJsonDict(Run("agentSpace.spaces.list", "{}"), 0, kJsonDepthLimit);
  ASSERT_TRUE(list && list->FindList("spaces"));
  EXPECT_EQ(list->FindList("spaces")->size(), before + 1);

  EXPECT_EQ(Run("agentSpace.spaces.rename", R"({"spaceId":"nope","name":"x"})"),
            R"({"error":"unknown_space","ok":false})");
  EXPECT_EQ(Run("agentSpace.spaces.update", R"({"name":"x"})"),
            R"({"error":"invalid_payload","message":"missing required field `spaceId`",)"
            R"("ok":false})");
  EXPECT_EQ(Run("agentSpace.spaces.switch", R"({"spaceId":")" + id + R"("})"),
            R"({"error":"invalid_payload","ok":false})")
      << "no shell window to switch";
  // The URL rule verbs are the product's as well.
  EXPECT_EQ(Run("agentSpace.urlRules.list", "{}"), R"({"ok":true,"rules":[]})");
}

// The reorder verb moves a Space through the product's Space service: an
// index past either end of the list puts it at that end, and the database
// keeps the new order.
TEST_F(IxoCoordinatorSpaceVerbsTest, AReorderIndexPastTheEndOfTheListMovesTheSpaceToThatEnd) {
  ASSERT_TRUE(built_.started());
  for (const char* name : {"Errands", "Reading"}) {
    const std::string reply =
        Run("agentSpace.spaces.create", std::string(R"({"name":")") + name + R"("})");
    ASSERT_NE(reply.find(R"("ok":true)"), std::string::npos) << reply;
  }
  ASSERT_EQ(manager().spaces.size(), 3u);
  const std::string first = manager().spaces.front().id;
  const struct {
    const char* what;
    std::string id;
    int index;
    size_t lands_at;
  } kCases[] = {
      {"past the end", first, 99, 2},
      {"the front", manager().spaces.at(1).id, 0, 0},
      {"the last place exactly", manager().spaces.at(1).id, 2, 2},
  };
  LocalStore& store = coordinator().local_store();
  for (const auto& c : kCases) {
    const std::string reply = Run("agentSpace.spaces.reorder", R"({"spaceId":")" + c.id +
                                                                   R"(","index":)" +
                                                                   std::to_string(c.index) + "}");
    EXPECT_EQ(reply, R"({"ok":true})") << c.what;
    ASSERT_EQ(manager().spaces.size(), 3u);
    EXPECT_EQ(manager().spaces.at(c.lands_at).id, c.id) << c.what;
    std::vector<std::string> order;
    for (const IxoSpace& space : manager().spaces) order.push_back(space.id);
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          std::vector<std::string> stored;
          for (const LocalStoreSpace& row : store.Spaces()) stored.push_back(row.spaceId);
          return stored == order;
        },
        std::string("the stored order after a move to ") + c.what))
        << c.what;
  }
}

TEST_F(IxoCoordinatorSpaceVerbsTest, NumberedAndFormSpacesAreCreatedAndShownInTheWindow) {
  ASSERT_TRUE(built_.started());
  int64_t id = 0;
  IxoShellWindow* shell = OpenShellWindow(&id);
  ASSERT_NE(shell, nullptr);

  const std::string numbered = "Space " + std::to_string(manager().spaces.size() + 1);
  coordinator().windows().CreateNumberedSpace(id, /*with_new_profile=*/false);
  const IxoSpace* space = SpaceNamed(numbered);
  ASSERT_NE(space, nullptr) << "the verb created it in the Space manager";
  const std::string numbered_id = space->id;
  EXPECT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == numbered_id; }))
      << "the window switches to it once the engine delivers its browser";

  NewSpaceFields fields;
  fields.name = "Reading";
  fields.theme_id = "mint";
  fields.place_after = manager().spaces.front().id;
  const std::string made = coordinator().windows().CreateSpaceAndSwitch(id, fields, "sidebar");
  ASSERT_FALSE(made.empty());
  ASSERT_NE(manager().FindSpace(made), nullptr);
  EXPECT_EQ(manager().SpaceThemeId(made), "mint");
  EXPECT_EQ(manager().spaces.at(1).id, made) << "placed after the first Space";
  EXPECT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == made; }));

  // Back to a Space the window already hosts.
  coordinator().windows().SwitchWindowToSpace(id, numbered_id);
  EXPECT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == numbered_id; }));
}

// A Space whose browser window has gone, before the engine has said so, is
// not shown: the switch answers a failure and the window stays where it is.
TEST_F(IxoCoordinatorSpaceVerbsTest, ASwitchToASpaceWhoseBrowserWindowIsGoneFails) {
  ASSERT_TRUE(built_.started());
  int64_t id = 0;
  IxoShellWindow* shell = OpenShellWindow(&id);
  ASSERT_NE(shell, nullptr);
  const std::string home = shell->CurrentSpaceId();
  const ixo_framework::WindowId home_browser = shell->ActiveBrowserId();
  ASSERT_GT(home_browser, 0);
  coordinator().windows().CreateNumberedSpace(id, /*with_new_profile=*/false);
  const std::string other = manager().spaces.back().id;
  ASSERT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == other; }));
  const std::string switch_home =
      R"({"windowId":)" + std::to_string(id) + R"(,"spaceId":")" + home + R"("})";

  ASSERT_NE(built_.engine().FindWindow(home_browser), nullptr);
  HWND gone = built_.engine().FindWindow(home_browser)->top;
  ASSERT_TRUE(gone && DestroyWindow(gone));
  ASSERT_TRUE(shell->HostsSpace(home)) << "the engine has not reported the close yet";
  std::optional<base::DictValue> reply =
      ParseJsonDict(Run("agentSpace.spaces.switch", switch_home), 0, kJsonDepthLimit);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->FindBool("ok"), false);
  EXPECT_EQ(shell->CurrentSpaceId(), other);
}

TEST_F(IxoCoordinatorSpaceVerbsTest, TabVerbsReachTheWindowOfASpace) {
  ASSERT_TRUE(built_.started());
  int64_t id = 0;
  IxoShellWindow* shell = OpenShellWindow(&id);
  ASSERT_NE(shell, nullptr);
  // A Space of its own, whose browser the engine opens in the window.
  coordinator().windows().CreateNumberedSpace(id, /*with_new_profile=*/false);
  const std::string space = manager().spaces.back().id;
  ASSERT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == space; }));
  const ixo_framework::WindowId browser = shell->ActiveBrowserId();
  ASSERT_GT(browser, 0);
  coordinator().window_cache().Refresh(&built_.engine(), browser);
  const auto tab_count = [&] {
    std::optional<base::DictValue> reply = ParseJsonDict(
        Run("agentSpace.spaces.listTabs", R"({"spaceId":")" + space + R"("})"), 0,
        kJsonDepthLimit);
    const base::ListValue* tabs = reply ? reply->FindList("tabs") : nullptr;
    return tabs ? static_cast<int>(tabs->size()) : -1;
  };
  const int before = tab_count();
  ASSERT_GE(before, 1);

  std::optional<base::DictValue> opened = ParseJsonDict(
      Run("agentSpace.spaces.openTab",
          R"({"spaceId":")" + space + R"(","url":"https://second.example/"})"),
      0, kJsonDepthLimit);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->FindBool("ok"), true);
  EXPECT_EQ(opened->FindDouble("windowId"), static_cast<double>(browser));
  EXPECT_TRUE(PumpUntil([&] {
    coordinator().window_cache().Refresh(&built_.engine(), browser);
    return tab_count() == before + 1;
  }));

  SetForegroundWindow(shell->window_handle());
  std::optional<base::DictValue> focus =
      ParseJsonDict(Run("agentSpace.spaces.focus", "{}"), 0, kJsonDepthLimit);
  ASSERT_TRUE(focus && focus->FindString("spaceId"));
  EXPECT_EQ(*focus->FindString("spaceId"), space);
  EXPECT_EQ(focus->FindDouble("windowId"), static_cast<double>(browser));
}

TEST_F(IxoCoordinatorSpaceVerbsTest, ProfileAndIncognitoSpacesAreShownThroughTheVerbs) {
  ASSERT_TRUE(built_.started());
  int64_t id = 0;
  IxoShellWindow* shell = OpenShellWindow(&id);
  ASSERT_NE(shell, nullptr);
  const std::string numbered = "Space " + std::to_string(manager().spaces.size() + 1);
  coordinator().profiles_host().CreateSpaceForProfile(id, "Default");
  ASSERT_NE(SpaceNamed(numbered), nullptr);
  const std::string made = SpaceNamed(numbered)->id;
  EXPECT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == made; }));

  // A profile kept for agents gets no user Space, and the window stays.
  coordinator().preferences().MarkAgentOnlyProfile("Agents", true);
  const size_t before = manager().spaces.size();
  coordinator().profiles_host().CreateSpaceForProfile(id, "Agents");
  EXPECT_EQ(manager().spaces.size(), before);
  EXPECT_EQ(shell->CurrentSpaceId(), made);

  coordinator().windows().OpenIncognitoSpace(id);
  EXPECT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId().rfind("space.incognito.", 0) == 0; }))
      << "the window switches to the new incognito Space";
}

TEST_F(IxoCoordinatorSpaceVerbsTest, TheStripsAddButtonCreatesASpaceAndSwitchesToIt) {
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenFormFromTheAddButton(L"Travel", &shell));
  HWND window = shell->window_handle();
  ASSERT_TRUE(ixo_test::WaitForPainted(window));
  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      frame, nullptr, ixo_test::ExeDir() + L"\\ixo_coordinator_space_form.png"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return SpaceNamed("Travel") != nullptr; }))
      << "the form's Space is created through the verb";
  const std::string travel = SpaceNamed("Travel")->id;
  EXPECT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == travel; }));
  bool listed = false;
  for (const SpaceSummary& s : coordinator().windows().AllSpaces()) listed |= s.id == travel;
  EXPECT_TRUE(listed);
  ASSERT_TRUE(ixo_test::WaitForPainted(window));
  GetWindowRect(window, &frame);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      frame, nullptr, ixo_test::ExeDir() + L"\\ixo_coordinator_space_from_strip.png"));
}

// A Space made from the strip's form, and one deleted as the Space menu
// deletes it, while another program holds the database's write lock longer
// than a save waits: the window shows both changes at once, but their flush
// cannot write them; once the lock is gone, the flush at the end does, so the
// next start finds the Spaces the person saw.
TEST_F(IxoCoordinatorSpaceVerbsTest, SpacesMadeOrDeletedWhileTheDatabaseIsLockedAreWrittenOnceItIsFree) {
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenFormFromTheAddButton(L"Travel", &shell));
  LocalStore& store = coordinator().local_store();
  ASSERT_TRUE(store.is_open());
  const std::wstring database =
      Utf8ToWide(store.directory()) + L"\\LocalStore.sqlite";
  const std::string errands = SpaceNamed("Errands")->id;
  ASSERT_TRUE(PumpUntil([&] {
    return store.FindSpace(errands) != nullptr && coordinator().dirty_stores() == 0;
  }, 20000)) << "the Space made before the lock is saved";

  IxoSqlDatabase other;
  ASSERT_EQ(other.Open(store.directory() + "/LocalStore.sqlite"), 0);
  ASSERT_EQ(other.Execute("BEGIN IMMEDIATE;"), 0) << "the other program holds the write lock";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return SpaceNamed("Travel") != nullptr; }, 20000))
      << "the form's Space is made";
  const std::string travel = SpaceNamed("Travel")->id;
  EXPECT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == travel; }, 20000))
      << "the window shows it";
  ASSERT_TRUE(PumpUntil([&] { return coordinator().dirty_stores() == 0; }, 20000))
      << "its flush has run";
  EXPECT_EQ(store.FindSpace(travel), nullptr) << "the lock kept its row out";
  ASSERT_TRUE(coordinator().space_undo().DeleteSpace(errands));
  ASSERT_EQ(manager().FindSpace(errands), nullptr) << "the Space is gone from the windows";
  ASSERT_TRUE(PumpUntil([&] { return coordinator().dirty_stores() == 0; }, 20000))
      << "the deletion's flush has run";
  EXPECT_NE(store.FindSpace(errands), nullptr) << "the lock kept its row in";

  ASSERT_EQ(other.Execute("ROLLBACK;"), 0);
  other.Close();
  coordinator().FlushAtSessionEnd();
  const std::vector<std::string> expected{"Travel"};
  EXPECT_EQ(ixo_test::SqliteQuery(database, "SELECT name FROM space WHERE spaceId IN ('" +
                                                travel + "', '" + errands + "');"),
            expected)
      << "the file holds the made Space and not the deleted one once the lock is gone";
}

// The form's colour row, pressed for real, opens the Space theme panel beside
// it for the Space not yet made; a click in the panel's colour field recolours
// the whole window at once; a second press on the row closes the panel and
// does not open it again; the Space the create button then makes carries the
// panel's theme and its first colour.
TEST_F(IxoCoordinatorSpaceVerbsTest, TheFormsColourRowEditsTheNewSpacesThemeInTheThemePanel) {
  FormWithItsThemePanel f;
  ASSERT_NO_FATAL_FAILURE(OpenTheFormsThemePanelAndChangeIt(L"Tinted", &f));
  IxoShellWindow* shell = f.shell;
  HWND window = shell->window_handle();
  IxoSpacesStrip* strip = f.strip;
  IxoCreateSpacePanel* form = f.form;
  IxoSpaceThemePanel* editor = f.editor;
  const IxoCreateSpacePanel::Geometry& g = f.g;
  const NewSpaceRequest& asked = f.asked;
  const IxoPalette& expected = f.expected;
  ASSERT_TRUE(ixo_test::WaitForPainted(window));
  RECT frame{};
  GetWindowRect(window, &frame);
  RECT panel_area{};
  GetWindowRect(editor->Hwnd(), &panel_area);
  UnionRect(&frame, &frame, &panel_area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      frame, nullptr, ixo_test::ExeDir() + L"\\ixo_coordinator_space_form_theme.png"));

  // The second press closes the panel; the press that closed it opens no other.
  const HWND editor_window = editor->Hwnd();
  ASSERT_TRUE(ClickAt(form->Hwnd(), MiddleOf(g.colorRow)));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(editor_window) && !form->theme_editor_open(); }))
      << "a second press on the colour row closes the theme panel";
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(ShownThemePanel(), nullptr) << "the press that closed it opened it again";
  EXPECT_FALSE(form->theme_editor_open());

  std::string made;
  ASSERT_NO_FATAL_FAILURE(PressCreateAndCheckTheMadeSpace(form, &manager(), "Tinted", asked, &made));
  EXPECT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == made; }));
  EXPECT_TRUE(PumpUntil([&] {
    const IxoPalette now = shell->CurrentPalette();
    return !strip->previewActive() && now.background == expected.background;
  })) << "the window shows the new Space in the panel's colours";
}

// With the form's theme panel open over a previewed change, a real press on
// another Space's pip shows that Space: the form and the panel go, no Space
// is made, and the window takes that Space's own colours, not the previewed ones.
TEST_F(IxoCoordinatorSpaceVerbsTest, APressOnAnotherSpaceWhileTheFormsThemePanelIsOpenEndsBoth) {
  FormWithItsThemePanel f;
  ASSERT_NO_FATAL_FAILURE(OpenTheFormsThemePanelAndChangeIt(L"Unmade", &f));
  const HWND window = f.shell->window_handle();
  const HWND editor_window = f.editor->Hwnd();
  const SpacePip* errands = nullptr;
  for (const SpacePip& pip : f.strip->pips()) {
    if (SpaceNamed("Errands") && pip.id == SpaceNamed("Errands")->id) errands = &pip;
  }
  ASSERT_NE(errands, nullptr) << "the other Space's pip";
  const std::string other = errands->id;
  ASSERT_TRUE(ClickAt(window, MiddleOf(errands->rect)));
  ASSERT_TRUE(PumpUntil([&] { return f.shell->CurrentSpaceId() == other; }))
      << "the press shows the other Space";
  EXPECT_TRUE(PumpUntil([&] { return !f.strip->panelOpen() && !IsWindowVisible(f.form->Hwnd()); }))
      << "the form goes with the switch";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(editor_window) && !f.form->theme_editor_open(); }))
      << "the theme panel goes with the form";
  const IxoPalette* own = manager().PaletteForSpace(other);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->background, f.expected.background) << "a colour that tells the two apart";
  EXPECT_TRUE(PumpUntil([&] {
    const IxoPalette now = f.shell->CurrentPalette();
    return !f.strip->previewActive() && now.background == own->background &&
           now.accent == own->accent;
  })) << "the window drops the previewed colours";
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(SpaceNamed("Unmade"), nullptr) << "the form made its Space";
  EXPECT_EQ(ShownThemePanel(), nullptr);
}

}  // namespace
}  // namespace ixo_client
