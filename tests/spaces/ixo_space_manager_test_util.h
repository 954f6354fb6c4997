// The Space manager fixture: a real LocalStore and account defaults file in a
// temp directory, real preferences, a shell table of recording shell windows,
// a recording host and observer, and the stand-in engine (not started) that
// keeps the last Space list it was given.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_account_storage.h"
#include "ixo_engine_window_cache.h"
#include "ixo_local_store.h"
#include "ixo_preferences.h"
#include "ixo_shell_table.h"
#include "ixo_sql.h"
#include "ixo_space_manager.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

// A shell window whose Space browsers the test sets; notes the Space calls.
class SpaceTestShell final : public IxoHostedShell {
 public:
  HWND window_handle() const override { return nullptr; }
  void RefreshLayout() override { calls.push_back("layout"); }
  void RefreshChrome() override {}
  void SyncActiveBrowser(bool) override {}
  bool FocusInActiveBrowser() const override { return false; }
  void set_focus_in_active_browser(bool) override {}
  bool closing() const override { return false; }
  std::string CurrentSpaceId() const override { return current_space; }
  ixo_framework::WindowId ActiveBrowserId() const override { return 0; }
  std::string WindowThemeJson(ixo_framework::WindowId) override { return std::string(); }
  std::vector<std::string> SpaceOrder() const override {
    std::vector<std::string> out;
    for (const auto& [id, window] : browsers) out.push_back(id);
    return out;
  }
  std::map<std::string, ixo_framework::WindowId> SpaceBrowsers() const override {
    return browsers;
  }
  bool HostsSpace(const std::string& space) const override {
    auto it = browsers.find(space);
    return it != browsers.end() && it->second > 0;
  }
  bool PresentSpace(const std::string& space) override {
    calls.push_back("present " + space);
    return presents;
  }
  void InvalidateModel() override {}
  void ReselectAfterTabClose(ixo_framework::WindowId) override {}
  void BringToFront() override {}
  void ContinueWithProfile(const std::string&) override {}
  std::string PreviousSpaceId() const override { return std::string(); }
  bool CloseSidebarPopup() override { return false; }
  bool CloseOverlay() override { return false; }
  bool HasSidebarPopup() const override { return false; }
  bool HasOverlay() const override { return false; }
  bool CloseIncognitoIfLastTab() override { return false; }
  std::string LastUserSpaceId() const override { return std::string(); }
  void AttachSpaceBrowser(const std::string&, ixo_framework::WindowId, HWND) override {}
  void AttachSpaceBrowserInBackground(const std::string&, ixo_framework::WindowId,
                                      HWND) override {}
  bool RemoveEngineWindow(ixo_framework::WindowId) override { return false; }
  void KeepBehind(HWND) override {}
  void NoteDistillable(ixo_framework::TabId, bool) override {}
  std::string TabKindName(ixo_framework::TabId) const override { return "normal"; }
  void SetLayoutMode(IxoShellLayoutMode) override {}
  void RefreshAddressText() override {}
  void RebuildAppMenu() override {}
  bool NeedsDefaultSpace() const override { return false; }
  void CloseSpace(const std::string& space) override {
    calls.push_back("close " + space);
    browsers.erase(space);
  }
  void ReleaseSpace(const std::string& space) override { calls.push_back("release " + space); }
  void DropSpace(const std::string& space) override {
    calls.push_back("drop " + space);
    browsers.erase(space);
  }
  void OpenFeedback() override {}
  bool RefreshMediaCard() override { return false; }
  void ApplyMediaPlayerSettings(bool, const std::string&) override {}
  bool OnWindowTabEvent(ixo_framework::WindowId, int32_t) override { return false; }
  void OnFullscreenChanged(ixo_framework::WindowId, bool, const RECT&) override {}
  int32_t FocusAddressField(ixo_framework::WindowId) override { return 0; }
  void OnStatusText(ixo_framework::WindowId, const std::wstring&) override {}
  void OnSuggestionsText(ixo_framework::WindowId, const std::string&) override {}
  void OnBusyChanged(ixo_framework::WindowId, int32_t) override {}
  int64_t OnWindowValue(ixo_framework::WindowId, int32_t) override { return 0; }
  void OnContentsChanged(ixo_framework::WindowId) override {}
  bool QueryFrame(ixo_framework::WindowId, RECT*) override { return false; }
  bool OnWindowData(int32_t, const void*, int32_t, int32_t) override { return false; }
  void OnTabRequest(ixo_framework::WindowId, ixo_framework::TabId, ixo_framework::TabId,
                    const std::string&) override {}

  std::string current_space;
  std::map<std::string, ixo_framework::WindowId> browsers;
  std::vector<std::string> calls;
  bool presents = true;  // what PresentSpace answers
};

// A second connection to a database file: its data version changes exactly
// when another connection commits a write.
class DatabaseWatch {
 public:
  explicit DatabaseWatch(const std::wstring& path) {
    EXPECT_EQ(db_.Open(WideToUtf8(path)), kSqlOk);
  }
  int64_t Version() const {
    IxoSqlStatement statement(db_, "PRAGMA data_version;");
    EXPECT_EQ(statement.Step(), kSqlRow);
    return statement.ColumnInt64(0);
  }
  IxoSqlDatabase& db() { return db_; }

 private:
  IxoSqlDatabase db_;
};

// The last-write time of a file, 0 when it does not exist.
inline uint64_t FileWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

class SpaceManagerTestBase : public ::testing::Test, public SpaceManagerHost,
                             public SpacesObserver {
 protected:
  SpaceManagerTestBase() : preferences_([] {}), engine_(EngineOptions(), nullptr) {}

  void SetUp() override {
    account_dir_ = temp_.path();
    CreateDirectoryW((account_dir_ + L"\\localDB").c_str(), nullptr);
    CreateDirectoryW((account_dir_ + L"\\defaults").c_str(), nullptr);
    store_ = std::make_unique<LocalStore>(LocalStoreDefaultHooks());
    ASSERT_EQ(store_->Open(WideToUtf8(account_dir_ + L"\\localDB")), 0) << store_->lastError();
    account_.Load(account_dir_);
    MakeManager();
  }

  // A new manager over the same stores; nothing is loaded.
  void MakeManager() {
    manager_.reset();
    manager_ = std::make_unique<IxoSpaceManager>(shells_, windows_, preferences_, &engine_,
                                                 *this, *store_, account_, [this] { ++saves; });
    manager_->AddObserver(this);
    manager_->onDefaultHandOff = [this](const std::string& id) { hand_offs.push_back(id); };
  }

  std::wstring DatabasePath() const { return account_dir_ + L"\\localDB\\LocalStore.sqlite"; }
  std::wstring DefaultsPath() const {
    return account_dir_ + L"\\defaults\\account_defaults.json";
  }

  // Re-reads the account defaults file, as a new session would.
  void ReloadAccount() { account_.Load(account_dir_); }

  SpaceTestShell* AddShell(int64_t id, std::map<std::string, ixo_framework::WindowId> browsers,
                           bool shadow = false) {
    auto shell = std::make_unique<SpaceTestShell>();
    shell->browsers = std::move(browsers);
    SpaceTestShell* raw = shell.get();
    shells_.Add(id, std::move(shell), nullptr, shadow, /*incognito=*/false);
    return raw;
  }

  // Appends a Space as the Space-creating verb does.
  void AddSpace(const std::string& id, const std::string& profile = "Default") {
    IxoSpace space;
    space.id = id;
    space.name = "Space " + id;
    space.profileId = profile;
    manager_->spaces.push_back(space);
  }

  std::vector<std::string> Ids() const {
    std::vector<std::string> out;
    for (const IxoSpace& space : manager_->spaces) out.push_back(space.id);
    return out;
  }

  // SpaceManagerHost
  void ShowSpaceInWindow(int64_t shell, const std::string& space,
                         const WindowRequest* request) override {
    std::string call = "show " + std::to_string(shell) + " " + space;
    if (request) {
      for (const std::string& url : request->urls) call += " " + url;
    }
    host_calls.push_back(call);
  }
  void SpaceDeleted(const std::string& space) override {
    host_calls.push_back(std::string("deleted ") + space +
                         (manager_->applying_sync_change() ? " (sync)" : ""));
  }
  void SpaceProfileChanged(const std::string& space, const std::string& profile) override {
    host_calls.push_back("rebound " + space + " " + profile);
  }

  // SpacesObserver
  void OnSpacesChanged(unsigned event) override {
    events.push_back(event);
    applying_during_events.push_back(manager_->applying_sync_change());
  }

  static ixo_engine::IxoStandInFramework::Options EngineOptions() {
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    return options;
  }

  ixo_test::TempDir temp_;
  std::wstring account_dir_;
  ShellTable shells_;
  EngineWindowCache windows_;
  IxoPreferences preferences_;
  ixo_engine::IxoStandInFramework engine_;
  std::unique_ptr<LocalStore> store_;
  IxoAccountStorage account_;
  std::unique_ptr<IxoSpaceManager> manager_;
  int saves = 0;
  std::vector<std::string> hand_offs;
  std::vector<std::string> host_calls;
  std::vector<unsigned> events;
  std::vector<bool> applying_during_events;
};

}  // namespace ixo_client
