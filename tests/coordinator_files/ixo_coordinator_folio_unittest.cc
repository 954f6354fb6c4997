// Folio in the running product: the coordinator's own neighbour set over the
// stand-in engine, a real page in its headless Chromium, the scripted
// companion extension capturing it and writing the item through the file
// broker, the shortcut pressed with xdotool, the toasts shown over the shell
// window and clicked, and the folder checked on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <knownfolders.h>
#include <shlobj.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_appearance.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_real_page_shell.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_encoding.h"
#include "ixo_folio.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

constexpr int kPageTimeoutMs = 40000;
constexpr char kCompanion[] = "mkahbbkbljodhaankknehccjipakcdlc";

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// From a thread beside the one that shows the windows: until `done` answers
// true, at most the time a state wait gives; whether it did.
bool PollUntil(const std::function<bool()>& done) {
  const uint64_t end = GetTickCount64() + ixo_test::kStateWaitMs;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
  return true;
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

struct FolderEntry {
  std::string name;
  DWORD attributes = 0;
  DWORD size = 0;
};

// What is in the folder, dot files and hidden files included.
std::vector<FolderEntry> FolderContents(const std::wstring& folder) {
  std::vector<FolderEntry> out;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") out.push_back({WideToUtf8(name), data.dwFileAttributes, data.nFileSizeLow});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return out;
}

std::set<std::string> Names(const std::wstring& folder) {
  std::set<std::string> names;
  for (const FolderEntry& e : FolderContents(folder)) names.insert(e.name);
  return names;
}

class CoordinatorFolioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RealPagesUnready(built_, &server_), "");
    folder_ = folder_root_.Child(L"Saved pages");
    coordinator_.settings_controller().SetFolioFolder(WideToUtf8(folder_));
  }

  void TearDown() override { SetPromptObserverForTesting(nullptr, nullptr); }

  void Script(const std::vector<std::string>& rules) {
    std::string text;
    for (const std::string& rule : rules) text += rule + "\n";
    ixo_test::WriteFileBytes(profile_.Child(L"companion-extension.jsonl"), text);
  }

  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }

  void OpenShell(const std::string& url, const std::string& title) {
    shell_ = OpenRealPageShell(
        built_, url, [&] { return Active().title == title && !Active().loading; }, kPageTimeoutMs,
        &window_);
    ASSERT_NE(shell_, nullptr) << "the page loaded: " << (window_ > 0 ? Active().url : "no window");
    hwnd_ = shell_->window_handle();
    coordinator_.window_cache().Refresh(&engine_, window_);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }

  const ixo_engine::IxoStandInFramework::TabModel& Active() {
    const auto& w = *engine_.FindWindow(window_);
    return w.tabs.at(w.active);
  }

  // The save shortcut as a person presses it in the page.
  void PressSave() {
    RECT page{};
    GetWindowRect(engine_.FindWindow(window_)->page, &page);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At({page.left + 200, page.top + 200}) +
                                           L" click 1"));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+s"));
  }

  // The texts the engine handed the companion extension for `type`.
  std::vector<std::string> Received(const std::string& type) {
    std::vector<std::string> out;
    for (const std::string& e : engine_.events()) {
      if (e.find("\"companionReceived\"") != std::string::npos &&
          e.find("\"type\":\"" + type + "\"") != std::string::npos) {
        out.push_back(e);
      }
    }
    return out;
  }
  // The client's answers to the companion's messages of `type`.
  std::vector<std::string> Answers(const std::string& type) {
    std::vector<std::string> out;
    for (const std::string& e : engine_.events()) {
      if (e.find("\"companionAnswered\"") != std::string::npos &&
          e.find("\"type\":\"" + type + "\"") != std::string::npos) {
        out.push_back(e);
      }
    }
    return out;
  }

  bool WaitForToast(const std::wstring& title_part, int ms) {
    return PumpUntil([&] { return CurrentToast() && !CurrentToast()->closing(); }, ms);
  }

  void Screenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    // The toast is a layered window, which a capture of the screen leaves out.
    HWND toast = CurrentToast() ? CurrentToast()->Hwnd() : nullptr;
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, toast, ixo_test::ExeDir() + L"\\" + name));
  }

  // A click on the action button of the toast on screen. The pointer goes
  // there for real; the press itself is handed to the toast's window, which
  // Wine never maps onto the Xvfb screen (a layered popup), so X would give
  // the click to the window beneath.
  void ClickToastAction() {
    Toast* toast = CurrentToast();
    ASSERT_NE(toast, nullptr);
    ASSERT_TRUE(toast->has_action_button());
    const RECT button = toast->action_button_rect();
    const POINT inside{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    POINT screen = inside;
    ClientToScreen(toast->Hwnd(), &screen);
    // Once this thread has handled the move, the toast is pressed as the pointer rests on it.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(screen)));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          POINT now{};
          return GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
        },
        "the pointer on the toast's action button"));
    HWND window = toast->Hwnd();
    const LPARAM at = MAKELPARAM(inside.x, inside.y);
    SendMessageW(window, WM_MOUSEMOVE, 0, at);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
  }

  ixo_test::TempDir profile_;
  ixo_test::TempDir folder_root_;
  std::wstring folder_;
  BuiltInCoordinator built_{AreaChromiumEngine(profile_.path())};
  IxoCoordinator& coordinator_ = built_.coordinator();
  ixo_engine::IxoStandInFramework& engine_ = built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

// The extension's whole save of a page: the note as one text, the webpage
// copy in a chunked write, the result, and the toast that offers undo.
std::vector<std::string> SavingExtension() {
  return {
      R"({"on":"saveForLater.save","send":"saveForLater.fs.writeText","payload":"{\"name\":\"{{pageTitle}}.md\",\"tabId\":{{tabId}},\"text\":\"---\\nurl: {{url}}\\n---\\n{{page.text}}\\n\"}"})",
      R"({"on":"reply:saveForLater.fs.writeText","send":"saveForLater.fs.writeBegin","payload":"{\"name\":\"{{pageTitle}}.mhtml\",\"tabId\":{{tabId}}}"})",
      R"({"on":"reply:saveForLater.fs.writeBegin","send":"saveForLater.fs.writeChunk","payload":"{\"token\":\"{{token}}\",\"data\":\"{{page.mhtml}}\"}"})",
      R"({"on":"reply:saveForLater.fs.writeChunk","send":"saveForLater.fs.writeEnd","payload":"{\"token\":\"{{token}}\"}"})",
      R"({"on":"reply:saveForLater.fs.writeEnd","send":"saveForLater.saveResult","payload":"{\"requestId\":\"{{requestId}}\",\"ok\":true}"})",
      R"({"on":"reply:saveForLater.saveResult","send":"saveForLater.toast","payload":"{\"titleKey\":\"saved\",\"tabId\":{{tabId}},\"undoBasename\":\"{{pageTitle}}\"}"})",
  };
}

TEST_F(CoordinatorFolioTest, TheSaveShortcutSavesTheRealPageAsANoteAndAWebpageCopyThatUndoBins) {
  Script(SavingExtension());
  // A title of its own, so the Recycle Bin holds this run's item under it.
  const std::string title = "Lentil soup " + std::to_string(GetTickCount64());
  OpenShell(Serve("/recipe", "<!doctype html><title>" + title + "</title>"
                             "<body style='font:32px sans-serif'><h1>Lentil soup</h1>"
                             "<p>Simmer the lentils for twenty minutes.</p></body>"),
            title);
  PressSave();
  ASSERT_TRUE(PumpUntil([&] { return !Received("saveForLater.save").empty(); }, 5000))
      << "the shortcut asked the extension to save the page";
  const std::string request = Received("saveForLater.save").front();
  EXPECT_NE(request.find("\\\"trigger\\\":\\\"manual\\\""), std::string::npos) << request;
  EXPECT_NE(request.find("\\\"pageTitle\\\":\\\"" + title + "\\\""), std::string::npos) << request;

  ASSERT_TRUE(WaitForToast(L"Saved", kPageTimeoutMs)) << "the extension's toast is shown";
  ASSERT_EQ(Answers("saveForLater.saveResult").size(), 1u);
  EXPECT_NE(Answers("saveForLater.saveResult")[0].find("accepted\\\":true"), std::string::npos)
      << Answers("saveForLater.saveResult")[0];
  Screenshot(L"folio_saved_toast.png");

  // On disk: the note with the page's text and a real MHTML copy, nothing else.
  const std::wstring note = folder_ + L"\\" + Utf8ToWide(title) + L".md";
  const std::wstring copy = folder_ + L"\\" + Utf8ToWide(title) + L".mhtml";
  EXPECT_EQ(Names(folder_), (std::set<std::string>{title + ".md", title + ".mhtml"}));
  const std::string note_text = ixo_test::ReadFileBytes(note);
  EXPECT_EQ(note_text.rfind("---\nurl: http", 0), 0u) << note_text;
  EXPECT_NE(note_text.find("Simmer the lentils for twenty minutes."), std::string::npos)
      << note_text;
  const std::string mhtml = ixo_test::ReadFileBytes(copy);
  EXPECT_NE(mhtml.find("Content-Type: multipart/related"), std::string::npos) << mhtml.substr(0, 300);
  EXPECT_NE(mhtml.find("Simmer the lentils"), std::string::npos);
  for (const FolderEntry& e : FolderContents(folder_)) {
    EXPECT_FALSE(e.attributes & FILE_ATTRIBUTE_HIDDEN) << e.name << " is left hidden";
  }

  // Undo, clicked: both files leave the folder for the Recycle Bin.
  ClickToastAction();
  ASSERT_TRUE(PumpUntil([&] { return Names(folder_).empty(); }, 10000))
      << "left in the folder: " << Names(folder_).size();
  const char* home = std::getenv("HOME");
  if (home && *home) {
    std::wstring trash = L"Z:" + Utf8ToWide(home) + L"\\.local\\share\\Trash\\files";
    for (wchar_t& c : trash) c = c == L'/' ? L'\\' : c;
    const std::set<std::string> binned = Names(trash);
    EXPECT_TRUE(binned.count(title + ".md")) << "the note is in the Recycle Bin";
    EXPECT_TRUE(binned.count(title + ".mhtml")) << "the copy is in the Recycle Bin";
  }
}


// In the dark appearance the toast of a save comes in the window's dark
// colours, as every other part of the window.
TEST_F(CoordinatorFolioTest, InTheDarkAppearanceTheSavedToastIsDark) {
  Script(SavingExtension());
  coordinator_.preferences().SetUserAppearanceChoice(kAppearanceDark);
  const std::string title = "Dark soup " + std::to_string(GetTickCount64());
  OpenShell(Serve("/dark", "<!doctype html><title>" + title + "</title>"
                           "<body style='background:#fff'><h1>Soup</h1></body>"),
            title);
  IxoPalette palette;
  ASSERT_TRUE(PumpUntil([&] {
    shell_->CurrentPalette(&palette);
    return palette.dark;
  }, 4000));
  PressSave();
  ASSERT_TRUE(WaitForToast(L"Saved", kPageTimeoutMs)) << "the extension's toast is shown";
  HWND toast = CurrentToast()->Hwnd();
  RECT r{};
  GetWindowRect(toast, &r);
  // Inside the rounded card, left of the centred text, once it has faded in.
  const POINT inside{r.left + 8, (r.top + r.bottom) / 2};
  auto luminance = [&] {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, inside.x, inside.y);
    ReleaseDC(nullptr, screen);
    return 0.2126 * GetRValue(c) + 0.7152 * GetGValue(c) + 0.0722 * GetBValue(c);
  };
  const bool dark = PumpUntil([&] { return luminance() < 90; }, 3000);
  Screenshot(L"folio_saved_toast_dark.png");
  EXPECT_TRUE(dark) << "the toast's card has luminance " << luminance() << " in a dark window";
}


// Without a script of the companion, the engine's own companion saves the
// page: a title Windows refuses as a file name becomes one it takes, and an
// item already under that name is kept beside the new one.
TEST_F(CoordinatorFolioTest, WithoutAScriptTheEnginesCompanionSavesThePageBesideAnItemOfItsName) {
  const std::string stamp = std::to_string(GetTickCount64());
  const std::string title = "Soup: red/green? " + stamp;
  const std::string base = "Soup red green " + stamp;
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  ixo_test::WriteFileBytes(folder_ + L"\\" + Utf8ToWide(base) + L".md", "kept");
  OpenShell(Serve("/soup", "<!doctype html><title>" + title + "</title>"
                           "<body style='font:32px sans-serif'><h1>Red and green soup</h1>"
                           "<p>Roast the peppers before they go in.</p></body>"),
            title);
  PressSave();
  std::wstring shown;
  ASSERT_TRUE(WaitForToastTitled(I18nString("browser.folio.savedToast"), kPageTimeoutMs, &shown))
      << "the saved toast is shown; now: \"" << WideToUtf8(shown) << "\"";
  Screenshot(L"folio_own_companion_saved.png");
  EXPECT_TRUE(CurrentToast()->has_action_button()) << "the toast offers undo";

  const std::string second = base + " 2";
  EXPECT_EQ(Names(folder_), (std::set<std::string>{base + ".md", second + ".md", second + ".mhtml"}));
  EXPECT_EQ(ixo_test::ReadFileBytes(folder_ + L"\\" + Utf8ToWide(base) + L".md"), "kept");
  const std::string note = ixo_test::ReadFileBytes(folder_ + L"\\" + Utf8ToWide(second) + L".md");
  EXPECT_EQ(note.rfind("---\ntitle: \"" + title + "\"\nurl: http", 0), 0u) << note;
  EXPECT_NE(note.find("Roast the peppers before they go in."), std::string::npos) << note;
  std::string mhtml = ixo_test::ReadFileBytes(folder_ + L"\\" + Utf8ToWide(second) + L".mhtml");
  EXPECT_NE(mhtml.find("Content-Type: multipart/related"), std::string::npos) << mhtml.substr(0, 300);
  // The page's text, its quoted-printable soft line breaks taken out.
  for (size_t at = mhtml.find("=\r\n"); at != std::string::npos; at = mhtml.find("=\r\n", at)) {
    mhtml.erase(at, 3);
  }
  EXPECT_NE(mhtml.find("Roast the peppers before they go in."), std::string::npos);
}

// A page that did not load shows Chromium's error page in its tab. That is
// not the page: the engine's companion saves nothing and the save fails.
TEST_F(CoordinatorFolioTest, APageThatDidNotLoadIsNotSavedAsTheBrowsersErrorPage) {
  // Chromium refuses the discard port as unsafe: the page cannot load.
  const std::string url = "http://127.0.0.1:9/gone";
  OpenShell(url, "127.0.0.1");
  ASSERT_EQ(Active().url, url) << "the tab keeps the address it could not reach";
  PressSave();
  std::wstring shown;
  ASSERT_TRUE(WaitForToastTitled(I18nString("browser.folio.failedToast"), kPageTimeoutMs, &shown))
      << "the failure toast is shown; now: \"" << WideToUtf8(shown) << "\"";
  Screenshot(L"folio_error_page_not_saved.png");
  EXPECT_TRUE(Names(folder_).empty()) << "saved: " << testing::PrintToString(Names(folder_));
}

// Without a folder of the user's, items go to a folder of their own inside
// Documents, never loose into Documents itself.
TEST(CoordinatorFolioDefaultTest, WithoutAChosenFolderItemsGoToIxoFolioInsideDocuments) {
  ixo_test::TempDir profile;
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.profile_dir = profile.path();
  BuiltInCoordinator built(options);
  ASSERT_TRUE(built.started());
  const std::string name = "probe " + std::to_string(GetTickCount64()) + ".md";
  ixo_test::WriteFileBytes(
      profile.Child(L"companion-extension.jsonl"),
      R"({"on":"ping","send":"saveForLater.fs.writeText","payload":"{\"name\":\")" + name +
          R"(\",\"text\":\"probe\"}"})" "\n"
      R"({"on":"reply:saveForLater.fs.writeText","send":"saveForLater.fs.list","payload":"{}"})" "\n");
  ASSERT_TRUE(built.engine().SendToExtension("ping", "{}"));
  ASSERT_TRUE(PumpUntil([&] { return built.engine().extension_replies().size() >= 2; }, 10000));
  wchar_t* known = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known)));
  const std::wstring documents = known;
  CoTaskMemFree(known);
  const std::wstring item = documents + L"\\IxoFolio\\" + Utf8ToWide(name);
  EXPECT_EQ(ixo_test::ReadFileBytes(item), "probe");
  EXPECT_FALSE(ixo_test::FileExists(documents + L"\\" + Utf8ToWide(name)))
      << "nothing lands loose in Documents";
  const std::string listing = built.engine().extension_replies()[1].text;
  EXPECT_NE(listing.find("IxoFolio"), std::string::npos) << listing;
  DeleteFileW(item.c_str());
  DeleteFileW((documents + L"\\" + Utf8ToWide(name)).c_str());
}

// The extension begins the webpage copy and sends half of it, then nothing:
// the process could die at any moment of that, and the folder never shows a
// half item; the save runs out of its budget and says so over the window.
TEST_F(CoordinatorFolioTest, AChunkedWriteStoppedMidwayLeavesNoItemAndTheSaveFailsInItsBudget) {
  Script({
      R"({"on":"saveForLater.save","send":"saveForLater.fs.writeBegin","payload":"{\"name\":\"Half.mhtml\",\"tabId\":{{tabId}}}"})",
      R"({"on":"reply:saveForLater.fs.writeBegin","send":"saveForLater.fs.writeChunk","payload":"{\"token\":\"{{token}}\",\"data\":\"RnJvbTogPFNhdmVkIGJ5IEJsaW5rPg==\"}"})",
      R"({"on":"reply:saveForLater.fs.writeChunk","send":"saveForLater.fs.list","payload":"{\"tabId\":{{tabId}}}"})",
  });
  OpenShell(Serve("/half", "<!doctype html><title>Half page</title><body>half</body>"),
            "Half page");
  PressSave();
  ASSERT_TRUE(PumpUntil([&] { return !Answers("saveForLater.fs.list").empty(); }, 10000))
      << "the extension listed the folder after its chunk";
  const uint64_t sent_at = GetTickCount64();
  // The extension's own listing and the disk agree: no item, only a hidden
  // part file that no listing reports.
  const std::string listing = Answers("saveForLater.fs.list")[0];
  EXPECT_NE(listing.find("\\\"entries\\\":[]"), std::string::npos) << listing;
  const std::vector<FolderEntry> contents = FolderContents(folder_);
  ASSERT_EQ(contents.size(), 1u);
  EXPECT_EQ(contents[0].name.rfind(".folio-part-", 0), 0u) << contents[0].name;
  EXPECT_TRUE(contents[0].attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(contents[0].size, std::string("From: <Saved by Blink>").size()) << "the chunk is in it";

  // No result within 12 seconds: the failure toast names the folder.
  ASSERT_TRUE(PumpUntil([&] { return CurrentToast() != nullptr; }, 16000));
  const uint64_t waited = GetTickCount64() - sent_at;
  EXPECT_GE(waited + 1500, 12000u) << "the budget is not cut short";
  Screenshot(L"folio_failed_toast.png");
  EXPECT_FALSE(CurrentToast()->has_action_button());
  EXPECT_FALSE(ixo_test::FileExists(folder_ + L"\\Half.mhtml"));
}

// Site actions save the page on their own only while armed, once per page
// within ten minutes; the extension learns the armed state from each change.
TEST_F(CoordinatorFolioTest, ASiteActionSavesThePageOnceWhileArmedAndNotAtAllDisarmed) {
  OpenShell(Serve("/shop", "<!doctype html><title>Checkout</title><body>cart</body>"),
            "Checkout");
  const std::string tab = std::to_string(Active().id);
  const std::string url = Active().url;
  const std::string trigger = R"({"on":"saveForLater.armedChanged","send":"saveForLater.trigger","payload":"{\"tabId\":)" +
                              tab + R"(.0,\"url\":\")" + url + R"(\",\"action\":\"purchase\"}"})";
  Script({
      trigger,
      trigger,
      R"({"on":"saveForLater.armedChanged","send":"saveForLater.getArmed","payload":"{}"})",
      R"({"on":"saveForLater.save","send":"saveForLater.saveResult","payload":"{\"requestId\":\"{{requestId}}\",\"ok\":true}"})",
  });
  coordinator_.settings_controller().SetFolioAutoSave(true);
  ASSERT_TRUE(PumpUntil([&] { return !Answers("saveForLater.saveResult").empty(); }, 10000))
      << "the site action saved the page";
  // The extension sends both actions before asking for the state: once that
  // is answered and the save's reply handled, a second save would be seen.
  ASSERT_TRUE(PumpUntil([&] { return !Answers("saveForLater.getArmed").empty(); }, 10000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(Received("saveForLater.armedChanged").size(), 1u);
  EXPECT_NE(Received("saveForLater.armedChanged")[0].find("\\\"armed\\\":true"), std::string::npos);
  EXPECT_NE(Received("saveForLater.armedChanged")[0].find("\\\"windowId\\\":" + std::to_string(window_) + ".0"),
            std::string::npos) << Received("saveForLater.armedChanged")[0];
  const std::vector<std::string> saves = Received("saveForLater.save");
  ASSERT_EQ(saves.size(), 1u) << "the second action on the same page saved it again";
  EXPECT_NE(saves[0].find("\\\"isAutomatic\\\":true"), std::string::npos) << saves[0];
  EXPECT_NE(saves[0].find("\\\"trigger\\\":\\\"purchase\\\""), std::string::npos) << saves[0];
  EXPECT_NE(Answers("saveForLater.saveResult")[0].find("accepted\\\":true"), std::string::npos);
  ASSERT_EQ(Answers("saveForLater.getArmed").size(), 1u);
  EXPECT_NE(Answers("saveForLater.getArmed")[0].find("{\\\"armed\\\":true,\\\"enabled\\\":true}"),
            std::string::npos) << Answers("saveForLater.getArmed")[0];
  EXPECT_EQ(CurrentToast(), nullptr) << "an accepted save shows no failure";

  coordinator_.settings_controller().SetFolioAutoSave(false);
  ASSERT_TRUE(PumpUntil([&] { return Answers("saveForLater.getArmed").size() == 2; }, 5000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Received("saveForLater.save").size(), 1u) << "disarmed, the actions save nothing";
  EXPECT_NE(Answers("saveForLater.getArmed")[1].find("{\\\"armed\\\":false,\\\"enabled\\\":true}"),
            std::string::npos) << Answers("saveForLater.getArmed")[1];
}

// Marks a file as written `seconds_ago` seconds ago.
void SetWritten(const std::wstring& path, int seconds_ago) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= static_cast<ULONGLONG>(seconds_ago) * 10000000ULL;
  const FILETIME when{t.LowPart, t.HighPart};
  SetFileTime(file, nullptr, nullptr, &when);
  CloseHandle(file);
}

// The Linux path of a file, for host commands; "" outside Wine.
std::string UnixPathOf(const std::wstring& path) {
  using Convert = char* (*)(const wchar_t*);
  auto convert = reinterpret_cast<Convert>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  char* unix_path = convert ? convert(path.c_str()) : nullptr;
  std::string out = unix_path ? unix_path : "";
  if (unix_path) HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

// The extension's view of its items: listed newest first with the notes'
// beginnings, read in slices, renamed with the webpage copy kept beside its
// note, deleted; links and files it did not make stay out of its reach.
TEST_F(CoordinatorFolioTest, TheExtensionListsReadsRenamesAndDeletesItsItemsOnDisk) {
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  const std::string front = "---\ntitle: Older\n---\n";
  ixo_test::WriteFileBytes(folder_ + L"\\Older.md", front + "the older note");
  ixo_test::WriteFileBytes(folder_ + L"\\Newer.md", "the newer note");
  ixo_test::WriteFileBytes(folder_ + L"\\Newer.mhtml", "From: <Saved by Blink>");
  ixo_test::WriteFileBytes(folder_ + L"\\Shouty.MD", "x");
  ixo_test::WriteFileBytes(folder_ + L"\\other.txt", "x");
  ixo_test::WriteFileBytes(folder_ + L"\\.dot.md", "x");
  ixo_test::WriteFileBytes(folder_ + L"\\Hidden.md", "x");
  SetFileAttributesW((folder_ + L"\\Hidden.md").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetWritten(folder_ + L"\\Older.md", 3600);
  SetWritten(folder_ + L"\\Newer.md", 60);
  SetWritten(folder_ + L"\\Newer.mhtml", 120);
  // A link in the folder to a file outside it.
  const std::wstring secret = folder_root_.Child(L"secret.txt");
  ixo_test::WriteFileBytes(secret, "secret");
  const std::string unix_folder = UnixPathOf(folder_);
  ASSERT_FALSE(unix_folder.empty());
  ASSERT_TRUE(ixo_test::RunUnixShell(Utf8ToWide("ln -s '" + UnixPathOf(secret) + "' '" +
                                                unix_folder + "/Link.md'")));
  ASSERT_TRUE(PumpUntil([&] { return Names(folder_).count("Link.md") > 0; }, 3000));
  Script({
      R"({"on":"ping","send":"saveForLater.fs.list","payload":"{}"})",
      R"({"on":"ping","send":"saveForLater.fs.read","payload":"{\"name\":\"Newer.md\",\"offset\":4,\"length\":5}"})",
      R"({"on":"ping","send":"saveForLater.fs.read","payload":"{\"name\":\"Newer.md\",\"offset\":99}"})",
      R"({"on":"ping","send":"saveForLater.fs.read","payload":"{\"name\":\"Link.md\"}"})",
      R"({"on":"ping","send":"saveForLater.fs.rename","payload":"{\"from\":\"Newer\",\"to\":\"Older\"}"})",
      R"({"on":"ping","send":"saveForLater.delete","payload":"{\"basename\":\"Older\"}"})",
      R"({"on":"ping","send":"saveForLater.fs.rename","payload":"{\"from\":\"Gone\",\"to\":\"Elsewhere\"}"})",
  });
  ASSERT_TRUE(engine_.SendToExtension("ping", "{}"));
  ASSERT_TRUE(PumpUntil([&] { return engine_.extension_replies().size() >= 7; }, 10000));
  std::map<int64_t, std::string> by_handle;
  for (const auto& reply : engine_.extension_replies()) by_handle[reply.handle] = reply.text;
  std::vector<std::string> replies;
  for (const auto& [handle, text] : by_handle) replies.push_back(text);
  ASSERT_EQ(replies.size(), 7u);

  std::optional<base::DictValue> listing = ParseJsonDict(replies[0], 0, 200);
  ASSERT_TRUE(listing) << replies[0];
  EXPECT_EQ(JsonStringMember(*listing, "folder"), WideToUtf8(folder_));
  const base::ListValue* entries = listing->FindList("entries");
  ASSERT_NE(entries, nullptr);
  std::vector<std::string> listed, heads;
  for (const base::Value& entry : *entries) {
    const base::DictValue* e = entry.GetIfDict();
    ASSERT_NE(e, nullptr);
    listed.push_back(JsonStringMember(*e, "name"));
    heads.push_back(e->FindString("head") ? *e->FindString("head") : "<none>");
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Newer.md", "Newer.mhtml", "Older.md"}))
      << replies[0];
  EXPECT_EQ(heads, (std::vector<std::string>{"the newer note", "<none>", front + "the older note"}));
  EXPECT_EQ(replies[1], R"({"data":")" + Base64Encode("newer") + R"(","eof":false})");
  EXPECT_EQ(replies[2], R"({"data":"","eof":true})");
  EXPECT_EQ(replies[3], R"({"error":"not_found"})") << "the link is not followed";
  EXPECT_EQ(replies[4], R"({"basename":"Older 2"})") << "the taken name gets a number";
  EXPECT_EQ(replies[5], R"({"ok":true})");
  EXPECT_EQ(replies[6], R"({"basename":"Gone"})") << "a missing item keeps its name";
  EXPECT_EQ(Names(folder_),
            (std::set<std::string>{"Older 2.md", "Older 2.mhtml", "Shouty.MD", "other.txt",
                                   ".dot.md", "Hidden.md", "Link.md"}));
  EXPECT_EQ(ixo_test::ReadFileBytes(folder_ + L"\\Older 2.mhtml"), "From: <Saved by Blink>");
  EXPECT_EQ(ixo_test::ReadFileBytes(secret), "secret");
}

// Undo leaves an item alone once the user highlighted in it, and bins one
// that has none, also when only its webpage copy is left.
TEST_F(CoordinatorFolioTest, UndoKeepsAnItemThatHasHighlightsAndBinsOneWithout) {
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  const std::string note = "# Kept\n\n## Highlights\n\n### Highlight 1\n> a line\n";
  const std::string stamp = std::to_string(GetTickCount64());
  ixo_test::WriteFileBytes(folder_ + L"\\Kept.md", note);
  ixo_test::WriteFileBytes(folder_ + L"\\Kept.mhtml", "copy");
  ixo_test::WriteFileBytes(folder_ + L"\\Copy only " + Utf8ToWide(stamp) + L".mhtml", "copy");
  Script({
      R"({"on":"ping","send":"saveForLater.toast","payload":"{\"titleKey\":\"alreadySaved\",\"undoBasename\":\"Kept\"}"})",
      R"({"on":"pong","send":"saveForLater.toast","payload":"{\"titleKey\":\"savedWithoutWebpage\",\"undoBasename\":\"Copy only )" +
          stamp + R"(\"}"})",
  });
  OpenShell(Serve("/kept", "<!doctype html><title>Kept</title><body>kept</body>"), "Kept");
  for (const char* stimulus : {"ping", "pong"}) {
    SCOPED_TRACE(stimulus);
    ASSERT_TRUE(engine_.SendToExtension(stimulus, "{}"));
    ASSERT_TRUE(PumpUntil([&] { return CurrentToast() && CurrentToast()->has_action_button(); },
                          5000));
    ClickToastAction();
    ASSERT_TRUE(PumpUntil([&] { return !CurrentToast() || CurrentToast()->closing(); }, 5000))
        << "the toast gives way after its action";
  }
  ASSERT_TRUE(PumpUntil([&] { return Names(folder_).size() == 2; }, 5000));
  EXPECT_EQ(Names(folder_), (std::set<std::string>{"Kept.md", "Kept.mhtml"}));
  EXPECT_EQ(ixo_test::ReadFileBytes(folder_ + L"\\Kept.md"), note);
}

// The application menu's Open Folio, clicked, opens the companion
// extension's library page in a new tab of the window.
TEST_F(CoordinatorFolioTest, OpenFolioInTheApplicationMenuOpensTheLibraryPage) {
  // An item saved before: its note with front matter and its webpage copy.
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  ixo_test::WriteFileBytes(folder_ + L"\\Lentil soup.md",
                           "---\ntitle: \"Lentil <soup>\"\nurl: https://recipes.test/lentils\n"
                           "saved: 2026-11-02T10:00:00Z\n---\n\n# Lentil <soup>\n\nSimmer for twenty minutes.\n");
  ixo_test::WriteFileBytes(folder_ + L"\\Lentil soup.mhtml", "From: <Saved by Blink>");
  OpenShell(Serve("/start", "<!doctype html><title>Start</title><body>start</body>"), "Start");
  IxoShellLayout layout{};
  shell_->ComputeLayout(&layout, true);
  RECT button = ChromeButtonRect(layout, 5, shell_->hosts()->sidebar_view());
  ASSERT_FALSE(IsRectEmpty(&button));
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
  const POINT press{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  std::atomic<bool> done{false};
  std::string failure;
  std::thread user([&] {
    ixo_test::RunXdotool(L"mousemove " + At(press) + L" click 1");
    HMENU root = nullptr;
    HWND popup = nullptr;
    const uint64_t end = GetTickCount64() + 5000;
    while (GetTickCount64() < end && !root) {
      popup = FindWindowW(L"#32768", nullptr);
      if (popup && IsWindowVisible(popup)) {
        root = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        if (root && GetMenuItemCount(root) == 0) root = nullptr;
      }
      Sleep(30);
    }
    int index = -1;
    for (int i = 0; root && i < GetMenuItemCount(root); ++i) {
      if (GetMenuItemID(root, i) == 1103) index = i;
    }
    RECT item{};
    if (index < 0 || !GetMenuItemRect(nullptr, root, index, &item)) {
      failure = "no Open Folio in the application menu";
      if (popup) PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    } else if (!ixo_test::WaitUntilShownWhole(popup)) {
      failure = "the application menu never showed whole";
      PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
      RECT box{};
      GetWindowRect(popup, &box);
      ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\folio_app_menu.png");
      ixo_test::RunXdotool(L"mousemove " + At({(item.left + item.right) / 2,
                                               (item.top + item.bottom) / 2}) + L" click 1");
    }
    done = true;
  });
  const uint64_t end = GetTickCount64() + 15000;
  while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  user.join();
  ASSERT_EQ(failure, "");
  const std::string library = std::string("chrome-extension://") + kCompanion + "/library.html";
  TabId shown = 0;
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (const auto& tab : engine_.FindWindow(window_)->tabs) {
          if (tab.url == library && tab.title == "Folio" && !tab.loading) shown = tab.id;
        }
        return shown != 0;
      },
      kPageTimeoutMs))
      << "the library page opened and shows the library";
  ASSERT_NE(shown, 0);
  // The library lists the item from the folder, as the extension's page does.
  std::string text;
  engine_.chromium()->Evaluate(
      shown, "document.body.innerText + '|' + (document.querySelector('li a') || {}).href",
      [&](bool ok, const std::string& value) { text = ok ? value : "failed"; });
  ASSERT_TRUE(PumpUntil([&] { return !text.empty(); }, 10000));
  EXPECT_NE(text.find("Lentil <soup>"), std::string::npos) << text;
  EXPECT_NE(text.find("Simmer for twenty minutes."), std::string::npos) << text;
  EXPECT_NE(text.find("webpage copy"), std::string::npos) << text;
  EXPECT_NE(text.find("|https://recipes.test/lentils"), std::string::npos) << text;
  ASSERT_TRUE(PumpUntil([&] { return engine_.chromium()->FrameCount(shown) > 0; }, 10000));
  Screenshot(L"folio_library.png");
}

// The note is renamed while its webpage copy is still being written: the
// copy lands beside the renamed note, not under the old name.
TEST_F(CoordinatorFolioTest, AWebpageCopyWrittenWhileItsNoteIsRenamedFollowsTheNote) {
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  ixo_test::WriteFileBytes(folder_ + L"\\Trip.md", "note");
  Script({
      R"({"on":"ping","send":"saveForLater.fs.writeBegin","payload":"{\"name\":\"Trip.mhtml\"}"})",
      R"({"on":"reply:saveForLater.fs.writeBegin","send":"saveForLater.fs.rename","payload":"{\"from\":\"Trip\",\"to\":\"Journey\"}"})",
      R"({"on":"reply:saveForLater.fs.rename","send":"saveForLater.fs.writeChunk","payload":"{\"token\":\"{{token}}\",\"data\":\"Y29weQ==\"}"})",
      R"({"on":"reply:saveForLater.fs.writeChunk","send":"saveForLater.fs.writeEnd","payload":"{\"token\":\"{{token}}\"}"})",
  });
  ASSERT_TRUE(engine_.SendToExtension("ping", "{}"));
  ASSERT_TRUE(PumpUntil([&] { return !Answers("saveForLater.fs.writeEnd").empty(); }, 10000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_NE(Answers("saveForLater.fs.rename")[0].find("Journey"), std::string::npos);
  EXPECT_NE(Answers("saveForLater.fs.writeEnd")[0].find("ok\\\":true"), std::string::npos)
      << Answers("saveForLater.fs.writeEnd")[0];
  EXPECT_EQ(Names(folder_), (std::set<std::string>{"Journey.md", "Journey.mhtml"}));
  EXPECT_EQ(ixo_test::ReadFileBytes(folder_ + L"\\Journey.mhtml"), "copy");
}

// Whatever the extension names, the broker stays inside the Folio folder,
// and only the companion extension is served at all.
TEST_F(CoordinatorFolioTest, TheBrokerRefusesEveryNameOutsideTheFolderAndEveryOtherSender) {
  const std::wstring outside = folder_root_.Child(L"outside.md");
  ixo_test::WriteFileBytes(outside, "secret");
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  ixo_test::WriteFileBytes(folder_ + L"\\kept.md", "kept");
  const std::string outside_utf8 = WideToUtf8(outside);
  std::string outside_json;
  for (char c : outside_utf8) outside_json += c == '\\' ? std::string("\\\\\\\\") : std::string(1, c);
  const std::vector<std::string> names = {
      "..\\\\\\\\outside.md", "../outside.md", outside_json, "\\\\\\\\\\\\\\\\server\\\\\\\\share\\\\\\\\x.md",
      "C:outside.md", "kept.md:stream.md", "CON.md", "nul.mhtml", "com1.md", "..md",
      ".hidden.md", "kept.MD", "kept.txt", "sub/kept.md", ""};
  std::vector<std::string> rules;
  for (const std::string& name : names) {
    rules.push_back(R"({"on":"ping","send":"saveForLater.fs.read","payload":"{\"name\":\")" + name + R"(\"}"})");
    rules.push_back(R"({"on":"ping","send":"saveForLater.fs.writeText","payload":"{\"name\":\")" + name + R"(\",\"text\":\"owned\"}"})");
  }
  rules.push_back(R"({"on":"ping","send":"saveForLater.fs.rename","payload":"{\"from\":\"kept\",\"to\":\"..\\\\outside\"}"})");
  rules.push_back(R"({"on":"ping","send":"saveForLater.delete","payload":"{\"basename\":\"..\\\\outside\"}"})");
  rules.push_back(R"({"on":"ping","send":"saveForLater.fs.writeBegin","payload":"{\"name\":\"../outside.mhtml\"}"})");
  // Another extension, with a name that would be fine.
  rules.push_back(R"({"on":"ping","send":"saveForLater.fs.writeText","sender":"abcdefghijklmnopabcdefghijklmnop","payload":"{\"name\":\"other.md\",\"text\":\"x\"}"})");
  rules.push_back(R"({"on":"ping","send":"saveForLater.getArmed","sender":"MKAHBBKBLJODHAANKKNEHCCJIPAKCDLC","payload":"{}"})");
  // The companion itself, for comparison.
  rules.push_back(R"({"on":"ping","send":"saveForLater.fs.read","payload":"{\"name\":\"kept.md\"}"})");
  Script(rules);
  ASSERT_TRUE(engine_.SendToExtension("ping", "{}"));
  ASSERT_TRUE(PumpUntil([&] { return engine_.companion_pending().empty() &&
                                      engine_.extension_replies().size() >= rules.size(); },
                        10000))
      << engine_.extension_replies().size() << " of " << rules.size() << " answered";
  // Handles go out in the order of the rules; answers come as they are ready.
  std::map<int64_t, std::string> by_handle;
  for (const auto& reply : engine_.extension_replies()) by_handle[reply.handle] = reply.text;
  ASSERT_EQ(by_handle.size(), rules.size());
  std::vector<std::string> replies;
  for (const auto& [handle, text] : by_handle) replies.push_back(text);
  for (size_t i = 0; i + 3 < rules.size(); ++i) {
    EXPECT_EQ(replies[i], R"({"error":"invalid"})") << rules[i];
  }
  EXPECT_EQ(replies[rules.size() - 3], R"({"error":"unavailable"})") << "another extension";
  EXPECT_EQ(replies[rules.size() - 2], R"({"armed":false,"enabled":false})") << "a look-alike id";
  EXPECT_EQ(replies[rules.size() - 1], R"({"data":"a2VwdA==","eof":true})") << "the companion";
  EXPECT_EQ(ixo_test::ReadFileBytes(outside), "secret");
  EXPECT_EQ(Names(folder_root_.path()), (std::set<std::string>{"Saved pages", "outside.md"}));
  EXPECT_EQ(Names(folder_), (std::set<std::string>{"kept.md"}));
}

// A toast offering a note: the button clicked, the note typed into the
// prompt, and the extension gets it and writes it into the item.
TEST_F(CoordinatorFolioTest, TheAddNoteToastAsksForTheNoteAndHandsItToTheExtension) {
  Script({
      R"({"on":"ping","send":"saveForLater.toast","payload":"{\"titleKey\":\"saved\",\"noteBasename\":\"Trip\",\"noteBlock\":\"---\\ntitle: Trip\\n---\\n\"}"})",
      R"({"on":"saveForLater.addNote","send":"saveForLater.fs.writeText","payload":"{\"name\":\"{{basename}}.md\",\"text\":\"{{block}}{{note}}\\n\"}"})",
  });
  OpenShell(Serve("/trip", "<!doctype html><title>Trip</title><body>trip</body>"), "Trip");
  ASSERT_TRUE(engine_.SendToExtension("ping", "{}"));
  ASSERT_TRUE(PumpUntil([&] { return CurrentToast() && CurrentToast()->has_action_button(); },
                        5000));
  Screenshot(L"folio_add_note_toast.png");
  struct Typist {
    std::thread thread;
  } typist;
  SetPromptObserverForTesting(
      [](IxoPrompt* prompt, void* context) {
        // The prompt runs its own loop: a person types into it meanwhile,
        // once it shows whole with the keys in its field.
        const HWND window = prompt->Hwnd();
        const HWND field = prompt->body_control();
        static_cast<Typist*>(context)->thread = std::thread([window, field] {
          const DWORD thread = GetWindowThreadProcessId(window, nullptr);
          if (!ixo_test::WaitUntilShownWhole(window, ixo_test::kStateWaitMs) ||
              !PollUntil([&] {
                GUITHREADINFO info{};
                info.cbSize = sizeof(info);
                return GetGUIThreadInfo(thread, &info) && info.hwndFocus == field;
              })) {
            return;
          }
          ixo_test::RunXdotool(L"type --delay 40 '  pack the tent  '");
          PollUntil([&] {
            wchar_t text[64] = {};
            GetWindowTextW(field, text, 64);
            return std::wstring(text) == L"  pack the tent  ";
          });
          std::wstring shot = ixo_test::ExeDir() + L"\\folio_add_note_prompt.png";
          if (shot.rfind(L"Z:", 0) == 0) shot = shot.substr(2);
          for (wchar_t& c : shot) c = c == L'\\' ? L'/' : c;
          ixo_test::RunUnixShell(L"import -window root '" + shot + L"'");
          ixo_test::RunXdotool(L"key Return");
        });
      },
      &typist);
  ClickToastAction();
  ASSERT_TRUE(PumpUntil([&] { return !Answers("saveForLater.fs.writeText").empty(); }, 15000))
      << "the note reached the extension, which wrote it";
  if (typist.thread.joinable()) typist.thread.join();
  ASSERT_EQ(Received("saveForLater.addNote").size(), 1u);
  const std::string sent = Received("saveForLater.addNote")[0];
  EXPECT_NE(sent.find("\\\"basename\\\":\\\"Trip\\\""), std::string::npos) << sent;
  EXPECT_EQ(ixo_test::ReadFileBytes(folder_ + L"\\Trip.md"),
            "---\ntitle: Trip\n---\n**Note:** pack the tent\n");
}

// Quitting while a slow file job runs: the coordinator's Folio goes only once
// the job, which posts its completion through the service, has ended.
TEST(CoordinatorFolioShutdownTest, ASlowJobEndsBeforeTheServiceIsFreed) {
  ScopedLogCapture log;
  auto built = std::make_unique<BuiltInCoordinator>();
  ASSERT_TRUE(built->started());
  auto* folio = dynamic_cast<IxoFolio*>(&built->coordinator().services().folio());
  ASSERT_NE(folio, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> running{false};
  std::atomic<bool> job_done{false};
  std::atomic<bool> destroyed{false};
  std::atomic<bool> done_before_destroyed{false};
  folio->PostJob([&, folio] {
    running = true;
    WaitForSingleObject(release, INFINITE);
    folio->PostToUi([] {});
    job_done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return running.load(); }, 5000));
  // Released once the shutdown says it waits (or, failing that, once it is over).
  std::thread releaser([&] {
    const uint64_t end = GetTickCount64() + 60000;
    while (GetTickCount64() < end && !destroyed &&
           log.Text().find("[Folio] shutdown waits for a running job") == std::string::npos) {
      Sleep(20);
    }
    SetEvent(release);
  });
  built.reset();
  done_before_destroyed = job_done.load();
  destroyed = true;
  releaser.join();
  CloseHandle(release);
  EXPECT_TRUE(done_before_destroyed) << "the service was freed while its job still ran";
}

// The companion's toast of a save whose note can be added: over the window
// in front, with its action; once a sign-out hid the window, none stands
// over the gate, where its note prompt would write into the signed-out
// session's Folio.
TEST_F(CoordinatorFolioTest, ASaveToastLandingBehindTheGateIsNotShown) {
  Script({
      R"({"on":"ping","send":"saveForLater.toast","payload":"{\"titleKey\":\"saved\",\"noteBasename\":\"Trip\",\"noteBlock\":\"---\\ntitle: Trip\\n---\\n\"}"})",
  });
  OpenShell(Serve("/gate-trip", "<!doctype html><title>Trip</title><body>trip</body>"), "Trip");
  const auto shown = [] { return CurrentToast() && IsWindowVisible(CurrentToast()->Hwnd()); };
  ASSERT_TRUE(engine_.SendToExtension("ping", "{}"));
  ASSERT_TRUE(PumpUntil([&] { return shown() && CurrentToast()->has_action_button(); }, 5000))
      << "in front, the save is told";
  EXPECT_EQ(GetWindow(CurrentToast()->Hwnd(), GW_OWNER), hwnd_);
  CurrentToast()->Destroy();

  coordinator_.set_access_mode_for_testing(2);
  coordinator_.account().SignOut();
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsWindowVisible(hwnd_); },
                                     "the window to go behind the gate"));
  const size_t answered = Answers("saveForLater.toast").size();
  ASSERT_TRUE(engine_.SendToExtension("ping", "{}"));
  ASSERT_TRUE(PumpUntil([&] { return Answers("saveForLater.toast").size() > answered; }, 5000))
      << "the companion's toast reached the client";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(shown()) << "a toast stands over the gate";
}

// A window watching an agent's task shows the task's browser, lent to it, in
// the agent's profile. Open Folio picked from that window's application menu
// is the person's: the library opens in the window's own browser, the watch
// ended first, never as a tab of the agent's task.
TEST(CoordinatorFolioWatchTest, OpenFolioInAWindowWatchingATaskOpensInItsOwnBrowser) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  coordinator.set_access_mode_for_testing(2);
  const WindowId own = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Start",
                                                           "https://start.example/");
  IxoShellWindow* shell = ShellInFront(coordinator, own);
  ASSERT_NE(shell, nullptr) << "the window did not come to the front";
  const std::string own_space = shell->CurrentSpaceId();
  const WindowId task_window = WatchNewAgentTaskIn(coordinator, shell, "folio-task");
  ASSERT_GT(task_window, 0) << "the agent's task was not handed into the window";
  SetForegroundWindow(shell->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));

  const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
  POINT menu{(layout.appMenu.left + layout.appMenu.right) / 2,
             (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(shell->window_handle(), &menu);
  ASSERT_EQ(ClickAndPickMenuPath(menu, 1, {I18nString("appMenu.openFolio")}), "");
  const std::string library = std::string("chrome-extension://") + kCompanion + "/library.html";
  const auto shows_library = [&](WindowId window) {
    const auto* model = built.engine().FindWindow(window);
    return model && std::any_of(model->tabs.begin(), model->tabs.end(),
                                [&](const auto& tab) { return tab.url == library; });
  };
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shows_library(own) || shows_library(task_window); }, "the library to open"));
  EXPECT_TRUE(shows_library(own)) << "the library is not in the window's own browser";
  EXPECT_FALSE(shows_library(task_window)) << "the library opened in the agent's browser";
  EXPECT_TRUE(WatchEndedInto(coordinator, shell, own_space, task_window))
      << "the watch went on under the library";
}

}  // namespace
}  // namespace ixo_client
