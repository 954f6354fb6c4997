// The bookmark kind between two devices: real local databases behind the
// real bookmark access (its user-interface thread a real second thread),
// two engines and the tests' sync server. A folder tree crosses in order,
// existing trees are joined instead of duplicated, a move and a rename made
// at the same time merge, a parent cycle and an orphan from a crafted server
// state are repaired or wait, a failed landing batch rolls back whole, and a
// round stopped midway is finished by the next one.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_key_sealing.h"
#include "ixo_sync_bookmark_kind_device.h"
#include "ixo_sync_bookmark_ops.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_test_server.h"

namespace ixo_client::sync {
namespace {

class IxoSyncBookmarkKindDevicesTest : public TwoBookmarkDevicesTest {
 protected:
  static OptionalSyncFieldValue Text(const std::string& text, int64_t stamp) {
    return StampedText(text, stamp);
  }
  void Put(const std::string& id, const std::string& parent, const std::string& title,
           bool folder, const std::string& rank, int64_t stamp) {
    PutServerBookmark(*server_, id, parent, title, folder, rank, stamp);
  }
  // An entity as given, as another client would have committed it.
  void PutEntity(const BookmarkEntity& entity) {
    server_->Control("POST", "/control/put",
                     "{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + entity.id) +
                         "\",\"sealedPayload\":\"" +
                         Base64Encode(*SealEntityPayload(MakeBookmarkPayload(entity),
                                                         kBookmarkKindKey)) +
                         "\"}");
  }
};

// Arrivals are routed by their own payload, deletions by the index of the
// kind's tags: each kind of entity a page can bring has its effect, alone
// in its page or beside the others.
TEST_F(IxoSyncBookmarkKindDevicesTest, EveryKindOfEntityAPageBringsHasItsEffect) {
  const int64_t stamp = BookmarkTestNowMs() - 60000;
  const std::string folder = GenerateRandomUuid();
  const std::string kept = GenerateRandomUuid();
  const std::string gone = GenerateRandomUuid();
  const std::string renamed = GenerateRandomUuid();
  Put(folder, "", "Folder", true, "1", stamp);
  Put(kept, folder, "Kept", false, "1", stamp);
  Put(gone, folder, "Gone", false, "2", stamp);
  Put(renamed, folder, "Old", false, "3", stamp);
  a_->engine->RunFullRound();
  ASSERT_EQ(a_->Shape(), "Folder[Kept,Gone,Old]");

  auto remove = [&](const std::string& id) {
    server_->Control("POST", "/control/put",
                     "{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + id) + "\",\"deleted\":true}");
  };
  struct Case {
    const char* name;
    std::function<void()> put;
    const char* shape;
    int32_t unreadable;
  };
  const Case cases[] = {
      {"a new item", [&] { Put(GenerateRandomUuid(), folder, "New", false, "4", stamp + 1); },
       "Folder[Kept,Gone,Old,New]", 0},
      {"a changed item", [&] { Put(renamed, folder, "Renamed", false, "3", stamp + 2); },
       "Folder[Kept,Gone,Renamed,New]", 0},
      // The payload names an item other than the one its tag stands for.
      {"an item under another item's tag",
       [&] {
         server_->Control("POST", "/control/put",
                          "{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + kept) +
                              "\",\"sealedPayload\":\"" +
                              Base64Encode(*SealEntityPayload(
                                  MakeBookmarkPayload(ServerBookmarkEntity(
                                      GenerateRandomUuid(), folder, "Stray", false, "5", stamp + 3)),
                                  kBookmarkKindKey)) +
                              "\"}");
       },
       "Folder[Kept,Gone,Renamed,New]", 1},
      {"a deleted item beside a new one",
       [&] {
         remove(gone);
         Put(GenerateRandomUuid(), folder, "Newer", false, "6", stamp + 4);
       },
       "Folder[Kept,Renamed,New,Newer]", 0},
      {"a deleted item alone", [&] { remove(renamed); }, "Folder[Kept,New,Newer]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.put();
    a_->engine->RunFullRound();
    EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
    EXPECT_EQ(a_->Shape(), c.shape);
    EXPECT_EQ(a_->Counters().unreadable, c.unreadable);
  }
}

TEST_F(IxoSyncBookmarkKindDevicesTest, AFolderTreeMadeOnOneDeviceAppearsOnTheOtherInOrder) {
  const std::string work = a_->Folder("Work");
  a_->Bookmark("Mail", "https://mail.example/", work);
  a_->Bookmark("Docs", "https://docs.example/", work);
  const std::string deep = a_->Folder("Deep", work);
  a_->Bookmark("Wiki", "https://wiki.example/", deep);
  a_->Bookmark("News", "https://news.example/");
  const std::string shape = "Work[Mail,Docs,Deep[Wiki]],News";
  ASSERT_EQ(a_->Shape(), shape);

  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(a_->Counters().upsertsCommitted, 6);
  EXPECT_EQ(OnServer().size(), 6u);
  // The accepted ids are written into A's own rows.
  for (const LocalBookmark& row : a_->Rows()) EXPECT_TRUE(row.syncId.has_value()) << row.title;

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Shape(), shape);
  EXPECT_EQ(b_->Counters().landed, 6);
  // Same sync ids on both devices, and B has nothing to send back.
  std::set<std::string> ids_a, ids_b;
  for (const LocalBookmark& row : a_->Rows()) ids_a.insert(*row.syncId);
  for (const LocalBookmark& row : b_->Rows()) ids_b.insert(row.syncId.value_or("none"));
  EXPECT_EQ(ids_a, ids_b);
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().upsertsCommitted, 0);

  // A reorder on A: only the moved bookmark gets a new rank, and B follows.
  const std::vector<LocalBookmark> rows = a_->Rows();
  const std::map<std::string, BookmarkEntity> before = OnServer();
  a_->Move(a_->Find(rows, "Deep")->guid, work, 0);
  ASSERT_EQ(a_->Shape(), "Work[Deep[Wiki],Mail,Docs],News");
  a_->engine->RunLocalChangeRound();
  const std::map<std::string, BookmarkEntity> after = OnServer();
  int rank_changes = 0;
  for (const auto& [id, entity] : after) {
    rank_changes += RegisterText(entity.rank) != RegisterText(before.at(id).rank);
  }
  EXPECT_EQ(rank_changes, 1);
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Shape(), "Work[Deep[Wiki],Mail,Docs],News");
}

TEST_F(IxoSyncBookmarkKindDevicesTest, ALocalRowNotSyncedYetKeepsItsPlaceWhenArrivalsLandBesideIt) {
  const std::string work = a_->Folder("Work");
  a_->Bookmark("One", "https://one.example/", work);
  a_->Bookmark("Two", "https://two.example/", work);
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();

  b_->Bookmark("Mine", "https://mine.example/", b_->Find(b_->Rows(), "Work")->guid);
  a_->Bookmark("Three", "https://three.example/", work);
  a_->engine->RunLocalChangeRound();
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Shape(), "Work[One,Two,Mine,Three]");
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->Shape(), "Work[One,Two,Mine,Three]");
}

TEST_F(IxoSyncBookmarkKindDevicesTest, ExistingTreesOnBothDevicesAreJoinedNotDuplicated) {
  const std::string work_a = a_->Folder("Work");
  a_->Bookmark("Mail", "https://mail.example/", work_a);
  a_->Bookmark("Only A", "https://a.example/");
  const std::string work_b = b_->Folder("Work");
  b_->Bookmark("Mail here", "https://mail.example/", work_b);
  b_->Bookmark("Only B", "https://b.example/", work_b);

  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  const std::vector<LocalBookmark> rows = b_->Rows();
  ASSERT_EQ(rows.size(), 4u) << b_->Shape();
  EXPECT_EQ(b_->Counters().matched, 2);
  // B's own folder and bookmark took A's ids; its own guid stayed.
  const std::map<std::string, BookmarkEntity> server = OnServer();
  const LocalBookmark* folder = b_->Find(rows, "Work");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->guid, work_b);
  ASSERT_TRUE(folder->syncId.has_value());
  EXPECT_TRUE(server.count(*folder->syncId));

  b_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(OnServer().size(), 4u);
  const std::string shape_a = a_->Shape();
  EXPECT_EQ(shape_a, b_->Shape());
  EXPECT_NE(shape_a.find("Only B"), std::string::npos);
  EXPECT_NE(shape_a.find("Only A"), std::string::npos);
}

// Adoption is offered every arrival, also one this device synced before:
// a synced bookmark deleted here and made again (not synced yet) joins the
// server's newer copy instead of coming back beside it.
TEST_F(IxoSyncBookmarkKindDevicesTest, ABookmarkMadeAgainJoinsTheServersCopyOfTheOneDeletedHere) {
  const std::string url = "https://page.example/";
  const std::string page = a_->Bookmark("Page", url);
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "Page");
  const std::optional<std::string> synced = b_->Find(b_->Rows(), "Page")->syncId;
  ASSERT_TRUE(synced.has_value());

  const std::string old_guid = b_->Find(b_->Rows(), "Page")->guid;
  b_->OnUi([&] { ASSERT_TRUE(b_->store->DeleteItem(old_guid)); });
  const std::string again = b_->Bookmark("Page again", url);
  a_->Rename(page, "Page renamed");
  a_->engine->RunLocalChangeRound();
  b_->engine->RunFullRound();

  auto with_url = [&](BookmarkDevice& device) {
    std::vector<LocalBookmark> found;
    for (const LocalBookmark& row : device.Rows()) {
      if (row.url == url) found.push_back(row);
    }
    return found;
  };
  const std::vector<LocalBookmark> on_b = with_url(*b_);
  ASSERT_EQ(on_b.size(), 1u) << b_->Shape();
  EXPECT_EQ(on_b[0].guid, again);
  EXPECT_EQ(on_b[0].syncId, synced);
  EXPECT_EQ(on_b[0].title, "Page renamed");
  EXPECT_EQ(b_->Counters().matched, 1);
  b_->engine->RunLocalChangeRound();
  a_->engine->RunFullRound();
  EXPECT_EQ(with_url(*a_).size(), 1u) << a_->Shape();
  EXPECT_EQ(a_->Shape(), "Page renamed");
}

TEST_F(IxoSyncBookmarkKindDevicesTest, AMoveAndARenameMadeAtTheSameTimeMerge) {
  const std::string home = a_->Folder("Home");
  a_->Folder("Work");
  const std::string page = a_->Bookmark("Page", "https://page.example/", home);
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "Home[Page],Work[]");

  // A renames, B moves the same bookmark, neither having seen the other.
  a_->Rename(page, "Page renamed");
  const std::vector<LocalBookmark> rows_b = b_->Rows();
  b_->Move(b_->Find(rows_b, "Page")->guid, b_->Find(rows_b, "Work")->guid, 0);
  a_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Shape(), "Home[],Work[Page renamed]");
  EXPECT_EQ(a_->Shape(), "Home[],Work[Page renamed]");
}

TEST_F(IxoSyncBookmarkKindDevicesTest, AParentCycleIsRepairedAndAnOrphanWaitsForItsFolder) {
  const int64_t stamp = BookmarkTestNowMs() - 60000;
  Put("aaaaaaaa-0000-4000-8000-000000000001", "bbbbbbbb-0000-4000-8000-000000000002", "Loop A",
      true, "V", stamp);
  Put("bbbbbbbb-0000-4000-8000-000000000002", "aaaaaaaa-0000-4000-8000-000000000001", "Loop B",
      true, "V", stamp + 5);
  Put("cccccccc-0000-4000-8000-000000000003", "dddddddd-0000-4000-8000-000000000004", "Orphan",
      false, "V", stamp);
  b_->engine->RunFullRound();
  // The older placement gives way: Loop A goes to the top level and Loop B
  // stays inside it; the repair is sent so every device agrees.
  EXPECT_EQ(b_->Shape(), "Loop A[Loop B[]]");
  const std::map<std::string, BookmarkEntity> server = OnServer();
  EXPECT_EQ(RegisterText(server.at("aaaaaaaa-0000-4000-8000-000000000001").parentId), "");
  const OwnedTable table = b_->Table();
  ASSERT_TRUE(table.rows.count("cccccccc-0000-4000-8000-000000000003"));
  EXPECT_TRUE(table.rows.at("cccccccc-0000-4000-8000-000000000003").pendingApply.has_value());

  // Its folder arrives: the orphan lands inside it.
  Put("dddddddd-0000-4000-8000-000000000004", "", "Later", true, "k", stamp);
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Shape(), "Loop A[Loop B[]],Later[Orphan]");
  EXPECT_FALSE(b_->Table().rows.at("cccccccc-0000-4000-8000-000000000003").pendingApply);
}

TEST_F(IxoSyncBookmarkKindDevicesTest, AFailedLandingBatchRollsBackWholeAndItsItemsWait) {
  const std::string work = a_->Folder("Work");
  a_->Bookmark("One", "https://one.example/", work);
  a_->Bookmark("Two", "https://two.example/", work);
  a_->engine->RunFullRound();

  // The last new row of each batch names a folder the database does not
  // have: the database refuses the batch after its earlier rows went in,
  // and none of them stays.
  b_->Bookmark("Mine", "https://mine.example/");
  size_t largest_refused = 0;
  b_->access->edit_batch = [&](std::vector<BookmarkApplyOp>& ops) {
    for (auto op = ops.rbegin(); op != ops.rend(); ++op) {
      if (op->kind != BookmarkApplyOpKind::CreateRow) continue;
      op->parentGuid = "00000000-0000-4000-8000-0000000000ff";
      largest_refused = std::max(largest_refused, ops.size());
      break;
    }
  };
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Shape(), "Mine");
  int waiting = 0;
  for (const auto& [id, row] : b_->Table().rows) {
    if (!row.pendingApply) continue;
    ++waiting;
    EXPECT_FALSE(row.reconciled) << id;
  }
  EXPECT_EQ(waiting, 3);
  EXPECT_GE(largest_refused, 3u);
  EXPECT_NE(std::find(b_->access->results.begin(), b_->access->results.end(),
                      BookmarkApplyResult::Failed),
            b_->access->results.end());

  b_->access->edit_batch = nullptr;
  b_->engine->RunLocalChangeRound();
  const std::string shape = b_->Shape();
  EXPECT_TRUE(shape == "Work[One,Two],Mine" || shape == "Mine,Work[One,Two]") << shape;
  for (const auto& [id, row] : b_->Table().rows) EXPECT_FALSE(row.pendingApply) << id;
}

TEST_F(IxoSyncBookmarkKindDevicesTest, ABatchTheDatabaseRefusesAsConflictingIsRefusedNotRetried) {
  const std::string work = a_->Folder("Work");
  a_->Bookmark("One", "https://one.example/", work);
  a_->Bookmark("Two", "https://two.example/", work);
  a_->engine->RunFullRound();

  // B already holds a row with the guid the new row "Two" is given: every
  // batch that carries it is refused as a conflict.
  const std::string taken = b_->Bookmark("Mine", "https://mine.example/");
  b_->access->edit_batch = [&](std::vector<BookmarkApplyOp>& ops) {
    for (BookmarkApplyOp& op : ops) {
      if (op.kind == BookmarkApplyOpKind::CreateRow && op.title == "Two") op.newGuid = taken;
    }
  };
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Shape(), "Mine");
  EXPECT_EQ(b_->Counters().rejected, 3);
  for (const auto& [id, row] : b_->Table().rows) EXPECT_FALSE(row.pendingApply) << id;

  // What arrives later for the Space is not held behind that batch.
  a_->Bookmark("Three", "https://three.example/");
  a_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  const std::vector<LocalBookmark> rows = b_->Rows();
  const LocalBookmark* three = b_->Find(rows, "Three");
  ASSERT_NE(three, nullptr) << b_->Shape();
  EXPECT_FALSE(three->isFolder);
  EXPECT_EQ(b_->Find(rows, "Two"), nullptr);
}

TEST_F(IxoSyncBookmarkKindDevicesTest, ARowMissingAfterAnAppliedBatchIsTriedAgain) {
  a_->Bookmark("One", "https://one.example/");
  a_->Bookmark("Two", "https://two.example/");
  a_->engine->RunFullRound();

  // The batch goes through without the row for "Two".
  b_->access->edit_batch = [](std::vector<BookmarkApplyOp>& ops) {
    std::erase_if(ops, [](const BookmarkApplyOp& op) {
      return op.kind == BookmarkApplyOpKind::CreateRow && op.title == "Two";
    });
  };
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Shape(), "One");
  b_->access->edit_batch = nullptr;
  b_->engine->RunLocalChangeRound();
  const std::string shape = b_->Shape();
  EXPECT_TRUE(shape == "One,Two" || shape == "Two,One") << shape;
  for (const auto& [id, row] : b_->Table().rows) {
    EXPECT_FALSE(row.pendingApply) << id;
    EXPECT_TRUE(row.reconciled.has_value()) << id;
  }
}

TEST_F(IxoSyncBookmarkKindDevicesTest, AnArrivalThatTurnsAFolderIntoABookmarkIsRefused) {
  // B's folder already carries the sync id of an item another client
  // committed as a bookmark; B has no agreed copy of it.
  const std::string id = "abababab-0000-4000-8000-000000000007";
  const std::string work = b_->Folder("Work");
  BookmarkApplyOp bind;
  bind.kind = BookmarkApplyOpKind::BindSyncId;
  bind.localGuid = work;
  bind.syncId = id;
  ASSERT_EQ(b_->access->Apply({bind}), BookmarkApplyResult::Applied);
  Put(id, "", "Not a folder", false, "V", BookmarkTestNowMs() - 1000);
  b_->engine->RunFullRound();
  const std::vector<LocalBookmark> rows = b_->Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].isFolder);
  EXPECT_EQ(rows[0].title, "Work");
  EXPECT_EQ(b_->Counters().rejected, 1);
}

TEST_F(IxoSyncBookmarkKindDevicesTest, ARoundStoppedDuringItsLandingIsFinishedByTheNextEngine) {
  const std::string work = a_->Folder("Work");
  a_->Bookmark("One", "https://one.example/", work);
  a_->engine->RunFullRound();

  // Stopped as the landing reaches the database: the rows are written, the
  // table is not.
  bool stopped = false;
  b_->access->before_apply = [&](const std::vector<BookmarkApplyOp>& ops) {
    for (const BookmarkApplyOp& op : ops) {
      if (op.kind == BookmarkApplyOpKind::CreateRow) {
        b_->engine->Stop();
        stopped = true;
      }
    }
  };
  b_->engine->RunFullRound();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(b_->Shape(), "Work[One]");
  EXPECT_TRUE(b_->Table().rows.empty() || !b_->Table().rows.begin()->second.reconciled);

  b_->access->before_apply = nullptr;
  b_->Build();
  b_->engine->RunFullRound();
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Shape(), "Work[One]");
  const OwnedTable table = b_->Table();
  ASSERT_EQ(table.rows.size(), 2u);
  for (const auto& [id, row] : table.rows) EXPECT_TRUE(row.reconciled.has_value()) << id;
  EXPECT_EQ(OnServer().size(), 2u);
  EXPECT_EQ(b_->engine->Status().phase, kPhaseUpToDate);
}

TEST_F(IxoSyncBookmarkKindDevicesTest, DeletionsCrossAndWhatADeletedFolderStillHoldsMovesToTheTopLevel) {
  const std::string work = a_->Folder("Work");
  const std::string one = a_->Bookmark("One", "https://one.example/", work);
  const std::string news = a_->Bookmark("News", "https://news.example/");
  a_->Folder("Keep");
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "Work[One],News,Keep[]");

  // A deletes a bookmark: it goes on B too.
  a_->OnUi([&] { ASSERT_TRUE(a_->store->DeleteItem(news)); });
  a_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Shape(), "Work[One],Keep[]");
  EXPECT_EQ(OnServer().size(), 3u);

  // A deletes the folder while B files a new bookmark into it: B loses
  // neither, and what A deleted that B did not touch goes.
  const std::string b_work = b_->Find(b_->Rows(), "Work")->guid;
  b_->Bookmark("Filed on B", "https://filed.example/", b_work);
  a_->OnUi([&] {
    ASSERT_TRUE(a_->store->DeleteItem(one));
    ASSERT_TRUE(a_->store->DeleteItem(work));
  });
  a_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(OnServer().size(), 1u);
  b_->engine->RunFullRound();
  // The folder goes; the row filed into it meanwhile moves to the top level
  // and reaches A from there.
  const std::string shape = b_->Shape();
  EXPECT_TRUE(shape == "Filed on B,Keep[]" || shape == "Keep[],Filed on B") << shape;
  EXPECT_EQ(OnServer().size(), 2u);
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->Shape(), shape);
}

TEST_F(IxoSyncBookmarkKindDevicesTest, ABookmarkOfASpaceNotHereYetWaitsForIt) {
  const int64_t stamp = BookmarkTestNowMs() - 1000;
  BookmarkEntity entity;
  entity.id = "eeeeeeee-0000-4000-8000-000000000005";
  entity.spaceUuid = Text("g-travel", stamp);
  entity.parentId = Text("", stamp);
  entity.rank = Text("V", stamp);
  entity.title = Text("Flights", stamp);
  entity.url = Text("https://flights.example/", stamp);
  PutEntity(entity);
  b_->engine->RunFullRound();
  EXPECT_TRUE(b_->Rows().empty());
  ASSERT_TRUE(b_->Table().rows.count(entity.id));
  EXPECT_TRUE(b_->Table().rows.at(entity.id).pendingApply.has_value());

  // The Space arrives here under that uuid: the bookmark lands in it.
  b_->OnUi([&] {
    ASSERT_TRUE(b_->store->AddSpace("travel", "Default", "Travel", "#000000", "ixo:t", std::nullopt));
  });
  LocalSpace travel;
  travel.id = "travel";
  travel.profileId = "Default";
  travel.name = "Travel";
  b_->spaces.visible.push_back(travel);
  b_->spaces.uuids["travel"] = "g-travel";
  b_->spaces.profile_uuids["Default"] = "profile-default";
  b_->engine->RunLocalChangeRound();
  const std::vector<LocalBookmark> rows = b_->Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].spaceId, "travel");
  EXPECT_EQ(rows[0].title, "Flights");
  EXPECT_FALSE(b_->Table().rows.at(entity.id).pendingApply);
}

// Bookmarks of the default Space stored on the server in one put-many, in
// the order given; the server serves them in that order. Fields are
// stamped `stamp`; the items were made at `created`.
class ServerBatch {
 public:
  ServerBatch(int64_t stamp, int64_t created) : stamp_(stamp), created_(created) {}
  void Put(const std::string& id, const std::string& parent, bool folder, const std::string& rank,
           const std::string& title) {
    BookmarkEntity entity = ServerBookmarkEntity(id, parent, title, folder, rank, stamp_);
    entity.secondaryUrl = StampedText("", stamp_);
    entity.secondaryTitle = StampedText("", stamp_);
    entity.createdAtMs = created_;
    Add("{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + id) + "\",\"sealedPayload\":\"" +
        Base64Encode(*SealEntityPayload(MakeBookmarkPayload(entity), kBookmarkKindKey)) + "\"}");
  }
  void Delete(const std::string& id) {
    Add("{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + id) + "\",\"deleted\":true}");
  }
  void Send(ixo_sync_test::SyncTestServer& server) {
    server.Control("POST", "/control/put-many", body_ + "]");
    body_ = "[";
  }

 private:
  void Add(const std::string& entry) {
    if (body_.size() > 1) body_ += ",";
    body_ += entry;
  }
  int64_t stamp_;
  int64_t created_;
  std::string body_ = "[";
};

// Three-digit rank keys rising with `index`.
std::string RankOf(int index) {
  static const char kDigits[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string key;
  for (int div : {35 * 35, 35, 1}) key.push_back(kDigits[(index / div) % 35]);
  return key;
}

// A page of more items than one landing takes: 64 folders of 80 bookmarks,
// and a last folder whose bookmarks come at the head of the page, before
// the folder itself.
struct LargeTree {
  std::vector<std::string> folders;
  std::map<std::string, std::vector<std::string>> children;  // in rank order
  std::string shape;
};

LargeTree PutLargeTree(ixo_sync_test::SyncTestServer& server, int64_t stamp) {
  LargeTree tree;
  ServerBatch batch(stamp, stamp);
  for (int f = 0; f <= 64; ++f) {
    tree.folders.push_back(GenerateRandomUuid());
    for (int i = 0; i < 80; ++i) tree.children[tree.folders.back()].push_back(GenerateRandomUuid());
  }
  const std::string& late = tree.folders.back();
  for (size_t i = 0; i < tree.children[late].size(); ++i) {
    batch.Put(tree.children[late][i], late, false, RankOf(static_cast<int>(i) + 1),
              "L" + std::to_string(i));
  }
  for (size_t f = 0; f + 1 < tree.folders.size(); ++f) {
    const std::string& folder = tree.folders[f];
    batch.Put(folder, "", true, RankOf(static_cast<int>(f) + 1), "F" + std::to_string(f));
    for (size_t i = 0; i < tree.children[folder].size(); ++i) {
      batch.Put(tree.children[folder][i], folder, false, RankOf(static_cast<int>(i) + 1),
                "B" + std::to_string(f) + "." + std::to_string(i));
    }
  }
  batch.Put(late, "", true, RankOf(static_cast<int>(tree.folders.size())), "Late");
  batch.Send(server);
  for (size_t f = 0; f < tree.folders.size(); ++f) {
    const bool last = f + 1 == tree.folders.size();
    std::string part = last ? "Late[" : "F" + std::to_string(f) + "[";
    for (size_t i = 0; i < 80; ++i) {
      if (i) part += ",";
      part += last ? "L" + std::to_string(i) : "B" + std::to_string(f) + "." + std::to_string(i);
    }
    tree.shape += (f ? "," : "") + part + "]";
  }
  // One page for everything.
  server.Control("POST", "/control/page-size", "100000");
  return tree;
}

TEST_F(IxoSyncBookmarkKindDevicesTest, APageOfMoreItemsThanOneLandingTakesLandsAsOneTree) {
  const LargeTree tree = PutLargeTree(*server_, BookmarkTestNowMs() - 60000);
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->engine->last_round().pages, 1);
  EXPECT_EQ(b_->Shape(), tree.shape);
  // Every item is settled in the table: nothing waits, nothing goes back.
  const OwnedTable table = b_->Table();
  EXPECT_EQ(table.rows.size(), tree.folders.size() * 81);
  for (const auto& [id, row] : table.rows) {
    ASSERT_TRUE(row.reconciled.has_value()) << id;
    ASSERT_FALSE(row.pendingApply.has_value()) << id;
  }
  EXPECT_EQ(b_->Counters().upsertsCommitted, 0);
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().upsertsCommitted, 0);
}

TEST_F(IxoSyncBookmarkKindDevicesTest, ALargePageLetsGoOfTheTagsOfItemsItLandedBeforeTheNextSlice) {
  const LargeTree tree = PutLargeTree(*server_, BookmarkTestNowMs() - 60000);
  // The batches run on the engine's thread, inside the landing of a slice.
  std::vector<size_t> noted;
  b_->access->before_apply = [&](const std::vector<BookmarkApplyOp>&) {
    noted.push_back(b_->engine->UnindexedTagCountForTesting(b_->kind->Name()));
  };
  b_->engine->RunFullRound();
  b_->access->before_apply = nullptr;
  ASSERT_EQ(b_->Shape(), tree.shape);
  // The first slice's landing sees its own items noted; the last one's only
  // what came after the first, not every item of the page.
  ASSERT_GE(noted.size(), 2u);
  EXPECT_GT(noted.front(), 0u);
  EXPECT_LT(noted.back(), noted.front());
}

TEST_F(IxoSyncBookmarkKindDevicesTest, AFolderDeletedWithItsContentsInALargePageGoesWithThem) {
  const int64_t stamp = BookmarkTestNowMs() - 60000;
  const LargeTree tree = PutLargeTree(*server_, stamp);
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), tree.shape);

  // Another client deletes the first folder with everything in it, the
  // folder first; more renames than one landing takes come between it and
  // its contents.
  ServerBatch batch(stamp + 1000, stamp);
  const std::string& gone = tree.folders[0];
  batch.Delete(gone);
  std::string shape;
  for (size_t f = 1; f < tree.folders.size(); ++f) {
    const std::string& folder = tree.folders[f];
    const bool last = f + 1 == tree.folders.size();
    std::string part = last ? "Late[" : "F" + std::to_string(f) + "[";
    for (size_t i = 0; i < tree.children.at(folder).size(); ++i) {
      const std::string title = "R" + std::to_string(f) + "." + std::to_string(i);
      batch.Put(tree.children.at(folder)[i], folder, false, RankOf(static_cast<int>(i) + 1), title);
      part += (i ? "," : "") + title;
    }
    shape += (f > 1 ? "," : "") + part + "]";
  }
  for (const std::string& child : tree.children.at(gone)) batch.Delete(child);
  batch.Send(*server_);
  const size_t live_on_server = OnServer().size();
  ASSERT_EQ(live_on_server, (tree.folders.size() - 1) * 81);

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->Shape(), shape);
  // Nothing of the folder was kept and sent back.
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().upsertsCommitted, 0);
  EXPECT_EQ(OnServer().size(), live_on_server);
}

// A kill between the slices of a large page keeps every slice landed
// before it in the database, each written when it landed, so the database
// holds at least what the table last recorded; the program started again
// lands the rest of the page, each item once.
TEST_F(IxoSyncBookmarkKindDevicesTest, AKillBetweenTheSlicesOfAPageKeepsTheSlicesLandedBeforeIt) {
  const LargeTree tree = PutLargeTree(*server_, BookmarkTestNowMs() - 60000);
  ixo_test::TempDir killed;
  SpaceSyncTable ledger_at_kill;
  int batches = 0;
  size_t first_slice = 0;  // the rows the first batch creates
  b_->access->before_apply = [&](const std::vector<BookmarkApplyOp>& ops) {
    if (++batches == 1) {
      first_slice = static_cast<size_t>(std::count_if(
          ops.begin(), ops.end(), [](const BookmarkApplyOp& op) { return op.kind == BookmarkApplyOpKind::CreateRow; }));
    }
    if (batches != 2) return;
    CopyDeviceFiles(b_->dir.path(), killed.path());
    ledger_at_kill = b_->ledger.table;
  };
  b_->engine->RunFullRound();
  ASSERT_GE(batches, 2) << "the page lands in more than one slice";
  ASSERT_GT(first_slice, 0u);
  ASSERT_EQ(b_->Shape(), tree.shape);

  auto in_database = [](BookmarkDevice& device) {
    std::set<std::string> ids;
    for (const LocalBookmark& row : device.Rows()) ids.insert(row.syncId.value_or("<none>"));
    return ids;
  };
  auto in_table = [](BookmarkDevice& device) {
    std::set<std::string> ids;
    for (const auto& [id, row] : device.Table().rows) {
      if (row.reconciled) ids.insert(id);
    }
    return ids;
  };
  BookmarkDevice restarted(server_->BaseUrl(), "device-b", &killed.path());
  restarted.ledger.table = ledger_at_kill;
  const std::set<std::string> kept = in_database(restarted);
  EXPECT_GE(kept.size(), first_slice) << "the first slice was in the file before the second began";
  const std::set<std::string> recorded = in_table(restarted);
  EXPECT_TRUE(std::includes(kept.begin(), kept.end(), recorded.begin(), recorded.end()))
      << "every item the table records as landed is in the database";

  restarted.engine->RunFullRound();
  EXPECT_EQ(restarted.engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(restarted.Shape(), tree.shape);
  EXPECT_EQ(restarted.Rows().size(), tree.folders.size() * 81);
  EXPECT_EQ(in_database(restarted), in_table(restarted));
  restarted.engine->RunLocalChangeRound();
  EXPECT_EQ(restarted.Counters().upsertsCommitted, 0);
}

TEST_F(IxoSyncBookmarkKindDevicesTest, BookmarksMovedBetweenFoldersAcrossTheSlicesOfALargePageLandInOrder) {
  const int64_t stamp = BookmarkTestNowMs() - 60000;
  const LargeTree tree = PutLargeTree(*server_, stamp);
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), tree.shape);

  // Another client moves every bookmark of each folder into the next one,
  // after what that folder holds, so a folder's rows leave it in one slice
  // and others arrive in the next; it also deletes a few bookmarks of the
  // last folder (deletions land first, with the first slice).
  ServerBatch batch(stamp + 1000, stamp);
  const size_t moving = tree.folders.size() - 1;  // every folder but the last
  const std::string& late = tree.folders.back();
  for (int i = 0; i < 10; ++i) batch.Delete(tree.children.at(late)[i]);
  for (size_t f = 0; f < moving; ++f) {
    const std::string& to = tree.folders[(f + 1) % moving];
    const std::vector<std::string>& children = tree.children.at(tree.folders[f]);
    for (size_t i = 0; i < children.size(); ++i) {
      batch.Put(children[i], to, false, RankOf(static_cast<int>(children.size() + i) + 1),
                "B" + std::to_string(f) + "." + std::to_string(i));
    }
  }
  batch.Send(*server_);
  std::string shape;
  for (size_t f = 0; f < moving; ++f) {
    const size_t from = (f + moving - 1) % moving;
    shape += (f ? ",F" : "F") + std::to_string(f) + "[";
    for (size_t i = 0; i < tree.children.at(tree.folders[from]).size(); ++i) {
      shape += (i ? ",B" : "B") + std::to_string(from) + "." + std::to_string(i);
    }
    shape += "]";
  }
  shape += ",Late[";
  for (size_t i = 10; i < tree.children.at(late).size(); ++i) {
    shape += (i > 10 ? ",L" : "L") + std::to_string(i);
  }
  shape += "]";

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->Shape(), shape);
  // The rows as the slices folded them in are the database's rows.
  BookmarkSnapshot fresh;
  b_->OnUi([&] { fresh = BuildBookmarkSnapshot(*b_->store); });
  auto listed = [](const std::vector<LocalBookmark>& rows) {
    std::vector<std::string> out;
    for (const LocalBookmark& row : rows) {
      out.push_back(row.guid.str() + " " + row.parentGuid.value_or("-") + " " +
                    std::to_string(row.idx) + " " + row.syncId.value_or("-") + " " +
                    row.title.str());
    }
    return out;
  };
  EXPECT_EQ(listed(b_->Rows()), listed(fresh.rows));
  EXPECT_EQ(fresh.rows.size(), tree.folders.size() * 81 - 10);
  // What landed is what the server holds: nothing goes back.
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().upsertsCommitted, 0);
}

}  // namespace
}  // namespace ixo_client::sync

namespace ixo_client::sync {
namespace {

// Another client's tree as it lands on a device with an empty database:
// folders carry an empty address, and a client may send the empty
// secondary fields or leave them out. Landing it must not make the device
// send any of it back, in the landing round or in the idle rounds after.
TEST_F(IxoSyncBookmarkKindDevicesTest, ALandedTreeFromAnotherClientIsNotSentBack) {
  struct Case {
    const char* name;
    bool secondaryFields;
  };
  const Case cases[] = {{"without secondary fields", false}, {"with empty secondary fields", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->Reset();
    server_->Control("POST", "/control/tokens", "sync-test-token");
    BookmarkDevice device(server_->BaseUrl(), std::string("lander-") + (c.secondaryFields ? "s" : "n"));
    const int64_t stamp = BookmarkTestNowMs() - 60000;
    auto put = [&](const std::string& id, const std::string& parent, bool folder,
                   const std::string& rank) {
      BookmarkEntity entity;
      entity.id = id;
      entity.spaceUuid = StampedText(kSyncDefaultSpaceId, stamp);
      entity.parentId = StampedText(parent, stamp);
      entity.rank = StampedText(rank, stamp);
      entity.isFolder = folder;
      entity.title = StampedText((folder ? "Folder " : "Page ") + id.substr(0, 8), stamp);
      entity.url = StampedText(folder ? "" : "https://example.com/" + id, stamp);
      if (c.secondaryFields) {
        entity.secondaryUrl = StampedText("", stamp);
        entity.secondaryTitle = StampedText("", stamp);
      }
      entity.createdAtMs = stamp;
      PutEntity(entity);
    };
    const char kRanks[] = "123456789";
    for (int f = 0; f < 4; ++f) {
      const std::string folder = GenerateRandomUuid();
      put(folder, "", true, std::string(1, kRanks[f]));
      for (int i = 0; i < 2; ++i) put(GenerateRandomUuid(), folder, false, std::string(1, kRanks[i]));
    }
    const std::map<std::string, BookmarkEntity> sent = OnServer();
    ASSERT_FALSE(sent.empty());

    device.engine->RunFullRound();
    ASSERT_EQ(device.Rows().size(), sent.size());
    EXPECT_EQ(device.Counters().upsertsCommitted, 0);
    device.engine->RunLocalChangeRound();
    EXPECT_EQ(device.Counters().upsertsCommitted, 0);
    const std::map<std::string, BookmarkEntity> after = OnServer();
    ASSERT_EQ(after.size(), sent.size());
    for (const auto& [id, entity] : sent) {
      ASSERT_TRUE(after.count(id)) << id;
      EXPECT_TRUE(after.at(id).Equals(entity)) << id << (entity.isFolder ? " folder" : " bookmark");
    }
  }
}

// Fields this build does not know are what another client wrote. Those of
// the bookmark and those of the payload around it stay in both snapshots of
// a landed arrival and in what this device sends after the user changes it,
// and the arrival is not sent back before.
TEST_F(IxoSyncBookmarkKindDevicesTest, AnArrivalWithUnknownFieldsKeepsThemAndReadsBackEqual) {
  const std::string kInBookmark("\x60\x07", 2);  // field 12, a number
  const std::string kAround("\x3a\x02hi", 4);    // field 7, two bytes
  struct Case {
    const char* name;
    std::string inBookmark;
    std::string around;
  };
  const Case cases[] = {{"none", "", ""},
                        {"in the bookmark", kInBookmark, ""},
                        {"around the bookmark", "", kAround},
                        {"in and around", kInBookmark, kAround}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->Reset();
    server_->Control("POST", "/control/tokens", "sync-test-token");
    BookmarkDevice device(server_->BaseUrl(), "unknown-" + std::to_string(n++));
    const int64_t stamp = BookmarkTestNowMs() - 60000;
    const std::string folder_id = GenerateRandomUuid();
    const std::string page_id = GenerateRandomUuid();
    PutServerBookmark(*server_, folder_id, "", "Folder", true, "1", stamp);
    BookmarkEntity page = ServerBookmarkEntity(page_id, folder_id, "Page", false, "1", stamp);
    page.unrecognised = c.inBookmark;
    EntityPayload payload = MakeBookmarkPayload(page);
    payload.unrecognised = c.around;
    server_->Control("POST", "/control/put",
                     "{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + page_id) +
                         "\",\"sealedPayload\":\"" +
                         Base64Encode(*SealEntityPayload(payload, kBookmarkKindKey)) + "\"}");

    device.engine->RunFullRound();
    const std::vector<LocalBookmark> rows = device.Rows();
    auto landed = std::find_if(rows.begin(), rows.end(),
                               [&](const LocalBookmark& r) { return r.syncId == page_id; });
    auto folder = std::find_if(rows.begin(), rows.end(),
                               [&](const LocalBookmark& r) { return r.syncId == folder_id; });
    ASSERT_NE(landed, rows.end());
    ASSERT_NE(folder, rows.end());
    EXPECT_EQ(landed->title, "Page");
    EXPECT_EQ(landed->url, "https://example.com/" + page_id);
    EXPECT_EQ(landed->parentGuid, folder->guid);
    EXPECT_FALSE(landed->isFolder);

    const OwnedTable table = device.Table();
    auto row = table.rows.find(page_id);
    ASSERT_NE(row, table.rows.end());
    ASSERT_TRUE(row->second.reconciled && row->second.server);
    const std::optional<BookmarkEntity> reconciled = DecodeBookmarkPayload(row->second.reconciled);
    ASSERT_TRUE(reconciled);
    BookmarkEntity arrived = page;
    arrived.payloadUnrecognised = c.around;
    EXPECT_TRUE(reconciled->Equals(arrived));
    EXPECT_EQ(reconciled->payloadUnrecognised, c.around);
    EntityPayload server_snapshot;
    ASSERT_TRUE(DecodeEntityPayload(*row->second.server, server_snapshot));
    EXPECT_TRUE(server_snapshot.bookmark.Equals(page));
    EXPECT_EQ(server_snapshot.unrecognised, c.around);
    EXPECT_EQ(device.Counters().upsertsCommitted, 0);
    device.engine->RunLocalChangeRound();
    EXPECT_EQ(device.Counters().upsertsCommitted, 0);

    device.OnUi([&] {
      device.clock->now = BookmarkTestNowMs();
      ItemEdit edit;
      edit.title = "Renamed";
      EXPECT_TRUE(device.store->EditItem(landed->guid, edit));
    });
    device.engine->RunLocalChangeRound();
    EXPECT_EQ(device.Counters().upsertsCommitted, 1);
    const std::map<std::string, BookmarkEntity> after = OnServer();
    ASSERT_TRUE(after.count(page_id));
    EXPECT_EQ(RegisterText(after.at(page_id).title), "Renamed");
    EXPECT_EQ(after.at(page_id).unrecognised, c.inBookmark);
    EXPECT_EQ(after.at(page_id).payloadUnrecognised, c.around);
  }
}

// Every file of the device's folder by name, with its bytes.
std::map<std::wstring, std::string> DeviceFiles(const BookmarkDevice& device) {
  std::map<std::wstring, std::string> files;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(device.dir.Child(L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    files[found.cFileName] = ixo_test::ReadFileBytes(device.dir.Child(found.cFileName));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return files;
}

// The clock as the device's state.json holds it; 0 when it holds none.
int64_t StoredHlcMax(const BookmarkDevice& device) {
  SyncStateFile file(device.dir.Child(L"state.json"));
  const std::optional<std::string> text = file.Get("ixo.sync.hlcMax");
  return text ? ParseDecimalInt64(*text).value_or(0) : 0;
}

// Once a round after a change has found nothing to send (it may read
// every bookmark, and takes back what this device sent), the idle rounds
// after it read no bookmark, load or save no table, write no table,
// marker or database and send nothing. Each still takes a clock tick
// for its snapshot of the Spaces and stores it in state.json, and saves
// the Space ledger as it was.
void ExpectIdleRoundsReadNothing(BookmarkDevice& device, const std::string& after) {
  device.engine->RunLocalChangeRound();
  EXPECT_EQ(device.Counters().upsertsCommitted, 0) << after;
  const uint64_t walks = device.access->row_walks();
  const uint64_t table_uses = device.table_file.generation();
  const SpaceSyncTable ledger = device.ledger.ReadSpaceSyncTable();
  const std::map<std::wstring, std::string> files = DeviceFiles(device);
  ASSERT_TRUE(files.count(L"bookmarks-cursors.json")) << after;
  ASSERT_TRUE(files.count(L"state.json")) << after;
  const int64_t first_hlc = StoredHlcMax(device);
  int64_t hlc = first_hlc;
  for (int round = 0; round < 2; ++round) {
    const int ledger_saves = device.ledger.saves;
    device.engine->RunLocalChangeRound();
    EXPECT_EQ(device.engine->last_round().outcome, RoundOutcome::kOk) << after;
    EXPECT_EQ(device.Counters().localScans, 0) << after << ", idle round " << round + 1;
    EXPECT_EQ(device.Counters().upsertsCommitted, 0) << after << ", idle round " << round + 1;
    EXPECT_GT(device.ledger.saves, ledger_saves)
        << after << ", idle round " << round + 1 << ": the ledger was not saved";
    const int64_t stored = StoredHlcMax(device);
    EXPECT_GT(stored, hlc) << after << ", idle round " << round + 1 << ": the clock stood still";
    EXPECT_EQ(stored, device.engine->hlc_max()) << after << ", idle round " << round + 1;
    hlc = stored;
  }
  EXPECT_EQ(device.access->row_walks(), walks) << after << ": the idle rounds read every row";
  EXPECT_EQ(device.table_file.generation(), table_uses) << after;
  EXPECT_TRUE(device.ledger.ReadSpaceSyncTable() == ledger) << after << ": the ledger changed";
  std::map<std::wstring, std::string> expected = files;
  // state.json differs in the clock alone.
  std::string& state = expected.at(L"state.json");
  const std::string old_clock = "\"" + std::to_string(first_hlc) + "\"";
  const size_t at = state.find(old_clock);
  ASSERT_NE(at, std::string::npos) << after << ": " << state;
  state.replace(at, old_clock.size(), "\"" + std::to_string(hlc) + "\"");
  const std::map<std::wstring, std::string> now = DeviceFiles(device);
  for (const auto& [name, bytes] : now) {
    auto before = expected.find(name);
    EXPECT_TRUE(before != expected.end() && before->second == bytes)
        << after << ": an idle round wrote " << TestWideToUtf8(name) << " (now "
        << bytes.substr(0, 400) << ")";
  }
  EXPECT_EQ(now.size(), files.size()) << after;
}

// The round that lands another device's tree leaves the idle rounds right
// after it nothing to read (a large landing would have them read every
// bookmark once), and a change made after it still crosses.
// The clock of a device that lands bookmarks moves past the newest stamp
// of any of their fields, so what is changed here afterwards wins over them.
TEST_F(IxoSyncBookmarkKindDevicesTest, LandedBookmarksRaiseTheClockAboveTheirNewestField) {
  const int64_t base = BookmarkTestNowMs() - 1000;
  struct Case {
    const char* field;
    int64_t ahead;  // the one field's stamp above the others
  } cases[] = {{"title", 3600000}, {"url", 7200000}, {"rank", 10800000}, {"parent", 14400000}};
  int64_t newest = 0;
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "cccccccc-0000-4000-8000-00000000000" + std::to_string(++n);
    const std::string field = c.field;
    const int64_t ahead = base + c.ahead;
    BookmarkEntity entity;
    entity.id = id;
    entity.spaceUuid = Text(kSyncDefaultSpaceId, base);
    entity.parentId = Text("", field == "parent" ? ahead : base);
    entity.rank = Text(std::string(1, static_cast<char>('A' + n)), field == "rank" ? ahead : base);
    entity.title = Text("Page " + std::to_string(n), field == "title" ? ahead : base);
    entity.url =
        Text("https://page" + std::to_string(n) + ".example/", field == "url" ? ahead : base);
    entity.createdAtMs = base;
    PutEntity(entity);
    newest = std::max(newest, ahead);
    const int64_t before = b_->engine->hlc_max();
    b_->engine->RunFullRound();
    ASSERT_EQ(b_->Rows().size(), static_cast<size_t>(n)) << c.field;
    EXPECT_GE(b_->engine->hlc_max(), ahead) << c.field;
    EXPECT_GT(b_->engine->hlc_max(), before) << c.field;
  }
  EXPECT_GE(b_->engine->hlc_max(), newest);
}

// An idle round whose bookmark pass is skipped, nothing having changed
// since a pass that found nothing, still takes that pass's stamps: with the
// clock ahead of the wall clock (a landed field stamped an hour ahead),
// each stamp moves it by one, and the idle round moves it as far as the
// round that found nothing did.
TEST_F(IxoSyncBookmarkKindDevicesTest, AnIdleRoundMovesTheClockAsFarAsARoundThatFoundNothing) {
  const int64_t ahead = BookmarkTestNowMs() + 3600000;
  BookmarkEntity entity;
  entity.id = "dddddddd-0000-4000-8000-000000000001";
  entity.spaceUuid = Text(kSyncDefaultSpaceId, ahead);
  entity.parentId = Text("", ahead);
  entity.rank = Text("V", ahead);
  entity.title = Text("Later", ahead);
  entity.url = Text("https://later.example/", ahead);
  entity.createdAtMs = ahead;
  PutEntity(entity);
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "Later");
  ASSERT_GE(b_->engine->hlc_max(), ahead);
  b_->engine->RunLocalChangeRound();
  // An empty batch makes the cache again: the next pass reads every
  // bookmark and finds nothing to send.
  ASSERT_EQ(b_->access->Apply({}), BookmarkApplyResult::Applied);
  int64_t before = b_->engine->hlc_max();
  b_->engine->RunLocalChangeRound();
  ASSERT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  ASSERT_EQ(b_->Counters().localScans, 1);
  ASSERT_EQ(b_->Counters().upsertsCommitted, 0);
  const int64_t found_nothing = b_->engine->hlc_max() - before;
  for (int round = 0; round < 2; ++round) {
    before = b_->engine->hlc_max();
    b_->engine->RunLocalChangeRound();
    ASSERT_EQ(b_->Counters().localScans, 0) << "idle round " << round + 1;
    EXPECT_EQ(b_->engine->hlc_max() - before, found_nothing) << "idle round " << round + 1;
    EXPECT_EQ(StoredHlcMax(*b_), b_->engine->hlc_max()) << "idle round " << round + 1;
  }
}

TEST_F(IxoSyncBookmarkKindDevicesTest, TheRoundThatLandsATreeLeavesTheIdleRoundsNothingToRead) {
  const std::string work = a_->Folder("Work");
  a_->Bookmark("Mail", "https://mail.example/", work);
  a_->Bookmark("News", "https://news.example/");
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "Work[Mail],News");
  for (int round = 0; round < 2; ++round) {
    b_->engine->RunLocalChangeRound();
    EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
    EXPECT_EQ(b_->Counters().localScans, 0) << "idle round " << round + 1;
    EXPECT_EQ(b_->Counters().upsertsCommitted, 0) << "idle round " << round + 1;
  }
  // What the landing round wrote of the table is on disk.
  for (const auto& [id, row] : b_->Table().rows) {
    EXPECT_TRUE(row.ownerUuid.has_value()) << id;
  }
  b_->Rename(b_->Find(b_->Rows(), "Mail")->guid, "Mail on B");
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().upsertsCommitted, 1);
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->Shape(), "Work[Mail on B],News");
}

TEST_F(IxoSyncBookmarkKindDevicesTest, IdleRoundsReadNoBookmarkYetChangesOnEitherSideStillCross) {
  const std::string work = a_->Folder("Work");
  const std::string mail_a = a_->Bookmark("Mail", "https://mail.example/", work);
  a_->Bookmark("News", "https://news.example/");
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "Work[Mail],News");
  ExpectIdleRoundsReadNothing(*b_, "the first landing");
  const std::string mail_b = b_->Find(b_->Rows(), "Mail")->guid;
  const std::string news_b = b_->Find(b_->Rows(), "News")->guid;
  const std::string work_b = b_->Find(b_->Rows(), "Work")->guid;

  auto remove = [](BookmarkDevice& device, const std::string& guid) {
    device.OnUi([&] { ASSERT_TRUE(device.store->DeleteItem(guid)); });
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    int sent_by_b;
    int deleted_by_b;
    std::string shape;  // on both devices afterwards
  };
  const Case cases[] = {
      {"a rename on B", [&] { b_->Rename(mail_b, "Mail on B"); }, 1, 0, "Work[Mail on B],News"},
      {"a rename on A",
       [&] {
         a_->engine->RunFullRound();  // A takes B's rename first
         a_->Rename(mail_a, "Mail on A");
         a_->engine->RunLocalChangeRound();
       },
       0, 0, "Work[Mail on A],News"},
      {"a move on B", [&] { b_->Move(news_b, work_b, 0); }, 1, 0, "Work[News,Mail on A]"},
      {"a deletion on B", [&] { remove(*b_, news_b); }, 0, 1, "Work[Mail on A]"},
      {"a deletion on A",
       [&] {
         a_->engine->RunFullRound();
         remove(*a_, mail_a);
         a_->engine->RunLocalChangeRound();
       },
       0, 0, "Work[]"},
  };
  for (const Case& c : cases) {
    c.change();
    b_->engine->RunLocalChangeRound();
    EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk) << c.what;
    EXPECT_EQ(b_->Counters().upsertsCommitted, c.sent_by_b) << c.what;
    if (c.deleted_by_b) {
      EXPECT_EQ(b_->Counters().deletions, c.deleted_by_b) << c.what;
    }
    EXPECT_EQ(b_->Shape(), c.shape) << c.what;
    a_->engine->RunFullRound();
    EXPECT_EQ(a_->Shape(), c.shape) << c.what;
    ExpectIdleRoundsReadNothing(*b_, c.what);
  }
}

// The kind works on the access's own cached rows, found by guid and sync id
// through lookups made again whenever the cache changes: rows a landing
// puts ahead of the others (the top level sorts before every folder's
// rows) move every folder row in the cache, and a rename made here before
// that round still goes out from the row it was made on.
TEST_F(IxoSyncBookmarkKindDevicesTest, RowsMovedInTheCacheByALandingAreStillFoundByTheirIds) {
  const std::string work = a_->Folder("Work");
  a_->Bookmark("Mail", "https://mail.example/", work);
  a_->Bookmark("News", "https://news.example/", work);
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "Work[Mail,News]");
  EXPECT_EQ(&b_->kind->local_rows(), b_->access->LentRows());

  b_->Rename(b_->Find(b_->Rows(), "News")->guid, "News on B");
  for (const char* title : {"Top 1", "Top 2", "Top 3"}) {
    a_->Bookmark(title, std::string("https://top.example/") + title);
  }
  a_->engine->RunLocalChangeRound();
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->Counters().upsertsCommitted, 1);
  EXPECT_EQ(b_->Shape(), "Work[Mail,News on B],Top 1,Top 2,Top 3");
  EXPECT_EQ(&b_->kind->local_rows(), b_->access->LentRows());
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->Shape(), "Work[Mail,News on B],Top 1,Top 2,Top 3");
  ExpectIdleRoundsReadNothing(*b_, "after the rename crossed");
}

}  // namespace
}  // namespace ixo_client::sync
