// A real shell window given a sidebar model host builds the real sidebar view
// over it: the view lists the engine window's tabs and the host's pinned
// rows, and is painted into the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_engine_window_cache.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_model_host.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// The coordinator's side as the sidebar reads it: one pinned row, nothing
// else; every edit refused and counted.
class OnePinnedRowHost final : public SidebarModelHost {
 public:
  void OnDistillable(WindowId, TabId, bool) override {}
  bool ReaderOfferable(WindowId, TabId) override { return false; }
  TabId ReaderTab(WindowId) override { return 0; }
  void ToggleReader(WindowId, TabId) override {}
  void ToggleSidecar(WindowId, TabId) override {}
  bool CanSaveForLater(WindowId, TabId) override { return false; }
  void SaveForLater(WindowId, TabId) override {}
  void OpenFolioLibrary(int64_t) override {}
  void CloseSurfacesOfTab(TabId) override {}
  bool ClosePeekOnPaneNavigation(WindowId, TabId) override { return false; }
  bool SurfaceFaviconPixels(TabId, std::vector<uint8_t>*, int32_t*, int32_t*) override {
    return false;
  }
  void NoteContentLayoutChanged(int64_t) override {}
  void RaiseReaderPanels(int64_t) override {}
  void NoteRowOpened(const std::string&) override {}
  std::vector<SidebarRow> PinnedRowsOfWindow(int64_t shell) override {
    asked_shells.push_back(shell);
    SidebarRow row;
    row.id = "pinned-docs";
    row.title = "Docs";
    row.url = "https://docs.example/";
    return {row};
  }
  std::vector<SavedItemEntry> SavedItemsOfWindow(int64_t) override {
    SavedItemEntry entry;
    entry.id = "pinned-docs";
    return {entry};
  }
  bool ApplySidebarEdit(int64_t, const SidebarEdit&, SidebarModel&) override {
    ++edits;
    return false;
  }
  void BeginSpaceUndo(int64_t, const std::string&, const std::vector<std::string>&) override {}
  void EndSpaceUndo(int64_t) override {}
  std::map<TabId, int32_t> SurfaceKindsByTab(WindowId) override { return {}; }
  int64_t ActiveSurfaceId(WindowId) override { return 0; }
  void* ActiveSurfaceContent(WindowId) override { return nullptr; }
  int64_t VisibleSurfaceId(WindowId) override { return 0; }
  HWND VisibleSurfaceHwnd(WindowId) override { return nullptr; }
  std::vector<int64_t> SurfacesOfWindow(WindowId) override { return {}; }
  std::vector<SidebarRow> FolderRowsOfWindow(int64_t, const std::string&) override { return {}; }
  void OpenUrlInShellWindow(int64_t, const std::string&) override {}
  std::string AddBookmarkToWindow(int64_t, const std::string&, const std::string&,
                                  const std::string&) override {
    return {};
  }
  void RequestBookmarkActiveTab(int64_t, WindowId) override {}
  std::string AddFolderToWindow(int64_t, const std::string&, const std::string&) override {
    return {};
  }
  void RemoveSavedRow(const std::string&) override {}
  bool SetSavedRowIcon(const std::string&, const std::string&) override { return false; }
  bool SetSavedRowUrl(const std::string&, const std::string&) override { return false; }
  std::vector<SplitPaneText> SplitRowPanes(const std::string&) override { return {}; }
  bool SetSplitRowPanes(const std::string&, const std::vector<SplitPaneText>&) override {
    return false;
  }
  void UnbindSplitTabs(WindowId, TabId) override {}
  bool CloseSplitTabs(WindowId, TabId) override { return false; }
  void ReplaceSplitPaneTab(WindowId, TabId, TabId) override {}
  bool SetSavedRowLayout(const std::string&, const std::string&) override { return false; }
  bool SetSavedRowTitle(const std::string&, const std::string&) override { return false; }
  std::string DuplicateSavedRow(const std::string&) override { return {}; }
  std::vector<SidebarRow> PinnedRowsOfSpace(const std::string&) override { return {}; }
  std::vector<SidebarRow> FolderRowsOfSpace(const std::string&, const std::string&) override {
    return {};
  }
  std::string AddPinnedToSpace(const std::string&, const std::string&,
                               const std::string&) override {
    return {};
  }
  std::string AddBookmarkToSpace(const std::string&, const std::string&, const std::string&,
                                 const std::string&, bool) override {
    return {};
  }
  bool CopyOrMoveRowToSpace(const std::string&, const std::string&, bool) override {
    return false;
  }
  bool MovePinnedRowToSpace(const std::string&, const std::string&) override { return false; }

  std::vector<int64_t> asked_shells;
  int edits = 0;
};

class ShellWindowSidebarTest : public ShellWindowTest {
 protected:
  IxoSidebarViewAccess* View() {
    return shell_ && shell_->hosts() ? shell_->hosts()->sidebar_view() : nullptr;
  }
  OnePinnedRowHost host_;
};

TEST_F(ShellWindowSidebarTest, TheRealViewListsTheEngineWindowsTabsAndTheHostsRows) {
  const WindowId window = OpenEngineWindow();
  ASSERT_NE(window, 0);
  TabId tab = 0;
  engine_->OpenTab(&tab, window, "https://second.example/");
  engine_->OpenTab(&tab, window, "https://third.example/");
  MakeShell(window, "s1", [this](ShellWindowParams* p) { p->sidebar_model = &host_; });
  SetClientSize(1100, 700);
  Pump();
  IxoSidebarViewAccess* view = View();
  ASSERT_NE(view, nullptr) << "a window given a sidebar model host has a sidebar view";
  view->Refresh();

  const auto* model = engine_->FindWindow(window);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(view->TabRows().size(), model->tabs.size());
  EXPECT_EQ(model->tabs.size(), 3u);
  ASSERT_EQ(view->PinnedTiles().size(), 1u);
  EXPECT_EQ(view->PinnedTiles()[0].itemId, "pinned-docs");
  EXPECT_FALSE(host_.asked_shells.empty());

  InvalidateRect(shell_->window_handle(), nullptr, TRUE);
  UpdateWindow(shell_->window_handle());
  ixo_test::PumpMessagesFor(500);
  RECT screen{};
  GetWindowRect(shell_->window_handle(), &screen);
  const RECT row = view->TabRows()[0].rect;
  EXPECT_GT(row.bottom, row.top) << "the first tab row is shown";
  POINT client_probe{row.left + 40, (row.top + row.bottom) / 2};
  ClientToScreen(shell_->window_handle(), &client_probe);
  COLORREF probe = 0;
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_window_sidebar.png",
                                          &probe, client_probe));
}

TEST_F(ShellWindowSidebarTest, AWindowWithoutAHostHasNoSidebarView) {
  MakeShell(OpenEngineWindow(), "s1");
  EXPECT_EQ(View(), nullptr);
}

TEST_F(ShellWindowSidebarTest, OnlyANormalWindowsLastIncognitoTabEndsItsSpace) {
  EngineWindowCache cache;
  auto shell_over = [&](WindowId window, const std::string& space, bool incognito_window) {
    cache.Refresh(engine_.get(), window);
    MakeShell(window, space, [&](ShellWindowParams* p) {
      p->cache = &cache;
      p->incognito = incognito_window;
    });
  };
  const WindowId window = OpenEngineWindow();
  shell_over(window, "space.incognito.0001", false);
  EXPECT_TRUE(shell_->CloseIncognitoIfLastTab()) << "one tab: the Space ends";
  Pump();
  EXPECT_EQ(engine_->FindWindow(window), nullptr) << "its engine window closed";

  const WindowId other = OpenEngineWindow();
  TabId tab = 0;
  engine_->OpenTab(&tab, other, "https://two.example/");
  shell_over(other, "space.incognito.0002", false);
  EXPECT_FALSE(shell_->CloseIncognitoIfLastTab()) << "two tabs: only the tab closes";

  shell_over(OpenEngineWindow(), "s1", false);
  EXPECT_FALSE(shell_->CloseIncognitoIfLastTab()) << "not an incognito Space";
  shell_over(OpenEngineWindow(), "space.incognito.0003", true);
  EXPECT_FALSE(shell_->CloseIncognitoIfLastTab()) << "an incognito window";
  shell_.reset();
}

}  // namespace
}  // namespace ixo_client
