// A real shell window over the stand-in engine shows the native new tab page
// over each pane on a new-tab address (or over the whole content without a
// split), hides it when the pane leaves that address or the split ends, and
// takes its windows with it. Typing an address in a page's field and Enter
// loads it in that pane's tab.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_engine_window_cache.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_test_sidebar_model_host.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

class ShellPaneChromeTest : public ShellWindowTest {
 protected:
  // An engine window with one tab per address, the first active; a split of
  // all of them when there are two or more.
  void MakeWindow(const std::vector<std::string>& urls, bool split) {
    browser_ = OpenEngineWindow();
    ASSERT_NE(browser_, 0);
    const auto* model = engine_->FindWindow(browser_);
    ASSERT_TRUE(model);
    tabs_ = {model->tabs[0].id};
    ASSERT_TRUE(engine_->ApplyTabState(browser_, tabs_[0], urls[0].c_str(), false));
    for (size_t i = 1; i < urls.size(); ++i) {
      TabId tab = 0;
      engine_->OpenTab(&tab, browser_, urls[i].c_str());
      ASSERT_GT(tab, 0);
      tabs_.push_back(tab);
    }
    if (split) {
      const char* id = engine_->CreateSplit(browser_, tabs_[0], tabs_[1], "vertical");
      ASSERT_NE(id, nullptr);
      const std::string splitId = id;
      for (size_t i = 2; i < tabs_.size(); ++i) {
        ASSERT_TRUE(engine_->AddTabToSplit(browser_, splitId.c_str(), tabs_[i], -1));
      }
    }
    ASSERT_TRUE(engine_->ActivateTab(browser_, tabs_[0]));
    MakeShell(browser_, "space-a", [this](ShellWindowParams* p) {
      p->cache = &cache_;
      p->sidebar_model = &sidebar_;
    });
    HWND hwnd = shell_->window_handle();
    SetWindowPos(hwnd, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    SetClientSize(1100, 680);
    Resync();
  }
  // What the coordinator does after an engine change; the pane chrome's
  // posted sync runs in the pump.
  void Resync() {
    ASSERT_TRUE(cache_.Refresh(engine_.get(), browser_));
    shell_->RefreshChildren();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  PaneChrome& Panes() { return *shell_->pane_chrome(); }
  bool Shown(int i) {
    IxoNewTabPage* page = Panes().pane_page(i);
    return page && page->Hwnd() && IsWindowVisible(page->Hwnd());
  }
  RECT ScreenRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
  }
  RECT PaneScreenRect(TabId tab) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(engine_->GetTabPaneRect(browser_, tab, &l, &t, &r, &b));
    return RECT{l, t, r, b};
  }
  std::string EngineUrl(TabId tab) {
    for (const auto& t : engine_->FindWindow(browser_)->tabs) {
      if (t.id == tab) return t.url;
    }
    return {};
  }
  void Screenshot(const wchar_t* name) {
    UpdateWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(ScreenRectOf(shell_->window_handle()), nullptr,
                                            ixo_test::ExeDir() + L"\\" + name));
  }

  EngineWindowCache cache_;
  TestSidebarModelHost sidebar_;
  ixo_framework::WindowId browser_ = 0;
  std::vector<TabId> tabs_;
};

TEST_F(ShellPaneChromeTest, ANewTabPaneOfASplitShowsThePageOverThatPaneOnly) {
  MakeWindow({"https://www.first.example/", "chrome://newtab/"}, true);
  ASSERT_NE(shell_->pane_chrome(), nullptr);
  EXPECT_EQ(Panes().pane_page(0), nullptr) << "a web pane gets no page";
  ASSERT_TRUE(Shown(1));
  IxoNewTabPage* page = Panes().pane_page(1);
  EXPECT_EQ(page->tab_id(), tabs_[1]);
  EXPECT_EQ(GetParent(page->Hwnd()), shell_->window_handle());
  // Two pixels inside the engine's pane, above the engine's window.
  const RECT pane = PaneScreenRect(tabs_[1]);
  const RECT bounds = ScreenRectOf(page->Hwnd());
  EXPECT_EQ(bounds, (RECT{pane.left + 2, pane.top + 2, pane.right - 2, pane.bottom - 2}));
  const POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
  EXPECT_EQ(WindowFromPoint(middle), page->Hwnd());
  ASSERT_TRUE(page->address_field() && IsWindowVisible(page->address_field()));
  Screenshot(L"ixo_shell_split_new_tab_page.png");

  // The pane leaves the new tab address: the page goes, the engine's shows.
  ASSERT_TRUE(engine_->ApplyTabState(browser_, tabs_[1], "https://www.second.example/", false));
  Resync();
  EXPECT_FALSE(Shown(1));
  EXPECT_EQ(Panes().pane_page(1), page) << "hidden, not destroyed";
  EXPECT_NE(WindowFromPoint(middle), page->Hwnd());
  // And comes back on the same window.
  ASSERT_TRUE(engine_->ApplyTabState(browser_, tabs_[1], "ixo://newtab", false));
  Resync();
  EXPECT_TRUE(Shown(1));
  EXPECT_EQ(Panes().pane_page(1), page);
}

TEST_F(ShellPaneChromeTest, FourPanesShowAPageInEachNewTabPane) {
  MakeWindow({"chrome://newtab/", "https://www.web.example/", "chrome://new-tab-page",
              "ixo://newtab"},
             true);
  const bool wanted[kMaxPanePages] = {true, false, true, true};
  std::vector<RECT> seen;
  for (int i = 0; i < kMaxPanePages; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Shown(i), wanted[i]);
    if (!wanted[i]) continue;
    IxoNewTabPage* page = Panes().pane_page(i);
    EXPECT_EQ(page->tab_id(), tabs_[i]);
    const RECT pane = PaneScreenRect(tabs_[i]);
    EXPECT_EQ(ScreenRectOf(page->Hwnd()),
              (RECT{pane.left + 2, pane.top + 2, pane.right - 2, pane.bottom - 2}));
    seen.push_back(pane);
  }
  // Each in its own pane, none over another.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_LE(seen[0].right, seen[1].left);
  EXPECT_LE(seen[1].right, seen[2].left);
  Screenshot(L"ixo_shell_split_four_panes.png");
}

TEST_F(ShellPaneChromeTest, APlainWindowsNewTabCoversTheContent) {
  MakeWindow({"chrome://newtab/"}, false);
  ASSERT_TRUE(Shown(0));
  IxoNewTabPage* page = Panes().pane_page(0);
  EXPECT_EQ(page->tab_id(), 0);
  RECT content = shell_->content_rect();
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
  EXPECT_EQ(ScreenRectOf(page->Hwnd()), content);
  for (int i = 1; i < kMaxPanePages; ++i) EXPECT_EQ(Panes().pane_page(i), nullptr);
  // The omnibox session finds the page's field and anchors its popup there.
  IxoShellOmniboxHost& omnibox = shell_->hosts()->omnibox_host();
  EXPECT_EQ(omnibox.PaneFieldWindow(), page->address_field());
  RECT anchor{};
  ASSERT_TRUE(omnibox.PaneFieldRect(&anchor));
  EXPECT_EQ(anchor, page->SearchBoxScreenRect());
  Screenshot(L"ixo_shell_new_tab_page.png");

  // The content area grows with the window: the page follows it.
  SetClientSize(1200, 720);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  content = shell_->content_rect();
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
  EXPECT_EQ(ScreenRectOf(page->Hwnd()), content);

  engine_->NavigateWindow(browser_, "https://www.away.example/");
  Resync();
  EXPECT_FALSE(Shown(0));
  EXPECT_EQ(omnibox.PaneFieldWindow(), nullptr);
  EXPECT_FALSE(omnibox.PaneFieldRect(&anchor));
}

TEST_F(ShellPaneChromeTest, AnAddressTypedInAPanesFieldLoadsInThatPanesTab) {
  MakeWindow({"https://www.first.example/", "chrome://newtab/"}, true);
  ASSERT_TRUE(Shown(1));
  IxoNewTabPage* page = Panes().pane_page(1);
  HWND hwnd = shell_->window_handle();
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  // A real click in the search box: the pane's tab becomes active and the
  // field takes the focus.
  const NewTabLayout layout = page->ComputeLayout();
  POINT box{(layout.search.left + layout.search.right) / 2,
            (layout.search.top + layout.search.bottom) / 2};
  ClientToScreen(page->Hwnd(), &box);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(box.x) + L" " +
                                         std::to_wstring(box.y) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(GetFocus(), page->address_field());
  // The address bar serves the pane's field (its Enter below), but the
  // window's own field is not the one with the keys.
  EXPECT_FALSE(shell_->omnibox_session()->HasFocus()) << "a pane's field counts as the window's";
  EXPECT_EQ(engine_->FindWindow(browser_)->tabs[engine_->FindWindow(browser_)->active].id,
            tabs_[1]);

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 20 www.typed.example/path"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(EngineUrl(tabs_[1]), "https://www.typed.example/path");
  EXPECT_EQ(EngineUrl(tabs_[0]), "https://www.first.example/");
  EXPECT_NE(GetFocus(), page->address_field()) << "the page takes the focus";

  // The coordinator's refresh after the load: the pane shows its page.
  Resync();
  EXPECT_FALSE(Shown(1));
}

// What the window's pages hand their field and its edits to.
class RecordingOmniboxSession final : public IxoOmniboxSessionAccess {
 public:
  void AttachField(HWND edit) override { attached.push_back(edit); }
  void OnFieldChanged(HWND edit) override { changed.push_back(edit); }
  bool HasFocus() override { return false; }
  bool IsPopupVisible(bool) override { return false; }
  bool IsActiveTabLoading() override { return false; }
  std::vector<HWND> attached, changed;
};

TEST_F(ShellPaneChromeTest, APagesFieldAndItsEditsGoToTheWindowsSession) {
  MakeWindow({"https://www.first.example/", "https://www.second.example/"}, true);
  auto owned = std::make_unique<RecordingOmniboxSession>();
  RecordingOmniboxSession* session = owned.get();
  shell_->SetOmniboxSession(std::move(owned));
  ASSERT_TRUE(engine_->ApplyTabState(browser_, tabs_[1], "chrome://newtab/", false));
  Resync();
  ASSERT_TRUE(Shown(1));
  HWND field = Panes().pane_page(1)->address_field();
  EXPECT_EQ(session->attached, std::vector<HWND>{field});
  // Showing empties the field, which is an edit too.
  session->changed.clear();
  SetWindowTextW(field, L"typed");
  EXPECT_EQ(session->changed, std::vector<HWND>{field});
}

class LoadingOmniboxSession final : public IxoOmniboxSessionAccess {
 public:
  void AttachField(HWND) override {}
  void OnFieldChanged(HWND) override {}
  bool HasFocus() override { return false; }
  bool IsPopupVisible(bool) override { return false; }
  bool IsActiveTabLoading() override { return true; }
};

// The session's loading flag reaches the panes only for the tab that was
// active when a pane's field was focused for the omnibox.
TEST_F(ShellPaneChromeTest, OnlyTheTabWhosePaneFieldWasFocusedCarriesTheLoadingFlag) {
  MakeWindow({"chrome://newtab/", "https://www.second.example/"}, true);
  shell_->SetOmniboxSession(std::make_unique<LoadingOmniboxSession>());
  Resync();
  ASSERT_TRUE(Shown(0));
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoShellAccess& access = hosts->access();
  ASSERT_EQ(access.SidebarActiveTabId(), tabs_[0]);
  EXPECT_FALSE(access.ActiveTabFieldFlag()) << "no pane field was focused for this tab";
  ASSERT_TRUE(hosts->omnibox_host().FocusPaneField());
  EXPECT_TRUE(access.ActiveTabFieldFlag());
  // Another tab becomes the sidebar's active one.
  ASSERT_TRUE(engine_->ActivateTab(browser_, tabs_[1]));
  Resync();
  ASSERT_EQ(access.SidebarActiveTabId(), tabs_[1]);
  EXPECT_FALSE(access.ActiveTabFieldFlag());
}

TEST_F(ShellPaneChromeTest, EndingTheSplitOrTheWindowTakesThePagesWindows) {
  MakeWindow({"https://www.first.example/", "chrome://newtab/"}, true);
  ASSERT_TRUE(Shown(1));
  HWND page = Panes().pane_page(1)->Hwnd();
  HWND field = Panes().pane_page(1)->address_field();
  // The split ends with the web tab active: no pane shows the new tab.
  ASSERT_TRUE(engine_->RemoveSplit(browser_, engine_->FindWindow(browser_)->splits[0].id.c_str()));
  Resync();
  EXPECT_FALSE(Shown(1));
  EXPECT_FALSE(IsWindowVisible(page));

  // Back in a split, then the window goes: so do the page and its field.
  const char* id = engine_->CreateSplit(browser_, tabs_[0], tabs_[1], "vertical");
  ASSERT_NE(id, nullptr);
  Resync();
  ASSERT_TRUE(Shown(1));
  page = Panes().pane_page(1)->Hwnd();
  field = Panes().pane_page(1)->address_field();
  ASSERT_TRUE(IsWindow(page) && IsWindow(field));
  DestroyWindow(shell_->window_handle());
  EXPECT_FALSE(IsWindow(page));
  EXPECT_FALSE(IsWindow(field));
  EXPECT_EQ(Panes().pane_page(1), nullptr) << "released with the window";
  shell_.reset();
}

TEST_F(ShellPaneChromeTest, DeletingTheShellDestroysThePages) {
  MakeWindow({"chrome://newtab/"}, false);
  ASSERT_TRUE(Shown(0));
  HWND page = Panes().pane_page(0)->Hwnd();
  HWND field = Panes().pane_page(0)->address_field();
  shell_.reset();
  EXPECT_FALSE(IsWindow(page));
  EXPECT_FALSE(IsWindow(field));
}

}  // namespace
}  // namespace ixo_client
