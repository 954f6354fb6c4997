// A shell window the coordinator made (Space "Work" of "Profile 2") with the
// coordinator interfaces it carries, more Spaces on demand, and the database
// file read back with the sqlite3 tool.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_sqlite_tool.h"
#include "coordinator/ixo_coordinator_shell_window_fixture.h"
#include "ixo_library_spaces_editing.h"
#include "ixo_local_store.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

class LibraryShellTest : public CoordinatorWorkShellTest {
 protected:
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    rows_ = LibraryRowsOf(*shell_);
    spaces_ = LibrarySpacesOf(*shell_);
    ASSERT_NE(rows_, nullptr);
    ASSERT_NE(spaces_, nullptr);
  }
  std::string AddSpace(const std::string& name, const std::string& profile = "Profile 2") {
    IxoSpace s;
    s.name = name;
    s.profileId = profile;
    const std::string id = manager_->AddRestoredSpace(s);
    EXPECT_FALSE(id.empty()) << name;
    return id;
  }
  // Lines of the database file as the sqlite3 tool reads it; the store
  // closes for the read (so everything is in the file) and opens again.
  std::vector<std::string> Db(const std::string& sql) {
    (void)coordinator_->services().space_manager().Save();
    LocalStore& store = coordinator_->local_store();
    const std::string dir = store.directory();
    store.Close();
    std::vector<std::string> lines =
        ixo_test::SqliteQuery(Utf8ToWide(dir) + L"\\LocalStore.sqlite", sql);
    EXPECT_EQ(store.Open(dir), 0);
    return lines;
  }
  std::string DbOne(const std::string& sql) {
    const std::vector<std::string> lines = Db(sql);
    return lines.empty() ? "<none>" : lines[0];
  }
  // The names of these Spaces in their stored order.
  std::vector<std::string> StoredOrder(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "'" : ",'") + id + "'";
    return Db("SELECT name FROM space WHERE spaceId IN (" + list + ") ORDER BY sortOrder;");
  }

  // Under Wine the overlay's per-pixel-alpha scrim becomes an X window of
  // its own at the root that can lie over the shell window and take its
  // clicks; raising the shell window puts it back on top.
  void RaiseShell() {
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }

  SidebarModelHost* rows_ = nullptr;
  SpaceOperationsHost* spaces_ = nullptr;
};

}  // namespace ixo_client
