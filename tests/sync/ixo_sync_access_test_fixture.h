// Fixture of the sync access tests: a real local database in a temp
// directory that lives on a user-interface thread of its own, the test's
// thread standing in for the sync worker, and database hooks that record
// how the accesses call them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_sqlite_tool.h"
#include "database/ixo_local_store_test_util.h"
#include "ixo_local_store.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_test_ui_thread.h"

namespace ixo_client {

class SyncAccessTest : public ::testing::Test {
 protected:
  SyncAccessTest() : dir_(TestWideToUtf8(temp_.path())), clock_(std::make_shared<TestHooksState>()) {}

  void SetUp() override {
    OnUi([this] {
      store_ = std::make_unique<LocalStore>(TestHooks(clock_));
      ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
      // A committed save that changed rows: what the coordinator's change
      // hook would turn into a sync round unless sync is writing.
      store_->SetChangeCallback([this] { saves_seen_writing_.push_back(writing_); });
    });
  }

  void TearDown() override {
    OnUi([this] { store_.reset(); });
  }

  // Runs `work` on the user-interface thread and waits.
  void OnUi(const std::function<void()>& work) { ASSERT_TRUE(ui_.RunOnUiAndWait(work)); }

  SyncRunOnUi Runner() {
    return [this](const std::function<void()>& closure) { return ui_.RunOnUiAndWait(closure); };
  }

  // Every hook notes a call from any thread but the user-interface thread.
  LocalStoreSyncHooks Hooks(bool with_optional = true) {
    LocalStoreSyncHooks hooks;
    hooks.openStore = [this]() -> LocalStore* {
      NoteThread();
      return store_available_ && store_->is_open() ? store_.get() : nullptr;
    };
    hooks.setSyncWriting = [this](bool on) {
      NoteThread();
      writing_ = on;
      writing_calls_.push_back(on);
    };
    hooks.itemsChanged = [this] {
      NoteThread();
      ++items_changed_;
    };
    if (with_optional) {
      hooks.flushDeferredWrites = [this] {
        NoteThread();
        ++flushes_;
      };
      hooks.urlRulesChanged = [this] {
        NoteThread();
        ++rules_changed_;
      };
    }
    return hooks;
  }

  // The database file as the sqlite3 tool reads it; the store closes first
  // so the write-ahead log is folded in.
  std::vector<std::string> QueryFile(const std::string& sql) {
    OnUi([this] { store_->Close(); });
    return ixo_test::SqliteQuery(temp_.Child(L"LocalStore.sqlite"), sql);
  }

  void NoteThread() { off_ui_calls_ += std::this_thread::get_id() != ui_.id(); }

  ixo_test::TempDir temp_;
  std::string dir_;
  std::shared_ptr<TestHooksState> clock_;
  ixo_sync_test::TestUiThread ui_;
  std::unique_ptr<LocalStore> store_;  // Lives on the user-interface thread.
  bool store_available_ = true;
  bool writing_ = false;
  std::vector<bool> writing_calls_;
  std::vector<bool> saves_seen_writing_;
  int items_changed_ = 0;
  int flushes_ = 0;
  int rules_changed_ = 0;
  int off_ui_calls_ = 0;
};

}  // namespace ixo_client
