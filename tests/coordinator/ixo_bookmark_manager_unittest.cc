// The bookmark manager in a real shell window the coordinator made over the
// stand-in engine: the window's own chord opens chrome://bookmarks and the
// manager over the page; real clicks, drags and keys rename, move and delete
// rows of the local database, which a fresh store reads back from the file,
// and the Space's undo takes each change back.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ixo_bookmark_manager.h"

#include "common/ixo_shown_whole.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_deep_bookmark_chain.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_pane_chrome.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Runs a task on the thread that made it when another thread asks, also
// while that thread is inside a menu's modal loop.
class ThreadTasks {
 public:
  ThreadTasks() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoBookmarkManagerTestTasks";
    RegisterClassW(&wc);  // Already there from an earlier test: kept.
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
  }
  ~ThreadTasks() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  ThreadTasks(const ThreadTasks&) = delete;
  ThreadTasks& operator=(const ThreadTasks&) = delete;
  // From another thread: returns once `task` has run on the owning thread.
  bool Run(const std::function<void()>& task) {
    return hwnd_ && SendMessageW(hwnd_, WM_APP, 0, reinterpret_cast<LPARAM>(&task)) == 1;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 1;
  }
  HWND hwnd_ = nullptr;
};

struct RenameScript {
  std::wstring offered;
  std::wstring answer;
  int prompts = 0;
};

void AnswerRename(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<RenameScript*>(context);
  ++script->prompts;
  HWND body = prompt->body_control();
  wchar_t text[256] = {};
  if (body) GetWindowTextW(body, text, 256);
  script->offered = text;
  if (body) SetWindowTextW(body, script->answer.c_str());
  prompt->Finish(0);
}

class IxoBookmarkManagerTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
    const int64_t shell = shell_->shell_id();
    alpha_ = coordinator_->saved_rows().AddBookmarkToWindow(shell, "", "Alpha", "https://alpha.example/");
    beta_ = coordinator_->saved_rows().AddBookmarkToWindow(shell, "", "Beta", "https://beta.example/");
    reading_ = coordinator_->saved_rows().AddFolderToWindow(shell, "", "Reading");
    inner_ = coordinator_->saved_rows().AddFolderToWindow(shell, reading_, "Inner");
    gamma_ = coordinator_->saved_rows().AddBookmarkToWindow(shell, reading_, "Gamma", "https://gamma.example/");
    ASSERT_FALSE(alpha_.empty() || beta_.empty() || reading_.empty() || inner_.empty() ||
                 gamma_.empty());
    Sync();
  }
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    IxoCoordinatorRealShellTest::TearDown();
  }
  IxoBookmarkManager* OpenWithKeys() {
    EXPECT_TRUE(ixo_test::RunXdotool(L"mousemove 0 0"));
    SetForegroundWindow(shell_->window_handle());
    EXPECT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    EXPECT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+o"));
    EXPECT_TRUE(PumpUntil([this] {
      Pump();
      return shell_->bookmark_manager() && shell_->bookmark_manager()->IsVisible();
    }));
    return shell_->bookmark_manager();
  }
  IxoBookmarkManager& Manager() { return *shell_->bookmark_manager(); }
  // Opens the manager and clicks into its search field; null when either fails.
  IxoBookmarkManager* OpenSearch() {
    IxoBookmarkManager* manager = OpenWithKeys();
    if (!manager) return nullptr;
    Click(Middle(manager->header().searchBox));
    return GetFocus() == manager->search_field() ? manager : nullptr;
  }
  std::vector<std::wstring> Titles() {
    std::vector<std::wstring> out;
    for (const BookmarkManagerRow& row : Manager().rows()) out.push_back(row.title);
    return out;
  }
  int RowIndex(const std::string& id) {
    const auto& rows = Manager().rows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].id == id) return static_cast<int>(i);
    }
    return -1;
  }
  // A point of the manager (its client coordinates) on the screen.
  std::wstring Screen(POINT p) {
    ClientToScreen(Manager().Hwnd(), &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  }
  POINT RowPoint(const std::string& id, int dy = 16) {
    const int i = RowIndex(id);
    EXPECT_GE(i, 0) << id;
    const RECT r = i >= 0 ? Manager().rows()[i].rowRect : RECT{};
    return POINT{r.left + 200, r.top + dy};
  }
  void Click(POINT p) { ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(p) + L" click 1")); }
  void Drag(POINT from, POINT to) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(from) + L" mousedown 1"));
    const POINT mid{(from.x + to.x) / 2, (from.y + to.y) / 2 + 3};
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(mid)));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(to)));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  }
  // A click with `key` held: the key can reach the queue behind the click, so
  // this waits for the selection it makes.
  void ClickHolding(const wchar_t* key, POINT p, const std::set<std::string>& selects) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Screen(p) + L" keydown " + key +
                                     L" click 1 keyup " + key));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return Manager().selected() == selects; },
                                       "the click to select its rows"));
  }
  // A real right click on the row, then real clicks along `path`: the labels
  // of the submenus to open and last the entry. `seen` gets the texts of the
  // menu the entry is in, as the menu holds them. `while_open` runs on this
  // thread once the menu shows, until it answers true.
  std::string PickFromMenu(POINT row_point, const std::vector<std::wstring>& path,
                           std::vector<std::wstring>* seen = nullptr,
                           const std::function<bool()>& while_open = nullptr) {
    std::atomic<bool> done{false};
    std::string failure;
    const std::wstring at = Screen(row_point);
    ThreadTasks tasks;
    std::thread user([&] {
      ixo_test::RunXdotool(L"mousemove " + at + L" click 3");
      HMENU menu = nullptr;
      const uint64_t end = GetTickCount64() + 5000;
      while (GetTickCount64() < end) {
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup && IsWindowVisible(popup)) {
          menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
          if (menu && GetMenuItemCount(menu) > 0) break;
        }
        Sleep(30);
      }
      if (!menu) failure = "no menu for the row";
      if (menu && while_open) {
        bool settled = false;
        while (!settled && GetTickCount64() < end + 5000) {
          if (!tasks.Run([&] { settled = while_open(); })) break;
          if (!settled) Sleep(30);
        }
        if (!settled) failure = "what the menu waited for never came";
      }
      for (size_t level = 0; menu && level < path.size(); ++level) {
        int index = -1;
        std::vector<std::wstring> texts;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
          wchar_t text[128] = {};
          GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
          texts.push_back(text);
          const MenuItemData* item = MenuItemDataAt(menu, i);
          if (text == path[level] || (item && item->label == path[level])) index = i;
        }
        if (seen && level + 1 == path.size()) *seen = texts;
        if (index < 0) {
          failure = "no such entry in the row's menu:";
          for (const std::wstring& text : texts) failure += " [" + WideToUtf8(text) + "]";
        } else if (!ixo_test::MoveOntoMenuEntry(menu, index, L"click 1")) {
          failure = "the row's menu never lit its entry under the pointer";
        }
        if (!failure.empty()) break;
        menu = GetSubMenu(menu, index);
      }
      if (!failure.empty()) EndMenu();
      done = true;
    });
    PumpUntil([&] { return done.load(); }, 15000);
    user.join();
    const ::testing::AssertionResult closed = ixo_test::WaitForMenusClosed();
    if (!closed && failure.empty()) failure = closed.message();
    return failure;
  }
  std::string PickFromMenu(POINT row_point, const std::wstring& label) {
    return PickFromMenu(row_point, std::vector<std::wstring>{label});
  }
  int Events(const std::string& name) {
    int n = 0;
    for (const std::string& e : services_->captured) n += e.rfind(name + " ", 0) == 0 ? 1 : 0;
    return n;
  }
  void Undo() {
    coordinator_->space_undo().Undo(window_);
    Sync();
  }

  std::string alpha_, beta_, reading_, inner_, gamma_;
};

TEST_F(IxoBookmarkManagerTest, TheChordOpensTheManagerOverThePageWithTheSpacesTree) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(Engine().tabs[Engine().active].url, kBookmarkManagerUrl);
  std::vector<std::string> ids;
  for (const BookmarkManagerRow& row : manager->rows()) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string>{alpha_, beta_, reading_}));
  RECT content = shell_->content_rect();
  RECT bounds{};
  GetWindowRect(manager->Hwnd(), &bounds);
  MapWindowPoints(nullptr, shell_->window_handle(), reinterpret_cast<POINT*>(&bounds), 2);
  EXPECT_TRUE(EqualRect(&bounds, &content)) << "over the page area";

  // The folder's chevron opens it.
  const int reading = RowIndex(reading_);
  Click(Middle(manager->rows()[reading].expanderRect));
  ASSERT_TRUE(PumpUntil([&] { return manager->rows().size() == 5u; }));
  EXPECT_EQ(manager->rows()[reading + 1].id, inner_);
  EXPECT_EQ(manager->rows()[reading + 1].depth, 1);
  Click(RowPoint(gamma_));
  EXPECT_EQ(manager->selected(), (std::set<std::string>{gamma_}));
  ScreenshotWindow(L"bookmark_manager.png");

  // Leaving the page hides it again; an opening without edits tells only
  // that it opened.
  engine_->ActivateTab(window_, Engine().tabs.front().id);
  Sync();
  EXPECT_TRUE(PumpUntil([&] { Pump(); return !manager->IsVisible(); }));
  EXPECT_EQ(Events("bookmarks/bookmark_manager_opened"), 1);
  EXPECT_EQ(Events("bookmarks/bookmark_manager_edited"), 0);
}

TEST_F(IxoBookmarkManagerTest, RenameMoveAndDeleteReachTheDatabaseFileAndUndoTakesThemBack) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);

  // Rename through the row menu's Edit... and the name prompt.
  RenameScript script{L"", L"Alpha renamed", 0};
  SetPromptObserverForTesting(&AnswerRename, &script);
  ASSERT_EQ(PickFromMenu(RowPoint(alpha_), L"Edit..."), "");
  EXPECT_EQ(script.prompts, 1);
  EXPECT_EQ(script.offered, L"Alpha");
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha renamed", "Beta", "Reading"}));
  EXPECT_EQ(manager->rows()[RowIndex(alpha_)].title, L"Alpha renamed");
  Undo();
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading"}));

  // Drag Beta into the Reading folder.
  manager->Refresh();
  Drag(RowPoint(beta_), RowPoint(reading_, 16));
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Reading"}));
  EXPECT_EQ(StoredTitles(reading_), (std::vector<std::string>{"Inner", "Gamma", "Beta"}));
  EXPECT_TRUE(manager->expanded().count(reading_)) << "the folder it went into opens";
  Undo();
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading"}));
  EXPECT_EQ(StoredTitles(reading_), (std::vector<std::string>{"Inner", "Gamma"}));

  // Delete a visible bookmark with the Delete key: no question asked.
  manager->Refresh();
  Click(RowPoint(alpha_));
  ASSERT_EQ(manager->selected(), (std::set<std::string>{alpha_}));
  Keys(L"Delete");
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Beta", "Reading"}));
  EXPECT_TRUE(manager->selected().empty());
  Undo();
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading"}));
  ScreenshotWindow(L"bookmark_manager_after_undo.png");

  // Leaving the page ends the opening; it was edited.
  EXPECT_EQ(Events("bookmarks/bookmark_manager_edited"), 0);
  engine_->ActivateTab(window_, Engine().tabs.front().id);
  Sync();
  ASSERT_TRUE(PumpUntil([&] { Pump(); return !manager->IsVisible(); }));
  EXPECT_EQ(Events("bookmarks/bookmark_manager_edited"), 1);
  EXPECT_EQ(Events("bookmarks/bookmark_manager_opened"), 1);
}

// Alt+F4 while the manager is open: the engine closes the window and the
// coordinator lets its shell go, and the opening ends with the window, edited.
TEST_F(IxoBookmarkManagerTest, ClosingTheWindowEndsAnEditedOpening) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  Click(RowPoint(alpha_));
  ASSERT_EQ(manager->selected(), (std::set<std::string>{alpha_}));
  Keys(L"Delete");
  ASSERT_EQ(StoredTitles(""), (std::vector<std::string>{"Beta", "Reading"}));
  EXPECT_EQ(Events("bookmarks/bookmark_manager_edited"), 0);

  const int64_t shell_id = shell_->shell_id();
  Keys(L"alt+F4");
  ASSERT_TRUE(PumpUntil([&] { return engine_->FindWindow(window_) == nullptr; }))
      << "the window closed";
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().Find(shell_id) == nullptr; }))
      << "the coordinator let the shell go";
  shell_ = nullptr;
  EXPECT_EQ(Events("bookmarks/bookmark_manager_edited"), 1);
  EXPECT_EQ(Events("bookmarks/bookmark_manager_opened"), 1);
}

// The sign-in gate hides the window, and the manager with it. Another page
// of the window arriving there brings the window's pages into step at once:
// the edited opening ends then, not once the window is seen again, and the
// bookmarks tab taken up again behind the gate is a new opening.
TEST_F(IxoBookmarkManagerTest, APassBehindTheGateEndsTheOpeningOfTheHiddenManager) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  const ixo_framework::TabId bookmarks_tab = ActiveTab();
  struct Case {
    const char* name;
    std::string url;
    std::string deleted;
    std::function<bool()> page_made;
  };
  const Case cases[] = {
      // Rows in two places: two clicks on one spot would make a double click.
      {"a new tab", "chrome://newtab/", beta_,
       [&] { return shell_->pane_chrome()->pane_page(0) != nullptr; }},
      {"the history page", "chrome://history/", alpha_,
       [&] { return shell_->history_page() != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int opened = Events("bookmarks/bookmark_manager_opened");
    const int edited = Events("bookmarks/bookmark_manager_edited");
    Click(RowPoint(c.deleted));
    ASSERT_EQ(manager->selected(), (std::set<std::string>{c.deleted}));
    Keys(L"Delete");
    ASSERT_EQ(RowIndex(c.deleted), -1);

    shell_->HideForGate();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_FALSE(IsWindowVisible(shell_->window_handle()));
    ASSERT_FALSE(manager->IsVisible());
    EXPECT_EQ(Events("bookmarks/bookmark_manager_edited"), edited);

    OpenTab(c.url);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          Pump();
          return c.page_made();
        },
        "the other page of the hidden window"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(Events("bookmarks/bookmark_manager_edited"), edited + 1);

    engine_->ActivateTab(window_, bookmarks_tab);
    Sync();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(Events("bookmarks/bookmark_manager_opened"), opened + 1);

    shell_->Reveal();
    ASSERT_TRUE(PumpUntil([&] {
      Pump();
      return manager->IsVisible();
    })) << "the manager over the page of the window seen again";
    EXPECT_EQ(Events("bookmarks/bookmark_manager_opened"), opened + 1);
    EXPECT_EQ(Events("bookmarks/bookmark_manager_edited"), edited + 1);
  }
}

// Signed out while a row is dragged: the drag ends with the window behind the
// gate, and the hand moving on and letting go there moves no bookmark of the
// signed-out session.
TEST_F(IxoBookmarkManagerTest, ASignOutDuringADragDropsNothingInTheHiddenWindow) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  const POINT from = RowPoint(beta_);
  const POINT to = RowPoint(reading_, 16);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(from) + L" mousedown 1"));
  const POINT mid{(from.x + to.x) / 2, (from.y + to.y) / 2 + 3};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(mid)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(to)));
  ASSERT_TRUE(PumpUntil([&] { return manager->dragging(); })) << "the row never went into a drag";

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(shell_->window_handle()); }))
      << "the window stayed out";
  EXPECT_FALSE(manager->dragging()) << "the drag went on behind the gate";
  EXPECT_NE(GetCapture(), manager->Hwnd()) << "the hidden manager kept the mouse";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(POINT{to.x, to.y + 2})));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading"}))
      << "the release dropped the row in the hidden window";
  EXPECT_EQ(StoredTitles(reading_), (std::vector<std::string>{"Inner", "Gamma"}));
}

// Two rows dragged in front of a bookmark of another folder land there in
// the order they were shown, as one undo step.
TEST_F(IxoBookmarkManagerTest, SeveralRowsDroppedBeforeARowKeepTheirOrder) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  manager->SetExpanded(reading_, true);
  ASSERT_GE(RowIndex(gamma_), 0);
  Click(RowPoint(alpha_));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Screen(RowPoint(beta_)) +
                                   L" keydown ctrl click 1 keyup ctrl"));
  ASSERT_TRUE(PumpUntil([&] { return manager->selected().size() == 2; }))
      << "Ctrl-click selected " << manager->selected().size() << " rows";
  Drag(RowPoint(beta_), RowPoint(gamma_, 6));
  ASSERT_TRUE(PumpUntil([&] { return StoredTitles("").size() == 1; }));
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Reading"}));
  EXPECT_EQ(StoredTitles(reading_),
            (std::vector<std::string>{"Inner", "Alpha", "Beta", "Gamma"}));
  Undo();
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading"}));
  EXPECT_EQ(StoredTitles(reading_), (std::vector<std::string>{"Inner", "Gamma"}));
}

TEST_F(IxoBookmarkManagerTest, AFolderDraggedOntoItsOwnChildFolderStaysWhereItIs) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  manager->SetExpanded(reading_, true);
  ASSERT_GE(RowIndex(inner_), 0);
  Drag(RowPoint(reading_), RowPoint(inner_, 16));
  EXPECT_FALSE(manager->dragging());
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading"}));
  EXPECT_EQ(StoredTitles(reading_), (std::vector<std::string>{"Inner", "Gamma"}));
  EXPECT_TRUE(StoredFolder(inner_).empty());
}

TEST_F(IxoBookmarkManagerTest, TypedSearchMatchesWildcardsLiterally) {
  const int64_t shell = shell_->shell_id();
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToWindow(shell, "", "100% juice", "https://juice.example/").empty());
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToWindow(shell, reading_, "snake_case", "https://s.example/").empty());
  Sync();
  ASSERT_NE(OpenSearch(), nullptr);
  auto titles = [&] { return Titles(); };
  Type(L"%");
  EXPECT_EQ(titles(), (std::vector<std::wstring>{L"100% juice"}));
  Keys(L"BackSpace");
  Type(L"_");
  EXPECT_EQ(titles(), (std::vector<std::wstring>{L"snake_case"})) << "found inside a closed folder";
  Keys(L"BackSpace");
  Type(L"0%");
  EXPECT_EQ(titles(), (std::vector<std::wstring>{L"100% juice"})) << "the digits before it";
  Keys(L"BackSpace BackSpace");
  Type(L"j%");
  EXPECT_TRUE(titles().empty()) << "% stands for nothing but itself";
  ScreenshotWindow(L"bookmark_manager_no_match.png");
}

TEST_F(IxoBookmarkManagerTest, SearchReachesTheBottomOfFoldersNestedThousandsDeep) {
  PutDeepFolderChain(coordinator_->local_store(), "Default", "work", 6000, "Quartz treasure",
                     "https://treasure.example/");
  Sync();
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  Click(Middle(manager->header().searchBox));
  ASSERT_EQ(GetFocus(), manager->search_field());
  // One key, one search over the whole tree: no other row holds a "q".
  Type(L"q");
  ASSERT_TRUE(PumpUntil([&] { return !manager->rows().empty(); }, 20000));
  std::vector<std::wstring> titles;
  for (const BookmarkManagerRow& row : manager->rows()) titles.push_back(row.title);
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"Quartz treasure"}));
  EXPECT_EQ(manager->rows()[0].parentId, "deep-folder-5999");
  ScreenshotWindow(L"bookmark_manager_deep_search.png");
}

TEST_F(IxoBookmarkManagerTest, ABookmarkRenamedAddedOrDeletedWhileSearchingShowsInTheNextKeystroke) {
  ASSERT_NE(OpenSearch(), nullptr);
  Type(L"gam");
  ASSERT_EQ(Titles(), (std::vector<std::wstring>{L"Gamma"}));
  // Changes from elsewhere (the sidebar, sync) between two keystrokes.
  ASSERT_TRUE(coordinator_->saved_rows().SetSavedRowTitle(alpha_, "Game night"));
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), inner_, "Gambit",
                                                 "https://gambit.example/")
                   .empty());
  coordinator_->saved_rows().RemoveSavedRow(gamma_);
  Keys(L"BackSpace");
  Type(L"m");
  EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"Game night", L"Gambit"}));
  ScreenshotWindow(L"bookmark_manager_search_after_edits.png");
}

struct ConfirmScript {
  int answer = 1;  // 0 confirms, 1 cancels
  std::vector<std::wstring> titles;
  std::vector<std::wstring> messages;
};

void AnswerConfirm(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<ConfirmScript*>(context);
  script->titles.push_back(prompt->spec().title);
  script->messages.push_back(prompt->spec().message);
  prompt->Finish(script->answer);
}

TEST_F(IxoBookmarkManagerTest, DeletingSeveralRowsAsksFirstAndOneUndoBringsThemAllBack) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  Click(RowPoint(beta_));
  Keys(L"ctrl+a");
  ASSERT_EQ(manager->selected().size(), 3u);
  EXPECT_EQ(manager->anchor(), alpha_) << "the first row";

  ConfirmScript script;
  SetPromptObserverForTesting(&AnswerConfirm, &script);
  Keys(L"Delete");
  ASSERT_EQ(script.titles.size(), 1u);
  EXPECT_EQ(script.titles[0], I18nPlural("common.bookmarkDeletion.itemsTitle", 3));
  EXPECT_NE(script.messages[0].find(I18nString("common.bookmarkDeletion.irreversibleWarning")),
            std::wstring::npos);
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading"}))
      << "cancelled: nothing goes";

  // The prompt took the focus; a click brings it back to the list. Two
  // bookmarks, chosen with Shift, go together.
  script.answer = 0;
  Click(RowPoint(alpha_));
  ClickHolding(L"shift", RowPoint(beta_), (std::set<std::string>{alpha_, beta_}));
  ASSERT_EQ(manager->selected(), (std::set<std::string>{alpha_, beta_}));
  Keys(L"Delete");
  ASSERT_EQ(script.titles.size(), 2u);
  EXPECT_EQ(script.titles[1], I18nPlural("common.bookmarkDeletion.bookmarksTitle", 2));
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Reading"}));
  const std::vector<std::string> labels = coordinator_->space_undo().Labels(window_, false);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.back(), "spaceUndo.action.deleteBookmarks");
  Undo();
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading"}));

  // A single folder always asks; Escape first drops the selection.
  manager->Refresh();
  Click(RowPoint(reading_));
  Keys(L"Escape");
  EXPECT_TRUE(manager->selected().empty());
  // The next click on the row is one of its own, not the second of a double click.
  ixo_test::PumpMessagesFor(static_cast<int>(GetDoubleClickTime()) + 50);
  Click(RowPoint(reading_));
  script.answer = 1;
  Keys(L"Delete");
  ASSERT_EQ(script.titles.size(), 3u);
  EXPECT_EQ(script.titles[2], I18nPlural("common.bookmarkDeletion.foldersTitle", 1));
  EXPECT_EQ(StoredTitles(reading_), (std::vector<std::string>{"Inner", "Gamma"}));
}

void ClearClipboard() {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

using ixo_test::ClipboardText;

TEST_F(IxoBookmarkManagerTest, TheRowMenuCopiesLinksOfOneOrSeveralRowsToTheClipboard) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(PickFromMenu(RowPoint(beta_), L"Copy Link"), "");
  EXPECT_EQ(ClipboardText(), L"https://beta.example/");
  EXPECT_EQ(manager->selected(), (std::set<std::string>{beta_})) << "the clicked row alone";

  // Alpha joins with Ctrl; the folder with Shift from Alpha brings Beta too.
  ClickHolding(L"ctrl", RowPoint(alpha_), (std::set<std::string>{alpha_, beta_}));
  EXPECT_EQ(manager->selected(), (std::set<std::string>{alpha_, beta_}));
  ASSERT_EQ(PickFromMenu(RowPoint(alpha_),
                         I18nString("common.tabMultiSelectionContextMenu.copyLinksAction")),
            "");
  EXPECT_EQ(ClipboardText(), L"https://alpha.example/\nhttps://beta.example/")
      << "display order, one per line, no line feed at the end";
  EXPECT_EQ(manager->selected().size(), 2u) << "a right click on a selected row keeps them all";

  // New Folder from the header: one undo step, read back from the file.
  RenameScript script{L"", L"  Trips  ", 0};
  SetPromptObserverForTesting(&AnswerRename, &script);
  const size_t steps = coordinator_->space_undo().Labels(window_, false).size();
  Click(Middle(manager->header().newFolder));
  EXPECT_EQ(script.prompts, 1);
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Alpha", "Beta", "Reading", "Trips"}))
      << "the name is trimmed";
  const std::vector<std::string> labels = coordinator_->space_undo().Labels(window_, false);
  ASSERT_EQ(labels.size(), steps + 1);
  EXPECT_EQ(labels.back(), "spaceUndo.action.addFolder");
}

// A row above the clicked one goes elsewhere while its menu is open (another
// window, a sync) and the window's refresh reads the rows again: the chosen
// entry still acts on the row that was clicked.
TEST_F(IxoBookmarkManagerTest, TheRowMenuActsOnItsRowWhenTheListChangesWhileItIsOpen) {
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  struct Case {
    const wchar_t* entry;
    std::string clicked, removed;
    std::wstring newName;     // Typed into the rename prompt.
    std::wstring clipboard;   // Expected there afterwards.
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {L"Copy Link", beta_, alpha_, L"", L"https://beta.example/", {"Beta", "Reading"}},
      {L"Edit...", reading_, beta_, L"Reading renamed", L"", {"Reading renamed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.entry));
    ASSERT_LT(RowIndex(c.removed), RowIndex(c.clicked));
    ClearClipboard();
    RenameScript script{L"", c.newName, 0};
    SetPromptObserverForTesting(&AnswerRename, &script);
    bool removed = false;
    ASSERT_EQ(PickFromMenu(RowPoint(c.clicked), std::vector<std::wstring>{c.entry}, nullptr,
                           [&] {
                             if (!removed) coordinator_->saved_rows().RemoveSavedRow(c.removed);
                             removed = true;
                             return RowIndex(c.removed) < 0;
                           }),
              "");
    SetPromptObserverForTesting(nullptr, nullptr);
    EXPECT_EQ(ClipboardText(), c.clipboard);
    EXPECT_EQ(script.prompts, c.newName.empty() ? 0 : 1);
    if (!c.newName.empty()) {
      EXPECT_EQ(script.offered, L"Reading");
    }
    EXPECT_EQ(StoredTitles(""), c.stored);
  }
}

TEST_F(IxoBookmarkManagerTest, RowsMoveToAnotherSpaceNamedAsEveryMoveMenuNamesIt) {
  // A name with an ampersand shows it; a Space without a name shows its id.
  for (const auto& [id, name] : {std::pair<std::string, std::string>{"rd", "R&D"}, {"blank", ""}}) {
    ASSERT_TRUE(coordinator_->local_store().AddSpace(id, "Default", name, "#000000", "", 1));
    services_->space_profiles[id] = "Default";
    services_->visible_spaces.push_back(id);
    services_->space_names[id] = name;
  }
  Sync();
  IxoBookmarkManager* manager = OpenWithKeys();
  ASSERT_NE(manager, nullptr);
  Click(RowPoint(alpha_));
  ClickHolding(L"ctrl", RowPoint(beta_), (std::set<std::string>{alpha_, beta_}));
  ASSERT_EQ(manager->selected(), (std::set<std::string>{alpha_, beta_}));
  std::vector<std::wstring> offered;
  ASSERT_EQ(PickFromMenu(RowPoint(alpha_),
                         {I18nString("common.tabMultiSelectionContextMenu.moveToSpaceSubmenu"),
                          L"R&&D"},
                         &offered),
            "");
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"name home", L"R&&D", L"Space blank"}))
      << "the other Spaces in their order, the window's own left out";
  EXPECT_EQ(StoredTitles(""), (std::vector<std::string>{"Reading"})) << "both went";
  EXPECT_TRUE(manager->selected().empty());
  EXPECT_EQ(RowIndex(alpha_), -1);
}

}  // namespace
}  // namespace ixo_client
