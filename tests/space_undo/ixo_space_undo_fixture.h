// The undo fixture: a real LocalStore in a temp directory, the stand-in engine
// in-process with hidden windows, the engine window cache, a Space manager
// stand-in over the store's Space rows, and a host whose shell windows the
// test sets. Sync() copies every engine window into the cache, as the
// coordinator does on each window change the engine reports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_space_undo.h"
#include "ixo_stand_in_framework.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {


// The visible Spaces in order, their rules, and the store rows behind them.
class TestSpaces final : public IxoSpaceManagerService {
 public:
  explicit TestSpaces(LocalStore& store) : store_(store) {}

  void Add(const std::string& id, const std::string& profile) {
    SpaceRestoreRecord record;
    record.id = id;
    record.name = "Space " + id;
    record.profileId = profile;
    record.iconName = "ixo:star";
    record.colorHex = "#336699";
    record.themeId = "ocean";
    record.saturation = 40;
    ASSERT_TRUE(store_.AddSpace(id, profile, record.name, record.colorHex, record.iconName,
                                std::nullopt));
    spaces.push_back(record);
  }

  void Create(ixo_framework::IxoFramework*, SpaceManagerHost*, std::function<void()>) override {}
  void Attach(const SpaceManagerStores&) override {}
  void Load() override {}
  IxoSpaceManager* manager() override { return nullptr; }
  std::vector<SpaceSummary> VisibleSpaces() const override {
    std::vector<SpaceSummary> out;
    for (const SpaceRestoreRecord& r : spaces) out.push_back({r.id, r.name, r.profileId});
    return out;
  }
  std::vector<std::string> IncognitoSpaceIds() const override { return {}; }
  std::string CreateIncognitoSpace() override { return std::string(); }
  IxoUrlRuleList* url_rules() override { return nullptr; }
  std::vector<SpaceSummary> AllSpaces() const override { return VisibleSpaces(); }
  void SetSpaceTheme(const std::string&, const std::string&, int) override {}
  void SetSpaceThemePalette(const std::string&, const SpaceTheme&) override {}
  std::vector<std::string> SpaceIds() const override {
    std::vector<std::string> out;
    for (const auto& space : spaces) out.push_back(space.id);
    return out;
  }
  void CloseIncognitoSpace(const std::string&) override {}
  void AddObserver(SpacesObserver*) override {}
  bool Exists() const override { return true; }
  bool IsApplyingRemoteChanges() const override { return false; }
  void RebuildPalettes() override {}
  std::string DefaultSpaceId() const override { return spaces.empty() ? "" : spaces[0].id; }
  bool FindSpace(const std::string& id, std::string* profile) const override {
    const SpaceRestoreRecord* record = Find(id);
    if (record && profile) *profile = record->profileId;
    return record != nullptr;
  }
  bool Save() override { return true; }
  void PublishSpaces() override {}
  void Shutdown() override {}
  std::optional<SpaceRestoreRecord> DescribeSpace(const std::string& id) const override {
    const SpaceRestoreRecord* record = Find(id);
    return record ? std::optional<SpaceRestoreRecord>(*record) : std::nullopt;
  }
  int SpaceIndex(const std::string& id) const override {
    for (size_t i = 0; i < spaces.size(); ++i)
      if (spaces[i].id == id) return static_cast<int>(i);
    return -1;
  }
  int SpaceCount() const override { return static_cast<int>(spaces.size()); }
  // A new Space at the end, as the create-Space path makes one.
  std::string Create(const NewSpaceFields& fields) {
    SpaceRestoreRecord made;
    made.id = "restored-" + std::to_string(++created);
    made.name = fields.name;
    made.profileId = fields.profile_id;
    made.iconName = fields.icon_name;
    made.colorHex = fields.color_hex;
    made.themeId = fields.theme_id;
    made.saturation = fields.saturation;
    if (!store_.AddSpace(made.id, made.profileId, made.name, made.colorHex, made.iconName,
                         std::nullopt)) {
      return "";
    }
    spaces.push_back(made);
    return made.id;
  }
  bool MoveSpace(const std::string& id, int index) override {
    const int from = SpaceIndex(id);
    if (from < 0 || index < 0 || index >= SpaceCount()) return false;
    SpaceRestoreRecord record = spaces[from];
    spaces.erase(spaces.begin() + from);
    spaces.insert(spaces.begin() + index, record);
    return true;
  }
  bool CanDeleteSpace(const std::string& id) const override {
    return Find(id) && spaces.size() > 1;
  }
  bool DeleteSpace(const std::string& id) override {
    if (!CanDeleteSpace(id)) return false;
    spaces.erase(spaces.begin() + SpaceIndex(id));
    rules.erase(id);
    return store_.DeleteSpace(id, /*tombstoneRules=*/true);
  }
  std::vector<SpaceUrlRuleRecord> UrlRulesOfSpace(const std::string& id) const override {
    auto it = rules.find(id);
    return it == rules.end() ? std::vector<SpaceUrlRuleRecord>() : it->second;
  }
  bool AddUrlRule(const std::string& id, const SpaceUrlRuleRecord& rule) override {
    if (!Find(id)) return false;
    rules[id].push_back(rule);
    return true;
  }

  std::vector<SpaceRestoreRecord> spaces;
  std::map<std::string, std::vector<SpaceUrlRuleRecord>> rules;
  int created = 0;

 private:
  const SpaceRestoreRecord* Find(const std::string& id) const {
    for (const SpaceRestoreRecord& record : spaces)
      if (record.id == id) return &record;
    return nullptr;
  }
  LocalStore& store_;  // Not owned; outlives this.
};

class TestUndoHost final : public IxoSpaceUndo::Host {
 public:
  TestUndoHost(ixo_engine::IxoStandInFramework& engine, TestSpaces& spaces)
      : engine_(engine), spaces_(spaces) {}

  ixo_framework::IxoFramework* UndoFramework() override { return framework_on ? &engine_ : nullptr; }
  std::optional<IxoSpaceUndo::ShellFacts> FindShell(int64_t shell) override {
    auto it = shells.find(shell);
    if (it == shells.end()) return std::nullopt;
    IxoSpaceUndo::ShellFacts facts = it->second;
    auto browser = facts.spaceBrowsers.find(facts.currentSpaceId);
    facts.engineWindow = browser == facts.spaceBrowsers.end() ? 0 : browser->second;
    return facts;
  }
  int64_t ShellIdOfWindow(ixo_framework::WindowId window) override {
    for (const auto& [id, facts] : shells) {
      for (const auto& [space, browser] : facts.spaceBrowsers)
        if (browser == window) return id;
    }
    return 0;
  }
  int64_t FocusedOrFirstLiveShell() override { return focused; }
  ixo_framework::WindowId EngineWindowForSpace(const std::string& space_id) override {
    for (const auto& [id, facts] : shells) {
      auto it = facts.spaceBrowsers.find(space_id);
      if (it != facts.spaceBrowsers.end()) return it->second;
    }
    return 0;
  }
  void ShowSpaceInWindow(int64_t shell, const std::string& space_id) override {
    shown.push_back(space_id);
    shells[shell].currentSpaceId = space_id;
  }
  void MoveTabToSpace(int64_t shell, ixo_framework::WindowId window, ixo_framework::TabId tab,
                      const std::string& space_id) override {
    moved_to_space.push_back(space_id);
    const ixo_framework::WindowId target = EngineWindowForSpace(space_id);
    if (target > 0) engine_.MoveTab(window, tab, target);
  }
  void NotifyRowsChanged() override { ++rows_changed; }
  void NotifyShells() override { ++shells_notified; }
  std::string CreateSpaceInBackground(int64_t shell, const NewSpaceFields& fields) override {
    created_in.push_back(shell);
    return spaces_.Create(fields);
  }
  void AddUrlRule(const std::string& space_id, const SpaceUrlRuleRecord& rule) override {
    spaces_.AddUrlRule(space_id, rule);
  }
  void SpacesRecreated() override { ++spaces_recreated; }
  void ShowUndoToast(int64_t shell, const std::wstring& title, int duration_ms) override {
    toasts.push_back(WideToUtf8(title) + " " + std::to_string(duration_ms));
  }
  bool UndoClearRecord(SpaceUndoSnapshot&, SpaceUndoIdMap&) override { return false; }
  bool RedoClearRecord(SpaceUndoSnapshot&) override { return false; }
  bool IsRestoringTabs(ixo_framework::WindowId) override { return false; }

  std::map<int64_t, IxoSpaceUndo::ShellFacts> shells;
  int64_t focused = 0;
  bool framework_on = true;
  std::vector<std::string> shown, moved_to_space, toasts;
  std::vector<int64_t> created_in;
  int rows_changed = 0, shells_notified = 0, spaces_recreated = 0;

 private:
  ixo_engine::IxoStandInFramework& engine_;  // Not owned; outlives this.
  TestSpaces& spaces_;                       // Not owned; outlives this.
};

class SpaceUndoTest : public ::testing::Test {
 protected:
  static constexpr int64_t kShell = 7;

  SpaceUndoTest()
      : store_(LocalStoreDefaultHooks()),
        engine_(HiddenWindows(), nullptr),
        spaces_(store_),
        host_(engine_, spaces_),
        undo_(host_, store_, cache_, spaces_) {}

  static ixo_engine::IxoStandInFramework::Options HiddenWindows() {
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    return options;
  }

  void SetUp() override {
    ASSERT_EQ(store_.Open(WideToUtf8(dir_.path())), 0) << store_.lastError();
    ASSERT_TRUE(engine_.Start());
    spaces_.Add("s1", "P");
    spaces_.Add("s2", "P");
    window1_ = engine_.OpenWindowForTesting(ixo_framework::kSpaceBrowser, "P", "Tab A",
                                            "https://a.example/");
    IxoSpaceUndo::ShellFacts facts;
    facts.currentSpaceId = "s1";
    facts.hwnd = reinterpret_cast<HWND>(1);
    facts.spaceBrowsers["s1"] = window1_;
    host_.shells[kShell] = facts;
    host_.focused = kShell;
    Sync();
  }

  // Every engine window into the cache; windows the engine closed leave it.
  void Sync() {
    for (ixo_framework::WindowId id : cache_.WindowIds()) cache_.Refresh(&engine_, id);
    for (ixo_framework::WindowId id : engine_.window_ids()) cache_.Refresh(&engine_, id);
  }

  ixo_framework::TabId OpenTab(ixo_framework::WindowId window, const std::string& url) {
    ixo_framework::TabId tab = 0;
    engine_.OpenTab(&tab, window, url.c_str());
    Sync();
    return tab;
  }

  std::vector<ixo_framework::TabId> TabIds(ixo_framework::WindowId window) {
    std::vector<ixo_framework::TabId> ids;
    if (const auto* w = engine_.FindWindow(window))
      for (const auto& t : w->tabs) ids.push_back(t.id);
    return ids;
  }

  std::vector<std::string> TabUrls(ixo_framework::WindowId window) {
    std::vector<std::string> urls;
    if (const auto* w = engine_.FindWindow(window))
      for (const auto& t : w->tabs) urls.push_back(t.url);
    return urls;
  }

  std::string Bookmark(const std::string& space, const std::string& parent,
                       const std::string& title) {
    const std::string id = AddBookmarkRow(store_, "P", space, parent, title,
                                          title.empty() ? "" : "https://" + title + ".example/",
                                          /*isFolder=*/false, "", 0, 0);
    EXPECT_FALSE(id.empty()) << title;
    return id;
  }

  std::string Folder(const std::string& space, const std::string& parent,
                     const std::string& title) {
    const std::string id =
        AddBookmarkRow(store_, "P", space, parent, title, "", /*isFolder=*/true, "", 0, 0);
    EXPECT_FALSE(id.empty()) << title;
    return id;
  }

  // Titles of a folder's rows in order ("" : the Space's root).
  std::vector<std::string> Titles(const std::string& space, const std::string& folder) {
    std::vector<std::string> titles;
    for (const LocalStoreTabRow& row : ListFolderRows(store_, "P", space, folder, RowFaviconForm::kText))
      titles.push_back(row.title);
    return titles;
  }

  // The row of that title in the Space (the first found).
  std::optional<LocalStoreTabRow> Named(const std::string& space, const std::string& title) {
    for (LocalStoreTabRow& row : ListSpaceBookmarkRows(store_, "P", space, RowFaviconForm::kText))
      if (row.title == title) return row;
    return std::nullopt;
  }

  ixo_test::TempDir dir_;
  LocalStore store_;
  ixo_engine::IxoStandInFramework engine_;
  EngineWindowCache cache_;
  TestSpaces spaces_;
  TestUndoHost host_;
  IxoSpaceUndo undo_;
  ixo_framework::WindowId window1_ = 0;
};

}  // namespace ixo_client
