// The import window and the coordinator's import: chosen from the real app
// menu of the coordinator's own shell window, driven by real clicks over
// profiles Debian's Chromium wrote, its bookmarks landing in the Space's
// database; the automation's answers; and the coordinator's run of sources,
// failures, locked cookie stores and telemetry over the stand-in engine.
// Screenshots land beside the test program as import-window*.png.
#include "ixo_import_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_kill_at_step.h"
#include "common/ixo_late_prompt.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "common/ixo_when_window_shows.h"
#include "ixo_app_menu.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_command_ids.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_import_controller.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_feedback_files.h"
#include "ixo_i18n.h"
#include "ixo_import_disk.h"
#include "ixo_json_reader.h"
#include "ixo_local_store.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_space_kinds.h"
#include "ixo_tab_rows.h"
#include "sqlite3.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 6000) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(30);
  return done();
}

void Screenshot(HWND window, const wchar_t* name) {
  ASSERT_TRUE(PumpUntil(
      [&] { return ixo_test::IsShownWhole(window) && !GetUpdateRect(window, nullptr, FALSE); },
      10000))
      << "the window never showed painted before " << name;
  RECT area{};
  GetWindowRect(window, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
}

// A real click at the middle of the import window's control `id`; answers
// whether it clicked and `done`, what the click drives, then held.
bool ClickControl(IxoImportWindow* window, int id, const std::function<bool()>& done) {
  const HitRect* hit = window->FindHitRect(id);
  if (!hit) return false;
  POINT at{(hit->bounds.left + hit->bounds.right) / 2, (hit->bounds.top + hit->bounds.bottom) / 2};
  ClientToScreen(window->Hwnd(), &at);
  const bool clicked = ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                            std::to_wstring(at.y) + L" click 1");
  return clicked && PumpUntil(done, 10000);
}

int RowOf(const IxoImportWindow& window, IxoImportKind kind) {
  for (size_t i = 0; i < window.rows().size(); ++i) {
    if (window.rows()[i].source == kind) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> Titles(const std::vector<LocalStoreTabRow>& rows) {
  std::vector<std::string> titles;
  for (const LocalStoreTabRow& row : rows) titles.push_back(row.title);
  return titles;
}

// Holds a file open the way a running browser holds its cookie store.
class HeldFile {
 public:
  explicit HeldFile(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Answers every prompt with `answer` and keeps what it asked.
struct PromptScript {
  int answer = 0;
  std::vector<std::wstring> titles;
  std::vector<std::wstring> messages;
  static void See(IxoPrompt* prompt, void* context) {
    auto* s = static_cast<PromptScript*>(context);
    s->titles.push_back(prompt->spec().title);
    s->messages.push_back(prompt->spec().message);
    prompt->Finish(s->answer);
  }
};

// --- The window over the coordinator's own neighbours ----------------------------

class IxoImportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = LocalAppData();
    ASSERT_FALSE(base_.empty());
    RemoveImportSources(base_);
    chrome_ = LayOutChromiumProfiles(base_, L"\\Google\\Chrome\\User Data");
    ASSERT_FALSE(chrome_.empty());
  }
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    if (IxoImportWindow* open = IxoImportWindow::Current()) DestroyWindow(open->Hwnd());
    EXPECT_TRUE(PumpUntil([] { return IxoImportWindow::Current() == nullptr; }, 10000))
        << "the import window never closed";
    RemoveImportSources(base_);
  }
  IxoShellWindow* ForegroundShell(BuiltInCoordinator& built) {
    const auto window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                            "Page", "https://page.test/");
    IxoShellWindow* shell = nullptr;
    PumpUntil(
        [&] {
          shell = dynamic_cast<IxoShellWindow*>(built.coordinator().shell_table().FindByKey(window));
          return shell && IsWindowVisible(shell->window_handle());
        },
        10000);
    if (!shell || !shell->window_handle()) return nullptr;
    SetWindowPos(shell->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell->window_handle());
    if (!PumpUntil([&] { return GetForegroundWindow() == shell->window_handle(); }, 10000)) {
      return nullptr;
    }
    return shell;
  }
  // The window the coordinator opens for its foreground shell window.
  IxoImportWindow* OpenedByTheCoordinator(BuiltInCoordinator& built) {
    if (!built.started() || !ForegroundShell(built)) return nullptr;
    built.coordinator().import_controller().import().OpenImportWindow();
    return Shown();
  }
  // The window a real click on the shell's app menu and its import entry opens.
  static IxoImportWindow* PickedFromTheMenuOf(IxoShellWindow* shell) {
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    POINT menu{(layout.appMenu.left + layout.appMenu.right) / 2,
               (layout.appMenu.top + layout.appMenu.bottom) / 2};
    ClientToScreen(shell->window_handle(), &menu);
    const std::string picked = ClickAndPickMenuPath(
        menu, 1, {I18nString("appMenu.moreTools"), I18nString("appMenu.importFromBrowser")});
    EXPECT_EQ(picked, "");
    return picked.empty() ? Shown() : nullptr;
  }
  static IxoImportWindow* Shown() {
    if (!PumpUntil([] {
          return IxoImportWindow::Current() && IsWindowVisible(IxoImportWindow::Current()->Hwnd());
        })) {
      return nullptr;
    }
    return IxoImportWindow::Current();
  }

  std::wstring base_;
  std::wstring chrome_;
};

// The engine's import requests among what it was handed, in order.
std::vector<std::string> ImportsAskedOf(BuiltInCoordinator& built) {
  std::vector<std::string> imports;
  for (const std::string& h : built.engine().handoffs()) {
    if (h.find("StartBrowserImport") != std::string::npos) imports.push_back(h);
  }
  return imports;
}

TEST_F(IxoImportWindowTest, TheMenuOpensItAndRealClicksImportChromesBookmarksIntoTheSpace) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoShellWindow* shell = ForegroundShell(built);
  ASSERT_NE(shell, nullptr);
  IxoImportWindow* window = PickedFromTheMenuOf(shell);
  ASSERT_NE(window, nullptr);
  // The window is titled with the menu entry's text.
  const std::wstring entry = I18nString("appMenu.importFromBrowser");
  ASSERT_EQ(entry.back(), L'\x2026');
  wchar_t title[256] = {};
  GetWindowTextW(window->Hwnd(), title, 256);
  EXPECT_EQ(std::wstring(title), entry);

  // Chrome is found with the two profiles Chromium made; Edge and Brave are
  // not installed; the file row is always there.
  ASSERT_EQ(window->rows().size(), 2u);
  const int chrome = RowOf(*window, IxoImportKind::kChrome);
  ASSERT_EQ(chrome, 0);
  EXPECT_EQ(window->rows()[1].source, IxoImportKind::kFile);
  ASSERT_EQ(window->rows()[chrome].profiles.size(), 2u);
  EXPECT_EQ(window->rows()[chrome].profiles[0].directory, "Default");
  EXPECT_FALSE(ImportRowChoiceLabel(window->rows()[chrome]).empty()) << "two profiles: a picker";
  EXPECT_NE(window->FindHitRect(2000 + chrome), nullptr);
  const IxoImportTarget target = window->target();
  EXPECT_FALSE(target.spaceId.empty());
  EXPECT_GT(target.windowId, 0);
  ASSERT_NE(window->FindHitRect(5000), nullptr);
  EXPECT_FALSE(window->FindHitRect(5000)->enabled) << "nothing chosen yet";
  Screenshot(window->Hwnd(), L"import-window.png");

  const auto chosen = [&](IxoImportDataType type) {
    return window->rows()[chrome].types.count(type) > 0;
  };
  ASSERT_TRUE(ClickControl(window, 1000 + chrome, [&] { return window->expanded() == chrome; }));
  EXPECT_EQ(window->expanded(), chrome);
  ASSERT_TRUE(ClickControl(window, 3000 + 10 * chrome + 0,
                           [&] { return chosen(IxoImportDataType::kBookmarks); }));
  ASSERT_TRUE(ClickControl(window, 3000 + 10 * chrome + 1,
                           [&] { return chosen(IxoImportDataType::kHistory); }));
  EXPECT_EQ(window->rows()[chrome].types,
            (std::set<IxoImportDataType>{IxoImportDataType::kBookmarks,
                                         IxoImportDataType::kHistory}));
  EXPECT_NE(window->FindHitRect(8000 + chrome), nullptr) << "history on: its limit picker";
  EXPECT_TRUE(window->FindHitRect(5000)->enabled);
  Screenshot(window->Hwnd(), L"import-window-chrome.png");

  ASSERT_TRUE(ClickControl(window, 5000, [] { return IxoImportWindow::Current() == nullptr; }));
  ASSERT_TRUE(PumpUntil([] { return IxoImportWindow::Current() == nullptr; }))
      << "a clean import closes the window";
  const std::vector<std::string> imports = ImportsAskedOf(built);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0],
            "{\"op\":\"StartBrowserImport\",\"browser\":\"chrome\",\"profile\":\"Default\","
            "\"items\":\"favorites,history,history_limit=2000\"}");

  // What Chromium's bookmarks file holds is now the Space's, read back from
  // the database file by a store of its own.
  LocalStore store(LocalStoreHooks{UnixTimeMs, nullptr});
  ASSERT_EQ(store.Open(built.coordinator().local_store().directory()), 0);
  const std::vector<LocalStoreTabRow> top =
      ListFolderRows(store, target.profile, target.spaceId, "", RowFaviconForm::kNone);
  const LocalStoreTabRow* folder = nullptr;
  for (const LocalStoreTabRow& row : top) {
    if (row.title == "Imported From Google Chrome") folder = &row;
  }
  ASSERT_NE(folder, nullptr) << testing::PrintToString(Titles(top));
  const std::vector<LocalStoreTabRow> inside =
      ListFolderRows(store, target.profile, target.spaceId, folder->id, RowFaviconForm::kNone);
  EXPECT_EQ(Titles(inside),
            (std::vector<std::string>{"Imported Page One", "Reading", "Elsewhere"}));
  ASSERT_EQ(inside.size(), 3u);
  EXPECT_EQ(Titles(ListFolderRows(store, target.profile, target.spaceId, inside[1].id,
                                  RowFaviconForm::kNone)),
            std::vector<std::string>{"Imported Page Two"});
}

// With two of the user's windows, the one in front is the one asked in: the
// import targets its engine window and the window is owned by it, not by the
// first window of the table.
TEST_F(IxoImportWindowTest, OfTwoWindowsTheOneInFrontGetsTheImport) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoShellWindow* first = ForegroundShell(built);
  IxoShellWindow* second = first ? ForegroundShell(built) : nullptr;
  ASSERT_NE(second, nullptr) << "two windows, the second in front";
  ASSERT_NE(first, second);
  ASSERT_EQ(built.coordinator().shell_table().FirstLive(), first)
      << "the window behind is the table's first";
  IxoImportWindow* window = PickedFromTheMenuOf(second);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->target().windowId, second->ActiveBrowserId());
  EXPECT_NE(window->target().windowId, first->ActiveBrowserId());
  EXPECT_EQ(window->target().spaceId, second->CurrentSpaceId());
  EXPECT_EQ(GetWindow(window->Hwnd(), GW_OWNER), second->window_handle());
}

// A window watching an agent's task shows the task's browser, lent to it, in
// the agent's profile. The person's import, picked from that window's menu,
// is theirs: it targets the window's own Space and browser, never the
// agent's, and the watch ends first, the agent keeping its browser.
TEST_F(IxoImportWindowTest, AWindowWatchingATaskImportsIntoItsOwnSpace) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  coordinator.set_access_mode_for_testing(2);
  IxoShellWindow* shell = ForegroundShell(built);
  ASSERT_NE(shell, nullptr);
  const std::string own_space = shell->CurrentSpaceId();
  const ixo_framework::WindowId own_browser = shell->ActiveBrowserId();
  const int64_t task_window = WatchNewAgentTaskIn(coordinator, shell, "import-watch");
  ASSERT_GT(task_window, 0) << "the agent's task was not handed into the window";
  ASSERT_NE(shell->ActiveBrowserId(), own_browser);
  SetForegroundWindow(shell->window_handle());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == shell->window_handle(); }, 10000));

  IxoImportWindow* window = PickedFromTheMenuOf(shell);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->target().windowId, own_browser) << "the import goes through the agent's browser";
  EXPECT_EQ(window->target().spaceId, own_space);
  EXPECT_EQ(window->target().profile, "Default");
  EXPECT_EQ(GetWindow(window->Hwnd(), GW_OWNER), shell->window_handle());
  EXPECT_TRUE(WatchEndedInto(coordinator, shell, own_space, task_window))
      << "the watch went on under the import";
  Screenshot(window->Hwnd(), L"import-window-watching.png");
  DestroyWindow(window->Hwnd());
  ASSERT_TRUE(PumpUntil([] { return IxoImportWindow::Current() == nullptr; }, 10000));
}

// A window made before the user's that is not the user's to import into:
// answers its shell window id, 0 when it could not be made.
int64_t MakeAgentWindowFirst(BuiltInCoordinator& built) {
  return OpenAgentTaskWindow(built.coordinator(), "import-task", "codex");
}

// The incognito window of a window since closed.
int64_t MakeIncognitoWindowFirst(BuiltInCoordinator& built) {
  IxoCoordinator& coordinator = built.coordinator();
  const auto opener = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                          "Opener", "https://opener.test/");
  if (!PumpUntil([&] { return coordinator.shell_table().FindByKey(opener) != nullptr; })) return 0;
  const int64_t opener_id = coordinator.shell_table().IdForKey(opener).value_or(0);
  // The app menu's New Incognito Window: the engine's command for the window.
  if (!built.engine().ExecuteCommand(opener, 34001)) return 0;
  int64_t incognito = 0;
  PumpUntil([&] {
    for (const auto& [id, entry] : coordinator.shell_table().shells()) {
      if (entry.shell && entry.shell->window_handle() && coordinator.shell_table().IsIncognito(id))
        incognito = id;
    }
    return incognito != 0;
  });
  if (incognito == 0) return 0;
  PostMessageW(coordinator.shell_table().Find(opener_id)->window_handle(), WM_CLOSE, 0, 0);
  if (!PumpUntil([&] { return coordinator.shell_table().Find(opener_id) == nullptr; }, 10000)) {
    return 0;
  }
  return incognito;
}

struct FirstWindowCase {
  const char* name;
  int64_t (*make_first)(BuiltInCoordinator& built);
};

// With no browser window in front, the import goes to the user's window even
// when an agent's or an incognito window comes before it: neither is refused
// for an import nobody asked for in it.
TEST_F(IxoImportWindowTest, WithNoBrowserWindowInFrontTheImportTargetsTheUsersWindow) {
  const FirstWindowCase cases[] = {
      {"an agent's window", &MakeAgentWindowFirst},
      {"an incognito window", &MakeIncognitoWindowFirst},
  };
  for (const FirstWindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltInCoordinator built;
    ASSERT_TRUE(built.started());
    IxoCoordinator& coordinator = built.coordinator();
    PromptScript prompts;
    SetPromptObserverForTesting(&PromptScript::See, &prompts);
    const int64_t first = c.make_first(built);
    ASSERT_GT(first, 0) << "the first window was not made";
    const auto window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                            "Page", "https://page.test/");
    ASSERT_TRUE(PumpUntil([&] { return coordinator.shell_table().FindByKey(window) != nullptr; }));
    IxoHostedShell* user = coordinator.shell_table().FindByKey(window);
    ASSERT_LT(first, *coordinator.shell_table().IdForKey(window)) << "the other window is first";

    // Another program's window in front.
    HWND other = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE, 600, 500, 200,
                                 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other; }));
    const std::optional<base::DictValue> reply = ParseJsonDict(
        coordinator.services().control_dispatcher().RunVerbText("agentSpace.import.open", "{}", 0,
                                                                0),
        0, 200);
    IxoImportWindow* opened = Shown();
    DestroyWindow(other);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->FindBool("open"), true);
    EXPECT_TRUE(prompts.titles.empty()) << "refused: " << WideToUtf8(prompts.titles.front());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->target().spaceId, user->CurrentSpaceId());
    EXPECT_EQ(opened->target().windowId, window);
    EXPECT_EQ(GetWindow(opened->Hwnd(), GW_OWNER), user->window_handle());
    SetPromptObserverForTesting(nullptr, nullptr);
    DestroyWindow(opened->Hwnd());
    ASSERT_TRUE(PumpUntil([] { return IxoImportWindow::Current() == nullptr; }, 10000));
  }
}

TEST_F(IxoImportWindowTest, AutomationAnswersEachActionsCodeAndAFailedFileEndsInItsPhase) {
  BuiltInCoordinator built;
  IxoImportWindow* window = OpenedByTheCoordinator(built);
  ASSERT_NE(window, nullptr);
  const std::wstring folder = ixo_test::ExeDir();
  const std::wstring not_bookmarks = folder + L"\\import-not-bookmarks.json";
  ixo_test::WriteFileBytes(not_bookmarks, "no bookmarks in here");
  const std::string file = WideToUtf8(not_bookmarks);

  struct Case {
    const char* action;
    std::string value;
    const char* code;
  };
  const Case cases[] = {
      {"profile", "chrome:1", ""},
      {"profile", "chrome:2", "invalid_value"},
      {"profile", "chrome:x", "invalid_value"},
      {"profile", "chrome:", "invalid_value"},
      {"profile", "chrome", "invalid_value"},
      {"profile", "Chrome:0", "invalid_value"},
      {"profile", "edge:0", "invalid_value"},  // not installed
      {"expand", "arc", "invalid_value"},
      {"expand", "chrome:ignored", ""},
      {"toggle", "chrome:bookmarks", ""},
      {"toggle", "chrome:passwords", "invalid_value"},
      {"toggle", "file:bookmarks", "invalid_value"},
      {"history", "5000", "invalid_value"},
      {"history", "all", ""},
      {"file", WideToUtf8(folder), "invalid_value"},
      {"file", file + ".missing", "invalid_value"},
      {"dance", "", "unknown_action"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window->AutomationAction(c.action, c.value), c.code) << c.action << " " << c.value;
  }
  std::optional<base::DictValue> state = ParseJsonDict(window->AutomationState(), 0, 64);
  ASSERT_TRUE(state);
  EXPECT_EQ(*state->FindString("phase"), "selecting");
  EXPECT_EQ(*state->FindString("historyLimit"), "all");
  const base::ListValue* rows = state->FindList("rows");
  ASSERT_TRUE(rows && rows->size() == 2u);
  const base::DictValue& chrome = *(*rows)[0].GetIfDict();
  EXPECT_EQ(*chrome.FindString("source"), "chrome");
  EXPECT_EQ(chrome.FindInt("selected"), 1);
  EXPECT_EQ(chrome.FindBool("expanded"), true);
  EXPECT_EQ(chrome.FindBool("configured"), true);
  ASSERT_TRUE(chrome.FindList("types") && chrome.FindList("types")->size() == 1u);
  EXPECT_EQ(chrome.FindList("choices")->size(), 2u);
  // Another profile empties the chosen data.
  EXPECT_EQ(window->AutomationAction("profile", "chrome:0"), "");
  EXPECT_TRUE(window->rows()[0].types.empty());
  EXPECT_EQ(window->AutomationAction("import", ""), "nothing_selected");

  // A file the engine cannot read fails; the window names it and only Done
  // is left, and every action but cancel is refused in that phase.
  EXPECT_EQ(window->AutomationAction("file", file), "");
  EXPECT_EQ(window->AutomationAction("import", ""), "");
  ASSERT_TRUE(PumpUntil([window] { return window->phase() == IxoImportPhase::kFailed; }));
  EXPECT_EQ(window->status(), I18nFormat("oobe.importBrowserData.progress.completedWithErrors",
                                         {L"File"}));
  ASSERT_EQ(window->buttons().size(), 1u);
  EXPECT_EQ(window->buttons()[0].id, IxoImportWindow::kDoneButton);
  for (const char* action : {"profile", "expand", "toggle", "history", "file", "import", "dance"}) {
    EXPECT_EQ(window->AutomationAction(action, "chrome:0"), "wrong_phase") << action;
  }
  Screenshot(window->Hwnd(), L"import-window-failed.png");
  // Opened again after the failure it starts over.
  built.coordinator().import_controller().import().OpenImportWindow();
  EXPECT_TRUE(PumpUntil(
      [&] {
        return IxoImportWindow::Current() == window && window->phase() == IxoImportPhase::kSelecting;
      },
      10000))
      << "opening it again never started over";
  EXPECT_EQ(IxoImportWindow::Current(), window);
  EXPECT_EQ(window->phase(), IxoImportPhase::kSelecting);
  EXPECT_TRUE(window->status().empty());
  EXPECT_TRUE(window->file().empty());
  EXPECT_EQ(window->AutomationAction("cancel", ""), "");
  EXPECT_TRUE(PumpUntil([] { return IxoImportWindow::Current() == nullptr; }));
  DeleteFileW(not_bookmarks.c_str());
}

TEST_F(IxoImportWindowTest, ARunningChromeIsAskedAboutAndTheImportGoesOnWithoutItsCookies) {
  BuiltInCoordinator built;
  IxoImportWindow* window = OpenedByTheCoordinator(built);
  ASSERT_NE(window, nullptr);
  const int chrome = RowOf(*window, IxoImportKind::kChrome);
  ASSERT_GE(chrome, 0);
  const std::vector<IxoImportDataType>& offered = window->rows()[chrome].availableTypes;
  ASSERT_NE(std::find(offered.begin(), offered.end(), IxoImportDataType::kCookies), offered.end())
      << "Chromium on Linux binds no key to its cookies";
  const auto chosen = [&](IxoImportDataType type) {
    return window->rows()[chrome].types.count(type) > 0;
  };
  ASSERT_TRUE(ClickControl(window, 1000 + chrome, [&] { return window->expanded() == chrome; }));
  ASSERT_TRUE(ClickControl(window, 3000 + 10 * chrome + 1,
                           [&] { return chosen(IxoImportDataType::kHistory); }));
  ASSERT_TRUE(ClickControl(window, 3000 + 10 * chrome + 2,
                           [&] { return chosen(IxoImportDataType::kCookies); }));
  HeldFile cookies(chrome_ + L"\\Default\\Cookies");
  ASSERT_TRUE(cookies.held());

  // Cancelled first: nothing goes to the engine and the window stays.
  PromptScript script;
  script.answer = 2;
  SetPromptObserverForTesting(&PromptScript::See, &script);
  ASSERT_TRUE(ClickControl(window, 5000, [&] { return !script.titles.empty(); }));
  ASSERT_EQ(script.titles.size(), 1u);
  EXPECT_EQ(script.titles[0],
            I18nFormat("oobe.importBrowserData.windows.cookiesLocked.title", {L"Chrome"}));
  EXPECT_EQ(window->phase(), IxoImportPhase::kSelecting);
  for (const std::string& h : built.engine().handoffs())
    EXPECT_EQ(h.find("StartBrowserImport"), std::string::npos) << h;

  // Without cookies: the rest is imported, and the window's selection keeps
  // the cookies.
  script.answer = 1;
  ASSERT_TRUE(ClickControl(window, 5000, [&] { return script.titles.size() >= 2; }));
  EXPECT_EQ(script.titles.size(), 2u);
  ASSERT_TRUE(PumpUntil([] { return IxoImportWindow::Current() == nullptr; }));
  const std::vector<std::string> imports = ImportsAskedOf(built);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_NE(imports[0].find("\"items\":\"history,history_limit=2000\""), std::string::npos)
      << imports[0];
}

// The labels of a prompt's buttons that do not fit inside their button, clear
// of its rounded corners, in the button's own font; one a line.
std::wstring LabelsWiderThanTheirButtons(HWND prompt) {
  std::wstring wider;
  for (HWND b = FindWindowExW(prompt, nullptr, L"BUTTON", nullptr); b;
       b = FindWindowExW(prompt, b, L"BUTTON", nullptr)) {
    wchar_t label[256] = {};
    GetWindowTextW(b, label, 256);
    RECT box{};
    GetClientRect(b, &box);
    HDC dc = GetDC(b);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(b, WM_GETFONT, 0, 0)));
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, label, -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(b, dc);
    const int corner = MulDiv(4, static_cast<int>(GetDpiForWindow(b)), 96);
    if (text.right - text.left > box.right - box.left - 2 * corner) {
      wider += std::wstring(label) + L"\n";
    }
  }
  return wider;
}

// The rig's import while Chrome holds its cookie store: the call leaves the
// window's thread free at once and the prompt about the running browser
// follows; the person's "import without cookies", clicked there, imports the
// rest, and only then is the call answered, with the import under way.
TEST_F(IxoImportWindowTest, TheRigsImportOfARunningChromeIsAnsweredOnceItsPromptIsAnswered) {
  BuiltInCoordinator built;
  IxoImportWindow* window = OpenedByTheCoordinator(built);
  ASSERT_NE(window, nullptr);
  const auto drive = [&](const std::string& action, const std::string& value) {
    const std::optional<base::DictValue> reply =
        ParseJsonDict(built.coordinator().services().control_dispatcher().RunVerbText(
                          "agentSpace.import.drive",
                          R"({"action":")" + action + R"(","value":")" + value + R"("})", 0, 0),
                      0, 200);
    return reply ? reply->Clone() : base::DictValue();
  };
  ASSERT_EQ(drive("expand", "chrome").FindBool("ok"), true);
  ASSERT_EQ(drive("toggle", "chrome:history").FindBool("ok"), true);
  ASSERT_EQ(drive("toggle", "chrome:cookies").FindBool("ok"), true);
  HeldFile cookies(chrome_ + L"\\Default\\Cookies");
  ASSERT_TRUE(cookies.held());

  // Answered only once the call waits on its reply: a call that waits on the
  // prompt itself never gets there, and a reply that does not wait for the
  // person's answer comes while the prompt still shows.
  const std::wstring without =
      I18nString("oobe.importBrowserData.windows.cookiesLocked.withoutCookiesButton");
  std::atomic<HWND> shown{nullptr};
  std::wstring title;
  bool pictured = false;
  std::atomic<bool> clicked{false};
  std::atomic<bool> waiting{false};
  std::wstring clipped;
  WhenWindowShows prompt(L"IxoPrompt", L"", [&](HWND found) {
    title = TitleAndPicture(found, L"import-cookies-locked.png", &pictured);
    clipped = LabelsWiderThanTheirButtons(found);
    shown = found;
    ixo_test::WaitForState([&] { return waiting.load(); }, "the call to wait on its reply");
    // Its buttons take a click once it holds the focus.
    ixo_test::WaitForFocusIn(found);
    wchar_t caption[256] = {};
    for (HWND b = FindWindowExW(found, nullptr, L"BUTTON", nullptr); b;
         b = FindWindowExW(found, b, L"BUTTON", nullptr)) {
      GetWindowTextW(b, caption, 256);
      if (without != caption) continue;
      RECT box{};
      GetWindowRect(b, &box);
      clicked = ixo_test::RunXdotool(L"mousemove " + std::to_wstring((box.left + box.right) / 2) +
                                     L" " + std::to_wstring((box.top + box.bottom) / 2) +
                                     L" click 1");
    }
    // A prompt the click did not reach is cancelled, and the test fails.
    ixo_test::WaitForState([&] { return !IsWindowVisible(found); }, "the prompt to close");
    if (IsWindow(found)) PostMessageW(found, WM_CLOSE, 0, 0);
  });
  const ULONGLONG before = GetTickCount64();
  const base::DictValue started = drive("import", "");
  EXPECT_LT(GetTickCount64() - before, 4000u) << "the call waited on the prompt";
  const std::optional<int> pending = started.FindInt("pendingReply");
  ASSERT_TRUE(pending) << "the call is answered once the person answered";
  IxoControlDispatcher& dispatcher =
      *static_cast<IxoControlDispatcherHolder&>(built.coordinator().services().control_dispatcher())
           .dispatcher();
  std::string final_text;
  std::atomic<bool> answered{false};
  bool answered_while_shown = false;
  std::thread waiter([&] {
    waiting = true;
    final_text = dispatcher.WaitPendingReply(*pending, 60000);
    const HWND open = FindWindowW(L"IxoPrompt", nullptr);
    answered_while_shown = open && IsWindowVisible(open);
    answered = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return answered.load(); }, 60000)) << "the call was not answered";
  waiter.join();
  ASSERT_NE(shown.load(), nullptr) << "no prompt followed";
  EXPECT_FALSE(IsWindow(shown.load())) << "answered while the prompt was open";
  EXPECT_FALSE(answered_while_shown) << "answered while the prompt showed";
  const std::optional<base::DictValue> final_answer = ParseJsonDict(final_text, 0, 200);
  ASSERT_TRUE(final_answer) << final_text;
  EXPECT_EQ(final_answer->FindBool("ok"), true) << final_text;
  const std::string* phase = final_answer->FindString("phase");
  EXPECT_EQ(phase ? *phase : std::string(), "importing") << final_text;

  ASSERT_TRUE(PumpUntil([&] { return IxoImportWindow::Current() == nullptr && clicked.load(); },
                        25000))
      << "the import did not finish";
  ASSERT_NE(shown.load(), nullptr) << "no prompt followed";
  EXPECT_EQ(title, I18nFormat("oobe.importBrowserData.windows.cookiesLocked.title", {L"Chrome"}));
  EXPECT_TRUE(pictured);
  // The prompt's buttons share its width equally: a longer label is cut off.
  EXPECT_EQ(clipped, L"") << "labels cut off by their buttons";
  const std::vector<std::string> imports = ImportsAskedOf(built);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_NE(imports[0].find("\"items\":\"history,history_limit=2000\""), std::string::npos)
      << imports[0];
}

// Makes the window the import is asked in private: answers its window handle,
// null when that failed.
using MakePrivate = HWND (*)(BuiltInCoordinator& built, IxoShellWindow* shell);

// The app menu's New Incognito Window: the engine's command for the window.
HWND OpenIncognitoWindowInFront(BuiltInCoordinator& built, IxoShellWindow* shell) {
  IxoCoordinator& coordinator = built.coordinator();
  int64_t front = 0;
  for (const auto& [id, entry] : coordinator.shell_table().shells()) {
    if (entry.shell.get() == shell) front = id;
  }
  if (front == 0 ||
      !built.engine().ExecuteCommand(static_cast<ixo_framework::WindowId>(front), 34001)) {
    return nullptr;
  }
  HWND incognito = nullptr;
  PumpUntil([&] {
    for (const auto& [id, entry] : coordinator.shell_table().shells()) {
      if (entry.shell && entry.shell->window_handle() && coordinator.shell_table().IsIncognito(id))
        incognito = entry.shell->window_handle();
    }
    return incognito != nullptr;
  });
  if (!incognito) return nullptr;
  SetWindowPos(incognito, HWND_TOP, 60, 60, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(incognito);
  if (!PumpUntil([&] { return GetForegroundWindow() == incognito; }, 10000)) return nullptr;
  return incognito;
}

// The user's window in front takes a new incognito Space by its shortcut.
HWND ShowIncognitoSpaceInTheWindow(BuiltInCoordinator&, IxoShellWindow* shell) {
  if (!ixo_test::SendInputAndWait(L"key ctrl+alt+n")) return nullptr;
  if (!PumpUntil([&] { return IsIncognitoSpaceId(shell->CurrentSpaceId()); }, 10000)) {
    return nullptr;
  }
  return GetForegroundWindow() == shell->window_handle() ? shell->window_handle() : nullptr;
}

// Asked for in an incognito window, or in a window that shows an incognito
// Space, the rig's open answers at once without a window; the refusal is told
// to the person in a prompt after the call, whose answer the call does not
// wait for.
TEST_F(IxoImportWindowTest, OpenedFromAnIncognitoWindowTheVerbAnswersAtOnceAndTheRefusalFollows) {
  struct Case {
    const char* name;
    MakePrivate make;
    const wchar_t* shot;
  } const kCases[] = {
      {"an incognito window", &OpenIncognitoWindowInFront, L"import-refused-in-incognito.png"},
      {"an incognito Space in a window", &ShowIncognitoSpaceInTheWindow,
       L"import-refused-in-incognito-space.png"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BuiltInCoordinator built;
    ASSERT_TRUE(built.started());
    IxoShellWindow* shell = ForegroundShell(built);
    ASSERT_NE(shell, nullptr);
    IxoCoordinator& coordinator = built.coordinator();
    const HWND incognito = c.make(built, shell);
    ASSERT_NE(incognito, nullptr) << "the private window never came to the front";
    ASSERT_EQ(GetForegroundWindow(), incognito);

    // The prompt is answered late, so a call that waits on it shows. It is read
    // from a thread of its own, while the product's own loop runs it on the
    // test's thread, and answered with Return as a person would.
    LatePrompt prompt(c.shot, 8000, L"");
    const ULONGLONG before = GetTickCount64();
    const std::optional<base::DictValue> reply = ParseJsonDict(
        coordinator.services().control_dispatcher().RunVerbText("agentSpace.import.open", "{}", 0,
                                                                0),
        0, 200);
    EXPECT_LT(GetTickCount64() - before, 4000u) << "the call waited on the prompt";
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->FindBool("ok"), true);
    EXPECT_EQ(reply->FindBool("open"), false);
    EXPECT_EQ(reply->FindBool("running"), false);
    EXPECT_EQ(IxoImportWindow::Current(), nullptr);

    // Shown from the loop once the call is over, and answered.
    ASSERT_TRUE(PumpUntil([&] { return prompt.typed() && !IsWindow(prompt.shown()); }, 25000))
        << "no prompt followed, or Enter did not answer it";
    ASSERT_NE(prompt.shown(), nullptr);
    EXPECT_EQ(prompt.owner(), incognito) << "the prompt belongs to the window asked in";
    EXPECT_EQ(prompt.title(), I18nString("app.importBrowserData.unavailableInIncognito.title"));
    EXPECT_TRUE(prompt.pictured());
    EXPECT_EQ(IxoImportWindow::Current(), nullptr);
  }
}

// The test rig drives the same window through its verbs.
TEST_F(IxoImportWindowTest, TheRigsVerbsOpenReadAndPressTheWindow) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  ASSERT_NE(ForegroundShell(built), nullptr);
  auto verb = [&](const char* name, const std::string& payload) {
    std::optional<base::DictValue> reply = ParseJsonDict(
        built.coordinator().services().control_dispatcher().RunVerbText(name, payload, 0, 0), 0,
        200);
    return reply ? std::move(*reply) : base::DictValue();
  };
  base::DictValue closed = verb("agentSpace.import.status", "{}");
  EXPECT_EQ(closed.FindBool("open"), false);
  EXPECT_EQ(closed.FindBool("running"), false);
  EXPECT_EQ(closed.FindList("rows"), nullptr) << "no window, no state";
  base::DictValue refused = verb("agentSpace.import.drive", R"({"action":"expand","value":"chrome"})");
  EXPECT_EQ(refused.FindBool("ok"), false);
  EXPECT_EQ(*refused.FindString("error"), "not_open");

  base::DictValue opened = verb("agentSpace.import.open", "{}");
  EXPECT_EQ(opened.FindBool("open"), true);
  ASSERT_NE(IxoImportWindow::Current(), nullptr);
  EXPECT_EQ(opened.FindDouble("hwnd"),
            static_cast<double>(reinterpret_cast<intptr_t>(IxoImportWindow::Current()->Hwnd())));
  EXPECT_EQ(*opened.FindString("phase"), "selecting");
  base::DictValue expanded = verb("agentSpace.import.drive", R"({"action":"expand","value":"chrome"})");
  EXPECT_EQ(expanded.FindBool("ok"), true);
  ASSERT_TRUE(expanded.FindList("rows"));
  EXPECT_EQ((*expanded.FindList("rows"))[0].GetIfDict()->FindBool("expanded"), true);
  base::DictValue bad = verb("agentSpace.import.drive", R"({"action":"toggle","value":"chrome:tabs"})");
  EXPECT_EQ(bad.FindBool("ok"), false);
  EXPECT_EQ(*bad.FindString("error"), "invalid_value");
  base::DictValue cancelled = verb("agentSpace.import.drive", R"({"action":"cancel"})");
  EXPECT_EQ(cancelled.FindBool("open"), false);
  EXPECT_EQ(IxoImportWindow::Current(), nullptr);
}

// --- The coordinator's run over the recording neighbours ------------------------------

class IxoCoordinatorImportTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    base_ = LocalAppData();
    RemoveImportSources(base_);
    MakeShell();
    SetPromptObserverForTesting(&PromptScript::See, &prompts_);
  }
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    RemoveImportSources(base_);
    IxoCoordinatorRealShellTest::TearDown();
  }
  IxoImportRequest Request(std::vector<IxoImportKind> kinds) {
    IxoImportRequest request;
    request.profile = "Default";
    request.spaceId = "work";
    request.windowId = window_;
    request.kinds = std::move(kinds);
    return request;
  }
  // The engine's hand-offs of `op` from the `from`th on.
  std::vector<std::string> Handoffs(const char* op, size_t from = 0) const {
    std::vector<std::string> out;
    const std::vector<std::string>& all = engine_->handoffs();
    for (size_t i = from; i < all.size(); ++i) {
      if (all[i].find(op) != std::string::npos) out.push_back(all[i]);
    }
    return out;
  }
  std::vector<std::string> Events(const char* name) const {
    std::vector<std::string> out;
    for (const std::string& e : services_->captured) {
      if (e.rfind(std::string("import/") + name + " ", 0) == 0)
        out.push_back(e.substr(e.find(' ') + 1));
    }
    return out;
  }
  IxoCoordinatorImport& import() { return coordinator_->import_controller().import(); }

  std::wstring base_;
  PromptScript prompts_;
};

TEST_F(IxoCoordinatorImportTest, SourcesRunInTurnAFailedOneIsNamedAndTheOthersBookmarksLand) {
  engine_->SetImportSourceForTesting(
      "chrome", R"({"title":"From Chrome","folder":true,"children":[{"title":"A","url":"https://a.test/"}]})");
  IxoImportRequest request = Request({IxoImportKind::kChrome, IxoImportKind::kEdge});
  request.typesByKind[IxoImportKind::kChrome] = {IxoImportDataType::kBookmarks,
                                                  IxoImportDataType::kHistory};
  request.typesByKind[IxoImportKind::kEdge] = {IxoImportDataType::kBookmarks};
  request.profileByKind[IxoImportKind::kChrome] = "Profile 1";
  request.historyLimit = 10000;
  ASSERT_TRUE(import().StartImport(request));
  EXPECT_TRUE(import().IsImportBusy());
  EXPECT_FALSE(import().StartImport(request)) << "one import at a time";
  ASSERT_TRUE(PumpUntil([this] { return !import().running(); }));

  EXPECT_EQ(Handoffs("StartBrowserImport"),
            (std::vector<std::string>{
                "{\"op\":\"StartBrowserImport\",\"browser\":\"chrome\",\"profile\":\"Profile 1\","
                "\"items\":\"favorites,history,history_limit=10000\"}",
                "{\"op\":\"StartBrowserImport\",\"browser\":\"edge\",\"profile\":\"\","
                "\"items\":\"favorites\"}"}));
  EXPECT_EQ(Handoffs("PrepareBookmarkImport").size(), 1u);
  EXPECT_EQ(StoredTitles(""), std::vector<std::string>{"From Chrome"});
  EXPECT_EQ(Events("import_types_selected"),
            (std::vector<std::string>{
                R"({"source_browser":"chrome","types":["bookmarks","history"]})",
                R"({"source_browser":"edge","types":["bookmarks"]})"}));
  EXPECT_EQ(Events("import_started"),
            std::vector<std::string>{R"({"source_browsers":["chrome","edge"]})"});
  const std::vector<std::string> finished = Events("import_finished");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_NE(finished[0].find(R"("error_code":"source_import_failed")"), std::string::npos)
      << finished[0];
  EXPECT_NE(finished[0].find(R"("failed_sources":["edge"])"), std::string::npos);
  EXPECT_NE(finished[0].find(R"("success":false)"), std::string::npos);
  // No window was open: the failure is told in a prompt.
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0],
            I18nFormat("oobe.importBrowserData.progress.completedWithErrors", {L"Edge"}));
}

TEST_F(IxoCoordinatorImportTest, AnUnreadableFileFailsBeforeAnyEngineCall) {
  for (const std::wstring& path : {std::wstring(L"C:\\no\\such\\bookmarks.html"), ixo_test::ExeDir()}) {
    services_->captured.clear();
    prompts_.messages.clear();
    IxoImportRequest request = Request({IxoImportKind::kFile});
    request.file = path;
    ASSERT_TRUE(import().StartImport(request));
    ASSERT_TRUE(PumpUntil([this] { return !import().running(); }));
    EXPECT_TRUE(Handoffs("ImportBrowserFile").empty());
    const std::vector<std::string> finished = Events("import_finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_NE(finished[0].find(R"("error_code":"file_unreadable")"), std::string::npos)
        << finished[0];
    EXPECT_NE(finished[0].find(R"("failed_sources":["file"])"), std::string::npos);
    EXPECT_EQ(prompts_.messages.size(), 1u);
  }
}

TEST_F(IxoCoordinatorImportTest, ALockedCookieStoreIsLeftOutAndCookiesAloneStartNothing) {
  const std::wstring root = LayOutChromiumProfiles(base_, L"\\Google\\Chrome\\User Data");
  ASSERT_FALSE(root.empty());
  HeldFile cookies(root + L"\\Default\\Cookies");
  ASSERT_TRUE(cookies.held());
  struct Case {
    std::vector<IxoImportDataType> types;
    std::vector<std::string> starts;
  };
  const Case cases[] = {
      {{IxoImportDataType::kHistory, IxoImportDataType::kCookies},
       {"{\"op\":\"StartBrowserImport\",\"browser\":\"chrome\",\"profile\":\"\","
        "\"items\":\"history,history_limit=2000\"}"}},
      {{IxoImportDataType::kCookies}, {}},
  };
  for (const Case& c : cases) {
    const size_t before = engine_->handoffs().size();
    services_->captured.clear();
    prompts_.messages.clear();
    IxoImportRequest request = Request({IxoImportKind::kChrome});
    request.typesByKind[IxoImportKind::kChrome] = c.types;
    ASSERT_TRUE(import().StartImport(request));
    ASSERT_TRUE(PumpUntil([this] { return !import().running(); }));
    EXPECT_EQ(Handoffs("StartBrowserImport", before), c.starts);
    const std::vector<std::string> finished = Events("import_finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_NE(finished[0].find(R"("success":true)"), std::string::npos) << "skipped is no failure";
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0], CookiesSkippedText({IxoImportKind::kChrome}));
  }
}

// The import items of the window's application menu (More tools and
// Bookmarks) as automation lists them: one enabled state per item.
std::vector<bool> ImportItemsEnabled(IxoShellWindow& shell) {
  std::optional<base::Value> menus =
      ParseJson(shell.menus()->app_menu().MenuModelJson(), 0, kJsonDepthLimit);
  std::vector<bool> enabled;
  const base::ListValue* list = menus ? menus->GetIfList() : nullptr;
  if (!list) return enabled;
  std::function<void(const base::ListValue&)> walk = [&](const base::ListValue& items) {
    for (const base::Value& value : items) {
      const base::DictValue* item = value.GetIfDict();
      if (!item) continue;
      if (const base::ListValue* sub = item->FindList("items")) walk(*sub);
      if (item->FindInt("id") == ToInt(IxoCommand::kImportFromBrowser)) {
        enabled.push_back(item->FindBool("enabled").value_or(false));
      }
    }
  };
  walk(*list);
  return enabled;
}

// While an import runs the menu offers no second one; once it ends, both
// import items are offered again.
TEST_F(IxoCoordinatorImportTest, WhileAnImportRunsTheMenuOffersNoOtherImport) {
  engine_->SetImportSourceForTesting(
      "chrome", R"({"title":"From Chrome","folder":true,"children":[{"title":"A","url":"https://a.test/"}]})");
  IxoImportRequest request = Request({IxoImportKind::kChrome});
  request.typesByKind[IxoImportKind::kChrome] = {IxoImportDataType::kBookmarks};
  EXPECT_EQ(ImportItemsEnabled(*shell_), (std::vector<bool>{true, true}));
  ASSERT_TRUE(import().StartImport(request));
  // The engine's completion is still queued: the import runs.
  ASSERT_TRUE(import().running());
  EXPECT_EQ(ImportItemsEnabled(*shell_), (std::vector<bool>{false, false}));
  ASSERT_TRUE(import().running());
  ASSERT_TRUE(PumpUntil([this] { return !import().running(); }));
  EXPECT_EQ(ImportItemsEnabled(*shell_), (std::vector<bool>{true, true}));
}

TEST_F(IxoCoordinatorImportTest, AStrayCompletionIsDroppedAndAVanishedSpaceFailsTheLanding) {
  engine_->SetImportSourceForTesting(
      "chrome", R"({"title":"From Chrome","folder":true,"children":[{"title":"A","url":"https://a.test/"}]})");
  IxoImportRequest request = Request({IxoImportKind::kChrome});
  request.typesByKind[IxoImportKind::kChrome] = {IxoImportDataType::kBookmarks};
  ASSERT_TRUE(import().StartImport(request));
  // The engine's completion is still queued: reports for other sources
  // change nothing.
  coordinator_->engine_events().OnImportCompleted("edge", true);
  coordinator_->engine_events().OnImportCompleted("opera", true);
  EXPECT_TRUE(import().running());
  // The target Space goes before the import ends.
  services_->visible_spaces = {"home"};
  ASSERT_TRUE(PumpUntil([this] { return !import().running(); }));
  const std::vector<std::string> finished = Events("import_finished");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_NE(finished[0].find(R"("error_code":"bookmark_persistence_failed")"), std::string::npos)
      << finished[0];
  EXPECT_NE(finished[0].find(R"("failed_sources":["chrome"])"), std::string::npos);
  EXPECT_TRUE(StoredTitles("").empty());
}

// A completion that no source awaits is logged under the id the engine gave,
// "?" only when it gave none.
TEST_F(IxoCoordinatorImportTest, AStrayCompletionIsLoggedUnderTheIdTheEngineGave) {
  struct Case {
    const char* id;
    const char* logged;
  } const kCases[] = {
      {nullptr, "[Import] completion for ? matches no running import; dropped"},
      {"", "[Import] completion for  matches no running import; dropped"},
      {"opera", "[Import] completion for opera matches no running import; dropped"},
  };
  for (const Case& c : kCases) {
    ScopedLogCapture log;
    coordinator_->delegate()->OnImportCompleted(c.id, true);
    const std::string text = log.Text();
    EXPECT_NE(text.find(c.logged), std::string::npos) << (c.id ? c.id : "null") << "\n" << text;
  }
  EXPECT_FALSE(import().running());
}

// --- A landing killed at each of its steps ----------------------------------------------

// The Space before the import, and after it: the import's folder goes behind
// the user's own folder but before the bookmarks.
const std::vector<std::string> kBeforeImport = {"Work stuff", "Mine"};
const std::vector<std::string> kAfterImport = {"Work stuff", "Imported From Chrome", "Mine"};

// Not a test of its own: the child of the test below. It imports Chrome's
// bookmarks into a Space holding the user's own rows, killed where it was told.
TEST_F(IxoCoordinatorImportTest, DISABLED_LandsAnImportUntilKilled) {
  if (ixo_test::KillStepOfThisChild() < 0) GTEST_SKIP() << "runs only as the kill test's child";
  LocalStore& store = coordinator_->local_store();
  ASSERT_FALSE(AddBookmarkRow(store, "Default", "work", "", "Work stuff", "", true, "", 0, 0).empty());
  ASSERT_FALSE(
      AddBookmarkRow(store, "Default", "work", "", "Mine", "https://mine.test/", false, "", 0, 0)
          .empty());
  ASSERT_EQ(StoredTitles(""), kBeforeImport);
  engine_->SetImportSourceForTesting(
      "chrome",
      R"({"title":"Imported From Chrome","folder":true,"children":[{"title":"A","url":"https://a.test/"}]})");
  ixo_test::WriteFileBytes(ixo_test::KillFolderOfThisChild() + L"\\store.txt", store.directory());
  ixo_test::WriteFileBytes(ixo_test::KillFolderOfThisChild() + L"\\base.txt",
                           WideToUtf8(dir_.path()));
  IxoImportRequest request = Request({IxoImportKind::kChrome});
  request.typesByKind[IxoImportKind::kChrome] = {IxoImportDataType::kBookmarks};
  ixo_test::ArmKillAtStep(Utf8ToWide(store.directory()));
  // SQLite calls the system through a table of its own, filled before the
  // kill's hooks went in.
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  ASSERT_NE(vfs, nullptr);
  for (const char* call : ixo_test::kFileChangeCalls) {
    if (void* hook = ixo_test::KillHookFor(call)) {
      vfs->xSetSystemCall(vfs, call, reinterpret_cast<sqlite3_syscall_ptr>(hook));
    }
  }
  ASSERT_TRUE(import().StartImport(request));
  ASSERT_TRUE(PumpUntil([this] { return !import().running(); }, 30000));
  std::vector<std::string> titles;
  for (const LocalStoreTabRow& row : ListFolderRows(store, "Default", "work", "", RowFaviconForm::kNone)) {
    titles.push_back(row.title);
  }
  EXPECT_EQ(titles, kAfterImport);
  ixo_test::EndChildRun();
}

TEST(IxoImportKillTest, ALandingKilledAtEachStepLeavesTheSpaceAsBeforeOrWholeAndOrdered) {
  std::set<std::vector<std::string>> seen;
  int steps = -1;
  for (int step = 1; step < 400 && steps < 0; ++step) {
    SCOPED_TRACE("killed before change " + std::to_string(step));
    ixo_test::TempDir out;
    const ixo_test::KilledChild child = ixo_test::RunChildKilledAt(
        L"IxoCoordinatorImportTest.DISABLED_LandsAnImportUntilKilled", step, out.path());
    ASSERT_TRUE(child.started);
    if (!child.killed) {
      ASSERT_EQ(child.exit_code, 0u) << child.output;
      ASSERT_GT(child.steps, 0) << child.output;
      ASSERT_FALSE(child.failed) << child.output;
      steps = child.steps;
      DeleteDirectoryTree(Utf8ToWide(ixo_test::ReadFileBytes(out.Child(L"base.txt"))));
      continue;
    }
    // The next start reads the store the killed process left.
    const std::string directory = ixo_test::ReadFileBytes(out.Child(L"store.txt"));
    ASSERT_FALSE(directory.empty()) << child.output;
    {
      LocalStore store(LocalStoreHooks{UnixTimeMs, nullptr});
      ASSERT_EQ(store.Open(directory), 0) << store.lastError();
      std::vector<std::string> titles;
      for (const LocalStoreTabRow& row :
           ListFolderRows(store, "Default", "work", "", RowFaviconForm::kNone)) {
        titles.push_back(row.title);
      }
      EXPECT_TRUE(titles == kBeforeImport || titles == kAfterImport)
          << testing::PrintToString(titles);
      seen.insert(titles);
    }
    // The child's own folder stays behind; this run removes it.
    DeleteDirectoryTree(Utf8ToWide(ixo_test::ReadFileBytes(out.Child(L"base.txt"))));
  }
  // The whole run landed everything ordered (the child checked it); a kill
  // anywhere before its one commit took the import back whole.
  ASSERT_GT(steps, 1) << "the child ran to the end, its landing writing more than once";
  EXPECT_EQ(seen, (std::set<std::vector<std::string>>{kBeforeImport}));
}

TEST_F(IxoCoordinatorImportTest, SigningOutClosesTheWindowAndDropsAnImportUnderWay) {
  engine_->SetImportSourceForTesting(
      "chrome", R"({"title":"From Chrome","folder":true,"children":[{"title":"A","url":"https://a.test/"}]})");
  services_->signed_in = true;
  coordinator_->set_access_mode_for_testing(2);
  import().OpenImportWindow();
  ASSERT_NE(IxoImportWindow::Current(), nullptr);
  IxoImportRequest request = Request({IxoImportKind::kChrome});
  request.typesByKind[IxoImportKind::kChrome] = {IxoImportDataType::kBookmarks};
  ASSERT_TRUE(import().StartImport(request));
  // The engine's completion is still queued when the session ends.
  coordinator_->SignOut();
  EXPECT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([this] { return !import().running() && !IxoImportWindow::Current(); }));
  EXPECT_TRUE(StoredTitles("").empty()) << "nothing of it lands in the next account";
  EXPECT_TRUE(Events("import_finished").empty());
  EXPECT_TRUE(import().StartImport(request)) << "the next session can import again";
  ASSERT_TRUE(PumpUntil([this] { return !import().running(); }));
  EXPECT_EQ(StoredTitles(""), std::vector<std::string>{"From Chrome"});
}

}  // namespace
}  // namespace ixo_client
