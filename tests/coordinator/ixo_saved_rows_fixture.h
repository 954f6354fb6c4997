// A coordinator with its stores loaded, one engine window of the stand-in
// and a shell window showing Space "s1" over it, for the tests of saved rows
// and sidebar edits. The rows are read back from the database file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_tab_rows.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

inline constexpr int64_t kShell = 7;

class IxoSavedRowsFixture : public IxoCoordinatorTest {
 protected:
  void SetUp() override {
    IxoCoordinatorTest::SetUp();
    services_->space_profiles = {{"s1", "Default"}, {"s2", "Profile 2"}};
    services_->default_space = "s1";
    Ready();
    ASSERT_TRUE(coordinator_->local_store().is_open());
    // The Space manager keeps its Spaces in the same store.
    ASSERT_TRUE(coordinator_->local_store().AddSpace("s1", "Default", "One", "#000000", "", 1));
    ASSERT_TRUE(
        coordinator_->local_store().AddSpace("s2", "Profile 2", "Two", "#000000", "", 1));
    window_ = engine_->OpenWindowForTesting(0, "Default", "First", "https://a.example/");
    Pump();
    shell_ = Shell(kShell, "s1", window_);
    ASSERT_TRUE(coordinator_->window_cache().Contains(window_));
  }
  void TearDown() override {
    coordinator_->shell_table().Remove(kShell);
    IxoCoordinatorTest::TearDown();
  }
  TestShell* Shell(int64_t id, const std::string& space, WindowId window, bool agent = false,
                   bool incognito = false) {
    return AddLinkedShell(id, space, window, agent, incognito);
  }
  TabId FirstTab() const { return engine_->FindWindow(window_)->tabs.front().id; }
  TabId OpenTab(const std::string& url) {
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, url.c_str());
    return tab;
  }
  // A split of the first tab and `more` new tabs, as the engine makes it.
  std::vector<TabId> Split(int more) {
    std::vector<TabId> tabs{FirstTab()};
    for (int i = 0; i < more; ++i) tabs.push_back(OpenTab("https://p" + std::to_string(i) + "/"));
    const char* made = engine_->CreateSplit(window_, tabs[0], tabs[1], "horizontal");
    EXPECT_NE(made, nullptr);
    const std::string id = made ? made : "";
    for (size_t i = 2; i < tabs.size(); ++i) {
      EXPECT_TRUE(engine_->AddTabToSplit(window_, id.c_str(), tabs[i], static_cast<int>(i)));
    }
    return tabs;
  }
  std::string Binding(TabId tab) const {
    const auto* cached = coordinator_->window_cache().FindTab(window_, tab);
    return cached ? cached->tag : "<not cached>";
  }
  // The rows as a fresh store reads them back from the database file.
  std::unique_ptr<LocalStore> StoredRows() {
    auto store = std::make_unique<LocalStore>(LocalStoreHooks{UnixTimeMs, nullptr});
    EXPECT_EQ(store->Open(coordinator_->local_store().directory()), 0);
    return store;
  }
  std::string AddBookmark(const std::string& parent, const std::string& url,
                          bool folder = false) {
    return AddBookmarkRow(coordinator_->local_store(), "Default", "s1", parent, "T", url, folder,
                          "", 0, 0);
  }

  WindowId window_ = 0;
  TestShell* shell_ = nullptr;
};

}  // namespace ixo_client
