// The folder preview of a coordinator-made shell window over the stand-in
// engine: a saved split kept in a closed folder, picked from the preview with
// a real click, opens every pane of it side by side in one engine split, and
// a plain bookmark beside it opens as one tab; Escape closes the preview.
// Closing one pane of the opened split leaves the other pane open as a plain
// tab, no longer taken for the saved split. Over real pages, a bookmark
// whose open tab the engine has put in a split, dragged over the page, shows
// that tab's page on its card.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_drag_image.h"
#include "ixo_real_page_shell.h"
#include "ixo_engine_window_cache.h"
#include "ixo_folder_preview_window.h"
#include "ixo_shell_window_split.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_sidebar_test_waits.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  return ixo_test::PumpMessagesUntil(done, ms);
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

// A real press at the screen point `press` over `window`, and six moves of
// the held button toward `to`, each once the window has the pointer there.
void PressAndDragToward(HWND window, POINT press, POINT to) {
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(press)));
  ASSERT_TRUE(PumpUntilPointerRests(window, press)) << "the pointer is on the row";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  ASSERT_TRUE(PumpUntilButtonDown()) << "the press is handled";
  for (int step = 1; step <= 6; ++step) {
    const POINT at{press.x + (to.x - press.x) * step / 6, press.y + (to.y - press.y) * step / 6};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(at)));
    ASSERT_TRUE(PumpUntilPointerRests(window, at));
  }
}

class CoordinatorFolderPreviewSplitTest : public CoordinatorWorkShellTest {
 protected:
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    if (HasFatalFailure()) return;
    coordinator_->set_access_mode_for_testing(2);
    SidebarModelHost* rows = shell_->params().sidebar_model;
    ASSERT_NE(rows, nullptr);
    folder_ = rows->AddBookmarkToSpace(space_, "", "Trips", "", true);
    ASSERT_FALSE(folder_.empty());
    split_ = rows->AddBookmarkToSpace(space_, folder_, "Maps", "https://maps.test/", false);
    ASSERT_FALSE(split_.empty());
    ASSERT_TRUE(MakeSplitRow(coordinator_->local_store(), split_, "https://notes.test/", "Notes",
                             "", 0, 0));
    plain_ = rows->AddBookmarkToSpace(space_, folder_, "Hotel", "https://hotel.test/", false);
    ASSERT_FALSE(plain_.empty());
    shell_->InvalidateModel();
    ASSERT_TRUE(PumpUntil([&] { return FolderRow() >= 0; })) << "the sidebar lists the folder";
  }

  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  int FolderRow() {
    const auto& rows = View()->BookmarkRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].itemId == folder_) return static_cast<int>(i);
    }
    return -1;
  }
  ixo_framework::WindowSnapshot Snapshot() {
    ixo_framework::WindowSnapshot snapshot;
    EXPECT_TRUE(GetEngineWindowSnapshot(engine_, window_, &snapshot));
    return snapshot;
  }
  std::string UrlOf(const ixo_framework::WindowSnapshot& s, int tab) {
    for (const auto& t : s.tabs) {
      if (t.tab_id == tab) return t.url;
    }
    return "";
  }
  // The tab's binding; "(closed)" once the tab is gone.
  std::string TagOf(int tab) {
    for (const auto& t : Snapshot().tabs) {
      if (t.tab_id == tab) return t.tag;
    }
    return "(closed)";
  }
  int TabWithUrl(const std::string& url) {
    for (const auto& t : Snapshot().tabs) {
      if (t.url == url) return t.tab_id;
    }
    return 0;
  }

  // Hovers the closed folder's row until its preview shows; null when it
  // does not. `row_on_screen` gets the row's screen rectangle.
  FolderPreviewController* HoverFolder(RECT* row_on_screen) {
    const int row = FolderRow();
    if (row < 0) return nullptr;
    // The preview opens only over the window in front.
    SetForegroundWindow(hwnd_);
    if (!PumpUntil([&] { return GetForegroundWindow() == hwnd_; })) return nullptr;
    RECT r = View()->BookmarkRows()[row].rect;
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    if (row_on_screen) *row_on_screen = r;
    // Two steps: a pointer already resting at the point would send no move.
    if (!ixo_test::RunXdotool(L"mousemove " + At({r.left + 30, (r.top + r.bottom) / 2})) ||
        !ixo_test::RunXdotool(L"mousemove " + At({r.left + 40, (r.top + r.bottom) / 2}))) {
      return nullptr;
    }
    FolderPreviewController* controller = nullptr;
    const bool open = PumpUntil([&] {
      controller = shell_->hosts()->folder_preview();
      return controller && controller->IsOpen() && !controller->open()->HitRects().empty();
    });
    return open ? controller : nullptr;
  }
  // Hovers the closed folder's row until its preview shows, then clicks the
  // preview's row of `title`.
  void PickFromPreview(const std::wstring& title, const wchar_t* shot) {
    RECT r{};
    FolderPreviewController* controller = HoverFolder(&r);
    ASSERT_NE(controller, nullptr) << "the folder's preview opens";
    IxoFolderPreview* preview = controller->open();
    const HitRect* target = nullptr;
    for (const HitRect& hit : preview->HitRects()) {
      if (hit.name.find(title) != std::wstring::npos) target = &hit;
    }
    ASSERT_NE(target, nullptr) << "the preview lists " << WideToUtf8(title);
    RECT screen{};
    GetWindowRect(preview->Hwnd(), &screen);
    UnionRect(&screen, &screen, &r);
    RECT shell{};
    GetWindowRect(hwnd_, &shell);
    UnionRect(&screen, &screen, &shell);
    ASSERT_TRUE(PumpUntil([&] { return NothingLeftToPaint(preview->Hwnd()) && NothingLeftToPaint(hwnd_); },
                          10000))
        << "the preview and its window are drawn";
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr, ixo_test::ExeDir() + L"\\" + shot));
    POINT p{(target->bounds.left + target->bounds.right) / 2, (target->bounds.top + target->bounds.bottom) / 2};
    ClientToScreen(preview->Hwnd(), &p);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(p) + L" click 1"));
    ASSERT_TRUE(PumpUntilInputHandled()) << "the click is handled";
  }

  std::string folder_, split_, plain_;
};

TEST_F(CoordinatorFolderPreviewSplitTest, ASavedSplitPickedFromThePreviewOpensBothPanesInOneSplit) {
  const size_t before = Snapshot().tabs.size();
  PickFromPreview(L"Maps", L"folder-preview-split.png");
  ASSERT_TRUE(PumpUntil([&] { return Snapshot().splits.size() == 1; }))
      << "no split: " << Snapshot().tabs.size() - before << " new tab(s)";
  const ixo_framework::WindowSnapshot s = Snapshot();
  EXPECT_EQ(s.tabs.size(), before + 2) << "one tab per pane";
  const std::vector<int> panes = SplitTabIds(s.splits[0]);
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(UrlOf(s, panes[0]), "https://maps.test/");
  EXPECT_EQ(UrlOf(s, panes[1]), "https://notes.test/");
  ASSERT_TRUE(PumpUntilPainted(hwnd_)) << "the split is drawn";
  RECT area{};
  GetWindowRect(hwnd_, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\folder-preview-split-open.png"));
}

TEST_F(CoordinatorFolderPreviewSplitTest, APlainBookmarkPickedFromThePreviewOpensOneTab) {
  const size_t before = Snapshot().tabs.size();
  PickFromPreview(L"Hotel", L"folder-preview-plain.png");
  ASSERT_TRUE(PumpUntil([&] { return TabWithUrl("https://hotel.test/") > 0; }));
  EXPECT_EQ(Snapshot().tabs.size(), before + 1);
  EXPECT_TRUE(Snapshot().splits.empty());
}

// The split chip's "Close pane" first lets go of the saved split: the chip
// shows only over splits of tab rows, so the window's split host is asked
// here as the chip asks it, for a split opened from its saved row.
TEST_F(CoordinatorFolderPreviewSplitTest, ClosingOnePaneLetsTheOtherGoFromTheSavedSplit) {
  PickFromPreview(L"Maps", L"folder-preview-split-release.png");
  ASSERT_TRUE(PumpUntil([&] { return Snapshot().splits.size() == 1; }));
  const std::vector<int> panes = SplitTabIds(Snapshot().splits[0]);
  ASSERT_EQ(panes.size(), 2u);
  ASSERT_EQ(TagOf(panes[0]), split_) << "the first pane is the saved split's";
  ASSERT_FALSE(TagOf(panes[1]).empty());
  coordinator_->window_cache().Refresh(engine_, window_);

  IxoShellSplitHost* split = shell_->split_host();
  ASSERT_NE(split, nullptr);
  split->ReleaseSplitBindings(window_, panes[1]);
  split->CloseTab(window_, panes[1]);
  EXPECT_TRUE(PumpUntil([&] { return TagOf(panes[1]) == "(closed)"; })) << "the pane stayed open";
  EXPECT_EQ(TagOf(panes[0]), "") << "the pane left is still taken for the saved split";
}

// Ctrl+W on a pane of the saved split closes every pane of it, as they all
// come back from the bookmark; on a pane of a split made in the window it
// closes that pane alone, and the other stays open.
TEST_F(CoordinatorFolderPreviewSplitTest, CtrlWClosesTheWholeSavedSplitButOnePaneOfAnother) {
  PickFromPreview(L"Maps", L"folder-preview-split-ctrl-w.png");
  ASSERT_TRUE(PumpUntil([&] { return Snapshot().splits.size() == 1; }));
  const std::vector<int> saved = SplitTabIds(Snapshot().splits[0]);
  ASSERT_EQ(saved.size(), 2u);
  const int plain = TabWithUrl("https://example.test/");
  ASSERT_GT(plain, 0);
  auto open = [&](int tab) { return TagOf(tab) != "(closed)"; };
  auto press_ctrl_w_on = [&](int tab) {
    engine_->ActivateTab(window_, tab);
    ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->sidebar_view()->ActiveTabId() == tab; }))
        << "the window shows tab " << tab;
    coordinator_->window_cache().Refresh(engine_, window_);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }));
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+w"));
  };

  press_ctrl_w_on(saved[1]);
  EXPECT_TRUE(PumpUntil([&] { return !open(saved[0]) && !open(saved[1]); }))
      << "a pane of the saved split stayed open";
  EXPECT_TRUE(open(plain));

  int left = 0;
  int right = 0;
  engine_->OpenTab(&left, window_, "https://left.test/");
  engine_->OpenTab(&right, window_, "https://right.test/");
  ASSERT_GT(left, 0);
  ASSERT_GT(right, 0);
  ASSERT_NE(engine_->CreateSplit(window_, left, right, "vertical"), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Snapshot().splits.size() == 1; }));
  press_ctrl_w_on(left);
  EXPECT_TRUE(PumpUntil([&] { return !open(left); })) << "the pane did not close";
  // A wrong close of the other pane would come from the key or what it posted.
  ASSERT_TRUE(ixo_test::WaitForInputHandled());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(open(right)) << "the other pane of a split made here closed with it";
  EXPECT_TRUE(open(plain));
}

// A tab dragged from the sidebar onto the second pane of the bookmarked split
// takes that pane: the bookmark keeps the tab's page as its second pane, the
// tab is bound to it, and the page it replaced stays open as a plain tab.
TEST_F(CoordinatorFolderPreviewSplitTest, ATabDroppedOnAPaneOfTheBookmarkedSplitTakesItsPlace) {
  PickFromPreview(L"Maps", L"folder-preview-split-drop.png");
  ASSERT_TRUE(PumpUntil([&] { return Snapshot().splits.size() == 1; }));
  const std::vector<int> panes = SplitTabIds(Snapshot().splits[0]);
  ASSERT_EQ(panes.size(), 2u);
  const int dragged = TabWithUrl("https://example.test/");
  ASSERT_GT(dragged, 0);
  coordinator_->window_cache().Refresh(engine_, window_);
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }));

  RECT row{};
  ASSERT_TRUE(PumpUntil([&] {
    for (const SidebarTabRow& r : View()->TabRows()) {
      if (!r.panes.empty() && r.panes[0].tabId == dragged && r.rect.right > r.rect.left) row = r.rect;
    }
    return row.right > row.left;
  })) << "the sidebar lists the tab";
  RECT pane{};
  ASSERT_TRUE(PumpUntil([&] {
    for (const SplitPane& p : shell_->split_host()->SplitPanes()) {
      if (p.tab == panes[1]) pane = p.rect;
    }
    return pane.right > pane.left;
  })) << "the window knows where the second pane is";
  POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  POINT drop{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2 + 60};
  ClientToScreen(hwnd_, &press);
  ClientToScreen(hwnd_, &drop);
  ASSERT_NO_FATAL_FAILURE(PressAndDragToward(hwnd_, press, drop));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{drop.x + 4, drop.y})));
  ASSERT_TRUE(PumpUntilPointerRests(hwnd_, POINT{drop.x + 4, drop.y}))
      << "the drag is drawn over the pane";
  RECT area{};
  GetWindowRect(hwnd_, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\folder-preview-split-drop-cards.png"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));

  EXPECT_TRUE(PumpUntil([&] { return TagOf(dragged) == split_ + "#b"; }))
      << "the dropped tab is not the bookmark's second pane: " << TagOf(dragged);
  const std::optional<LocalStoreTabRow> saved = GetRow(coordinator_->local_store(), split_);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->url, "https://maps.test/");
  EXPECT_EQ(saved->secondaryUrl, "https://example.test/");
  EXPECT_EQ(TagOf(panes[1]), "") << "the replaced page is still taken for the bookmark";
  ASSERT_TRUE(PumpUntil([&] {
    const auto s = Snapshot();
    return s.splits.size() == 1 && SplitTabIds(s.splits[0]) == std::vector<int>{panes[0], dragged};
  })) << "the split does not show the dropped tab in the second pane";
  ASSERT_TRUE(PumpUntilPainted(hwnd_)) << "the split is drawn";
  GetWindowRect(hwnd_, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\folder-preview-split-dropped.png"));
}

// Real pages of the area's Chromium, so that pages have pictures.
class CoordinatorBookmarkDragCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RealPagesUnready(built_, &server_), "");
    built_.coordinator().engine_events().OnProfileLoaded("Default");
  }
  std::string Serve(const std::string& path, const std::string& body) {
    server_->SetRoute(path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>" + path + "</title>" + body);
    return server_->HttpUrl(path);
  }
  bool Loaded(int tab, const std::string& url) {
    for (const auto& t : built_.engine().FindWindow(window_)->tabs) {
      if (t.id == tab) return t.url == url && !t.loading;
    }
    return false;
  }

  BuiltInCoordinator built_{AreaChromiumEngine()};
  ixo_test::TestServer* server_ = nullptr;
  ixo_framework::WindowId window_ = 0;
};

// The model keeps no binding of a bookmark's tab that the engine has put in
// a split; the card finds the tab through the engine's binding and shows its
// page (a red one here), not only the title.
TEST_F(CoordinatorBookmarkDragCardTest, ABookmarkWhoseTabIsInASplitShowsItsPageOnTheDragCard) {
  const std::string start = Serve("/start", "<body>start</body>");
  const std::string red = Serve("/red", "<body style='background:#ff0000'></body>");
  IxoShellWindow* shell = OpenRealPageShell(
      built_, start,
      [&] {
        const auto* w = window_ > 0 ? built_.engine().FindWindow(window_) : nullptr;
        return w && !w->tabs.empty() && Loaded(w->tabs[0].id, start);
      },
      40000, &window_);
  ASSERT_NE(shell, nullptr) << "the start page loaded";
  HWND hwnd = shell->window_handle();
  ixo_engine::IxoStandInFramework& engine = built_.engine();
  const int first = engine.FindWindow(window_)->tabs[0].id;
  const std::string guid =
      shell->params().sidebar_model->AddBookmarkToSpace(shell->CurrentSpaceId(), "", "Red", red, false);
  ASSERT_FALSE(guid.empty());
  int32_t redTab = 0;
  engine.OpenTab(&redTab, window_, red.c_str());
  int32_t other = 0;
  engine.OpenTab(&other, window_, start.c_str());
  ASSERT_GT(redTab, 0);
  ASSERT_GT(other, 0);
  ASSERT_TRUE(PumpUntil([&] { return Loaded(redTab, red) && Loaded(other, start); }, 40000));
  engine.SetTabBinding(window_, redTab, guid.c_str());
  ASSERT_NE(engine.CreateSplit(window_, redTab, other, "vertical"), nullptr);
  engine.ActivateTab(window_, first);
  built_.coordinator().window_cache().Refresh(&engine, window_);
  shell->InvalidateModel();
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd; }));
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  RECT row{};
  ASSERT_TRUE(PumpUntil([&] {
    for (const SidebarItemRow& r : view->BookmarkRows()) {
      if (r.itemId == guid && r.rect.right > r.rect.left) row = r.rect;
    }
    return row.right > row.left;
  })) << "the sidebar lists the bookmark";
  ASSERT_TRUE(PumpUntilPainted(hwnd)) << "the window is drawn";
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  POINT over{(client.right * 3) / 4, (client.top + client.bottom) / 2};
  ClientToScreen(hwnd, &press);
  ClientToScreen(hwnd, &over);
  ASSERT_NO_FATAL_FAILURE(PressAndDragToward(hwnd, press, over));
  const bool card = PumpUntil([] { return DragImageModeForTesting() == 2; });
  const PixelImage shown = DragImageCardForTesting();
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\bookmark-split-drag-card.png"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(card) << "the drag over the page shows no card";
  ASSERT_GT(shown.width, 0);
  ASSERT_EQ(shown.bytes.size(), static_cast<size_t>(shown.width) * shown.height * 4);
  // Away from the title in the middle: blue, green, red, alpha.
  const size_t at = (static_cast<size_t>(shown.height / 4) * shown.width + shown.width / 4) * 4;
  EXPECT_TRUE(shown.bytes[at + 2] > 200 && shown.bytes[at + 1] < 60 && shown.bytes[at] < 60)
      << "the card shows no page of the bookmark's tab: " << int(shown.bytes[at + 2]) << ","
      << int(shown.bytes[at + 1]) << "," << int(shown.bytes[at]);
}

// Escape in the window closes the folder preview the sidebar opened, and
// only that: the window and its tabs stay.
TEST_F(CoordinatorFolderPreviewSplitTest, EscapeClosesTheOpenFolderPreview) {
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }));
  const size_t tabs = Snapshot().tabs.size();
  FolderPreviewController* controller = HoverFolder(nullptr);
  ASSERT_NE(controller, nullptr) << "the folder's preview opens";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([&] { return !controller->IsOpen(); })) << "Escape left the preview open";
  EXPECT_TRUE(IsWindowVisible(hwnd_));
  EXPECT_EQ(Snapshot().tabs.size(), tabs);
}

}  // namespace
}  // namespace ixo_client
