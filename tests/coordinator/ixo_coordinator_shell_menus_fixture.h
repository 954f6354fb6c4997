// A real shell window made with the parameters the coordinator hands a new
// shell window, over an engine window of the stand-in engine: its menus, its
// sidebar view and the coordinator's stores are the product's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_engine_window_cache.h"
#include "ixo_local_store.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_tab_rows.h"
#include "ixo_tab_selection_entry.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

class IxoCoordinatorShellMenusTest : public IxoCoordinatorTest {
 protected:
  void TearDown() override {
    shell_.reset();
    IxoCoordinatorTest::TearDown();
  }
  // The coordinator hosts an arriving user window; the test builds the real
  // shell window from what the coordinator handed its stand-in.
  // `operations` stands in the coordinator's Space operations when given;
  // `space` is the Space the window shows first (none when null).
  void MakeShell(bool with_operations = true, SpaceOperationsHost* operations = nullptr,
                 const char* space = nullptr) {
    Ready();
    coordinator_->set_access_mode_for_testing(2);
    services_->space_profiles = {{"work", "Default"}, {"home", home_profile_}};
    services_->default_space = default_space_;
    services_->visible_spaces = {"work", "home"};
    // The Space manager keeps its Spaces in the same store.
    ASSERT_TRUE(coordinator_->local_store().AddSpace("work", "Default", "Work", "#000000", "", 1));
    ASSERT_TRUE(
        coordinator_->local_store().AddSpace("home", home_profile_, "Home", "#000000", "", 1));
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                            "https://first.example/");
    Pump();
    ASSERT_FALSE(services_->shell_params.empty());
    ShellWindowParams params = services_->shell_params.back();
    params.on_window_gone = nullptr;
    if (!with_operations) params.services.operations = nullptr;
    if (!with_app_services_) params.services.app = nullptr;
    if (operations) params.services.operations = operations;
    if (space) params.space_id = space;
    shell_ = std::make_unique<IxoShellWindow>(params);
    ASSERT_NE(shell_->window_handle(), nullptr);
    ASSERT_NE(shell_->menus(), nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    UpdateWindow(shell_->window_handle());
    Pump();
  }

  // The engine's state reaches the coordinator's cache and the window's view.
  void Sync() {
    Pump();
    coordinator_->window_cache().Refresh(engine_.get(), window_);
    if (IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view()) view->Refresh();
  }
  ixo_framework::TabId FirstTab() const { return engine_->FindWindow(window_)->tabs.front().id; }
  ixo_framework::TabId OpenTab(const std::string& url) {
    ixo_framework::TabId tab = 0;
    engine_->OpenTab(&tab, window_, url.c_str());
    Sync();
    return tab;
  }
  const ixo_engine::IxoStandInFramework::WindowModel& Engine() const {
    return *engine_->FindWindow(window_);
  }
  const ixo_engine::IxoStandInFramework::TabModel* EngineTab(ixo_framework::TabId tab) const {
    for (const auto& t : Engine().tabs) {
      if (t.id == tab) return &t;
    }
    return nullptr;
  }
  // The row of a plain tab as the tab menu copies it.
  TabSelectionEntry TabRow(ixo_framework::TabId tab) const {
    TabSelectionEntry row;
    row.key = "tab:" + std::to_string(tab);
    row.firstTabId = tab;
    if (const auto* t = EngineTab(tab)) {
      row.url = t->url;
      row.title = Utf8ToWide(t->title);
    }
    return row;
  }
  // The rows as a fresh store reads them back from the database file.
  std::unique_ptr<LocalStore> StoredRows() {
    auto store = std::make_unique<LocalStore>(LocalStoreHooks{UnixTimeMs, nullptr});
    EXPECT_EQ(store->Open(coordinator_->local_store().directory()), 0);
    return store;
  }
  std::vector<LocalStoreTabRow> StoredBookmarks() {
    auto store = StoredRows();
    return ListSpaceBookmarkRows(*store, "Default", "work", RowFaviconForm::kText);
  }
  std::vector<LocalStoreTabRow> StoredPins() {
    auto store = StoredRows();
    return ListPinnedRows(*store, "Default", "work", RowFaviconForm::kText);
  }
  std::vector<std::string> UndoLabels() {
    return coordinator_->space_undo().Labels(window_, false);
  }

  IxoShellWindowMenus& menus() { return *shell_->menus(); }

  std::unique_ptr<IxoShellWindow> shell_;
  ixo_framework::WindowId window_ = 0;
  // False: the window is made without the coordinator's app services.
  bool with_app_services_ = true;
  // With "home" the default Space of another profile, the window of the
  // "Default" profile shows "work" by name; else it shows the default Space.
  std::string home_profile_ = "Default";
  std::string default_space_ = "work";
};

}  // namespace ixo_client
