// Sync threads end while other threads allocate (a service stops, its worker
// finishes on its own thread), so code run on them must leave no thread_local
// to destroy (tests/common/ixo_thread_exit_check.h says why).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "common/ixo_thread_exit_check.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_bookmark_kind.h"
#include "ixo_sync_key_service_data_device.h"
#include "ixo_sync_owned_table.h"

namespace ixo_sync_test {
namespace {

using ixo_client::IxoSyncBookmarkAccess;
using ixo_client::OwnedTable;
using ixo_client::OwnedTableFile;
using ixo_client::sync::BookmarkOwnedKind;

// The kind's steps on a thread of their own, over an access whose reads
// never run (its cache stays invalid), as when the user-interface side is
// gone while the worker still runs.
TEST(IxoSyncThreadExitTest, TheBookmarkKindLeavesItsThreadNothingToDestroy) {
  IxoSyncBookmarkAccess access([](const std::function<void()>&) { return false; }, {});
  ixo_test::TempDir dir;
  OwnedTableFile table_file(dir.Child(L"bookmarks.json"));
  BookmarkOwnedKind kind(
      &access, &table_file, [] { return std::string("11111111-2222-4333-8444-555555555555"); },
      [] { return std::string("guid"); });
  int registered = -1;
  bool refreshed = true;
  size_t rows = 1;
  std::thread([&] {
    refreshed = kind.RefreshLocal();
    rows = kind.local_rows().size();
    (void)kind.KnownIds();
    (void)kind.ScanLocal(OwnedTable{}, ixo_client::OwnedOwnerMaps{}, 1, 1, 0);
    registered = ixo_test::ThreadLocalDestructorsRegisteredHere();
  }).join();
  EXPECT_FALSE(refreshed) << "the access's reads never ran";
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(registered, 0) << "the kind's steps left a thread_local to destroy at the thread's end";
}

class IxoSyncThreadExitServiceTest : public KeyServiceTest {};

// A device's own worker through a round that syncs a bookmark: neither it
// nor any thread it starts leaves a thread_local to destroy.
TEST_F(IxoSyncThreadExitServiceTest, ASyncRoundLeavesItsThreadsNothingToDestroy) {
  const int before = ixo_test::ThreadLocalDestructorsRegisteredOffMain();
  {
    DataDevice device;
    ASSERT_EQ(device.open_result, 0);
    std::string code;
    ASSERT_NO_FATAL_FAILURE(SetUpFirstDevice(device, &code));
    ASSERT_TRUE(device.Change([](ixo_client::LocalStore& store) {
      ixo_client::BookmarkAddRequest request;
      request.profileId = "Default";
      request.spaceId = ixo_client::kDefaultSpaceId;
      request.guid = "bookmark-news";
      request.title = "News";
      request.url = "https://news.example.org/";
      EXPECT_EQ(store.AddBookmark(request), "bookmark-news");
    }));
    const auto sent = [&] { return device.store->items().at("bookmark-news").syncId.has_value(); };
    for (int round = 0; round < 5 && !sent(); ++round) ASSERT_NO_FATAL_FAILURE(SyncAndWait(device));
    ASSERT_TRUE(sent()) << "the rounds reached the bookmark kind";
  }
  EXPECT_EQ(ixo_test::ThreadLocalDestructorsRegisteredOffMain() - before, 0)
      << "a sync thread left a thread_local to destroy at its end";
}

}  // namespace
}  // namespace ixo_sync_test
