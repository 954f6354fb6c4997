// The rows fixture: a real LocalStore in a temporary directory whose database
// file the sqlite3 tool reads back once the store has closed it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_sqlite_tool.h"
#include "common/ixo_test_util.h"
#include "ixo_local_store.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

// Gives each test a fresh store with two Spaces, A and B, both in profile P, and short helpers
// that add rows and list titles. Time and new ids come from now_ and next_id_ through hooks, so
// tests can predict both. Query replaces the store object: pointers into the old store and a
// change callback set on it do not carry over, while rows that were saved do.
class RowsTest : public ::testing::Test {
 protected:
  // dir_ is built from temp_, which works because temp_ is declared before it.
  RowsTest() : dir_(WideToUtf8(temp_.path())) {}
  // The store goes first, while the directory holding its file and the members its hooks read
  // still exist.
  ~RowsTest() override { store_.reset(); }

  void SetUp() override {
    OpenStore();
    ASSERT_TRUE(store_->AddSpace("A", "P", "A", "#000000", "ixo:a", std::nullopt));
    ASSERT_TRUE(store_->AddSpace("B", "P", "B", "#000000", "ixo:b", std::nullopt));
  }

  void OpenStore() {
    store_ = std::make_unique<LocalStore>(LocalStoreHooks{
        [this] { return now_; },
        [this] {
          // The first id is ID-0001. The counter belongs to the fixture and runs on when Query
          // reopens the store, so ids stay unique. The zero padding makes text order equal
          // creation order up to ID-9999.
          char text[32];
          std::snprintf(text, sizeof(text), "ID-%04d", ++next_id_);
          return std::string(text);
        }});
    ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
  }

  LocalStore& store() { return *store_; }

  // Closes the store, reads its database file with the sqlite3 tool and
  // opens the store again.
  std::vector<std::string> Query(const std::string& sql) {
    store_->Close();
    std::vector<std::string> lines =
        ixo_test::SqliteQuery(Utf8ToWide(dir_ + "\\LocalStore.sqlite"), sql);
    // The Spaces are not added again here, since the reopened file already holds them.
    OpenStore();
    return lines;
  }

  // One value from the file; "<none>" when the query gave no row.
  std::string QueryOne(const std::string& sql) {
    const std::vector<std::string> lines = Query(sql);
    return lines.empty() ? "<none>" : lines[0];
  }

  std::string Bookmark(const std::string& space, const std::string& parent,
                       const std::string& title, const std::string& favicon = "",
                       int32_t size = 0) {
    const std::string id = AddBookmarkRow(*store_, "P", space, parent, title,
                                          "https://" + title + ".example/", false, favicon, size,
                                          size);
    // A fatal ASSERT needs a void function; this one returns the id, so it uses EXPECT.
    EXPECT_FALSE(id.empty()) << title;
    return id;
  }
  std::string Folder(const std::string& space, const std::string& parent,
                     const std::string& title) {
    const std::string id =
        AddBookmarkRow(*store_, "P", space, parent, title, "", true, "", 0, 0);
    EXPECT_FALSE(id.empty()) << title;
    return id;
  }
  std::string Pinned(const std::string& space, const std::string& title) {
    const std::string id =
        AddPinnedRow(*store_, "P", space, title, "https://" + title + ".example/", "", 0, 0);
    EXPECT_FALSE(id.empty()) << title;
    return id;
  }

  std::vector<std::string> PinnedTitles(const std::string& space) {
    std::vector<std::string> titles;
    for (const LocalStoreTabRow& row : ListPinnedRows(*store_, "P", space, RowFaviconForm::kNone)) {
      // A split pair reads as one entry, such as "a+b".
      titles.push_back(row.secondaryUrl.empty() ? row.title : row.title + "+" + row.secondaryTitle);
    }
    return titles;
  }
  std::vector<std::string> FolderTitles(const std::string& space, const std::string& folder) {
    std::vector<std::string> titles;
    for (const LocalStoreTabRow& row :
         ListFolderRows(*store_, "P", space, folder, RowFaviconForm::kNone)) {
      titles.push_back(row.title);
    }
    return titles;
  }

  int64_t now_ = 1000;
  int next_id_ = 0;
  ixo_test::TempDir temp_;
  std::string dir_;
  std::unique_ptr<LocalStore> store_;
};

}  // namespace ixo_client
