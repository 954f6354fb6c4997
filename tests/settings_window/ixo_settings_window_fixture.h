// The settings window as a person reaches it: the coordinator's real shell
// window over the stand-in engine, the settings item of its application
// menu, real clicks at the middle of items, and the preferences file the
// coordinator writes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_json_reader.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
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
    ixo_test::PumpMessagesFor(300);
    ClickAppMenuCommand(shell_, kAppMenuSettings);
    ixo_test::PumpMessagesFor(600);
  }

  // A real click at the middle of the item, the page first scrolled with the
  // wheel until the item is inside the window.
  bool ClickItem(const Item& start) {
    IxoSettingsWindow* w = Settings();
    if (!w) return false;
    SetForegroundWindow(w->Hwnd());
    ixo_test::PumpMessagesFor(150);
    const std::string command = start.command;
    const std::string arg = start.arg;
    const int value = start.value;
    const uint32_t kind = start.kind;
    auto again = [&]() -> const Item* {
      for (const Item& item : w->items()) {
        if (item.kind == kind && item.command == command && item.arg == arg &&
            item.value == value) {
          return &item;
        }
      }
      return nullptr;
    };
    RECT client{};
    GetClientRect(w->Hwnd(), &client);
    for (int i = 0; i < 40; ++i) {
      const Item* now = again();
      if (!now) return false;
      if (now->rect.bottom + 8 < client.bottom && now->rect.top > 40) break;
      POINT middle{client.right / 2, client.bottom / 2};
      ClientToScreen(w->Hwnd(), &middle);
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring(middle.x) + L" " +
                           std::to_wstring(middle.y) + L" click " +
                           (now->rect.top <= 40 ? L"4" : L"5"));
      // A notch glides for 160 ms; the item is looked for once it rests.
      ixo_test::PumpMessagesFor(400);
    }
    const Item* found = again();
    if (!found) return false;
    const Item item = *found;
    POINT p{(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
    ClientToScreen(w->Hwnd(), &p);
    const bool sent = ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) + L" click 1");
    ixo_test::PumpMessagesFor(400);
    return sent;
  }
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
  // A member of the preferences file as the coordinator saved it.
  std::optional<bool> SavedBool(const char* key) {
    const std::wstring path = coordinator_->preferences().Directory() + L"\\IxoPreferences.json";
    if (!ixo_test::FileExists(path)) return std::nullopt;
    const std::string text = ixo_test::ReadFileBytes(path);
    std::optional<base::DictValue> dict = ParseJsonDict(text, 0, 64);
    if (!dict) return std::nullopt;
    return dict->FindBool(key);
  }
  // The coordinator's own flush writes what its save timer would.
  bool SavedBoolIs(const char* key, bool want) {
    coordinator_->FlushDeferredSaves();
    const bool saved = PumpUntil([&] { return SavedBool(key) == want; }, 6000);
    if (!saved) {
      ADD_FAILURE() << WideToUtf8(coordinator_->preferences().Directory()) << " "
                    << ixo_test::ReadFileBytes(coordinator_->preferences().Directory() +
                                               L"\\IxoPreferences.json").substr(0, 300);
    }
    return saved;
  }
};

}  // namespace ixo_client
