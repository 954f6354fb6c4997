// Verbs whose effect asks the person (a name, a choice): a menu click runs
// its prompt inside the call, the other verbs answer at once and the prompt
// comes after; either way it shows over the window it belongs to, and what
// the person answers there takes effect. Driven through the
// coordinator's own dispatcher over the stand-in engine, with real typing
// into the prompt; screenshots land beside the test program.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_when_window_shows.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "import/ixo_import_disk.h"
#include "ixo_i18n.h"
#include "ixo_text_conversion.h"
#include "verbs_windows/ixo_verbs_windows_fixture.h"

namespace ixo_client {
namespace {

std::string JsonList(const std::vector<std::string>& texts) {
  base::ListValue list;
  for (const std::string& text : texts) list.Append(text);
  return WriteJsonToString(base::Value(std::move(list)), kJsonDepthLimit).value_or("[]");
}

// Whether an edit field of `window` holds `text`.
bool HoldsText(HWND window, const std::wstring& text) {
  struct Search {
    const std::wstring* text;
    bool found;
  } search{&text, false};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t name[16] = {}, held[256] = {};
        GetClassNameW(child, name, 16);
        if (lstrcmpiW(name, L"Edit") != 0) return TRUE;
        GetWindowTextW(child, held, 256);
        s->found = *s->text == held;
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A prompt seen from a thread of its own while the product's loop runs it:
// its owner and title are read and it is pictured, then after `wait_ms` the
// text (if any) is typed into it and Enter pressed, as a person would.
class LatePrompt {
 public:
  LatePrompt(const wchar_t* picture, DWORD wait_ms, std::wstring text)
      : watch_(L"IxoPrompt", L"", [this, picture, wait_ms, text = std::move(text)](HWND window) {
          owner_ = GetWindow(window, GW_OWNER);
          wchar_t caption[256] = {};
          GetWindowTextW(window, caption, 256);
          title_ = caption;
          RECT area{};
          GetWindowRect(window, &area);
          pictured_ = ixo_test::SaveScreenAreaPng(area, nullptr,
                                                  ixo_test::ExeDir() + L"\\" + picture);
          shown_ = window;
          // How late the answer comes is what a test asks for.
          Sleep(wait_ms);
          // Keys go to the prompt once its field or button holds the focus;
          // Return once the field holds all the typed text.
          typed_ = ixo_test::WaitForFocusIn(window) &&
                   (text.empty() || (ixo_test::RunXdotool(L"type --delay 40 '" + text + L"'") &&
                                     ixo_test::WaitForState([&] { return HoldsText(window, text); },
                                                            "the typed text in the prompt"))) &&
                   ixo_test::RunXdotool(L"key Return");
          // A prompt the keys did not reach is cancelled, and the test fails.
          ixo_test::WaitForState([&] { return !IsWindow(window); }, "the prompt to close");
          if (IsWindow(window)) PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        }) {}
  HWND shown() const { return shown_.load(); }
  // Read once shown() is set.
  HWND owner() const { return owner_; }
  const std::wstring& title() const { return title_; }
  bool pictured() const { return pictured_; }
  bool typed() const { return typed_; }

 private:
  HWND owner_ = nullptr;
  std::wstring title_;
  bool pictured_ = false;
  std::atomic<bool> typed_{false};
  std::atomic<HWND> shown_{nullptr};
  WhenWindowShows watch_;  // Last: its thread uses the members above.
};

class VerbPromptsTest : public VerbsWindowsTest {};

// The application menu's New Profile item asks for the name. Clicked by the
// verb, the item runs in the call: the prompt shows over the window, and the
// click is answered once the name typed into it has made the profile.
TEST_F(VerbPromptsTest, AMenuItemThatAsksANameAnswersTheClickOnceItsPromptIsAnswered) {
  OpenShell();
  const VerbReply listed = Call("agentSpace.menu.list", R"({"windowId":)" + Id() + "}");
  ASSERT_TRUE(listed.ok) << listed.text;
  const base::ListValue* menus = listed.data.FindList("menus");
  ASSERT_NE(menus, nullptr);
  std::vector<std::string> path;
  const base::DictValue* item = ixo_test::FindMenuItem(*menus, 1069, &path);
  ASSERT_NE(item, nullptr) << "no New Profile item";
  ASSERT_NE(item->FindBool("enabled"), false);

  LatePrompt prompt(L"verb-prompt-new-profile.png", 0, L"Fieldnotes");
  const VerbReply clicked = Call("agentSpace.menu.click",
                                 R"({"windowId":)" + Id() + R"(,"path":)" + JsonList(path) + "}");
  EXPECT_TRUE(clicked.ok) << clicked.text;
  // The call ran the prompt's loop: it was shown and gone before the reply.
  ASSERT_NE(prompt.shown(), nullptr) << "the click came back before any prompt";
  EXPECT_FALSE(IsWindow(prompt.shown()));

  EXPECT_TRUE(PumpUntil(
      [&] {
        return prompt.typed() &&
               Call("agentSpace.listProfiles").text.find("\"Fieldnotes\"") != std::string::npos;
      },
      25000))
      << Call("agentSpace.listProfiles").text;
  EXPECT_EQ(prompt.owner(), shell_->window_handle());
  EXPECT_EQ(prompt.title(), I18nString("settings.profiles.createDialog.title"));
  EXPECT_TRUE(prompt.pictured());
}

// "Migrate from Arc" on a computer without Arc tells the person so: the
// rig's open answers without a window at once, and the notice comes after it
// and is answered there.
TEST_F(VerbPromptsTest, AMigrationWithNothingToMigrateAnswersTheOpenAtOnceAndTheNoticeFollows) {
  const std::wstring base = LocalAppData();
  ASSERT_FALSE(base.empty());
  RemoveImportSources(base);
  OpenShell();
  co().account().ContinueAsGuest(false);
  ASSERT_TRUE(PumpUntil([&] { return co().access_mode() != 0; }));
  SetForegroundWindow(shell_->window_handle());
  Sync();

  LatePrompt notice(L"verb-prompt-nothing-to-migrate.png", 8000, L"");
  const ULONGLONG before = GetTickCount64();
  const VerbReply opened = Call("agentSpace.migration.open");
  EXPECT_LT(GetTickCount64() - before, 4000u) << "the open waited on the notice";
  EXPECT_TRUE(opened.ok) << opened.text;
  EXPECT_EQ(opened.data.FindBool("open"), false) << opened.text;

  EXPECT_TRUE(PumpUntil([&] { return notice.typed() && !IsWindow(notice.shown()); }, 25000))
      << "no notice followed, or Enter did not answer it";
  ASSERT_NE(notice.shown(), nullptr);
  EXPECT_EQ(notice.owner(), shell_->window_handle());
  EXPECT_EQ(notice.title(), I18nString("app.browserMigration.title"));
  EXPECT_TRUE(notice.pictured());
  EXPECT_EQ(Call("agentSpace.migration.status").data.FindBool("open"), false);
}

}  // namespace
}  // namespace ixo_client
