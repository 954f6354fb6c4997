// The general page's Folio folder button opens the system's folder dialog:
// a folder typed into it for real becomes the Folio folder, saved to
// IxoPreferences.json and shown by its last name on the button; cancelling
// the dialog changes nothing. And the short folder names the pages show.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ixo_i18n.h"
#include "ixo_settings_window_folder.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

TEST(FolderDisplayNameTest, ShowsTheLastFolderOfAPath) {
  struct Case {
    const char* path;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {"C:\\Users\\ada\\Folio", L"Folio"},
      {"C:\\Users\\ada\\Folio\\", L"Folio"},
      {"D:/pages/saved//", L"saved"},
      {"Folio", L"Folio"},
      {"\\\\\\", L""},
      {"", L""},
      {"C:\\Users\\ada\\F\xC3\xB6lio", L"F\u00F6lio"},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderDisplayName(c.path), c.shown) << c.path;
}

class SettingsWindowFolderTest : public SettingsWindowTest {
 protected:
  // Types `text` and presses Return in the dialog titled with the Folio
  // picker's message, or only presses Escape when `text` is empty.
  std::unique_ptr<WhenWindowShows> AnswerFolderDialog(const std::wstring& text) {
    return std::make_unique<WhenWindowShows>(
        nullptr, I18nString("settings.general.folio.pickerMessage"), [text](HWND dialog) {
          SetForegroundWindow(dialog);
          // Keys go once the dialog is in front with its focus on a field.
          const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
          auto focused = [thread]() -> HWND {
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
          };
          auto until = [](const std::function<bool()>& done) {
            const ULONGLONG end = GetTickCount64() + ixo_test::kStateWaitMs;
            while (!done() && GetTickCount64() < end) Sleep(20);
          };
          until([&] {
            HWND focus = focused();
            return GetForegroundWindow() == dialog && focus && IsChild(dialog, focus);
          });
          if (text.empty()) {
            ixo_test::RunXdotool(L"key Escape");
            return;
          }
          // Through a file, so the path's backslashes reach the dialog as typed.
          const std::wstring file = L"Z:\\tmp\\ixo-folder-" + ixo_test::ProcessTag() + L".txt";
          const std::string bytes = WideToUtf8(text);
          HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                 nullptr);
          DWORD written = 0;
          WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
          CloseHandle(h);
          ixo_test::RunXdotool(L"type --delay 20 --file /tmp/ixo-folder-" +
                               ixo_test::ProcessTag() + L".txt");
          auto field_text = [&] {
            wchar_t shown[MAX_PATH] = {};
            if (HWND focus = focused()) GetWindowTextW(focus, shown, MAX_PATH);
            return std::wstring(shown);
          };
          until([&] { return field_text() == text; });
          ixo_test::RunXdotool(L"key Return");
          // Return either chose the folder (the dialog goes) or opened it
          // (the field is emptied for the next name).
          until([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog) || field_text() != text; });
          // Where Return opened the folder instead of choosing it, the
          // dialog's own button chooses the folder it now shows.
          if (IsWindow(dialog) && IsWindowVisible(dialog)) ixo_test::RunXdotool(L"key Return");
          DeleteFileW(file.c_str());
        });
  }
  const Item* FolderButton() { return Find("foliofolder"); }
};

TEST_F(SettingsWindowFolderTest, TheFolioFolderButtonChoosesAFolderInTheSystemDialog) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  const std::wstring chosen = prefs.Directory() + L"\\Chosen Folio";
  ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  const std::string before = prefs.SaveForLaterFolder();
  ASSERT_NE(before, WideToUtf8(chosen));
  OpenFromAppMenu();
  ASSERT_NE(Settings(), nullptr);
  ASSERT_NE(FolderButton(), nullptr);
  EXPECT_TRUE(FolderButton()->enabled) << "the folder can be chosen";

  {
    auto cancel = AnswerFolderDialog(L"");
    ASSERT_TRUE(ClickItem(*FolderButton()));
    cancel.reset();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  EXPECT_EQ(prefs.SaveForLaterFolder(), before) << "cancelling keeps the folder";

  {
    auto answer = AnswerFolderDialog(chosen);
    ASSERT_TRUE(ClickItem(*FolderButton()));
    EXPECT_TRUE(answer->shown()) << "the click opened the system's folder dialog";
    answer.reset();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  EXPECT_EQ(prefs.SaveForLaterFolder(), WideToUtf8(chosen));
  EXPECT_TRUE(SavedStringIs("IxoSaveForLaterFolder", WideToUtf8(chosen)));
  ASSERT_NE(FolderButton(), nullptr);
  EXPECT_EQ(FolderButton()->text, L"Chosen Folio") << "the button shows the folder's name";
  ShotSettingsWindow(Settings(), L"settings-folder-chosen.png");
}

}  // namespace
}  // namespace ixo_client
