// The layout, theme and settings verbs change the one preferences model:
// each change is stored in the preferences file, reaches the shell window the
// coordinator made, and is read back by the getters; settings.open opens the
// real settings window, shown on the section asked for. A real agent may set
// what an agent may, and is refused the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_agent_connections.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_service.h"
#include "ixo_shell_window.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// Changes settings, layout and theme through JSON verbs and checks the outcome in the reply, the
// preferences model, the preferences file and the windows. SetUp gives each test a coordinator
// with one user window, its shell in the foreground. Run makes an in-process call and lets posted
// messages be handled before it returns, so the model can be read straight after it; the file is
// saved later and has to be polled. Two tests also connect an agent through the relay, one to see
// which members it is refused, the other to have a live capability that turning developer mode off
// must revoke.
std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

class SettingsVerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    window_ = built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                                   "https://first.example/");
    ASSERT_GT(window_, 0);
    // The coordinator makes the shell for an engine window in its own time, so the table is polled
    // until it holds one under this key.
    ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator().shell_table().FindByKey(window_); }));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    // Put on top at a known place and brought to the front, because the theme test saves an area
    // of the screen and a window lying over this one would be in the picture.
    SetWindowPos(shell_->window_handle(), HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  }

  IxoCoordinator& coordinator() { return built_.coordinator(); }
  // A reference to the live model, so each call sees the latest values. A test that needs the
  // value from before a change must copy it.
  const IxoPreferencesData& Prefs() { return coordinator().preferences().data(); }
  base::DictValue Run(const std::string& verb, const std::string& payload) {
    const std::string text =
        coordinator().services().control_dispatcher().RunVerbText(verb, payload, 0, 0);
    std::optional<base::DictValue> reply = ParseJsonDict(text, 0, kJsonDepthLimit);
    EXPECT_TRUE(reply) << verb << " " << text;
    // Lets work that the verb posted run before the caller looks at the model or the windows.
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    return reply ? std::move(*reply) : base::DictValue();
  }
  // The preferences file as it is on disk now.
  base::DictValue Stored() {
    const std::string text = ixo_test::ReadFileBytes(built_.user_data() + L"\\IxoPreferences.json");
    // Text that does not parse gives an empty dictionary, so a poll around this call finds nothing
    // and tries again.
    return ParseJsonDict(text, 0, kJsonDepthLimit).value_or(base::DictValue());
  }
  // The preferences file once its text string `key` reads `value`: the
  // file is written whole, so the rest of that save is in it too.
  base::DictValue StoredOnce(const std::string& key, const std::string& value) {
    // Filled at each poll that can read the file, so after a timeout it still holds the last
    // version read, and the caller's messages can print that.
    base::DictValue stored;
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          // Not there until the first save.
          std::string text;
          if (!ixo_test::TryReadFile(built_.user_data() + L"\\IxoPreferences.json", &text)) {
            return false;
          }
          stored = ParseJsonDict(text, 0, kJsonDepthLimit).value_or(base::DictValue());
          const std::string* found = stored.FindString(key);
          return found && *found == value;
        },
        "the preferences file to hold " + key + " \"" + value + "\""));
    return stored;
  }
  // Null when the service has no window or is of another type. A window that is there need not be
  // visible, since closing it only hides it.
  IxoSettingsWindow* SettingsWindow() {
    auto* service =
        dynamic_cast<IxoSettingsWindowService*>(&coordinator().services().settings_window());
    return service ? service->window() : nullptr;
  }

  BuiltInCoordinator built_{ixo_engine::IxoStandInFramework::Options()};
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
};

struct SetCase {
  std::string payload;
  bool ok;
  const char* message;  // validation sentence, "" for none
};

// Each member applied in its order through the model's own setter, stored,
// and answered as it is after the change; a bad value ends the call with
// what came before it applied.
TEST_F(SettingsVerbsTest, SettingsSetAppliesEachMemberInOrderAndStoresIt) {
  // The cases run one after another on the same model, whose values are checked after the last
  // one, so a later case must not undo an earlier one. An empty object is refused, as is a
  // retention of 45 days, while 0 is accepted.
  const SetCase cases[] = {
      {R"({"saturation":250})", true, ""},
      {R"({"peekViewEnabled":false})", true, ""},
      {R"({"newTabBehavior":"tab"})", false, ""},
      {R"({"newTabBehavior":"omnibox","sidebarSpaceStripPosition":"bottom"})", true, ""},
      {R"({"showTabPreviews":false,"windowMaterial":"glass"})", false, ""},
      {R"({"sidebarBottomBarShowsArchive":true,"topBarShowsChat":false})", true, ""},
      {R"({"sidebarMediaPresentationMode":"alwaysCompact"})", true, ""},
      {R"({"sidebarTransparency":-5,"sidebarSpaceStripPosition":"left"})", false, ""},
      {R"({"historyRetentionDays":45})", false, ""},
      {R"({"historyRetentionDays":0})", true, ""},
      {R"({"saturation":"high"})", false, "field `saturation` must be an integer"},
      {R"({"peekPanelSize":7})", false, "field `peekPanelSize` must be a string"},
      {R"({})", false, ""},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.payload);
    const base::DictValue reply = Run("agentSpace.settings.set", c.payload);
    EXPECT_EQ(reply.FindBool("ok"), c.ok) << Text(reply);
    if (!c.ok) {
      // A wrong type and a value outside the allowed set share this one error; of the refusals
      // here, those for a wrong type are also checked for their sentence.
      EXPECT_EQ(*reply.FindString("error"), "invalid_payload") << Text(reply);
    }
    if (*c.message) {
      EXPECT_EQ(reply.FindString("message") ? *reply.FindString("message") : "", c.message)
          << Text(reply);
    }
  }
  // A number out of range is not refused but brought to the nearest end: 250 was sent and 100 is
  // kept. An unknown name, such as `glass`, is refused.
  EXPECT_EQ(Prefs().saturation, 100);
  EXPECT_FALSE(Prefs().peek_view_enabled);
  EXPECT_FALSE(Prefs().auto_peek_view_enabled) << "peek off leaves automatic peek on";
  // 1 stands for `omnibox`; the `tab` sent before it was refused.
  EXPECT_EQ(Prefs().command_t_mode, 1);
  EXPECT_TRUE(Prefs().space_strip_at_bottom);
  EXPECT_FALSE(Prefs().show_tab_previews) << "applied before the bad material";
  // No case gives a valid material, so this is the value from before the calls.
  EXPECT_EQ(Prefs().window_material, "acrylic");
  EXPECT_TRUE(Prefs().bottom_bar.shows_archive);
  EXPECT_FALSE(Prefs().bottom_bar.top_bar_shows_chat);
  // The top bar and the bottom bar have separate chat flags, and turning the first off leaves the
  // second on.
  EXPECT_TRUE(Prefs().bottom_bar.shows_chat);
  EXPECT_EQ(Prefs().sidebar_media_presentation_mode, "alwaysCompact");
  // Asking for the compact presentation does not turn the player off.
  EXPECT_TRUE(Prefs().sidebar_media_player_enabled);
  // -5 was raised to 0 and applied before `left` ended the same call, so the strip also stays at
  // the bottom.
  EXPECT_EQ(Prefs().sidebar_transparency, 0);

  const base::DictValue stored = StoredOnce("sidebarSpaceStripPosition", "bottom");
  EXPECT_EQ(stored.FindInt("saturation"), 100) << Text(stored);
  EXPECT_EQ(stored.FindBool("peekViewEnabled"), false);
  EXPECT_EQ(stored.FindBool("autoPeekViewEnabled"), false);
  EXPECT_EQ(stored.FindBool("showTabPreviews"), false);
  // The file keeps this choice under another key and as a flag: where the verb says `omnibox` and
  // the model holds 1, the file says false.
  EXPECT_EQ(stored.FindBool("openNewTabPageOnCmdT"), false);
  EXPECT_EQ(*stored.FindString("sidebarSpaceStripPosition"), "bottom");

  // The getter reads the same model back.
  const base::DictValue got = Run("agentSpace.settings.get", "{}");
  EXPECT_EQ(got.FindInt("saturation"), 100);
  EXPECT_EQ(*got.FindString("newTabBehavior"), "omnibox");
  EXPECT_EQ(*got.FindString("sidebarSpaceStripPosition"), "bottom");
  // The expected name is derived from the model, so the check holds whatever the pinned scope is
  // at the start.
  EXPECT_EQ(*got.FindString("pinScope"), PinnedTabScopeName(static_cast<PinnedScope>(Prefs().pinned_tab_scope)));
  EXPECT_EQ(*got.FindString("section"), "") << "no settings window is open";
  const base::ListValue* sections = got.FindList("sections");
  ASSERT_NE(sections, nullptr);
  // Compares the whole list with its order. `ai` is in it even though a call to show that section
  // is refused, and `developer` is missing while developer mode is off.
  EXPECT_EQ(WriteJsonToString(*sections, 8).value_or(""),
            R"(["account","general","appearance","spaces","profiles","navigation","ai","shortcuts","advanced","about"])");
  EXPECT_EQ(Run("agentSpace.settings.set", R"({"developerMode":true})").FindBool("ok"), true);
  EXPECT_TRUE(Prefs().developer_mode_enabled);
  // Kept in a variable because the list pointer below leads into it; a temporary reply would be
  // gone by the next statement.
  const base::DictValue got_developer = Run("agentSpace.settings.get", "{}");
  const base::ListValue* with_developer = got_developer.FindList("sections");
  ASSERT_TRUE(with_developer && with_developer->size() == 11u);
  // Ten sections have become eleven, and `developer` takes index 9, where `about` stood before.
  EXPECT_EQ(*(*with_developer)[9].GetIfString(), "developer");
}

// Layout and theme: the mode, width and sidebar reach the window; a theme
// id that names no built-in theme changes nothing.
TEST_F(SettingsVerbsTest, LayoutAndThemeReachTheWindowAndTheStoredPreferences) {
  base::DictValue wide = Run("agentSpace.layout.set", R"({"mode":"wide"})");
  EXPECT_EQ(wide.FindBool("ok"), false) << Text(wide);
  // A refused layout call still answers with the mode in force.
  EXPECT_EQ(*wide.FindString("mode"), "performance");
  base::DictValue narrow = Run("agentSpace.layout.set", R"({"mode":"wide","sidebarWidth":100})");
  // The same unknown mode does not fail the call when a usable width comes with it: the width is
  // applied, raised from 100 to 193, and the mode is left as it was. In settings.set, by contrast,
  // an unknown name makes the call a refusal.
  EXPECT_EQ(narrow.FindBool("ok"), true) << Text(narrow);
  EXPECT_EQ(narrow.FindInt("sidebarWidth"), 193);
  EXPECT_EQ(Prefs().last_known_sidebar_width, 193);
  EXPECT_EQ(Prefs().layout_mode, kIxoShellLayoutPerformance);
  EXPECT_FALSE(shell_->IsCardLayout());
  EXPECT_EQ(Run("agentSpace.layout.set",
                "{\"sidebar\":\"hidden\",\"windowId\":" + std::to_string(window_) + "}")
                .FindBool("ok"),
            true);
  // The window follows after the verb has answered, so its state is polled here and for the other
  // layout changes.
  EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->sidebar_hidden(); },
                                     "the sidebar to hide"));
  // Sent without a window id, and it still reaches the one window that is open.
  EXPECT_EQ(Run("agentSpace.layout.set", R"({"sidebar":"docked"})").FindBool("ok"), true);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !shell_->sidebar_hidden(); },
                                     "the sidebar to dock"));
  base::DictValue comfortable = Run("agentSpace.layout.set", R"({"mode":"comfortable"})");
  EXPECT_EQ(comfortable.FindBool("ok"), true) << Text(comfortable);
  EXPECT_EQ(Prefs().layout_mode, kIxoShellLayoutComfortable);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->IsCardLayout(); },
                                     "the window to take the comfortable layout"));
  EXPECT_EQ(*Run("agentSpace.layout.get", "{}").FindString("mode"), "comfortable");
  EXPECT_EQ(Run("agentSpace.layout.set", R"({"sidebar":"floating"})").FindBool("ok"), false);
  base::DictValue bad = Run("agentSpace.layout.set", R"({"sidebarWidth":"wide"})");
  // A wrong type gets the same form of sentence as in settings.set, with the field's name in it.
  EXPECT_EQ(bad.FindString("message") ? *bad.FindString("message") : "",
            "field `sidebarWidth` must be an integer")
      << Text(bad);

  // Themes: the built-in table, an unknown id refused, a real one stored.
  const base::DictValue themes = Run("agentSpace.theme.get", "{}");
  const base::ListValue* listed = themes.FindList("themes");
  ASSERT_TRUE(listed && listed->size() == BuiltinThemes().size()) << Text(themes);
  // The test switches to the theme at index 1, so the table must hold at least two.
  ASSERT_GE(BuiltinThemes().size(), 2u);
  const std::string other = BuiltinThemes()[1].id;
  // The verb lists the themes in the order of the built-in table, so one index serves for both.
  EXPECT_EQ(*(*listed)[1].GetDict().FindString("id"), other);
  EXPECT_EQ(*(*listed)[1].GetDict().FindString("name"), BuiltinThemes()[1].name);
  // A copy, as Prefs() gives the live model; a reference would follow a change and always equal
  // it.
  const std::string before = Prefs().current_theme_id;
  EXPECT_EQ(Run("agentSpace.theme.set", R"({"themeId":"no-such-theme"})").FindBool("ok"), false);
  EXPECT_EQ(Prefs().current_theme_id, before);
  EXPECT_EQ(Run("agentSpace.theme.set", R"({"appearance":"dusk"})").FindBool("ok"), false);
  base::DictValue set = Run("agentSpace.theme.set",
                            "{\"themeId\":\"" + other + "\",\"appearance\":\"dark\"}");
  EXPECT_EQ(set.FindBool("ok"), true) << Text(set);
  EXPECT_EQ(set.FindBool("dark"), true);
  EXPECT_EQ(Prefs().current_theme_id, other);
  // `dark` is kept as 2; the agent test below finds `light` kept as 1.
  EXPECT_EQ(Prefs().user_appearance_choice, 2);
  // The palette in use must turn dark as well, not only the stored choice.
  EXPECT_TRUE(coordinator().preferences().Palette().dark);
  const base::DictValue stored = StoredOnce("IxoCurrentThemeId", other);
  EXPECT_EQ(*stored.FindString("IxoCurrentThemeId"), other) << Text(stored);
  // Without this wait the picture could still show the colours from before the change.
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  RECT r{};
  GetWindowRect(shell_->window_handle(), &r);
  // The picture is written next to the test program. Only the saving is checked, not what the
  // picture shows.
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(r, nullptr, ixo_test::ExeDir() + L"\\verbs-theme-dark.png"));
}

// settings.open opens the real window; a section asked for is shown and
// read back.
TEST_F(SettingsVerbsTest, SettingsOpenShowsTheRealWindowOnTheSectionAskedFor) {
  // The same call succeeds once the window is open, so it is the missing window that is refused
  // here and not the section.
  EXPECT_EQ(Run("agentSpace.settings.set", R"({"section":"appearance"})").FindBool("ok"), false)
      << "no window to show it in";
  const base::DictValue opened = Run("agentSpace.settings.open", "{}");
  ASSERT_EQ(opened.FindBool("ok"), true) << Text(opened);
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return SettingsWindow() != nullptr; }));
  IxoSettingsWindow* window = SettingsWindow();
  // The handle travels as a JSON number. Windows handles have 32 significant bits, which a double
  // holds exactly, so comparing for equality is sound.
  EXPECT_EQ(opened.FindDouble("hwnd").value_or(0),
            static_cast<double>(reinterpret_cast<intptr_t>(window->Hwnd())));
  EXPECT_TRUE(IsWindowVisible(window->Hwnd()));
  base::DictValue shown = Run("agentSpace.settings.set", R"({"section":"appearance"})");
  EXPECT_EQ(shown.FindBool("ok"), true) << Text(shown);
  EXPECT_EQ(*shown.FindString("section"), "appearance");
  EXPECT_EQ(window->section(), "appearance");
  // Developer is not asked for while developer mode is off, and the section
  // without a page never is.
  for (const char* hidden : {"developer", "ai"}) {
    SCOPED_TRACE(hidden);
    EXPECT_EQ(Run("agentSpace.settings.set", std::string(R"({"section":")") + hidden + "\"}")
                  .FindBool("ok"),
              false);
    EXPECT_EQ(window->section(), "appearance");
  }
  // The profile id selects whose search engines the reply lists; they are compared below with the
  // engines the profile service gives for the same profile.
  const base::DictValue got = Run("agentSpace.settings.get", R"({"profileId":"Default"})");
  EXPECT_EQ(*got.FindString("section"), "appearance");
  ASSERT_NE(got.FindDict("scroll"), nullptr) << Text(got);
  EXPECT_TRUE(got.FindDict("scroll")->FindInt("scroll").has_value());
  ASSERT_NE(got.FindList("searchEngines"), nullptr) << Text(got);
  ASSERT_NE(got.FindString("downloadDirectory"), nullptr);
  for (const SearchEngineEntry& e : coordinator().services().profiles().ListSearchEngines("Default")) {
    bool listed = false;
    for (const base::Value& line : *got.FindList("searchEngines")) {
      // An engine is one text of keyword, name and default flag with tabs between them: keyword
      // `ex`, name `Example`, not the default, gives `ex`, a tab, `Example`, a tab and `0`. It may
      // stand anywhere in the list.
      listed |= *line.GetIfString() == e.keyword + "\t" + e.name + "\t" + (e.is_default ? "1" : "0");
    }
    EXPECT_TRUE(listed) << e.keyword;
  }
  SetForegroundWindow(window->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(window->Hwnd()));
  // Marks the whole window for repainting, and UpdateWindow then has it painted at once, so the
  // picture is of a complete window.
  InvalidateRect(window->Hwnd(), nullptr, TRUE);
  UpdateWindow(window->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPainted(window->Hwnd()));
  RECT r{};
  GetWindowRect(window->Hwnd(), &r);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(r, nullptr,
                                          ixo_test::ExeDir() + L"\\verbs-settings-appearance.png"));

  // Closed by the user, the window is only hidden: no section is shown.
  SendMessageW(window->Hwnd(), WM_CLOSE, 0, 0);
  // The window object must survive the close, since `window` is used again below; WM_CLOSE hides
  // it instead of destroying it.
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsWindowVisible(window->Hwnd()); },
                                     "the settings window to hide"));
  // The section depends on the window being visible, so it reads empty although the window still
  // exists, and the next call is refused as it was before the first open.
  EXPECT_EQ(*Run("agentSpace.settings.get", "{}").FindString("section"), "");
  EXPECT_EQ(Run("agentSpace.settings.set", R"({"section":"general"})").FindBool("ok"), false);
  // Opened again, it comes back.
  EXPECT_EQ(Run("agentSpace.settings.open", "{}").FindBool("ok"), true);
  // Checked through the same pointer, so opening again shows the window made the first time.
  EXPECT_TRUE(IsWindowVisible(window->Hwnd()));
  EXPECT_EQ(Run("agentSpace.settings.set", R"({"section":"general"})").FindBool("ok"), true);
  EXPECT_EQ(window->section(), "general");
}

// A real agent through the relay, with developer mode on (app settings are
// an agent's only then): the reserved members are refused whole, history
// retention is the test rig's, the rest applies.
TEST_F(SettingsVerbsTest, AnAgentSetsWhatAnAgentMayAndIsRefusedTheRest) {
  IxoCoordinator& c = coordinator();
  c.preferences().SetCdpAgentAccessEnabled(true);
  c.preferences().SetAgentUserSpaceOperationsEnabled(true);
  c.preferences().SetDeveloperModeEnabled(true);
  // Copied before the agent starts, so the test can show that 40 is a change and not the value
  // that was there already.
  const int saturation = Prefs().saturation;
  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(c.services().control_server()).server();
  ixo_test::ControlRelay relay(server.pipe_name());
  // The reads come after the writes on the same channel, so the settings.get in reply 5 must show
  // the saturation and the appearance that the earlier calls set.
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.settings.set","payload":{"analyticsEnabled":false}},)"
      R"({"type":"agentSpace.settings.set","payload":{"saturation":40,"developerMode":false}},)"
      R"({"type":"agentSpace.settings.set","payload":{"saturation":40,"historyRetentionDays":30}},)"
      R"({"type":"agentSpace.settings.set","payload":{"keepPinnedTabsLoaded":false}},)"
      R"({"type":"agentSpace.theme.set","payload":{"appearance":"light"}},)"
      R"({"type":"agentSpace.settings.get","payload":{}},)"
      R"({"type":"agentSpace.layout.get"}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::ListValue* replies = out->FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 7u);
  // Gives `(ok)` for a reply without an error code, so successes and refusals are compared in the
  // same way.
  const auto code = [&](size_t i) {
    const std::string* text = (*replies)[i].GetDict().FindStringByDottedPath("error.code");
    return text ? *text : std::string("(ok)");
  };
  EXPECT_EQ(code(0), "pref_not_agent_settable");
  EXPECT_EQ(code(1), "pref_not_agent_settable");
  // An error code does not mean that nothing changed: this call had set the saturation to 40
  // before it was refused at the retention.
  EXPECT_EQ(code(2), "test_rig_only");
  EXPECT_EQ(code(3), "(ok)");
  EXPECT_EQ(code(4), "(ok)");
  EXPECT_EQ(code(5), "(ok)");
  EXPECT_EQ(code(6), "(ok)");
  EXPECT_NE(saturation, 40);
  EXPECT_EQ(Prefs().saturation, 40) << "applied before the refused retention";
  // The second call asked for developer mode off; a reserved member must leave the model as it
  // was.
  EXPECT_TRUE(Prefs().developer_mode_enabled);
  EXPECT_FALSE(Prefs().keep_pinned_tabs_loaded);
  EXPECT_EQ(Prefs().user_appearance_choice, 1);
  const base::DictValue* read = (*replies)[5].GetDict().FindDict("result");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->FindInt("saturation"), 40);
  EXPECT_EQ(*read->FindString("appearance"), "light");
}

// Developer mode turned off by the user's own tools (an in-process call)
// ends agent control as the settings window's switch does: the capability of
// the admitted agent that was working is revoked with it.
TEST_F(SettingsVerbsTest, DeveloperModeOffThroughTheVerbEndsAgentControl) {
  IxoCoordinator& c = coordinator();
  c.preferences().SetCdpAgentAccessEnabled(true);
  c.preferences().SetDeveloperModeEnabled(true);
  ASSERT_NE(ixo_test::StartClientTask(c, "other-task", "other"), nullptr);
  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(c.services().control_server()).server();
  ixo_test::ControlRelay relay(server.pipe_name());
  std::optional<base::DictValue> working = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.create","payload":{"taskId":"own","profileId":"Default"}},)"
      R"({"type":"agentSpace.theme.set","payload":{"appearance":"dark"}}])");
  ASSERT_TRUE(working);
  const base::ListValue* replies = working->FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 2u) << Text(*working);
  // Both calls must succeed, so that the capability examined below belongs to an agent that was
  // admitted and at work.
  for (const base::Value& reply : *replies) {
    ASSERT_EQ(reply.GetDict().FindBool("ok"), true) << Text(*working);
  }
  // Points into `working`, which has to stay alive until the last lookup.
  const std::string* capability = working->FindString("capability");
  ASSERT_TRUE(capability && !capability->empty()) << Text(*working);
  IxoControlDispatcher* dispatcher =
      static_cast<IxoControlDispatcherHolder&>(c.services().control_dispatcher()).dispatcher();
  ASSERT_NE(dispatcher, nullptr);
  // The capability must be known before the switch is turned. Otherwise the null expected
  // afterwards would also come from one that was never registered.
  ASSERT_NE(dispatcher->connections().FindCapability(*capability), nullptr);

  // The same member sent by an agent is refused as pref_not_agent_settable; an in-process call may
  // set it.
  EXPECT_EQ(Run("agentSpace.settings.set", R"({"developerMode":false})").FindBool("ok"), true);
  EXPECT_FALSE(Prefs().developer_mode_enabled);
  EXPECT_FALSE(Prefs().cdp_agent_access_enabled) << "agent control stayed on";
  EXPECT_EQ(dispatcher->connections().FindCapability(*capability), nullptr)
      << "the agent's capability outlived developer mode";
  // A missing key or a file that does not parse counts as still on, so the wait ends only when the
  // file says false outright. The model has changed by now, but the save comes later.
  EXPECT_TRUE(ixo_test::PumpUntil(
      [&] { return !Stored().FindBool("IxoCDPAgentAccessEnabled").value_or(true); }))
      << "the stored preference keeps agent control on";
}

}  // namespace
}  // namespace ixo_client
