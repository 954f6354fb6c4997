// Fixture pieces shared by the local database tests: a temp directory as
// UTF-8, a settable clock and a counting id source.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_local_store.h"
#include "ixo_sql.h"

namespace ixo_client {

// The first call only measures and the second fills the buffer. The explicit length keeps a
// terminator out of the result, and empty input returns early because the API rejects a length of
// zero.
inline std::string TestWideToUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// Holds the database's write lock on a second connection until released.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    EXPECT_EQ(db_.Open(path), kSqlOk);
    // BEGIN IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for the first
    // write.
    held_ = db_.Execute("BEGIN IMMEDIATE;") == kSqlOk;
    EXPECT_TRUE(held_);
  }
  ~WriteLock() { Release(); }
  // Clearing held_ lets a test release early and the destructor call this again without a second
  // ROLLBACK.
  void Release() {
    if (held_) (void)db_.Execute("ROLLBACK;");
    held_ = false;
  }

 private:
  IxoSqlDatabase db_;
  bool held_ = false;
};

struct TestHooksState {
  int64_t now = 1000;
  int next_id = 0;
};

// Both lambdas share ownership of the state, so it lives as long as the store, and a test's change
// to `now` or `next_id` takes effect on the next call.
inline LocalStoreHooks TestHooks(std::shared_ptr<TestHooksState> state) {
  return LocalStoreHooks{[state] { return state->now; },
                         [state] {
                           char text[32];
                           std::snprintf(text, sizeof(text), "ID-%04d", ++state->next_id);
                           return std::string(text);
                         }};
}

class LocalStoreTestBase : public ::testing::Test {
 protected:
  LocalStoreTestBase()
      : dir_(TestWideToUtf8(temp_.path())),
        hooks_(std::make_shared<TestHooksState>()),
        store_(std::make_unique<LocalStore>(TestHooks(hooks_))) {}

  // Opening happens here and not in the constructor because ASSERT needs a function it can return
  // from; a failure here also skips the test body.
  void SetUp() override { ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError(); }

  // Closes and opens a second store on the same directory.
  std::unique_ptr<LocalStore> Reopen() {
    // Closing first means the second store can take its rows only from disk. store_ stays closed
    // afterwards, so go on with the returned store.
    store_->Close();
    auto other = std::make_unique<LocalStore>(TestHooks(hooks_));
    EXPECT_EQ(other->Open(dir_), 0) << other->lastError();
    return other;
  }

  std::wstring DbPath() const { return temp_.Child(L"LocalStore.sqlite"); }
  std::wstring ManifestPath() const { return temp_.Child(L"LocalStoreCompatibility.json"); }

  // Runs one statement on a side connection and returns the first column.
  std::string QueryText(const std::string& sql) {
    IxoSqlDatabase db;
    EXPECT_EQ(db.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
    IxoSqlStatement statement(db, sql);
    if (statement.Step() != kSqlRow) return "<none>";
    return statement.ColumnIsNull(0) ? "<null>" : statement.ColumnText(0);
  }

  // A bookmark and a folder of profile "P", titled by their ids.
 public:
  std::string Add(const std::string& guid, const std::string& space,
                  std::optional<std::string> parent = std::nullopt,
                  std::optional<int32_t> index = std::nullopt) {
    BookmarkAddRequest request;
    request.profileId = "P";
    request.spaceId = space;
    request.parentGuid = std::move(parent);
    request.index = index;
    request.guid = guid;
    request.title = guid;
    request.url = "https://example.com/" + guid;
    return store_->AddBookmark(request);
  }

  std::string Folder(const std::string& guid, const std::string& space,
                     std::optional<std::string> parent = std::nullopt,
                     std::optional<int32_t> index = std::nullopt) {
    return store_->AddFolder("P", space, std::move(parent), index, guid, guid, 0);
  }

 protected:
  // Only builds the row, with no space or profile set; nothing is stored until the caller passes
  // it to PutItem.
  LocalStoreItem MakeRow(const std::string& guid, int type, int idx) {
    LocalStoreItem row;
    row.guid = guid;
    row.type = type;
    row.idx = idx;
    row.title = guid;
    row.url = "https://example.com/" + guid;
    return row;
  }

  // Declaration order matters: dir_ is computed from temp_, and store_ comes last so that it is
  // destroyed before the directory object.
  ixo_test::TempDir temp_;
  std::string dir_;
  std::shared_ptr<TestHooksState> hooks_;
  std::unique_ptr<LocalStore> store_;
};

}  // namespace ixo_client
