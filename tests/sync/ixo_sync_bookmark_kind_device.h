// One syncing device of the bookmark kind tests: a real local database on a
// user-interface thread of its own, the real bookmark access and bookmark
// kind, its own state files and an engine talking to the tests' sync server.
// The test's thread is the sync worker.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "database/ixo_local_store_test_util.h"
#include "ixo_encoding.h"
#include "ixo_local_store.h"
#include "ixo_sync_bookmark_access.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_key_sealing.h"
#include "ixo_sync_bookmark_kind.h"
#include "ixo_sync_bookmark_ops.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_test_engine_config.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_test_space_access.h"
#include "ixo_sync_test_ui_thread.h"

namespace ixo_client::sync {

inline const std::vector<uint8_t> kBookmarkKindKey(32, 0x37);

// Guids of the rows a landing makes: each after the one made before it and
// before the devices' own random ones, so rows tied in place list the same
// way every run.
inline std::string NextLandedRowGuid() {
  static std::atomic<uint64_t> made{0};
  char text[40];
  std::snprintf(text, sizeof(text), "00000000-0000-4000-8000-%012llX",
                static_cast<unsigned long long>(++made));
  return text;
}

inline int64_t BookmarkTestNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class BookmarkTestKey final : public SyncKeySource {
 public:
  bool Load(std::vector<uint8_t>& key) override {
    key = kBookmarkKindKey;
    return true;
  }
};

// The real access, with hooks run as each batch is handed over: one sees
// it, one may change it (to make the database refuse it).
class HookedBookmarkAccess final : public IxoSyncBookmarkAccess {
 public:
  using IxoSyncBookmarkAccess::IxoSyncBookmarkAccess;
  BookmarkApplyResult Apply(std::vector<BookmarkApplyOp> ops) override {
    if (before_apply) before_apply(ops);
    if (edit_batch) edit_batch(ops);
    const auto start = std::chrono::steady_clock::now();
    const BookmarkApplyResult result = IxoSyncBookmarkAccess::Apply(std::move(ops));
    apply_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    results.push_back(result);
    return result;
  }
  bool CommitHeldWrites() override {
    const auto start = std::chrono::steady_clock::now();
    const bool committed = IxoSyncBookmarkAccess::CommitHeldWrites();
    apply_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    return committed;
  }
  std::function<void(const std::vector<BookmarkApplyOp>&)> before_apply;
  std::function<void(std::vector<BookmarkApplyOp>&)> edit_batch;
  std::vector<BookmarkApplyResult> results;
  // Spent in the batches and their commits, user-interface thread included.
  double apply_ms = 0;
};

// Owner maps of one live Space whose local and global ids are the same.
inline OwnedOwnerMaps OneSpaceOwnerMaps(const std::string& space) {
  OwnedOwnerMaps maps;
  maps.spaceGlobalByLocal[space] = space;
  maps.spaceLocalByGlobal[space] = space;
  maps.liveSpaceGlobals.insert(space);
  maps.profileBySpace[space] = "Default";
  return maps;
}

inline OptionalSyncFieldValue StampedText(const std::string& text, int64_t stamp) {
  SyncFieldValue value = SyncFieldValue::FromString(text);
  value.updatedAtMs = stamp;
  return value;
}

// A bookmark entity of the default Space as another client would have
// committed it, every field stamped `stamp`.
inline BookmarkEntity ServerBookmarkEntity(const std::string& id, const std::string& parent,
                                           const std::string& title, bool folder,
                                           const std::string& rank, int64_t stamp) {
  BookmarkEntity entity;
  entity.id = id;
  entity.spaceUuid = StampedText(kSyncDefaultSpaceId, stamp);
  entity.parentId = StampedText(parent, stamp);
  entity.rank = StampedText(rank, stamp);
  entity.isFolder = folder;
  entity.title = StampedText(title, stamp);
  entity.url = StampedText(folder ? "" : "https://example.com/" + id, stamp);
  entity.createdAtMs = stamp;
  return entity;
}

// Stores a bookmark entity of the default Space as another client would
// have committed it.
inline void PutServerBookmark(ixo_sync_test::SyncTestServer& server, const std::string& id,
                              const std::string& parent, const std::string& title, bool folder,
                              const std::string& rank, int64_t stamp) {
  const EntityPayload payload =
      MakeBookmarkPayload(ServerBookmarkEntity(id, parent, title, folder, rank, stamp));
  server.Control("POST", "/control/put",
                 "{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + id) + "\",\"sealedPayload\":\"" +
                     Base64Encode(*SealEntityPayload(payload, kBookmarkKindKey)) + "\"}");
}

// The bookmark entities the server holds and has not deleted.
inline std::map<std::string, BookmarkEntity> BookmarksOnServer(ixo_sync_test::SyncTestServer& server) {
  std::map<std::string, BookmarkEntity> out;
  const std::optional<base::Value> list =
      ParseJson(server.Control("GET", "/control/entities"), 0, kJsonDepthLimit);
  const base::ListValue* entries = list ? list->GetIfList() : nullptr;
  if (!entries) return out;
  for (const base::Value& entry : *entries) {
    const base::DictValue* e = entry.GetIfDict();
    if (!e || e->FindBool("deleted").value_or(false)) continue;
    const std::string* sealed = e->FindString("sealedPayload");
    std::string bytes;
    if (!sealed || !Base64Decode(*sealed, &bytes)) continue;
    const std::optional<Bytes> plain = AeadOpen(Bytes(bytes.begin(), bytes.end()), kBookmarkKindKey);
    if (!plain) continue;
    EntityPayload payload;
    if (!DecodeEntityPayload(std::string(plain->begin(), plain->end()), payload)) continue;
    if (std::optional<BookmarkEntity> b = ExtractBookmarkEntity(payload)) out[b->id] = *b;
  }
  return out;
}

// Copies the files of a device's directory as a kill would leave them: the
// database's write-ahead log with what it holds uncommitted, but not its
// index, which the next open rebuilds from the log.
inline void CopyDeviceFiles(const std::wstring& from, const std::wstring& to) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (name.size() >= 4 && name.compare(name.size() - 4, 4, L"-shm") == 0)) {
      continue;
    }
    ixo_test::WriteFileBytes(to + L"\\" + name, ixo_test::ReadFileBytes(from + L"\\" + name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

struct BookmarkDevice {
  // With `restart_from`, the device starts on a copy of that directory's
  // files, as a program started again after a kill would.
  BookmarkDevice(const std::string& base_url, const std::string& client_id,
                 const std::wstring* restart_from = nullptr)
      : dir_utf8(TestWideToUtf8(dir.path())),
        clock(std::make_shared<TestHooksState>()),
        transport(base_url, [] { return std::string("sync-test-token"); }, nullptr),
        client(&transport, [client_id] { return client_id; }),
        table_file(dir.Child(L"bookmarks-cursors.json")) {
    if (restart_from) CopyDeviceFiles(*restart_from, dir.path());
    ledger.table.spaceSectionEnabled = true;
    clock->now = BookmarkTestNowMs();
    OnUi([this] {
      store = std::make_unique<LocalStore>(TestHooks(clock));
      ASSERT_EQ(store->Open(dir_utf8), 0) << store->lastError();
      ASSERT_TRUE(store->EnsureDefaultSpace("Default"));
    });
    LocalStoreSyncHooks hooks;
    hooks.openStore = [this]() -> LocalStore* { return store.get(); };
    hooks.setSyncWriting = [](bool) {};
    hooks.itemsChanged = [] {};
    access = std::make_unique<HookedBookmarkAccess>(
        [this](const std::function<void()>& closure) { return ui.RunOnUiAndWait(closure); },
        hooks);
    kind = std::make_unique<BookmarkOwnedKind>(
        access.get(), &table_file, [] { return GenerateRandomUuid(); },
        [] { return NextLandedRowGuid(); });
    Build();
  }
  ~BookmarkDevice() {
    engine.reset();
    OnUi([this] { store.reset(); });
  }

  void Build() {
    engine.reset();
    SyncEngineConfig config =
        ixo_sync_test::OpenDeviceConfig(dir, &client, &key, {&marker, &state, &stamps});
    config.nowMs = [] { return BookmarkTestNowMs(); };
    config.spaceAccess = &spaces;
    config.spaceStore = &ledger;
    config.newUuid = [] { return GenerateRandomUuid(); };
    config.kinds = {kind.get()};
    engine = std::make_unique<IxoSyncEngine>(std::move(config));
  }

  void OnUi(const std::function<void()>& work) { ASSERT_TRUE(ui.RunOnUiAndWait(work)); }

  // User edits, made on the user-interface thread at the current time.
  std::string Folder(const std::string& title, std::optional<std::string> parent = std::nullopt) {
    std::string guid = NewUuidString();
    OnUi([&] {
      clock->now = BookmarkTestNowMs();
      ASSERT_EQ(store->AddFolder("Default", kSyncDefaultSpaceId, parent, std::nullopt, title, guid, 0),
                guid);
    });
    return guid;
  }
  std::string Bookmark(const std::string& title, const std::string& url,
                       std::optional<std::string> parent = std::nullopt) {
    BookmarkAddRequest request;
    request.profileId = "Default";
    request.spaceId = kSyncDefaultSpaceId;
    request.parentGuid = std::move(parent);
    request.guid = NewUuidString();
    request.title = title;
    request.url = url;
    std::string guid;
    OnUi([&] {
      clock->now = BookmarkTestNowMs();
      guid = store->AddBookmark(request);
    });
    EXPECT_EQ(guid, request.guid);
    return guid;
  }
  void Rename(const std::string& guid, const std::string& title) {
    OnUi([&] {
      clock->now = BookmarkTestNowMs();
      ItemEdit edit;
      edit.title = title;
      ASSERT_TRUE(store->EditItem(guid, edit));
    });
  }
  void Move(const std::string& guid, const std::optional<std::string>& parent, int32_t index) {
    OnUi([&] {
      clock->now = BookmarkTestNowMs();
      ASSERT_TRUE(store->MoveItem(guid, "Default", parent, index));
    });
  }

  std::vector<LocalBookmark> Rows() {
    std::vector<LocalBookmark> rows;
    EXPECT_TRUE(access->ReadAll(&rows));
    return rows;
  }
  // The Space's tree as text: siblings in index order, folders as
  // "title[children]".
  std::string Shape() {
    const std::vector<LocalBookmark> rows = Rows();
// GCC 12 reports false positives here inside libstdc++'s inlined string
// code (wchar.h, char_traits.h); every test including this would show them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wrestrict"
    std::function<std::string(const std::optional<std::string>&)> walk =
        [&](const std::optional<std::string>& parent) {
          std::vector<const LocalBookmark*> kids;
          for (const LocalBookmark& row : rows) {
            if (row.parentGuid == parent) kids.push_back(&row);
          }
          std::stable_sort(kids.begin(), kids.end(), [](const LocalBookmark* a, const LocalBookmark* b) {
            return a->idx < b->idx;
          });
          std::string out;
          for (const LocalBookmark* kid : kids) {
            if (!out.empty()) out += ",";
            out += kid->title;
            if (kid->isFolder) out += "[" + walk(kid->guid) + "]";
          }
          return out;
        };
    return walk(std::nullopt);
  }
#pragma GCC diagnostic pop
  const LocalBookmark* Find(const std::vector<LocalBookmark>& rows, const std::string& title) {
    for (const LocalBookmark& row : rows) {
      if (row.title == title) return &row;
    }
    return nullptr;
  }
  OwnedTable Table() {
    bool lost = false;
    return table_file.Load(ledger.table.bookmarksHadRecords, &lost);
  }
  const OwnedKindCounters& Counters() { return engine->kind_statistics().at("bookmarks"); }

  ixo_test::TempDir dir;
  std::string dir_utf8;
  std::shared_ptr<TestHooksState> clock;
  ixo_sync_test::TestUiThread ui;
  std::unique_ptr<LocalStore> store;  // lives on the user-interface thread
  SyncCommandTransport transport;
  SyncCommandClient client;
  BookmarkTestKey key;
  ixo_sync_test::MirroredSpaceLedger ledger;
  ixo_sync_test::TableSpaceAccess spaces;
  OwnedTableFile table_file;
  std::unique_ptr<HookedBookmarkAccess> access;
  std::unique_ptr<BookmarkOwnedKind> kind;
  std::unique_ptr<SyncMarkerFile> marker;
  std::unique_ptr<SyncStateFile> state;
  std::unique_ptr<IxoSyncSidecarFile> stamps;
  std::unique_ptr<IxoSyncEngine> engine;
};

// Two bookmark devices, A and B, against the tests' sync server.
class TwoBookmarkDevicesTest : public ixo_sync_test::TwoDeviceServerTest<BookmarkDevice> {
 protected:
  std::map<std::string, BookmarkEntity> OnServer() { return BookmarksOnServer(*server_); }
};

}  // namespace ixo_client::sync
