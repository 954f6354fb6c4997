// The folder preview of a coordinator-made shell window over the stand-in
// engine: a saved split kept in a closed folder, picked from the preview with
// a real click, opens every pane of it side by side in one engine split, and
// a plain bookmark beside it opens as one tab.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_engine_window_cache.h"
#include "ixo_folder_preview_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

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
  int TabWithUrl(const std::string& url) {
    for (const auto& t : Snapshot().tabs) {
      if (t.url == url) return t.tab_id;
    }
    return 0;
  }

  // Hovers the closed folder's row until its preview shows, then clicks the
  // preview's row of `title`.
  void PickFromPreview(const std::wstring& title, const wchar_t* shot) {
    const int row = FolderRow();
    ASSERT_GE(row, 0);
    RECT r = View()->BookmarkRows()[row].rect;
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({r.left + 40, (r.top + r.bottom) / 2})));
    FolderPreviewController* controller = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      controller = shell_->hosts()->folder_preview();
      return controller && controller->IsOpen() && !controller->open()->HitRects().empty();
    })) << "the folder's preview opens";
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
    ixo_test::PumpMessagesFor(200);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr, ixo_test::ExeDir() + L"\\" + shot));
    POINT p{(target->bounds.left + target->bounds.right) / 2, (target->bounds.top + target->bounds.bottom) / 2};
    ClientToScreen(preview->Hwnd(), &p);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(p) + L" click 1"));
    ixo_test::PumpMessagesFor(300);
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
  ixo_test::PumpMessagesFor(300);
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

}  // namespace
}  // namespace ixo_client
