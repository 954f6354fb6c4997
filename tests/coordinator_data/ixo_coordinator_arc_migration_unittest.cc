// The Arc migration through the coordinator's own neighbour set over the
// stand-in engine: an Arc installation laid out where the discovery looks
// under Wine, the migration window opened from the application menu and
// started with real clicks, its progress, the report, what reached the local
// database file, the record and the telemetry, the journal's prompts, and a
// run killed half-way that a restart finishes without making anything twice.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_sqlite_tool.h"
#include "common/ixo_test_util.h"
#include "common/ixo_test_wait.h"
#include "ixo_arc_migration_journal.h"
#include "ixo_browser_import.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_coordinator_arc_migration.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_migration_window.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_test::PumpMessagesFor;
using ixo_test::ReadFileBytes;
using ixo_test::WriteFileBytes;

constexpr int kMigrateCommand = 1115;

std::wstring LocalAppData() {
  PWSTR known = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known) {
    folder = known;
  }
  CoTaskMemFree(known);
  return folder;
}

void MakeDirs(const std::wstring& path) {
  const int rc = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  ASSERT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS) << WideToUtf8(path);
}

void RemoveTree(const std::wstring& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(path), ignored);
}

// --- Arc's files, in Arc's own format -----------------------------------------------

std::string Tab(const std::string& id, const std::string& url, const std::string& title) {
  return "\"" + id + "\", {\"value\": {\"id\": \"" + id + "\", \"data\": {\"tab\": {\"savedURL\": \"" +
         url + "\", \"savedTitle\": \"" + title + "\"}}}}";
}

std::string Folder(const std::string& id, const std::string& title, const std::string& children) {
  return "{\"id\": \"" + id + "\", \"title\": \"" + title +
         "\", \"data\": {\"list\": {}}, \"childrenIds\": [" + children + "]}";
}

std::string SpaceItems(const std::string& id, const std::string& space,
                       const std::string& children) {
  return "{\"id\": \"" + id +
         "\", \"data\": {\"itemContainer\": {\"containerType\": {\"spaceItems\": {\"_0\": \"" +
         space + "\"}}}}, \"childrenIds\": [" + children + "]}";
}

std::string ArcSpaceJson(const std::string& id, const std::string& title,
                         const std::string& container, const std::string& profile) {
  const std::string owner = profile == "Default"
                                ? std::string(R"({"default": true})")
                                : R"({"custom": {"_0": {"directoryBasename": ")" + profile + "\"}}}";
  return "{\"id\": \"" + id + "\", \"title\": \"" + title + "\", \"containerIDs\": [\"pinned\", \"" +
         container + "\"], \"profile\": " + owner + "}";
}

// Two Arc profiles: "Personal" with the Spaces Work (two tabs and a folder
// holding one) and Reading, and a favourite; "Studio" with the Space Art.
std::string SidebarText(bool with_garden = false) {
  std::string items = Tab("t1", "https://work.example/plan", "Plan") + ", " +
                      Tab("t2", "https://work.example/board", "Board") + ", " +
                      Tab("t3", "https://work.example/notes/1", "Note one") + ", " +
                      Folder("f1", "Notes", R"("t3")") + ", " +
                      SpaceItems("cw", "SW", R"("t1", "t2", "f1")") + ", " +
                      Tab("t4", "https://read.example/long", "Long read") + ", " +
                      SpaceItems("cr", "SR", R"("t4")") + ", " +
                      Tab("t5", "https://art.example/gallery", "Gallery") + ", " +
                      SpaceItems("ca", "SA", R"("t5")") + ", " +
                      Tab("fav1", "https://mail.example/", "Mail") + ", " +
                      Folder("top1", "", R"("fav1")");
  std::string spaces = ArcSpaceJson("SW", "Work", "cw", "Default") + ", " +
                       ArcSpaceJson("SR", "Reading", "cr", "Default") + ", " +
                       ArcSpaceJson("SA", "Art", "ca", "Profile 2");
  if (with_garden) {
    items += ", " + Tab("t6", "https://garden.example/", "Garden") + ", " +
             SpaceItems("cg", "SG", R"("t6")");
    spaces += ", " + ArcSpaceJson("SG", "Garden", "cg", "Profile 2");
  }
  return "{\"sidebar\": {\"containers\": [{\"global\": {}}, {\"items\": [" + items +
         "], \"spaces\": [" + spaces + "], \"topAppsContainerIDs\": [{\"default\": true}, \"top1\"]}]}}";
}

constexpr char kArcLocalState[] = R"({"profile": {"profiles_order": ["Default", "Profile 2"],
  "info_cache": {"Default": {"name": "Personal"}, "Profile 2": {"name": "Studio"}}}})";

// Arc installed as a package under the local application-data folder.
class ArcInstall {
 public:
  ArcInstall() {
    // A test process killed mid-run (the journal test's child) leaves its Arc
    // behind, and the discovery could find that one before this one.
    const std::wstring packages = LocalAppData() + L"\\Packages";
    std::vector<std::filesystem::path> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(packages, error)) {
      if (entry.path().filename().wstring().rfind(L"TheBrowserCompany.Arc_", 0) == 0) {
        left.push_back(entry.path());
      }
    }
    for (const std::filesystem::path& path : left) RemoveTree(path.wstring());
    package_ = packages + L"\\TheBrowserCompany.Arc_m65" + ixo_test::ProcessTag();
    folder_ = package_ + L"\\LocalCache\\Local\\Arc";
    MakeDirs(folder_ + L"\\User Data");
    WriteFileBytes(folder_ + L"\\User Data\\Local State", kArcLocalState);
    WriteSidebar(SidebarText());
  }
  ~ArcInstall() { RemoveTree(package_); }
  void WriteSidebar(const std::string& text) {
    WriteFileBytes(folder_ + L"\\StorableSidebar.json", text);
  }
  // A cookie store for an Arc profile, as a running Arc keeps it open.
  std::wstring WriteCookies(const std::wstring& profile) {
    const std::wstring dir = folder_ + L"\\User Data\\" + profile + L"\\Network";
    MakeDirs(dir);
    WriteFileBytes(dir + L"\\Cookies", "SQLite format 3");
    return dir + L"\\Cookies";
  }

 private:
  std::wstring package_;
  std::wstring folder_;
};

// --- The fixture ------------------------------------------------------------------------

// The product over the stand-in engine in a fresh user-data directory, as
// BuiltInCoordinator makes it, with what an earlier run left copied in and
// the engine's own profiles of that run known before the ready sequence.
class Product {
 public:
  Product(const std::wstring& reuse, const std::vector<std::string>& engine_profiles) {
    if (!reuse.empty()) CopyTree(reuse, dir_.path());
    coordinator_ = std::make_unique<IxoCoordinator>();
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(
        BuiltInCoordinator::HiddenEngineWindows(), coordinator_->delegate());
    started_ = engine_->Start();
    // The engine numbers them again in the same order, so under the same ids.
    for (const std::string& name : engine_profiles) engine_->CreateProfile(name.c_str());
    if (started_) coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  }
  ~Product() {
    coordinator_.reset();
    SetModalFramework(nullptr);
    engine_.reset();
    RestoreTestLogging();
  }
  static void CopyTree(const std::wstring& from_dir, const std::wstring& to_dir) {
    namespace fs = std::filesystem;
    const fs::path from(from_dir), to(to_dir);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
      const fs::path target = to / fs::relative(entry.path(), from);
      std::error_code error;
      if (entry.is_directory()) {
        fs::create_directories(target, error);
      } else {
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
      }
      EXPECT_FALSE(error) << error.message() << ": " << target.string();
    }
  }
  bool started() const { return started_; }
  const std::wstring& user_data() const { return dir_.path(); }
  IxoCoordinator& coordinator() { return *coordinator_; }
  ixo_engine::IxoStandInFramework& engine() { return *engine_; }

 private:
  ixo_test::TempDir dir_;
  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  bool started_ = false;
};

// What the prompts asked; the first answer goes to the first prompt, and so
// on (a person clicks that button); without an answer the cancel button.
struct PromptScript {
  std::vector<std::wstring> titles;
  std::vector<std::wstring> messages;
  std::vector<std::vector<std::wstring>> buttons;
  std::vector<int> answers;
  std::wstring shot;  // saved before the first prompt is answered
  // The first prompt is held open until the test lets it go (its calls made
  // meanwhile must not wait on it), or a minute has passed.
  bool held = false;
  std::shared_ptr<std::atomic<bool>> let_go = std::make_shared<std::atomic<bool>>(false);
  void LetGo() { *let_go = true; }
  std::vector<std::thread> clickers;
  // How many clickers have ended, their prompt answered or closed.
  std::shared_ptr<std::atomic<size_t>> ended = std::make_shared<std::atomic<size_t>>(0);
  bool AllAnswered() const { return *ended == clickers.size(); }
};

// What kept a click from answering a prompt (a window over its button, a
// click it never got): such a prompt is closed, so the test fails instead of
// hanging in the prompt's loop. Kept for the whole test.
struct MissedClicks {
  std::mutex lock;
  std::vector<std::string> what;
  void Add(std::string text) {
    std::lock_guard<std::mutex> hold(lock);
    what.push_back(std::move(text));
  }
};
std::shared_ptr<MissedClicks> g_missed_clicks;

std::string DescribeWindow(HWND window) {
  if (!window) return "no window";
  wchar_t cls[128] = {}, title[256] = {};
  GetClassNameW(window, cls, 128);
  GetWindowTextW(GetAncestor(window, GA_ROOT), title, 256);
  return WideToUtf8(cls) + " of \"" + WideToUtf8(title) + "\"";
}

// What the prompt's thread and the X display held when a click on the
// prompt went unanswered: the capture, the focus and the menu mode Wine keeps,
// where X has the pointer, and the X stacking of the prompt and its scrim
// (first line listed is the upper one), so a failure says where it went.
std::string MissedClickState(HWND window) {
  std::string state;
  GUITHREADINFO info{sizeof(info)};
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
    state += "capture: " + DescribeWindow(info.hwndCapture) +
             "; focus: " + DescribeWindow(info.hwndFocus) +
             ((info.flags & GUI_INMENUMODE) ? "; in a menu" : "");
  }
  auto x_id = [](HWND h) {
    wchar_t id[32] = L"none";
    if (h) {
      const auto x = reinterpret_cast<uintptr_t>(GetPropW(h, L"__wine_x11_whole_window"));
      swprintf(id, 32, L"0x%llx", static_cast<unsigned long long>(x));
    }
    return std::wstring(id);
  };
  const std::wstring prompt_x = x_id(window);
  const std::wstring scrim_x = x_id(FindWindowW(L"IxoDialogScrim", nullptr));
  const std::wstring file = L"/tmp/ixo-missed-click-" + ixo_test::ProcessTag() + L".txt";
  ixo_test::RunUnixShell(L"{ /usr/bin/xdotool getmouselocation; /usr/bin/xwininfo -root -tree | "
                         L"grep -e '" + prompt_x + L" ' -e '" + scrim_x + L" '; } > " + file +
                         L" 2>&1");
  std::wstring path = L"Z:" + file;
  for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
  std::string x = ReadFileBytes(path);
  DeleteFileW(path.c_str());
  for (char& c : x) c = c == '\n' ? ';' : c;
  return state + "; prompt X " + WideToUtf8(prompt_x) + ", scrim X " + WideToUtf8(scrim_x) +
         "; X: " + x;
}

void OnPrompt(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<PromptScript*>(context);
  const IxoPromptSpec& spec = prompt->spec();
  const size_t n = script->titles.size();
  script->titles.push_back(spec.title);
  script->messages.push_back(spec.message);
  std::vector<std::wstring> labels;
  for (const IxoPromptButton& b : spec.buttons) labels.push_back(b.label);
  script->buttons.push_back(labels);
  int answer = n < script->answers.size() ? script->answers[n] : spec.cancelIndex;
  // The report has no go-to button when its first Space is gone: Done then.
  if (answer < 0 || answer >= static_cast<int>(spec.buttons.size())) answer = spec.cancelIndex;
  const std::wstring shot = n == 0 ? script->shot : std::wstring();
  const std::shared_ptr<std::atomic<bool>> hold =
      n == 0 && script->held ? script->let_go : std::make_shared<std::atomic<bool>>(true);
  // The prompt runs its own loop: a person looks at it, then clicks.
  HWND button = prompt->button(answer);
  HWND window = button ? GetAncestor(button, GA_ROOT) : nullptr;
  const std::string title = WideToUtf8(spec.title);
  script->clickers.emplace_back([button, window, title, shot, hold, missed = g_missed_clicks,
                                  ended = script->ended] {
    struct Ended {
      std::shared_ptr<std::atomic<size_t>> count;
      ~Ended() { ++*count; }
    } counted{ended};
    const ULONGLONG held_by = GetTickCount64() + 60000;
    while (!*hold && GetTickCount64() < held_by) Sleep(20);
    // A click before the prompt is in front and fully faded in can go to the
    // window beneath it on a loaded machine.
    const ULONGLONG ready_by = GetTickCount64() + 30000;
    auto ready = [window] {
      if (!window) return true;
      BYTE alpha = 255;
      DWORD flags = 0;
      const bool layered = GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED;
      if (layered && GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) &&
          (flags & LWA_ALPHA) && alpha != 255) {
        return false;
      }
      return IsWindowVisible(window) && GetForegroundWindow() == window;
    };
    while (!ready() && GetTickCount64() < ready_by) Sleep(20);
    if (!ready()) {
      missed->Add("\"" + title + "\" never came to the front fully shown");
      PostMessageW(window, WM_CLOSE, 0, 0);
      return;
    }
    if (!shot.empty()) {
      std::wstring path = shot;
      if (path.rfind(L"Z:", 0) == 0) path = path.substr(2);
      for (wchar_t& c : path) c = c == L'\\' ? L'/' : c;
      ixo_test::RunUnixShell(L"import -window root '" + path + L"'");
    }
    RECT r{};
    if (!button || !GetWindowRect(button, &r)) {
      missed->Add("\"" + title + "\" had no button to click");
      return;
    }
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const HWND under = WindowFromPoint(at);
    if (under != button && GetAncestor(under, GA_ROOT) != window) {
      missed->Add("the button of \"" + title + "\" was under " + DescribeWindow(under));
      PostMessageW(window, WM_CLOSE, 0, 0);
      return;
    }
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                         L" click 1");
    // The prompt hides when its loop ends; one still up never got the click.
    const ULONGLONG end = GetTickCount64() + 30000;
    while (IsWindowVisible(window) && GetTickCount64() < end) Sleep(50);
    if (IsWindowVisible(window)) {
      missed->Add("a click on the button of \"" + title + "\" did not answer it; under it: " +
                  DescribeWindow(WindowFromPoint(at)) + "; " + MissedClickState(window));
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
  });
}

class IxoCoordinatorArcMigrationTest : public testing::Test {
 protected:
  void SetUp() override {
    arc_ = std::make_unique<ArcInstall>();
    g_missed_clicks = std::make_shared<MissedClicks>();
    SetPromptObserverForTesting(&OnPrompt, &prompts_);
  }
  void TearDown() override {
    for (std::thread& t : prompts_.clickers) {
      if (t.joinable()) t.join();
    }
    EXPECT_EQ(g_missed_clicks->what, std::vector<std::string>()) << "the prompts' clicks";
    SetPromptObserverForTesting(nullptr, nullptr);
    if (IxoMigrationWindow* window = IxoMigrationWindow::Current()) DestroyWindow(window->hwnd());
    built_.reset();
    arc_.reset();
  }

  // The product over the stand-in engine, in guest mode, with one shell
  // window in front; `user_data` given reuses a directory an earlier run left.
  void Start(const std::wstring& reuse = std::wstring(),
             const std::vector<std::string>& engine_profiles = {}) {
    built_ = std::make_unique<Product>(reuse, engine_profiles);
    saved_local_state_.clear();
    ASSERT_TRUE(built_->started());
    coordinator().set_access_mode_for_testing(1);
    window_ = built_->engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Start",
                                                    "https://start.example/");
    ASSERT_TRUE(PumpUntil([&] { return coordinator().shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  }

  IxoCoordinator& coordinator() { return built_->coordinator(); }
  IxoCoordinatorArcMigration& migration() {
    IxoCoordinatorArcMigration* attached = coordinator().import_controller().attached_migration();
    EXPECT_NE(attached, nullptr) << "this build's neighbours run the real migration";
    return *attached;
  }

  // The engine saves each profile it made into its "Local State", as
  // Chromium does a moment after creating it.
  void SaveEngineProfiles() {
    base::DictValue cache;
    for (const ProfileEntry& p : coordinator().services().profiles().ListProfiles()) {
      base::DictValue info;
      info.Set("name", p.name);
      cache.Set(p.id, std::move(info));
    }
    base::DictValue profile;
    profile.Set("info_cache", std::move(cache));
    base::DictValue state;
    state.Set("profile", std::move(profile));
    std::string text;
    ASSERT_TRUE(WriteJson(state, &text));
    if (text == saved_local_state_) return;
    // Whole under its name at every moment, as Chromium writes it: a file
    // read while it is rewritten in place looks like no profile saved yet.
    const std::wstring path = built_->user_data() + L"\\Local State";
    const std::wstring temp = path + L".new";
    WriteFileBytes(temp, text);
    // The product may have it open for a moment.
    for (int i = 0; i < 100; ++i) {
      if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        saved_local_state_ = text;
        return;
      }
      Sleep(10);
    }
  }

  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 8000,
                 const std::string& what = "the awaited state",
                 std::source_location where = std::source_location::current()) {
    ixo_test::WaitingFor waiting(what, where);
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) {
      if (built_) SaveEngineProfiles();
      PumpMessagesFor(30);
    }
    return done();
  }

  // The application menu's "More tools" submenu, then its migrate item, with
  // real pointer moves and a click from a person's thread while the menu runs.
  void ClickMigrateInAppMenu(bool* enabled) {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
             (layout.appMenu.top + layout.appMenu.bottom) / 2};
    ClientToScreen(shell_->window_handle(), &at);
    static std::atomic<bool> give_up{false};
    give_up = false;
    const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
      if (give_up) EndMenu();
    });
    std::atomic<bool> done{false};
    std::atomic<bool> clicked{false};
    std::atomic<bool> on{false};
    auto move = [](int x, int y, bool click) {
      return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y) +
                                  (click ? L" click 1" : L""));
    };
    std::thread user([&] {
      move(at.x, at.y, true);
      HMENU root = nullptr;
      HWND popup = nullptr;
      const ULONGLONG end = GetTickCount64() + 5000;
      while (GetTickCount64() < end && !root) {
        popup = FindWindowW(L"#32768", nullptr);
        if (popup && IsWindowVisible(popup)) {
          root = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
          if (root && GetMenuItemCount(root) == 0) root = nullptr;
        }
        Sleep(30);
      }
      if (root && !ixo_test::WaitUntilShownWhole(popup)) root = nullptr;
      for (int i = 0; root && i < GetMenuItemCount(root); ++i) {
        HMENU sub = GetSubMenu(root, i);
        if (!sub || GetMenuState(sub, kMigrateCommand, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
          continue;
        }
        RECT item{};
        if (!GetMenuItemRect(nullptr, root, i, &item)) break;
        // The submenu opens under the pointer, as a person opens it.
        move(item.left + 30, (item.top + item.bottom) / 2, false);
        // It opens after the menu's hover delay, later on a loaded machine.
        const ULONGLONG opened_by = GetTickCount64() + 5000;
        HWND shown = nullptr;
        while (!(shown = ixo_test::MenuWindowOf(sub)) && GetTickCount64() < opened_by) Sleep(30);
        if (!shown || !ixo_test::WaitUntilShownWhole(shown)) break;
        for (int k = 0; k < GetMenuItemCount(sub); ++k) {
          if (GetMenuItemID(sub, k) != static_cast<UINT>(kMigrateCommand)) continue;
          on = (GetMenuState(sub, k, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0;
          RECT target{};
          if (!GetMenuItemRect(nullptr, sub, k, &target)) break;
          // Into the submenu at the parent's height, then down to the item.
          move(target.left + 20, (item.top + item.bottom) / 2, false);
          clicked = move((target.left + target.right) / 2, (target.top + target.bottom) / 2, true);
          break;
        }
        break;
      }
      // The click ends the menu's loop; the guard's EndMenu must not come first.
      const ULONGLONG closed_by = GetTickCount64() + 10000;
      while (clicked && FindWindowW(L"#32768", nullptr) &&
             IsWindowVisible(FindWindowW(L"#32768", nullptr)) && GetTickCount64() < closed_by) {
        Sleep(30);
      }
      done = true;
    });
    const ULONGLONG until = GetTickCount64() + 15000;
    while (!done && GetTickCount64() < until) PumpMessagesFor(20);
    give_up = true;
    user.join();
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    KillTimer(nullptr, guard);
    *enabled = on;
    ASSERT_TRUE(clicked) << "the migrate item was found and clicked";
  }

  IxoMigrationWindow* OpenWindowByMenu() {
    bool enabled = false;
    ClickMigrateInAppMenu(&enabled);
    EXPECT_TRUE(enabled) << "the item is offered while Arc's sidebar is there";
    PumpUntil([] { return IxoMigrationWindow::Current() != nullptr; }, 5000, "the migration window");
    return IxoMigrationWindow::Current();
  }

  // A real click on a control of the migration window.
  void ClickControl(IxoMigrationWindow* window, int id) {
    const HitRect* hit = nullptr;
    for (const HitRect& h : window->HitRects()) {
      if (h.id == id) hit = &h;
    }
    ASSERT_NE(hit, nullptr) << id;
    POINT at{(hit->bounds.left + hit->bounds.right) / 2, (hit->bounds.top + hit->bounds.bottom) / 2};
    ClientToScreen(window->hwnd(), &at);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 1"));
  }

  void Shot(HWND window, const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(window));
    RECT area{};
    GetWindowRect(window, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  std::wstring Database() const {
    return Utf8ToWide(built_->coordinator().local_store().directory()) + L"\\" +
           Utf8ToWide(kLocalStoreDatabaseName);
  }

  std::vector<std::string> Query(const std::string& sql) {
    return ixo_test::SqliteQuery(Database(), sql);
  }

  std::wstring Shell(const wchar_t* name) const { return ixo_test::ExeDir() + L"\\" + name; }

  std::unique_ptr<ArcInstall> arc_;
  std::unique_ptr<Product> built_;
  IxoShellWindow* shell_ = nullptr;
  ixo_framework::WindowId window_ = 0;
  PromptScript prompts_;
  std::string saved_local_state_;  // what SaveEngineProfiles last wrote
};

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// --- A whole migration by clicks ---------------------------------------------------------

class IxoCoordinatorArcMigrationLookTest : public IxoCoordinatorArcMigrationTest,
                                           public testing::WithParamInterface<bool> {
 protected:
  std::wstring Name(const std::wstring& base) const {
    return base + (GetParam() ? L"_dark.png" : L"_light.png");
  }
};

INSTANTIATE_TEST_SUITE_P(Looks, IxoCoordinatorArcMigrationLookTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Dark" : "Light";
                         });

TEST_P(IxoCoordinatorArcMigrationLookTest, StartClickedInTheWindowLandsEveryArcSpaceAndShowsTheReport) {
  ASSERT_NO_FATAL_FAILURE(Start());
  coordinator().preferences().SetUserAppearanceChoice(GetParam() ? 2 : 1);
  coordinator().OnThemeChanged();
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  IxoMigrationWindow* window = OpenWindowByMenu();
  ASSERT_NE(window, nullptr) << "the migrate item opened the migration window";
  ASSERT_EQ(window->rows().size(), 2u);
  EXPECT_EQ(window->rows()[0].name, "Personal");
  EXPECT_EQ(window->rows()[1].name, "Studio");
  const COLORREF background = window->frame_style().background;
  const int luminance = (GetRValue(background) * 3 + GetGValue(background) * 6 + GetBValue(background)) / 10;
  EXPECT_EQ(luminance < 128, GetParam()) << "the window follows the appearance";
  Shot(window->hwnd(), Name(L"arc_migration_window").c_str());

  // The report prompt comes at the end; a person reads it and clicks Done.
  prompts_.shot = Shell(Name(L"arc_migration_report").c_str());
  prompts_.answers = {1};
  ClickControl(window, IxoMigrationWindow::kStartButton * 100000);
  ASSERT_TRUE(PumpUntil([] { return IxoMigrationWindow::Current() == nullptr; }, 5000))
      << "a started migration closes the window";
  // Progress shows over the shell window while profiles are made.
  ASSERT_TRUE(PumpUntil([] { return CurrentToast() != nullptr; }, 5000));
  PumpUntil([] { return false; }, 700);  // the toast slides in
  if (Toast* toast = CurrentToast()) {
    RECT area{}, toast_area{};
    GetWindowRect(shell_->window_handle(), &area);
    GetWindowRect(toast->Hwnd(), &toast_area);
    UnionRect(&area, &area, &toast_area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, toast->Hwnd(), Shell(Name(L"arc_migration_progress").c_str())));
  }
  ASSERT_TRUE(PumpUntil([&] { return !migration().IsRunning() && prompts_.titles.size() == 1; },
                        60000))
      << "the migration ended and its report was shown";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  Shot(shell_->window_handle(), Name(L"arc_migration_done").c_str());

  EXPECT_EQ(prompts_.titles[0], I18nString("app.browserMigration.report.heading"));
  const std::wstring& report = prompts_.messages[0];
  EXPECT_NE(report.find(I18nFormat("app.browserMigration.report.summaryCreated",
                                   {I18nPlural("app.browserMigration.report.profileCount", 2),
                                    I18nPlural("app.browserMigration.report.spaceCount", 3)})),
            std::wstring::npos)
      << WideToUtf8(report);
  ASSERT_EQ(prompts_.buttons[0].size(), 2u) << "go to the first Space, and done";
  EXPECT_EQ(prompts_.buttons[0][0],
            I18nFormat("app.browserMigration.report.goToSpaceButton", {L"Work"}));

  // What reached the database file: two new profiles, each with its Spaces,
  // their bookmarks and the favourite as a pinned tab.
  const std::vector<ProfileEntry> profiles = coordinator().services().profiles().ListProfiles();
  std::map<std::string, std::string> id_of;
  for (const ProfileEntry& p : profiles) id_of[p.name] = p.id;
  ASSERT_TRUE(id_of.count("Personal") && id_of.count("Studio")) << "both profiles were made";
  EXPECT_EQ(Query("SELECT name, profileId FROM space WHERE name IN ('Work','Reading','Art') "
                  "ORDER BY name;"),
            (std::vector<std::string>{"Art|" + id_of["Studio"], "Reading|" + id_of["Personal"],
                                      "Work|" + id_of["Personal"]}));
  EXPECT_EQ(Query("SELECT s.name, t.title, t.url FROM tab t JOIN space s ON t.spaceId = s.spaceId "
                  "WHERE t.type = 2 AND t.url <> '' ORDER BY s.name, t.title;"),
            (std::vector<std::string>{"Art|Gallery|https://art.example/gallery",
                                      "Reading|Long read|https://read.example/long",
                                      "Work|Board|https://work.example/board",
                                      "Work|Note one|https://work.example/notes/1",
                                      "Work|Plan|https://work.example/plan"}));
  EXPECT_EQ(Query("SELECT t.title FROM tab t JOIN tab f ON t.parentGuid = f.guid "
                  "WHERE f.title = 'Notes';"),
            (std::vector<std::string>{"Note one"}))
      << "the folder holds its tab";
  EXPECT_EQ(Query("SELECT title, url, profileId FROM tab WHERE type = 1 ORDER BY title;"),
            (std::vector<std::string>{"Mail|https://mail.example/|" + id_of["Personal"]}));

  // The record names the landed Arc Spaces; the event counts what was made.
  const std::string record = ReadFileBytes(
      ArcMigrationRecordPath(built_->user_data(), coordinator().data_account_id()));
  EXPECT_EQ(record.rfind("arc\t", 0), 0u) << record;
  for (const char* field : {"\tv2", "\tspace:SW", "\tspace:SR", "\tspace:SA"}) {
    EXPECT_NE(record.find(field), std::string::npos) << field << " in " << record;
  }
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 1);
  bool tracked = false;
  for (const std::string& e : TrackedEventLines(coordinator().recent_events())) {
    if (e == R"(import/browser_migration_finished {"profiles_created":2,"source_browser":"arc","spaces_created":3})") {
      tracked = true;
    }
  }
  EXPECT_TRUE(tracked) << Join(TrackedEventLines(coordinator().recent_events()));
  EXPECT_EQ(migration().ArcMigrationLastReportJson(),
            R"({"alreadyPresent":0,"journalFailed":false,"pinScopeChanged":false,"problems":2,)"
            R"("profilesCreated":2,"profilesReused":0,"removedSince":0,"spacesCreated":3,)"
            R"("spacesReused":0})");
}

// --- The window's controls by mouse, keyboard and verbs ----------------------------------

// A sign-out right after Start holds the window behind the gate while the
// profiles are still being made: no progress or finish toast stands alone
// over the gate.
TEST_F(IxoCoordinatorArcMigrationTest, ARunGoingOnBehindTheGateRaisesNoToastOverIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  IxoMigrationWindow* window = OpenWindowByMenu();
  ASSERT_NE(window, nullptr) << "the migrate item opened the migration window";
  prompts_.answers = {1};
  ClickControl(window, IxoMigrationWindow::kStartButton * 100000);
  ASSERT_TRUE(PumpUntil([] { return IxoMigrationWindow::Current() == nullptr; }, 5000))
      << "a started migration closes the window";
  coordinator().set_access_mode_for_testing(2);
  coordinator().SignOut();
  ASSERT_EQ(coordinator().access_mode(), 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !IsWindowVisible(shell_->window_handle()) && shell_->hold_hidden(); },
      "the window to go behind the gate"));
  bool toast_seen = false;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (CurrentToast()) toast_seen = true;
        return !migration().IsRunning();
      },
      60000))
      << "the migration ended";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  if (CurrentToast()) toast_seen = true;
  EXPECT_FALSE(toast_seen) << "a toast stood over the gate";
}

TEST_F(IxoCoordinatorArcMigrationTest, TicksFollowClicksKeysAndTheVerbsAndAnEmptyPlanCannotStart) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto verb = [&](const char* name, const std::string& payload = "{}") {
    const std::string text =
        coordinator().services().control_dispatcher().RunVerbText(name, payload, 0, 0);
    std::optional<base::DictValue> dict = ParseJsonDict(text, 0, 200);
    EXPECT_TRUE(dict) << text;
    return dict ? std::move(*dict) : base::DictValue();
  };
  auto drive = [&](const std::string& action, const std::string& value) {
    base::DictValue payload;
    payload.Set("action", action);
    payload.Set("value", value);
    std::string text;
    EXPECT_TRUE(WriteJson(payload, &text));
    return verb("agentSpace.migration.drive", text);
  };
  auto error = [](const base::DictValue& answer) {
    const std::string* e = answer.FindString("error");
    return e ? *e : std::string();
  };
  auto tick = [](const base::DictValue& state, int row) {
    const base::ListValue* rows = state.FindList("rows");
    if (!rows || static_cast<size_t>(row) >= rows->size()) return std::string("?");
    const std::string* t = (*rows)[row].GetDict().FindString("tick");
    return t ? *t : std::string("?");
  };

  EXPECT_EQ(error(drive("space", "SW")), "not_open");
  base::DictValue state = verb("agentSpace.migration.open");
  ASSERT_EQ(state.FindBool("open"), std::optional<bool>(true)) << "the verb opened the window";
  IxoMigrationWindow* window = IxoMigrationWindow::Current();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(tick(state, 0), "on");
  EXPECT_EQ(state.FindBool("canStart"), std::optional<bool>(true));
  EXPECT_EQ(*state.FindString("historyLimit"), "2000");

  // Real input lands when the window has taken it, not after a set time:
  // each step waits for its effect before the checks.
  const auto landed = [&](const std::function<bool()>& done) { PumpUntil(done, 10000); };
  const auto row_tick = [&] { return tick(verb("agentSpace.migration.status"), 0); };
  const auto focus = [&] {
    const base::DictValue status = verb("agentSpace.migration.status");
    const std::string* f = status.FindString("focus");
    return f ? *f : std::string();
  };

  // A click on "Reading" unticks it: its profile is mixed, two Spaces remain.
  ClickControl(window, IxoMigrationWindow::kSpaceLine * 100000 + 0 * 1000 + 1);
  landed([&] { return row_tick() != "on"; });
  state = verb("agentSpace.migration.status");
  EXPECT_EQ(tick(state, 0), "mixed");
  EXPECT_EQ(state.FindDict("summary")->FindInt("spaces"), std::optional<int>(2));
  EXPECT_EQ(window->selection().spaceIds, (std::set<std::string>{"SA", "SW"}));
  Shot(window->hwnd(), L"arc_migration_window_mixed.png");
  // A click on the mixed profile ticks all of its Spaces again.
  ClickControl(window, IxoMigrationWindow::kProfileLine * 100000);
  landed([&] { return row_tick() != "mixed"; });
  EXPECT_EQ(row_tick(), "on");

  // The keyboard, from the clicked profile line: Tab leaves the list for the
  // history picker; Down comes back to the list's first line, Down again to
  // "Work", and Space toggles it.
  SetForegroundWindow(window->hwnd());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window->hwnd(); }, 10000))
      << "the migration window came to the front for the keys";
  auto key = [&](const wchar_t* name) {
    const std::string before = focus();
    const std::set<std::string> ticked = window->selection().spaceIds;
    ASSERT_TRUE(ixo_test::RunXdotool(std::wstring(L"key ") + name));
    landed([&] { return focus() != before || window->selection().spaceIds != ticked; });
  };
  ASSERT_NO_FATAL_FAILURE(key(L"Tab"));
  EXPECT_EQ(focus(),
            WideToUtf8(I18nString("oobe.importBrowserData.windows.historyLimit") + std::wstring(L": ") +
                       I18nString("oobe.importBrowserData.windows.historyLimit.recent2000")));
  ASSERT_NO_FATAL_FAILURE(key(L"Down"));
  EXPECT_EQ(focus(), "Personal");
  ASSERT_NO_FATAL_FAILURE(key(L"Down"));
  ASSERT_NO_FATAL_FAILURE(key(L"space"));
  state = verb("agentSpace.migration.status");
  EXPECT_EQ(*state.FindString("focus"), "Work");
  EXPECT_EQ(window->selection().spaceIds, (std::set<std::string>{"SA", "SR"}));

  struct Refusal {
    const char* action;
    const char* value;
    const char* error;
  };
  const Refusal refusals[] = {
      {"space", "nope", "invalid_value"},  {"profile", "Nobody", "invalid_value"},
      {"history", "500", "invalid_value"}, {"jump", "", "unknown_action"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.action);
    EXPECT_EQ(error(drive(r.action, r.value)), r.error);
  }
  EXPECT_EQ(window->selection().spaceIds, (std::set<std::string>{"SA", "SR"}))
      << "a refused action changes nothing";
  EXPECT_EQ(error(drive("history", "all")), "");
  EXPECT_EQ(*verb("agentSpace.migration.status").FindString("historyLimit"), "all");

  // Nothing ticked: Start is disabled and the warning shows.
  EXPECT_EQ(error(drive("space", "SR")), "");
  EXPECT_EQ(error(drive("space", "SA")), "");
  state = verb("agentSpace.migration.status");
  EXPECT_EQ(state.FindBool("canStart"), std::optional<bool>(false));
  const base::ListValue* notices = state.FindList("notices");
  ASSERT_NE(notices, nullptr);
  ASSERT_FALSE(notices->empty());
  EXPECT_EQ(*(*notices)[0].GetIfString(), "nothingTicked");
  EXPECT_EQ(error(drive("start", "")), "disabled");
  const HitRect* start = window->FindHitRect(IxoMigrationWindow::kStartButton * 100000);
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->enabled);
  EXPECT_EQ(start->name, I18nString("app.browserMigration.preview.startButton") + std::wstring(L": ") +
                             I18nString("app.browserMigration.preview.nothingTicked"));
  Shot(window->hwnd(), L"arc_migration_window_nothing.png");
  EXPECT_FALSE(migration().IsRunning());

  EXPECT_EQ(error(drive("cancel", "")), "");
  EXPECT_EQ(IxoMigrationWindow::Current(), nullptr);
  EXPECT_EQ(verb("agentSpace.migration.status").FindBool("open"), std::optional<bool>(false));
}

// --- The journal's prompts ---------------------------------------------------------------

TEST_F(IxoCoordinatorArcMigrationTest, ANewerUnreadableOrBusyJournalGetsItsPromptBeforeAnyWindow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::wstring path = migration().ArcMigrationJournalPath();
  ASSERT_FALSE(path.empty());
  const std::string newer = R"({"schema": 99, "profiles": {}})";
  const std::string garbage = "{\"schema\": 1, \"profiles\": [";
  struct Case {
    const char* name;
    std::string journal;
    bool hold_open;           // another process has the file open
    std::vector<int> answers;  // the buttons clicked, in order
    const char* message;       // the key of the first prompt's message
    bool window;               // the migration window opened afterwards
    bool file_kept;            // the journal file is still there, unchanged
  };
  const Case cases[] = {
      {"newer", newer, false, {0}, "app.browserMigration.journal.newer", false, true},
      {"busy", "{\"schema\": 1, \"profiles\": {}}", true, {0}, "app.browserMigration.journal.busy",
       false, true},
      {"unreadable, kept", garbage, false, {1}, "app.browserMigration.journal.unreadable", false,
       true},
      {"unreadable, started over", garbage, false, {0}, "app.browserMigration.journal.unreadable",
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path, c.journal);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.hold_open) {
      held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    prompts_ = {};
    prompts_.answers = c.answers;
    if (std::string(c.name) == "unreadable, kept") {
      prompts_.shot = Shell(L"arc_migration_journal_prompt.png");
    }
    bool enabled = false;
    ClickMigrateInAppMenu(&enabled);
    EXPECT_TRUE(enabled);
    PumpUntil([&] { return !prompts_.titles.empty() && (IxoMigrationWindow::Current() || !c.window); },
              8000, "the journal's prompt and its answer");
    EXPECT_TRUE(PumpUntil([&] { return prompts_.AllAnswered(); }, 70000, "the prompts to be answered"));
    for (std::thread& t : prompts_.clickers) t.join();
    prompts_.clickers.clear();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    ASSERT_FALSE(prompts_.messages.empty()) << "a prompt was shown";
    EXPECT_EQ(prompts_.messages[0], I18nString(c.message));
    EXPECT_EQ(prompts_.titles[0], I18nString("app.browserMigration.title"));
    EXPECT_EQ(IxoMigrationWindow::Current() != nullptr, c.window);
    EXPECT_FALSE(migration().IsRunning()) << "no prompt starts a migration";
    if (c.file_kept) {
      EXPECT_EQ(ReadFileBytes(path), c.journal) << "the journal is left as it was";
    } else {
      EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES)
          << "the unreadable journal was set aside";
    }
    if (IxoMigrationWindow* window = IxoMigrationWindow::Current()) {
      DestroyWindow(window->hwnd());
      EXPECT_TRUE(ixo_test::WaitForState([] { return !IxoMigrationWindow::Current(); },
                                         "the migration window to be gone"));
    }
    DeleteFileW(path.c_str());
  }
}

// --- The rig's calls that meet a question -------------------------------------------------

// A question the rig's open or start meets is asked after the call: the call
// answers while the person still looks at the prompt (held for 6 s here),
// and the button clicked there decides what follows.
class IxoArcMigrationRigTest : public IxoCoordinatorArcMigrationTest {
 protected:
  static constexpr ULONGLONG kCallLimit = 4000;

  // The verb's reply, and how long the call took.
  base::DictValue Verb(const char* name, const std::string& payload, ULONGLONG* took) {
    const ULONGLONG before = GetTickCount64();
    const std::string text =
        coordinator().services().control_dispatcher().RunVerbText(name, payload, 0, 0);
    *took = GetTickCount64() - before;
    std::optional<base::DictValue> dict = ParseJsonDict(text, 0, 200);
    EXPECT_TRUE(dict) << text;
    return dict ? std::move(*dict) : base::DictValue();
  }
  static std::string Error(const base::DictValue& answer) {
    const std::string* e = answer.FindString("error");
    return e ? *e : std::string();
  }
  // The rig opens the window; its start is then timed.
  base::DictValue OpenThenStart(ULONGLONG* took) {
    ULONGLONG ignored = 0;
    const base::DictValue opened = Verb("agentSpace.migration.open", "{}", &ignored);
    EXPECT_EQ(opened.FindBool("open"), std::optional<bool>(true)) << "the verb opened the window";
    // The window shows before its Start is pressed.
    EXPECT_TRUE(ixo_test::WaitForState(
        [] {
          return IxoMigrationWindow::Current() &&
                 ixo_test::IsShownWhole(IxoMigrationWindow::Current()->hwnd());
        },
        "the migration window to show"));
    return Verb("agentSpace.migration.drive", R"({"action":"start","value":""})", took);
  }
  // The final answer of a call answered later, waited for on a thread of
  // its own while this one pumps the prompts.
  base::DictValue Final(const base::DictValue& first) {
    const std::optional<int> id = first.FindInt("pendingReply");
    EXPECT_TRUE(id) << "the call is answered once the person answered";
    if (!id) return base::DictValue();
    std::string text;
    std::atomic<bool> done{false};
    IxoControlDispatcher& dispatcher =
        *static_cast<IxoControlDispatcherHolder&>(coordinator().services().control_dispatcher())
             .dispatcher();
    std::thread waiter([&] {
      text = dispatcher.WaitPendingReply(*id, 90'000);
      done = true;
    });
    PumpUntil([&] { return done.load(); }, 95'000, "the call's final answer");
    waiter.join();
    std::optional<base::DictValue> dict = ParseJsonDict(text, 0, 200);
    EXPECT_TRUE(dict) << text;
    return dict ? std::move(*dict) : base::DictValue();
  }
  bool HasProfile(const std::string& name) {
    for (const ProfileEntry& p : coordinator().services().profiles().ListProfiles()) {
      if (p.name == name) return true;
    }
    return false;
  }
  void AwaitClickers() {
    for (std::thread& t : prompts_.clickers) t.join();
    prompts_.clickers.clear();
  }
};

TEST_F(IxoArcMigrationRigTest, TheOpenOverAnUnreadableJournalAnswersAtOnceAndItsPromptFollows) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::wstring path = migration().ArcMigrationJournalPath();
  ASSERT_FALSE(path.empty());
  const std::string garbage = "{\"schema\": 1, \"profiles\": [";
  struct Case {
    const char* name;
    int answer;         // the button clicked: start over, or cancel
    bool window;        // the migration window opened afterwards
    bool journal_kept;  // the unreadable journal is still there
  };
  const Case cases[] = {
      {"started over", 0, true, false},
      {"cancelled", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path, garbage);
    prompts_ = {};
    prompts_.answers = {c.answer};
    prompts_.held = true;
    if (c.answer == 0) prompts_.shot = Shell(L"arc_migration_rig_journal_prompt.png");
    ULONGLONG took = 0;
    const base::DictValue opened = Verb("agentSpace.migration.open", "{}", &took);
    EXPECT_LT(took, kCallLimit) << "the open waited on the journal's prompt";
    EXPECT_EQ(Error(opened), "");
    EXPECT_EQ(opened.FindBool("open"), std::optional<bool>(false)) << "no window before the answer";
    prompts_.LetGo();

    ASSERT_TRUE(PumpUntil([&] { return !prompts_.titles.empty(); }, 8000, "the journal's prompt"))
        << "no prompt followed";
    EXPECT_TRUE(PumpUntil(
        [&] { return prompts_.AllAnswered() && (!c.window || IxoMigrationWindow::Current()); },
        70000, "the prompt's answer and the window it opens"));
    AwaitClickers();
    EXPECT_EQ(prompts_.messages[0], I18nString("app.browserMigration.journal.unreadable"));
    EXPECT_EQ(prompts_.titles[0], I18nString("app.browserMigration.title"));
    EXPECT_EQ(IxoMigrationWindow::Current() != nullptr, c.window);
    ULONGLONG ignored = 0;
    EXPECT_EQ(Verb("agentSpace.migration.status", "{}", &ignored).FindBool("open"),
              std::optional<bool>(c.window));
    if (c.journal_kept) {
      EXPECT_EQ(ReadFileBytes(path), garbage) << "the journal is left as it was";
    } else {
      EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES)
          << "the unreadable journal was set aside";
    }
    EXPECT_FALSE(migration().IsRunning());
    if (IxoMigrationWindow* window = IxoMigrationWindow::Current()) {
      DestroyWindow(window->hwnd());
      EXPECT_TRUE(ixo_test::WaitForState([] { return !IxoMigrationWindow::Current(); },
                                         "the migration window to be gone"));
    }
    DeleteFileW(path.c_str());
  }
}

TEST_F(IxoArcMigrationRigTest, TheStartWhileArcRunsOrAfterAMigrationIsAnsweredWithThePersonsChoice) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::wstring cookies = arc_->WriteCookies(L"Default");
  HANDLE held = CreateFileW(cookies.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(IsCookieStoreLocked(BrowserKind::kArc, "Default")) << "this Arc is the one found";

  // Arc holds its cookie store: Cancel leaves the window as it was, without
  // cookies migrates the rest.
  struct Case {
    const char* name;
    int answer;
    bool runs;
  };
  const Case arc_running[] = {{"cancelled", 2, false}, {"without cookies", 1, true}};
  for (const Case& c : arc_running) {
    SCOPED_TRACE(c.name);
    prompts_ = {};
    prompts_.answers = {c.answer};  // then the report's Done
    prompts_.held = true;
    if (c.runs) prompts_.shot = Shell(L"arc_migration_rig_arc_running.png");
    ULONGLONG took = 0;
    const base::DictValue started = OpenThenStart(&took);
    EXPECT_LT(took, kCallLimit) << "the start waited on the prompt about Arc";
    ULONGLONG ignored = 0;
    const base::DictValue asking = Verb("agentSpace.migration.status", "{}", &ignored);
    EXPECT_EQ(asking.FindBool("running"), std::optional<bool>(false)) << "asked first";
    EXPECT_EQ(asking.FindBool("open"), std::optional<bool>(true));
    prompts_.LetGo();
    const base::DictValue answered = Final(started);
    EXPECT_EQ(Error(answered), c.runs ? "" : "cancelled");
    if (c.runs) {
      EXPECT_EQ(answered.FindBool("open"), std::optional<bool>(false)) << "started";
    }

    ASSERT_TRUE(PumpUntil([&] { return !prompts_.titles.empty(); }, 8000)) << "no prompt followed";
    if (c.runs) {
      EXPECT_TRUE(PumpUntil(
          [&] { return !migration().IsRunning() && prompts_.titles.size() == 2; }, 60000))
          << "the migration ran and its report was shown";
    }
    EXPECT_TRUE(PumpUntil([&] { return prompts_.AllAnswered(); }, 70000,
                          "the prompts to be answered"));
    AwaitClickers();
    EXPECT_EQ(prompts_.titles[0], I18nString("app.browserMigration.win.arcOpen.title"));
    EXPECT_EQ(prompts_.buttons[0],
              (std::vector<std::wstring>{
                  I18nString("oobe.importBrowserData.windows.cookiesLocked.retryButton"),
                  I18nString("oobe.importBrowserData.windows.cookiesLocked.withoutCookiesButton"),
                  I18nString("prompt.cancel")}));
    EXPECT_EQ(IxoMigrationWindow::Current() == nullptr, c.runs) << "a start closes the window";
    EXPECT_EQ(HasProfile("Personal"), c.runs);
    EXPECT_EQ(HasProfile("Studio"), c.runs);
    for (const std::string& h : built_->engine().handoffs()) {
      if (h.find("StartBrowserImport") == std::string::npos) continue;
      EXPECT_EQ(h.find("cookies"), std::string::npos) << "Arc's cookies were left: " << h;
    }
  }
  CloseHandle(held);

  // Started again without the run's journal (set aside, as Start over does
  // with an unreadable one), the migration asks whether to migrate the same
  // Spaces a second time: Keep leaves it, migrating again runs it.
  ASSERT_TRUE(SetAsideArcJournal(migration().ArcMigrationJournalPath()));
  const Case again[] = {{"kept", 1, false}, {"migrated again", 0, true}};
  for (const Case& c : again) {
    SCOPED_TRACE(c.name);
    prompts_ = {};
    prompts_.answers = {c.answer};
    prompts_.held = true;
    if (!c.runs) prompts_.shot = Shell(L"arc_migration_rig_rerun.png");
    ULONGLONG took = 0;
    const base::DictValue started = OpenThenStart(&took);
    EXPECT_LT(took, kCallLimit) << "the start waited on the prompt about the earlier migration";
    ULONGLONG ignored = 0;
    EXPECT_EQ(Verb("agentSpace.migration.status", "{}", &ignored).FindBool("migratedBefore"),
              std::optional<bool>(true))
        << "the banner shows";
    prompts_.LetGo();
    const base::DictValue answered = Final(started);
    EXPECT_EQ(Error(answered), c.runs ? "" : "cancelled");
    if (c.runs) {
      EXPECT_EQ(answered.FindBool("open"), std::optional<bool>(false)) << "started";
    }
    ASSERT_TRUE(PumpUntil([&] { return !prompts_.titles.empty(); }, 8000)) << "no prompt followed";
    if (c.runs) {
      EXPECT_TRUE(PumpUntil(
          [&] { return !migration().IsRunning() && prompts_.titles.size() == 2; }, 60000))
          << "the migration ran again and its report was shown";
    }
    EXPECT_TRUE(PumpUntil([&] { return prompts_.AllAnswered(); }, 70000,
                          "the prompts to be answered"));
    AwaitClickers();
    EXPECT_EQ(prompts_.titles[0], I18nFormat("app.browserMigration.rerun.title", {L"Arc"}));
    EXPECT_EQ(IxoMigrationWindow::Current() == nullptr, c.runs);
    const bool reported = std::find(prompts_.titles.begin(), prompts_.titles.end(),
                                    I18nString("app.browserMigration.report.heading")) !=
                          prompts_.titles.end();
    EXPECT_EQ(reported, c.runs) << "a run ends with its report; a kept one runs nothing";
    EXPECT_FALSE(migration().IsRunning());
    if (IxoMigrationWindow* window = IxoMigrationWindow::Current()) {
      DestroyWindow(window->hwnd());
      EXPECT_TRUE(ixo_test::WaitForState([] { return !IxoMigrationWindow::Current(); },
                                         "the migration window to be gone"));
    }
  }
}

// --- A run killed half-way --------------------------------------------------------------

TEST_F(IxoCoordinatorArcMigrationTest, ARunKilledAtAJournalStepResumesAndLandsEachItemOnce) {
  if (std::getenv("IXO_ARC_KILL_AFTER")) {
    ASSERT_NO_FATAL_FAILURE(Start());
    IxoMigrationWindow* window = OpenWindowByMenu();
    ASSERT_NE(window, nullptr);
    const int kill_after = std::atoi(std::getenv("IXO_ARC_KILL_AFTER"));
    const std::wstring out = Utf8ToWide(std::getenv("IXO_ARC_KILL_OUT"));
    WriteFileBytes(out, WideToUtf8(built_->user_data()));
    // The process ends on the writer's thread the moment that write has
    // landed, before the run hears of it: a crash at exactly that step,
    // however late a loaded machine lets the test thread look.
    auto written = std::make_shared<std::atomic<int>>(0);
    migration().set_journal_write_for_testing(
        [written, kill_after, out](const std::wstring& path, const IxoArcJournal& journal) {
          const bool ok = SaveArcJournal(path, journal);
          if (ok && ++*written == kill_after) {
            CopyFileW(path.c_str(), (out + L".journal").c_str(), FALSE);
            TerminateProcess(GetCurrentProcess(), 7);
          }
          return ok;
        });
    ClickControl(window, IxoMigrationWindow::kStartButton * 100000);
    bool ran = false;
    PumpUntil([&] {
      ran |= migration().IsRunning();
      return ran && !migration().IsRunning();
    }, 60000, "the run to be killed at its journal write " + std::to_string(kill_after));
    FAIL() << "the run ended before its journal was written " << kill_after << " times";
  }

  for (int kill_after : {2, 4}) {
    SCOPED_TRACE("killed after journal change " + std::to_string(kill_after));
    const std::wstring out = ixo_test::ExeDir() + L"\\arc_kill_" + std::to_wstring(kill_after) + L".txt";
    DeleteFileW(out.c_str());
    // The same test in a process of its own, killed mid-run.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" "
                           L"--gtest_filter=IxoCoordinatorArcMigrationTest."
                           L"ARunKilledAtAJournalStepResumesAndLandsEachItemOnce";
    SetEnvironmentVariableW(L"IXO_ARC_KILL_AFTER", std::to_wstring(kill_after).c_str());
    SetEnvironmentVariableW(L"IXO_ARC_KILL_OUT", out.c_str());
    // The child lays out its own Arc; this one's is put back after it.
    arc_.reset();
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    const DWORD waited = WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetEnvironmentVariableW(L"IXO_ARC_KILL_AFTER", nullptr);
    SetEnvironmentVariableW(L"IXO_ARC_KILL_OUT", nullptr);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    ASSERT_EQ(code, 7u) << "the child was killed at its journal step";
    arc_ = std::make_unique<ArcInstall>();
    const std::wstring left = Utf8ToWide(ReadFileBytes(out));
    ASSERT_FALSE(left.empty());

    // The restart: the engine still has the profiles it saved before the kill.
    const std::optional<base::DictValue> state =
        ParseJsonDict(ReadFileBytes(left + L"\\Local State"), 0, 50);
    std::map<std::string, std::string> saved;  // id -> name, in id order
    if (const base::DictValue* cache = state ? state->FindDictByDottedPath("profile.info_cache") : nullptr) {
      for (const auto& [id, info] : *cache) {
        const base::DictValue* fields = info.GetIfDict();
        const std::string* name = fields ? fields->FindString("name") : nullptr;
        if (id != "Default" && name) saved[id] = *name;
      }
    }
    std::vector<std::string> engine_names;
    for (const auto& [id, name] : saved) engine_names.push_back(name);
    ASSERT_NO_FATAL_FAILURE(Start(left, engine_names));
    std::map<std::string, std::string> listed;
    for (const ProfileEntry& p : coordinator().services().profiles().ListProfiles()) {
      if (p.id != "Default") listed[p.id] = p.name;
    }
    ASSERT_EQ(listed, saved) << "the engine has the profiles it saved, under their ids";
    IxoMigrationWindow* window = OpenWindowByMenu();
    ASSERT_NE(window, nullptr) << "the interrupted migration is offered again";
    prompts_ = {};
    prompts_.answers = {1};
    ClickControl(window, IxoMigrationWindow::kStartButton * 100000);
    ASSERT_TRUE(PumpUntil([&] { return !migration().IsRunning() && !prompts_.titles.empty(); },
                          60000))
        << "the resumed run finished and reported";
    EXPECT_TRUE(PumpUntil([&] { return prompts_.AllAnswered(); }, 70000, "the prompts to be answered"));
    for (std::thread& t : prompts_.clickers) t.join();
    prompts_.clickers.clear();
    EXPECT_EQ(prompts_.titles.back(), I18nString("app.browserMigration.report.heading"));

    std::map<std::string, int> names;
    for (const ProfileEntry& p : coordinator().services().profiles().ListProfiles()) ++names[p.name];
    EXPECT_EQ(names["Personal"], 1);
    EXPECT_EQ(names["Studio"], 1);
    EXPECT_EQ(Query("SELECT name, COUNT(*) FROM space WHERE name IN ('Work','Reading','Art') "
                    "GROUP BY name ORDER BY name;"),
              (std::vector<std::string>{"Art|1", "Reading|1", "Work|1"}));
    EXPECT_EQ(Query("SELECT url, COUNT(*) FROM tab WHERE url LIKE 'https://%.example/%' "
                    "GROUP BY url ORDER BY url;"),
              (std::vector<std::string>{"https://art.example/gallery|1", "https://mail.example/|1",
                                        "https://read.example/long|1",
                                        "https://work.example/board|1",
                                        "https://work.example/notes/1|1",
                                        "https://work.example/plan|1"}));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM tab WHERE title = 'Notes';"),
              (std::vector<std::string>{"1"}));
    built_.reset();
    shell_ = nullptr;
    RemoveTree(left);
  }
}

// A creation the profile service still has queued takes its name before the
// profile exists: a migration must not ask for it again.
TEST_F(IxoCoordinatorArcMigrationTest, TheNamesInUseHoldQueuedProfileCreations) {
  Start();
  // As the engine does, a profile is listed once its creation is reported.
  built_->engine().SetListCreatedProfilesLateForTesting(true);
  std::vector<std::string> expected;
  for (const ProfileEntry& p : coordinator().services().profiles().ListProfiles()) {
    expected.push_back(p.name);
  }
  for (const char* name : {"Studio", "Reading room"}) {
    PendingProfileCreation request;
    request.name = name;
    request.kind = kCreationArcMigration;
    coordinator().profiles_host().QueueProfileCreation(std::move(request));
    expected.push_back(name);
  }
  expected.push_back(kReservedAgentProfile);
  ASSERT_TRUE(coordinator().services().profiles().HasPendingCreations());
  EXPECT_EQ(migration().ArcMigrationNamesInUse(), expected);
}

}  // namespace
}  // namespace ixo_client
