// The settings window as a person reaches it: the coordinator's real shell
// window over the stand-in engine, the settings item of its application
// menu, real clicks at the middle of items, menus and system dialogs
// answered from a thread of their own, and the preferences file the
// coordinator writes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_when_window_shows.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_json_reader.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_settings_item_click.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

using Item = IxoSettingsWindow::Item;

constexpr int kAppMenuSettings = 1002;

class SettingsWindowTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    services_->real_settings_window = true;
  }

  IxoSettingsWindow* Settings() { return services_->real_settings().window(); }

  void OpenFromAppMenu() {
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    // Under Wine the X server restacks the shell over a settings window in
    // front of it a little after the foreground changes, and no window state
    // shows when; a click sent before lands on the settings window.
    ixo_test::PumpMessagesFor(300);
    ClickAppMenuCommand(shell_, kAppMenuSettings);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return Settings() && ixo_test::IsShownWhole(Settings()->Hwnd()); },
        "the settings window to show"));
    ASSERT_TRUE(ixo_test::WaitForPainted(Settings()->Hwnd()));
  }

  bool ClickItem(const Item& start) { return ClickSettingsItem(Settings(), start); }
  // The item of `command` whose `arg` (when given) or `value` matches.
  const Item* Find(const std::string& command, const std::string& arg = {}) {
    IxoSettingsWindow* w = Settings();
    return w ? w->FindItem(command, arg) : nullptr;
  }
  const Item* Tile(const std::string& command, int value) {
    if (IxoSettingsWindow* w = Settings()) {
      for (const Item& item : w->items()) {
        if (item.kind == IxoSettingsWindow::ChoiceTile && item.command == command &&
            item.value == value) {
          return &item;
        }
      }
    }
    return nullptr;
  }
  std::vector<std::string> RailSections() {
    std::vector<std::string> out;
    if (IxoSettingsWindow* w = Settings()) {
      for (const Item& item : w->items()) {
        if (item.kind == IxoSettingsWindow::RailEntry) out.push_back(item.arg);
      }
    }
    return out;
  }
  // Opens the menu of `command` with a real click and picks its entry
  // `position` (1-based) with the keyboard.
// GCC 12 reports false positives here inside libstdc++'s inlined string
// code (wchar.h, char_traits.h); every test including this would show them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wrestrict"
  bool PickFromMenu(const std::string& command, int position) {
    const Item* dropdown = Find(command);
    if (!dropdown) return false;
    std::wstring keys = L"key";
    for (int i = 0; i < position; ++i) keys += L" Down";
    keys += L" Return";
    WhenWindowShows menu(L"#32768", L"", [keys](HWND) { ixo_test::RunXdotool(keys); });
    const bool clicked = ClickItem(*dropdown);
    PumpUntil([&] { return menu.shown(); }, 3000);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    return clicked && menu.shown();
  }
#pragma GCC diagnostic pop
  // The preferences file as the coordinator saved it.
  std::optional<base::DictValue> SavedPreferences() {
    const std::wstring path = coordinator_->preferences().Directory() + L"\\IxoPreferences.json";
    if (!ixo_test::FileExists(path)) return std::nullopt;
    return ParseJsonDict(ixo_test::ReadFileBytes(path), 0, 64);
  }
  std::optional<bool> SavedBool(const char* key) {
    std::optional<base::DictValue> dict = SavedPreferences();
    return dict ? dict->FindBool(key) : std::nullopt;
  }
  // Waits until the saved file satisfies `check`; the coordinator's own flush
  // writes what its save timer would.
  template <typename Check>
  bool SavedSatisfies(const char* what, Check check) {
    coordinator_->FlushDeferredSaves();
    const bool saved = PumpUntil(
        [&] {
          std::optional<base::DictValue> dict = SavedPreferences();
          return dict && check(*dict);
        },
        6000);
    if (!saved) {
      ADD_FAILURE() << what << " in " << WideToUtf8(coordinator_->preferences().Directory())
                    << " " << ixo_test::ReadFileBytes(coordinator_->preferences().Directory() +
                                                      L"\\IxoPreferences.json").substr(0, 300);
    }
    return saved;
  }
  bool SavedBoolIs(const char* key, bool want) {
    return SavedSatisfies(key, [&](const base::DictValue& d) { return d.FindBool(key) == want; });
  }
  bool SavedIntIs(const char* key, int want) {
    return SavedSatisfies(key, [&](const base::DictValue& d) { return d.FindInt(key) == want; });
  }
  bool SavedStringIs(const char* key, const std::string& want) {
    return SavedSatisfies(key, [&](const base::DictValue& d) {
      const std::string* s = d.FindString(key);
      return s && *s == want;
    });
  }
};

}  // namespace ixo_client
