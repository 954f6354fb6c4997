// Open, load and save of LocalStore: schema, manifest, versions, rollback,
// busy locks and the change callback.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ixo_child_start.h"
#include "ixo_local_store_test_util.h"

namespace ixo_client {
namespace {

// Open's manifest is compared with this byte for byte, so the space before each colon, the blank
// line inside the empty array and the missing newline at the end all count.
constexpr char kManifest13[] =
    "{\n  \"activeStoreFormatVersion\" : 13,\n  \"backups\" : [\n\n  ],\n  \"manifestVersion\" : 1\n}";

// Tests here put files into dir_ before the first Open, so the store must still be closed when the
// body starts. Tests of the plain fixture below use store_ at once and rely on the base SetUp
// having opened it.
class IxoLocalStoreOpenTest : public LocalStoreTestBase {
 protected:
  void SetUp() override {}  // each test opens for itself
};

using IxoLocalStoreTest = LocalStoreTestBase;

// PRAGMA table_info rows as "name|type|notnull|default|pk".
std::vector<std::string> TableInfo(IxoSqlDatabase& db, const std::string& table) {
  std::vector<std::string> rows;
  IxoSqlStatement statement(db, "PRAGMA table_info(" + table + ");");
  while (statement.Step() == kSqlRow) {
    // Column 0, the position, is left out because the order of the rows already carries it. A
    // default comes back as SQL source, so a text default keeps its quotes: icon gives
    // "icon|TEXT|1|'default'|0". A column without a default gives "-", which keeps it apart from a
    // default of 0.
    rows.push_back(statement.ColumnText(1) + "|" + statement.ColumnText(2) + "|" +
                   statement.ColumnText(3) + "|" + statement.ColumnOptionalText(4).value_or("-") +
                   "|" + statement.ColumnText(5));
  }
  return rows;
}

TEST_F(IxoLocalStoreOpenTest, FreshDirectoryGetsExactSchemaVersionWalAndManifest) {
  ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
  EXPECT_TRUE(store_->lastError().empty());
  EXPECT_EQ(ixo_test::ReadFileBytes(ManifestPath()), kManifest13);
  // The store is closed first, so what follows is read by a fresh connection and shows what the
  // file itself holds.
  store_->Close();

  IxoSqlDatabase db;
  ASSERT_EQ(db.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
  // The strings follow SQLite's own reporting: a TEXT primary key declared without NOT NULL shows
  // notnull 0 and pk 1, as in "guid|TEXT|0|-|1".
  const struct {
    const char* table;
    std::vector<std::string> columns;
  } kTables[] = {
      {"profile",
       {"profileId|TEXT|0|-|1", "guid|TEXT|1|-|0", "displayName|TEXT|0|-|0",
        "bookmarkRootGuid|TEXT|0|-|0", "syncId|TEXT|0|-|0", "createdDate|INTEGER|0|-|0"}},
      {"tab",
       {"guid|TEXT|0|-|1",
        "type|INTEGER|1|-|0",
        "title|TEXT|1|-|0",
        "idx|INTEGER|1|-|0",
        "url|TEXT|1|-|0",
        "favicon|BLOB|0|-|0",
        "faviconWidth|INTEGER|1|0|0",
        "faviconHeight|INTEGER|1|0|0",
        "createdDate|INTEGER|1|-|0",
        "updatedDate|INTEGER|1|-|0",
        "overrideTitle|TEXT|0|-|0",
        "isOpenned|INTEGER|1|0|0",
        "isCreatedByChromium|INTEGER|1|0|0",
        "needUpdateMetaData|INTEGER|1|0|0",
        "spaceId|TEXT|0|-|0",
        "profileId|TEXT|0|-|0",
        "source|INTEGER|1|0|0",
        "secondaryUrl|TEXT|0|-|0",
        "secondaryTitle|TEXT|0|-|0",
        "secondaryFavicon|BLOB|0|-|0",
        "secondaryFaviconWidth|INTEGER|1|0|0",
        "secondaryFaviconHeight|INTEGER|1|0|0",
        "splitPartnerGuid|TEXT|0|-|0",
        "splitExtraPanes|TEXT|0|-|0",
        "layout|TEXT|0|-|0",
        "lastSeen|INTEGER|0|-|0",
        "icon|TEXT|1|'default'|0",
        "pinLineageId|TEXT|0|-|0",
        "isPinnedTabDormant|INTEGER|1|0|0",
        "syncId|TEXT|0|-|0",
        "contentUpdatedDate|INTEGER|0|-|0",
        "locationUpdatedDate|INTEGER|0|-|0",
        "parentGuid|TEXT|0|-|0"}},
      {"space",
       {"spaceId|TEXT|0|-|1", "profileId|TEXT|1|-|0", "name|TEXT|1|-|0", "colorHex|TEXT|1|-|0",
        "iconName|TEXT|1|-|0", "sortOrder|INTEGER|1|-|0", "createdDate|INTEGER|1|-|0",
        "updatedDate|INTEGER|1|-|0", "bookmarkRootGuid|TEXT|0|-|0"}},
      {"space_url_rule",
       {"id|TEXT|0|-|1", "spaceId|TEXT|1|-|0", "host|TEXT|1|-|0", "pathPrefix|TEXT|0|-|0",
        "askBeforeRouting|INTEGER|1|0|0", "sortOrder|INTEGER|1|-|0", "createdDate|INTEGER|1|-|0",
        "syncId|TEXT|0|-|0", "contentUpdatedDate|INTEGER|0|-|0",
        "targetUpdatedDate|INTEGER|0|-|0", "deletedDate|INTEGER|0|-|0",
        "pendingLocalEdit|INTEGER|1|0|0", "mergePartnerSyncId|TEXT|0|-|0"}},
      {"browser_data_settings", {"id|TEXT|0|-|1", "pinnedTabScopeRawValue|TEXT|1|-|0"}},
  };
  // Whole vectors are compared, so an added, missing or moved column fails just as a changed type
  // does. A schema change has to be made in this list too.
  for (const auto& table : kTables) {
    EXPECT_EQ(TableInfo(db, table.table), table.columns) << table.table;
  }
  {
    IxoSqlStatement index(db, "PRAGMA index_info(tab_parent);");
    ASSERT_EQ(index.Step(), kSqlRow);
    EXPECT_EQ(index.ColumnText(2), "parentGuid");
    // The second Step must find nothing more, which proves that the index covers parentGuid alone.
    EXPECT_EQ(index.Step(), kSqlDone);
  }
  {
    // syncId is UNIQUE: SQLite backs it with an automatic unique index.
    IxoSqlStatement unique(db, "PRAGMA index_list(space_url_rule);");
    bool found_unique = false;
    while (unique.Step() == kSqlRow) {
      // Column 2 is the unique flag and column 3 the origin. The origin has to be checked as well,
      // since the TEXT primary key has a unique index of its own, with origin "pk", and would pass
      // on the flag alone.
      if (unique.ColumnInt64(2) == 1 && unique.ColumnText(3) == "u") found_unique = true;
    }
    EXPECT_TRUE(found_unique);
  }
  {
    // The automatic indexes that SQLite makes for keys are filtered out by name. What is left must
    // be tab_parent and nothing else, so a new index or any trigger fails here.
    IxoSqlStatement objects(db,
                            "SELECT name FROM sqlite_master WHERE type IN ('index','trigger') "
                            "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name");
    std::vector<std::string> names;
    while (objects.Step() == kSqlRow) names.push_back(objects.ColumnText(0));
    EXPECT_EQ(names, std::vector<std::string>{"tab_parent"});
  }
  IxoSqlStatement version(db, "PRAGMA user_version;");
  ASSERT_EQ(version.Step(), kSqlRow);
  EXPECT_EQ(version.ColumnInt64(0), 13);
  // WAL is a lasting property of the file, unlike the other journal modes, so a new connection
  // that has set nothing still reports it.
  IxoSqlStatement mode(db, "PRAGMA journal_mode;");
  ASSERT_EQ(mode.Step(), kSqlRow);
  EXPECT_EQ(mode.ColumnText(0), "wal");
}

// 4294967309 is 2^32 + 13 and 18446744073709551629 is 2^64 + 13, so a parser that wraps at either
// width would read both as the current version and open the store. Result 1 stands for this
// refusal; the tests of database errors below expect 2.
TEST_F(IxoLocalStoreOpenTest, NewerManifestIsRefusedAndNothingIsCreated) {
  // The version is every digit there is: one that would read 13 cut to 32
  // bits, or that no integer holds, is still newer.
  const char* kManifests[] = {
      "{\"activeStoreFormatVersion\": 14}",
      "{\"activeStoreFormatVersion\": 4294967309}",
      "{\"activeStoreFormatVersion\": 18446744073709551629}",
      "{\"activeStoreFormatVersion\": 900000000000000000000000000000013}",
  };
  for (const char* manifest : kManifests) {
    ixo_test::TempDir dir;
    const std::wstring path = dir.Child(L"LocalStoreCompatibility.json");
    ixo_test::WriteFileBytes(path, manifest);
    LocalStore store(LocalStoreDefaultHooks());
    EXPECT_EQ(store.Open(TestWideToUtf8(dir.path())), 1) << manifest;
    EXPECT_FALSE(store.is_open()) << manifest;
    // No database file may exist afterwards, so the manifest has to be judged before SQLite opens
    // the path, which would create the file.
    EXPECT_FALSE(ixo_test::FileExists(dir.Child(L"LocalStore.sqlite"))) << manifest;
    EXPECT_EQ(ixo_test::ReadFileBytes(path), manifest);
  }
}

// The user_version in the database does not block opening, even when it is higher: 20 is
// overwritten with 13, and the table this code does not know keeps its row.
TEST_F(IxoLocalStoreOpenTest, HigherUserVersionIsOpenedAndSetToThirteen) {
  {
    // The block closes this connection before the store opens the same file.
    IxoSqlDatabase db;
    ASSERT_EQ(db.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
    ASSERT_EQ(db.Execute("CREATE TABLE future(x); INSERT INTO future VALUES(7);"
                         "PRAGMA user_version=20;"),
              kSqlOk);
  }
  // Only the manifest names a format this build cannot open.
  ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
  EXPECT_TRUE(store_->is_open());
  store_->Close();
  EXPECT_EQ(QueryText("PRAGMA user_version;"), "13");
  EXPECT_EQ(QueryText("SELECT x FROM future"), "7");
  EXPECT_EQ(ixo_test::ReadFileBytes(ManifestPath()), kManifest13);
}

// What counts is a number after the key. A quoted "13", a lower or negative number, another key or
// a file cut off anywhere is replaced by the standard text. The last case has a line break and a
// tab around the colon and a further key, yet it reads as 13 and keeps its bytes.
TEST_F(IxoLocalStoreOpenTest, ManifestIsRewrittenUnlessItSaysThirteen) {
  const struct {
    // A null content must go with rewritten = true, because otherwise the null pointer would be
    // used as the expected text.
    const char* content;  // null: no manifest
    bool rewritten;
  } kCases[] = {
      {nullptr, true},
      {"{\"activeStoreFormatVersion\": \"13\"}", true},
      {"{\"other\": 13}", true},
      {"{\"activeStoreFormatVersion\" : 12}", true},
      {"{\"activeStoreFormatVersion\" :-14}", true},
      {"{\"activeStoreFormatVersion\":", true},
      {"{\"activeStoreFormatVersion\": \r\n", true},
      {"{\"activeStoreFormatVers", true},
      {"{ \"activeStoreFormatVersion\"\r\n:\t 13 , \"x\": 99}", false},
  };
  for (const auto& c : kCases) {
    ixo_test::TempDir dir;
    const std::wstring manifest = dir.Child(L"LocalStoreCompatibility.json");
    if (c.content) ixo_test::WriteFileBytes(manifest, c.content);
    LocalStore store(LocalStoreDefaultHooks());
    ASSERT_EQ(store.Open(TestWideToUtf8(dir.path())), 0) << store.lastError();
    EXPECT_EQ(ixo_test::ReadFileBytes(manifest), c.rewritten ? kManifest13 : c.content)
        << (c.content ? c.content : "(missing)");
    // No temporary file may remain beside the manifest, whether it was rewritten or left alone.
    EXPECT_FALSE(ixo_test::FileExists(manifest + L".tmp"));
  }
}

// The table below is the current one without splitExtraPanes, marked as version 7. Open has to add
// the column, keep the row and raise the version to 13.
TEST_F(IxoLocalStoreOpenTest, OldDatabaseGainsSplitExtraPanesAndKeepsRowsAndVersionThirteen) {
  {
    IxoSqlDatabase db;
    ASSERT_EQ(db.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
    ASSERT_EQ(
        db.Execute(
            "CREATE TABLE tab(guid TEXT PRIMARY KEY, type INTEGER NOT NULL, title TEXT NOT NULL, "
            "idx INTEGER NOT NULL, url TEXT NOT NULL, favicon BLOB, faviconWidth INTEGER NOT NULL "
            "DEFAULT 0, faviconHeight INTEGER NOT NULL DEFAULT 0, createdDate INTEGER NOT NULL, "
            "updatedDate INTEGER NOT NULL, overrideTitle TEXT, isOpenned INTEGER NOT NULL DEFAULT "
            "0, isCreatedByChromium INTEGER NOT NULL DEFAULT 0, needUpdateMetaData INTEGER NOT "
            "NULL DEFAULT 0, spaceId TEXT, profileId TEXT, source INTEGER NOT NULL DEFAULT 0, "
            "secondaryUrl TEXT, secondaryTitle TEXT, secondaryFavicon BLOB, secondaryFaviconWidth "
            "INTEGER NOT NULL DEFAULT 0, secondaryFaviconHeight INTEGER NOT NULL DEFAULT 0, "
            "splitPartnerGuid TEXT, layout TEXT, lastSeen INTEGER, icon TEXT NOT NULL DEFAULT "
            "'default', pinLineageId TEXT, isPinnedTabDormant INTEGER NOT NULL DEFAULT 0, syncId "
            "TEXT, contentUpdatedDate INTEGER, locationUpdatedDate INTEGER, parentGuid TEXT);"
            "INSERT INTO tab(guid, type, title, idx, url, createdDate, updatedDate, layout) "
            "VALUES('old-1', 1, 'Old', 4, 'https://old.example', 5, 6, 'vertical');"
            "PRAGMA user_version=7;"),
        kSqlOk);
  }
  ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
  const LocalStoreItem* row = store_->FindItem("old-1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->title, "Old");
  EXPECT_EQ(row->idx, 4);
  EXPECT_EQ(row->layout, "vertical");
  // A row older than the column loads with no value, which is not the same as an empty text.
  EXPECT_FALSE(row->splitExtraPanes.has_value());
  store_->Close();
  EXPECT_EQ(QueryText("PRAGMA user_version;"), "13");
  // The column is looked up by name and its position is left open, so this does not demand that an
  // upgraded table has the column order of a fresh one.
  EXPECT_EQ(QueryText("SELECT count(*) FROM pragma_table_info('tab') WHERE name='splitExtraPanes'"),
            "1");
  EXPECT_EQ(QueryText("SELECT title FROM tab WHERE guid='old-1'"), "Old");
}

// The index tab_parent needs parentGuid. The first table has that column, so the schema step
// passes and the load is the first to miss something; the second lacks it and already fails in the
// schema step.
TEST_F(IxoLocalStoreOpenTest, MissingColumnFailsLoadOrSchemaWithStepName) {
  const struct {
    const char* create;
    const char* step;
  } kCases[] = {
      {"CREATE TABLE tab(guid TEXT PRIMARY KEY, parentGuid TEXT);", "load: "},
      {"CREATE TABLE tab(guid TEXT PRIMARY KEY, type INTEGER);", "schema: "},
  };
  for (const auto& c : kCases) {
    ixo_test::TempDir dir;
    const std::string path = TestWideToUtf8(dir.path());
    {
      IxoSqlDatabase db;
      ASSERT_EQ(db.Open(path + "/LocalStore.sqlite"), kSqlOk);
      ASSERT_EQ(db.Execute(c.create), kSqlOk);
    }
    LocalStore store(LocalStoreDefaultHooks());
    EXPECT_EQ(store.Open(path), 2);
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the step's name.
    EXPECT_EQ(store.lastError().rfind(c.step, 0), 0u) << store.lastError();
    // SQLite 1 is the general SQL error, which a statement naming an unknown column gives.
    EXPECT_NE(store.lastError().find(": SQLite 1 ("), std::string::npos) << store.lastError();
    EXPECT_FALSE(store.is_open());
    // A failed open leaves no rows behind, so a caller cannot mistake a half-filled store for a
    // loaded one.
    EXPECT_TRUE(store.items().empty());
  }
}

// Open makes the database file but not the directory above it. Code 14 is SQLITE_CANTOPEN; the
// text after the comma is not fixed by this test.
TEST_F(IxoLocalStoreOpenTest, MissingDirectoryFailsOpenStepWithCode14) {
  EXPECT_EQ(store_->Open(dir_ + "/does-not-exist"), 2);
  EXPECT_EQ(store_->lastError().rfind("open: SQLite 14 (unable to open database file), ", 0), 0u)
      << store_->lastError();
  EXPECT_FALSE(store_->is_open());
}

TEST_F(IxoLocalStoreOpenTest, DamagedTablePagesFailTheLoadInsteadOfLoadingPart) {
  ASSERT_EQ(store_->Open(dir_), 0);
  for (int i = 0; i < 300; ++i) {
    // Counting from 1000 gives every guid four digits, so the order by text is the order by
    // number.
    LocalStoreItem row = MakeRow("row-" + std::to_string(1000 + i), kItemBookmark, i);
    // 300 rows of 2048 bytes make over 600,000 bytes of icons, so the file passes the size check
    // below and its second half consists mostly of row data.
    row.favicon = std::string(2048, static_cast<char>(i));
    store_->PutItem(row);
  }
  ASSERT_TRUE(store_->Save());
  store_->Close();
  {
    // Leave no WAL behind, then overwrite the tail pages where the rows live.
    IxoSqlDatabase db;
    ASSERT_EQ(db.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
    // The checkpoint copies the log into the database file and the change of mode removes the log.
    // A log left behind would supply intact pages in place of the ones overwritten below, and the
    // damage would go unseen.
    ASSERT_EQ(db.Execute("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;"), kSqlOk);
  }
  std::string bytes = ixo_test::ReadFileBytes(DbPath());
  ASSERT_GT(bytes.size(), 200000u);
  // The first half keeps the file header and the schema, so the open and schema steps still
  // succeed and the load is the step that meets the damage.
  for (size_t i = bytes.size() / 2; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
  ixo_test::WriteFileBytes(DbPath(), bytes);

  EXPECT_EQ(store_->Open(dir_), 2);
  EXPECT_EQ(store_->lastError().rfind("load: ", 0), 0u) << store_->lastError();
  EXPECT_FALSE(store_->is_open());
  EXPECT_TRUE(store_->items().empty());
}

// Each field gets a value of its own, so two columns swapped between the save and the load would
// show up in the comparison of whole rows.
TEST_F(IxoLocalStoreTest, RowsRoundTripThroughTheFileByteForByte) {
  LocalStoreItem row;
  row.guid = "all";
  row.type = 7;  // unknown kinds load and save like any other
  // The length is given because the text holds a zero byte: T, FF, FE, 00 and x are 5 bytes, while
  // a constructor without a length would stop after 3. The bytes are not valid UTF-8 either and
  // must come back unchanged.
  row.title = std::string("T\xff\xfe\0x", 5);
  row.idx = -3;
  row.url = "https://a.example/";
  row.favicon = std::string("\x89PNG\0\x01", 6);
  row.faviconWidth = 16;
  row.faviconHeight = 17;
  row.createdDate = -5;
  // 2^40 does not fit in 32 bits, so a date cut to an int anywhere on the way would be noticed.
  row.updatedDate = 1LL << 40;
  // An empty text that is present must not come back as an absent one. The rule's deletedDate of 0
  // below makes the same check for a number.
  row.overrideTitle = "";
  row.isOpenned = true;
  row.isCreatedByChromium = true;
  row.needUpdateMetaData = true;
  row.spaceId = "s";
  row.profileId = "p";
  row.source = 9;
  row.secondaryUrl = "https://b.example/";
  row.secondaryTitle = "B";
  row.secondaryFavicon = "ico";
  row.secondaryFaviconWidth = 32;
  row.secondaryFaviconHeight = 33;
  row.splitPartnerGuid = "other";
  row.splitExtraPanes = "[]";
  row.layout = "vertical";
  row.lastSeen = 77;
  row.icon = "star";
  row.pinLineageId = "lin";
  row.isPinnedTabDormant = true;
  row.syncId = "sync";
  row.contentUpdatedDate = 78;
  row.locationUpdatedDate = 79;
  row.parentGuid = "parent";
  store_->PutItem(row);
  LocalStoreItem bare = MakeRow("bare", kItemBookmark, 0);
  // title is NOT NULL in the table, so an empty one must be written as '' and not as NULL.
  bare.title = "";
  store_->PutItem(bare);
  LocalStoreUrlRule rule;
  rule.id = "r";
  rule.spaceId = "s";
  rule.host = "h";
  rule.pathPrefix = "/p";
  rule.askBeforeRouting = true;
  rule.sortOrder = 4;
  rule.createdDate = 3;
  rule.syncId = "rs";
  rule.deletedDate = 0;
  rule.pendingLocalEdit = true;
  rule.mergePartnerSyncId = "m";
  store_->PutUrlRule(rule);
  LocalStoreProfile profile{"p", "G", "Work", "root", "ps", 12};
  store_->PutProfile(profile);
  LocalStoreSpace space{"s", "p", "Space", "#010203", "ixo:x", -1, 2, 3, "root"};
  store_->PutSpace(space);
  ASSERT_TRUE(store_->Save());

  auto other = Reopen();
  ASSERT_NE(other->FindItem("all"), nullptr);
  EXPECT_EQ(*other->FindItem("all"), row);
  EXPECT_EQ(*other->FindItem("bare"), bare);
  EXPECT_EQ(other->urlRules().at("r"), rule);
  EXPECT_EQ(other->profiles().at("p"), profile);
  EXPECT_EQ(other->spaces().at("s"), space);
  other->Close();
  // The two fields differ in the file: the missing icon is NULL, while the empty title is a text
  // of length zero.
  EXPECT_EQ(QueryText("SELECT favicon IS NULL FROM tab WHERE guid='bare'"), "1");
  EXPECT_EQ(QueryText("SELECT title IS NULL FROM tab WHERE guid='bare'"), "0");
  // Invalid UTF-8 and a zero byte do not turn the column into a blob: the title is still bound as
  // text.
  EXPECT_EQ(QueryText("SELECT typeof(title) FROM tab WHERE guid='all'"), "text");
}

// Numbers another program stored beyond a field's range, or as text or a
// real, load as their 64-bit value narrowed to the field: no row is turned
// away, the file keeps what it held, and a pinned list orders the rows by
// the values loaded.
TEST_F(IxoLocalStoreTest, StoredNumbersOutOfRangeLoadNarrowedAndTheRowsStay) {
  // The low 32 bits decide. 4294967297 is 2^32 + 1 and loads as 1; 2147483648 is 2^31 and loads as
  // INT32_MIN; -4294967294 is -2^32 + 2 and loads as 2, the bookmark type. 2.9 is cut to 2, and an
  // isOpenned of 2 or -1 counts as true.
  const struct {
    const char* guid;
    const char* type;  // SQL literals as stored
    const char* idx;
    const char* isOpenned;
    const char* stored_idx;  // what the file still holds afterwards
    int32_t want_type;
    int32_t want_idx;
    bool want_open;
  } kCases[] = {
      {"wide", "1", "4294967297", "2", "4294967297", kItemPinnedTab, 1, true},
      {"wrap", "1", "2147483648", "-1", "2147483648", kItemPinnedTab, INT32_MIN, true},
      {"real", "1", "2.9", "0", "2.9", kItemPinnedTab, 2, false},
      {"text", "1", "'5'", "'0'", "5", kItemPinnedTab, 5, false},
      {"kind", "4294967297", "0", "0", "0", kItemPinnedTab, 0, false},
      {"away", "-4294967294", "3", "0", "3", kItemBookmark, 3, false},
  };
  store_->Close();
  {
    IxoSqlDatabase db;
    ASSERT_EQ(db.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
    for (const auto& c : kCases) {
      // The values are joined in as SQL literals so that SQLite sees each one in its own form,
      // quoted text and real number included. They bypass the store, whose 32-bit fields could not
      // hold them.
      const std::string sql =
          std::string("INSERT INTO tab(guid, type, title, idx, url, createdDate, updatedDate, "
                      "isOpenned, profileId) VALUES('") +
          c.guid + "', " + c.type + ", 't', " + c.idx + ", 'https://x.example/', 0, 0, " +
          c.isOpenned + ", 'P');";
      ASSERT_EQ(db.Execute(sql.c_str()), kSqlOk) << sql;
    }
  }
  ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
  for (const auto& c : kCases) {
    const LocalStoreItem* row = store_->FindItem(c.guid);
    ASSERT_NE(row, nullptr) << c.guid;
    EXPECT_EQ(row->type, c.want_type) << c.guid;
    EXPECT_EQ(row->idx, c.want_idx) << c.guid;
    EXPECT_EQ(row->isOpenned, c.want_open) << c.guid;
  }
  std::vector<std::string> listed;
  for (const LocalStoreItem* row : store_->PinnedRows("P", "S")) listed.push_back(row->guid);
  // The order follows the loaded idx: INT32_MIN, 0, 1, 2, 5. Sorting by the stored numbers would
  // put "wide" and "wrap" last. "away" is missing because its type narrows to a bookmark.
  EXPECT_EQ(listed, (std::vector<std::string>{"wrap", "kind", "wide", "real", "text"}));
  store_->Close();
  for (const auto& c : kCases) {
    // Loading writes nothing back, so the wide numbers are still in the file. '5' reads as 5
    // because the INTEGER column converted it on insert, while 2.9 cannot become an integer
    // without loss and stays a real.
    EXPECT_EQ(QueryText(std::string("SELECT idx FROM tab WHERE guid='") + c.guid + "'"),
              c.stored_idx)
        << c.guid;
  }
}

// Loaded rows hold the icon name and the folder address that most rows
// repeat as one block each; any other value loads as its own text.
TEST_F(IxoLocalStoreTest, LoadedRowsShareTheIconAndFolderAddressMostRowsRepeat) {
  const struct {
    const char* guid;
    int type;
    const char* url;
    const char* icon;
  } cases[] = {
      {"folder-1", kItemFolder, BookmarkRootFolderUrl, "default"},
      {"folder-2", kItemFolder, BookmarkRootFolderUrl, "default"},
      {"page", kItemBookmark, "https://a.example/a-page-address-past-the-small-buffer", "star"},
  };
  for (const auto& c : cases) {
    LocalStoreItem row = MakeRow(c.guid, c.type, 0);
    row.url = c.url;
    row.icon = c.icon;
    store_->PutItem(row);
  }
  ASSERT_TRUE(store_->Save());
  auto other = Reopen();
  const LocalStoreItem* first = other->FindItem("folder-1");
  ASSERT_NE(first, nullptr);
  for (const auto& c : cases) {
    const LocalStoreItem* row = other->FindItem(c.guid);
    ASSERT_NE(row, nullptr) << c.guid;
    EXPECT_EQ(row->url, c.url) << c.guid;
    EXPECT_EQ(row->icon, c.icon) << c.guid;
    const bool repeated = c.type == kItemFolder;
    // Addresses are compared here, not texts. folder-2 is the row that proves sharing, as folder-1
    // is compared with itself; the page row must point elsewhere for both fields.
    EXPECT_EQ(row->url.data() == first->url.data(), repeated) << c.guid;
    EXPECT_EQ(row->icon.data() == first->icon.data(), repeated) << c.guid;
  }
  const LocalStoreItem fresh;
  EXPECT_EQ(fresh.icon, "default");
  EXPECT_EQ(fresh.icon.data(), first->icon.data()) << "a new row holds the same block";
}

// A row given away is stored as it is: its texts are neither copied nor
// held a second time by the store.
TEST_F(IxoLocalStoreTest, PutItemOfAGivenAwayRowStoresItsOwnTexts) {
  LocalStoreItem row = MakeRow("given", kItemBookmark, 0);
  row.title = std::string(40, 't');
  // The address is noted before the move, because the row's contents cannot be relied on
  // afterwards.
  const char* const title = row.title.data();
  store_->PutItem(std::move(row));
  const LocalStoreItem* stored = store_->FindItem("given");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->title.data(), title);
  // A count of 1 means the stored row is the sole holder: neither the moved-from row nor the
  // record of changes keeps a reference to the title.
  EXPECT_EQ(stored->title.UseCountForTesting(), 1);
  EXPECT_EQ(store_->dirty().itemUpserts, std::set<std::string>{"given"});
}

// A row keeps its guid once: the key it is found under is the row's own
// guid bytes, however the row came in, and look-ups by a std::string, a
// view or a literal find it by its text alone.
TEST_F(IxoLocalStoreTest, EveryRowIsKeyedByItsOwnGuidBytes) {
  // Adds the row through AddBookmark, which returns the guid it used. The callers compare that
  // with the one they asked for.
  auto bookmark = [&](const std::string& guid) {
    BookmarkAddRequest request;
    request.profileId = "P";
    request.spaceId = kDefaultSpaceId;
    request.guid = guid;
    request.title = guid;
    request.url = "https://example.com/" + guid;
    return store_->AddBookmark(request);
  };
  const struct {
    const char* name;
    std::function<void(const std::string& guid)> put;
  } cases[] = {
      {"a copy put", [&](const std::string& g) { store_->PutItem(MakeRow(g, kItemBookmark, 0)); }},
      {"a row given away",
       [&](const std::string& g) {
         LocalStoreItem row = MakeRow(g, kItemBookmark, 1);
         store_->PutItem(std::move(row));
       }},
      {"a row put over its stored row",
       [&](const std::string& g) {
         store_->PutItem(MakeRow(g, kItemBookmark, 2));
         store_->PutItem(MakeRow(g, kItemFolder, 3));
       }},
      {"a synced row",
       [&](const std::string& g) {
         sync::LocalBookmarkOp op;
         op.kind = sync::LocalBookmarkOpKind::create;
         op.guid = g;
         op.spaceId = kDefaultSpaceId;
         op.profileId = "P";
         op.url = "https://example.com/" + g;
         EXPECT_EQ(store_->ApplyBookmarkOps({op}), sync::LocalBookmarkOpResult::ok);
       }},
      {"an edited row",
       [&](const std::string& g) {
         EXPECT_EQ(bookmark(g), g);
         ItemEdit edit;
         edit.title = "edited";
         EXPECT_TRUE(store_->EditItem(g, edit));
       }},
      {"a row read back by a failed edit",
       [&](const std::string& g) {
         // The row has to be in the file before the lock is taken, because the failed edit
         // restores it from there: the title must be the guid again and not "lost".
         EXPECT_EQ(bookmark(g), g);
         // The short timeout lets the blocked edit fail after about 20 ms instead of the store's
         // normal wait.
         store_->SetBusyTimeoutForTesting(20);
         WriteLock lock(dir_ + "/LocalStore.sqlite");
         ItemEdit edit;
         edit.title = "lost";
         EXPECT_FALSE(store_->EditItem(g, edit));
         EXPECT_EQ(store_->FindItem(g)->title, g);
       }},
  };
  auto expect_keyed = [](LocalStore& store, const std::string& guid, const std::string& step) {
    const LocalStore::ItemMap& items = store.items();
    auto it = items.find(guid);
    ASSERT_NE(it, items.end()) << step;
    const std::string& key = it->first;
    EXPECT_EQ(key, guid) << step;
    // Equal addresses show that the key is the row's own guid and not a second copy with the same
    // text. This would break if a row's guid were replaced without its key following.
    EXPECT_EQ(key.data(), it->second.guid.data()) << step;
    EXPECT_EQ(items.find(std::string_view(guid)), it) << step;
    EXPECT_EQ(items.find(guid.c_str()), it) << step;
    EXPECT_EQ(store.FindItem(guid), &it->second) << step;
    // This view ends one character early but is followed in memory by the rest of the guid. A
    // look-up that read on to the terminating zero would wrongly find the row.
    EXPECT_EQ(items.find(std::string_view(guid).substr(0, guid.size() - 1)), items.end()) << step;
    EXPECT_EQ(items.find(guid + "0"), items.end()) << step;
  };
  std::vector<std::string> guids;
  for (const auto& c : cases) {
    // The prefix has 34 characters and the number has two digits, from 10 upwards, so each guid
    // has the usual 36 characters and differs from the others.
    guids.push_back("01234567-89AB-7CDE-8F01-23456789AB" + std::to_string(10 + guids.size()));
    c.put(guids.back());
    expect_keyed(*store_, guids.back(), c.name);
  }
  ASSERT_TRUE(store_->Save());
  store_ = Reopen();
  // guids and cases run in step, since the loop above added one guid per case, so the same index
  // names the case a reloaded row came from.
  for (size_t i = 0; i < guids.size(); ++i) {
    expect_keyed(*store_, guids[i], std::string(cases[i].name) + ", loaded");
  }
}

// A save walks its dirty rows and the rows in guid order together: each
// dirty row reaches the file as it is, whether or not the row after the
// last one written is the next dirty one.
TEST_F(IxoLocalStoreTest, SaveWritesEveryDirtyRowWhereverItSitsAmongTheRows) {
  const std::vector<std::string> guids = {"a", "b", "c", "d", "e", "f"};
  struct Case {
    const char* name;
    std::vector<std::string> changed;
  };
  const std::vector<Case> cases = {
      {"neighbours", {"b", "c", "d"}},
      {"every other row", {"a", "c", "e"}},
      {"first and last", {"a", "f"}},
      {"a run, a gap, a run", {"a", "b", "e", "f"}},
  };
  for (const std::string& guid : guids) store_->PutItem(MakeRow(guid, kItemBookmark, 0));
  ASSERT_TRUE(store_->Save());
  // idx is set to the round number, so a row changed in several rounds differs each time from what
  // the previous round saved.
  int round = 0;
  for (const Case& c : cases) {
    ++round;
    for (const std::string& guid : c.changed) {
      LocalStoreItem row = *store_->FindItem(guid);
      row.title = c.name;
      row.idx = round;
      store_->PutItem(row);
    }
    ASSERT_TRUE(store_->Save()) << c.name;
    // The second store reads the file while store_ stays open with its rows in memory, so the two
    // can be compared and the next round can go on from there.
    auto other = std::make_unique<LocalStore>(TestHooks(hooks_));
    ASSERT_EQ(other->Open(dir_), 0) << other->lastError();
    for (const std::string& guid : guids) {
      ASSERT_NE(other->FindItem(guid), nullptr) << c.name << " " << guid;
      // All six rows are compared, not just the changed ones, so a change written to the wrong row
      // would be caught too.
      EXPECT_EQ(*other->FindItem(guid), *store_->FindItem(guid)) << c.name << " " << guid;
    }
  }
}

TEST_F(IxoLocalStoreTest, SaveWithNothingRecordedStartsNoTransaction) {
  IxoSqlDatabase locker;
  ASSERT_EQ(locker.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
  // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would hold no lock until its first
  // statement.
  ASSERT_EQ(locker.Execute("BEGIN IMMEDIATE;"), kSqlOk);
  // A transaction would have to wait for the lock and fail.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(store_->Save());
  // A save that has to wait for the lock takes at least 1500 ms, as the test of a blocked save
  // below demands, so staying under 500 ms shows that this one never asked for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  (void)locker.Execute("ROLLBACK;");
}

TEST_F(IxoLocalStoreTest, DirtyKeyWithoutRowFailsRollsBackAndReloads) {
  // This Space is saved first so that the reload after the failure has an earlier value to bring
  // back.
  store_->PutSpace(LocalStoreSpace{"kept", "p", "Kept", "#000000", "ixo:a", 0, 1, 1, {}});
  ASSERT_TRUE(store_->Save());
  store_->PutItem(MakeRow("a", kItemBookmark, 0));
  store_->PutItem(MakeRow("ghost", kItemBookmark, 1));
  store_->FindSpace("kept")->name = "Changed";
  // The renamed Space is put again so that the failing save carries a Space change as well as the
  // rows.
  store_->PutSpace(*store_->FindSpace("kept"));
  // Erase behind the store's back: the key stays in itemUpserts.
  const_cast<LocalStore::ItemMap&>(store_->items()).erase("ghost");

  EXPECT_FALSE(store_->Save());
  // Here the changes are dropped and the store returns to what the file holds, because what it
  // recorded no longer matches its rows. A save that fails on a busy lock does the opposite and
  // keeps them.
  EXPECT_TRUE(store_->dirty().empty());
  EXPECT_EQ(store_->FindItem("a"), nullptr);
  EXPECT_EQ(store_->FindSpace("kept")->name, "Kept");
  // Row "a" was fine on its own, yet it must not be in the file: one bad key undoes the whole
  // transaction.
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab"), "0");
  EXPECT_EQ(QueryText("SELECT name FROM space"), "Kept");
}

// Each case makes one change and one save. A saved tab or rule calls back once, while a Space, a
// profile or the pinned scope does not call back, nor does a tab saved while quiet is set.
TEST_F(IxoLocalStoreTest, ChangeCallbackFollowsTabAndRuleChangesOnly) {
  int calls = 0;
  store_->SetChangeCallback([&] { ++calls; });
  const struct {
    const char* what;
    std::function<void(LocalStore&)> change;
    bool quiet;
    int expected;
  } kCases[] = {
      {"space", [](LocalStore& s) { s.PutSpace({"s", "p", "n", "c", "i", 0, 0, 0, {}}); }, false, 0},
      {"profile", [](LocalStore& s) { s.EnsureProfile("q"); }, false, 0},
      {"scope only", [](LocalStore& s) { (void)s.SetPinnedScope(PinnedScope::kApp, "", ""); }, false, 0},
      {"tab", [this](LocalStore& s) { s.PutItem(MakeRow("t", kItemBookmark, 0)); }, false, 1},
      {"rule", [](LocalStore& s) { s.PutUrlRule({"r", "s", "h"}); }, false, 1},
      {"quiet tab", [this](LocalStore& s) { s.PutItem(MakeRow("u", kItemBookmark, 0)); }, true, 0},
  };
  for (const auto& c : kCases) {
    calls = 0;
    c.change(*store_);
    store_->SetQuietSave(c.quiet);
    (void)store_->Save();
    store_->SetQuietSave(false);
    EXPECT_EQ(calls, c.expected) << c.what;
  }
  // The scope raised no callback but was still written, so silence does not mean that nothing was
  // saved.
  EXPECT_EQ(QueryText("SELECT pinnedTabScopeRawValue FROM browser_data_settings "
                      "WHERE id='browser-data-settings'"),
            "app");
}

// The stored name has to match exactly: "Space" with a capital, " app" with a leading blank and
// the empty text all load as the profile scope, and none of them makes Open fail.
TEST_F(IxoLocalStoreTest, StoredScopeLoadsAndUnknownNameLoadsAsProfile) {
  const struct {
    const char* stored;
    PinnedScope expected;
  } kCases[] = {{"space", PinnedScope::kSpace}, {"app", PinnedScope::kApp},
                {"Space", PinnedScope::kProfile}, {" app", PinnedScope::kProfile},
                {"", PinnedScope::kProfile}};
  for (const auto& c : kCases) {
    store_->Close();
    {
      IxoSqlDatabase db;
      ASSERT_EQ(db.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
      // REPLACE works on the primary key, so each round overwrites the same single row. The name
      // is bound as a parameter and the values go in by column position: id, then scope.
      IxoSqlStatement put(db,
                          "INSERT OR REPLACE INTO browser_data_settings VALUES"
                          "('browser-data-settings', ?)");
      put.BindText(1, c.stored);
      ASSERT_EQ(put.Step(), kSqlDone);
    }
    ASSERT_EQ(store_->Open(dir_), 0);
    EXPECT_EQ(store_->pinnedTabScope(), c.expected) << c.stored;
  }
}

// Neither row reaches the file: "a" was never saved before Close, and "b" was put into a closed
// store, whose Save fails and clears the record. After reopening, the store is empty.
TEST_F(IxoLocalStoreTest, ClosedStoreSaveFailsAndForgetsChanges) {
  store_->PutItem(MakeRow("a", kItemBookmark, 0));
  store_->Close();
  store_->PutItem(MakeRow("b", kItemBookmark, 0));
  EXPECT_FALSE(store_->Save());
  EXPECT_TRUE(store_->dirty().empty());
  ASSERT_EQ(store_->Open(dir_), 0);
  EXPECT_TRUE(store_->items().empty());
}

TEST_F(IxoLocalStoreTest, SaveBlockedByAnotherWriterWaitsFailsAndKeepsTheChanges) {
  store_->PutItem(MakeRow("before", kItemBookmark, 0));
  ASSERT_TRUE(store_->Save());

  IxoSqlDatabase locker;
  ASSERT_EQ(locker.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
  ASSERT_EQ(locker.Execute("BEGIN IMMEDIATE;"), kSqlOk);

  // The edit is made on a copy and put back, so it goes through PutItem and is recorded as a
  // change.
  LocalStoreItem edited = *store_->FindItem("before");
  edited.title = "edited";
  store_->PutItem(edited);
  store_->PutItem(MakeRow("new", kItemBookmark, 1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(store_->Save());
  // The lower bound shows that Save waits for the other writer before it gives up, so a short lock
  // held elsewhere does not cost a save.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  // The user's edits survive in memory and stay recorded.
  EXPECT_EQ(store_->FindItem("before")->title, "edited");
  EXPECT_NE(store_->FindItem("new"), nullptr);
  EXPECT_EQ(store_->dirty().itemUpserts, (std::set<std::string>{"before", "new"}));

  ASSERT_EQ(locker.Execute("ROLLBACK;"), kSqlOk);
  // Nothing is put again in between: the changes kept from the failed attempt are enough for this
  // save to write both rows.
  EXPECT_TRUE(store_->Save());
  auto other = Reopen();
  ASSERT_NE(other->FindItem("new"), nullptr);
  EXPECT_EQ(other->FindItem("before")->title, "edited");
}

// Open is called on a store that is already open and has no Close before it. It reads the file
// afresh, so the unsaved row and its record are both gone.
TEST_F(IxoLocalStoreTest, ReopenWithUnsavedChangesDropsThem) {
  store_->PutItem(MakeRow("a", kItemBookmark, 0));
  ASSERT_EQ(store_->Open(dir_), 0);
  EXPECT_EQ(store_->FindItem("a"), nullptr);
  EXPECT_TRUE(store_->dirty().empty());
}

// --- Kill during save.

constexpr wchar_t kChildDirVariable[] = L"IXO_DB_KILL_CHILD_DIR";
// "saves" or "landings": what the child writes between kills.
constexpr wchar_t kChildWorkVariable[] = L"IXO_DB_KILL_CHILD_WORK";
// Set by the child after its first save.
constexpr wchar_t kChildSavingEvent[] = L"IxoDbKillChildSaving";
constexpr int kKillRows = 150;

std::string KillRowGuid(int i) { return "row-" + std::to_string(i); }

// Writes every row, one Space and one rule with the generation's text.
void StampGeneration(LocalStore& store, int generation) {
  // GenerationOf reads this form back, so the prefix must stay four characters long.
  const std::string text = "gen-" + std::to_string(generation);
  for (int i = 0; i < kKillRows; ++i) {
    LocalStoreItem row;
    row.guid = KillRowGuid(i);
    row.title = text;
    row.url = "https://example.com/";
    // 150 icons of 2048 bytes make about 300 KB per save, so a kill has many pages to fall
    // between. The fill byte repeats after 256 generations, and the check casts the number in the
    // same way.
    row.favicon = std::string(2048, static_cast<char>(generation));
    store.PutItem(row);
  }
  store.PutSpace(LocalStoreSpace{"s", "p", text, "#000000", "ixo:a", 0, 0, 0, {}});
  store.PutUrlRule(LocalStoreUrlRule{"r", "s", text});
}

// The address a landing of `generation` gives every bookmark: long, so
// that each commit fills a log of many pages for the worker to copy.
std::string LandedUrl(int generation) {
  return "https://example.com/" + std::to_string(generation) + "/" + std::string(2000, 'u');
}

// Lands the generation's titles and addresses on every bookmark in two
// held batches, then commits them, which hands the log to the worker.
bool LandGeneration(LocalStore& store, int generation) {
  for (int half = 0; half < 2; ++half) {
    std::vector<sync::LocalBookmarkOp> ops;
    // The first pass takes rows 0, 2 ... 148 and the second 1, 3 ... 149, which is 75 rows each. A
    // kill between the batches therefore shows as a difference between even and odd rows.
    for (int i = half; i < kKillRows; i += 2) {
      sync::LocalBookmarkOp op;
      op.kind = sync::LocalBookmarkOpKind::update;
      op.guid = KillRowGuid(i);
      op.newTitle = "gen-" + std::to_string(generation);
      op.newUrl = LandedUrl(generation);
      ops.push_back(std::move(op));
    }
    if (store.ApplyBookmarkOps(ops, /*hold=*/true) != sync::LocalBookmarkOpResult::ok) return false;
  }
  return store.CommitHeldWrites();
}

// Drops the four characters of "gen-", so "gen-12" gives 12. Text of another form makes substr or
// stoi throw.
int GenerationOf(const std::string& text) { return std::stoi(text.substr(4)); }

// Not a test of its own: the body of the child process that the kill test
// starts and terminates at random moments.
TEST(IxoLocalStoreKillChild, DISABLED_SaveForever) {
  wchar_t dir[MAX_PATH];
  wchar_t work[16] = L"saves";
  // Without the variable the test skips itself, so a run that includes disabled tests does not end
  // up in the endless loop below.
  if (!GetEnvironmentVariableW(kChildDirVariable, dir, MAX_PATH)) GTEST_SKIP();
  GetEnvironmentVariableW(kChildWorkVariable, work, 16);
  const bool landings = std::wstring(work) == L"landings";
  LocalStore store(LocalStoreDefaultHooks());
  ASSERT_EQ(store.Open(TestWideToUtf8(dir)), 0);
  // The child goes on from the generation in the file, so numbers keep rising from one child to
  // the next, as the parent demands. For landings it reads row 0, whose batch is written first and
  // so holds the newest number.
  int generation = landings ? GenerationOf(store.FindItem(KillRowGuid(0))->title)
                            : GenerationOf(store.spaces().at("s").name);
  HANDLE saving = OpenEventW(EVENT_MODIFY_STATE, FALSE, kChildSavingEvent);
  // The loop has no exit of its own. It ends when the parent kills the process or when a failed
  // ASSERT returns from the test.
  for (;;) {
    if (landings) {
      ASSERT_TRUE(LandGeneration(store, ++generation));
    } else {
      StampGeneration(store, ++generation);
      ASSERT_TRUE(store.Save());
    }
    // The event is set once, after the first complete round. By then the store has opened and
    // written, so a kill that follows hits the save loop and not the start-up.
    if (saving) {
      SetEvent(saving);
      CloseHandle(saving);
      saving = nullptr;
    }
  }
}

TEST_F(IxoLocalStoreTest, ProcessKilledDuringSavesReopensWithOneWholeState) {
  // Each reads the generation the reopened store shows, checking that
  // every row shows that one.
  const struct {
    const wchar_t* work;
    std::function<void()> first;
    std::function<int(LocalStore&, const std::string& run)> whole;
  } kCases[] = {
      {L"saves",
       [&] {
         StampGeneration(*store_, 0);
         ASSERT_TRUE(store_->Save());
       },
       [](LocalStore& store, const std::string& run) {
         const std::string text = store.spaces().at("s").name;
         for (int i = 0; i < kKillRows; ++i) {
           const LocalStoreItem* row = store.FindItem(KillRowGuid(i));
           EXPECT_NE(row, nullptr) << run;
           if (!row) return -1;
           EXPECT_EQ(row->title, text) << run << " row " << i;
           EXPECT_EQ(row->favicon, std::string(2048, static_cast<char>(GenerationOf(text))));
         }
         EXPECT_EQ(store.urlRules().at("r").host, text) << run;
         return GenerationOf(text);
       }},
      // Killed in held batches, in the landing's wait for the disk or in the
      // worker's copy of the log into the database file: each batch is whole,
      // and the first of a landing's two is the second's or one newer.
      {L"landings",
       [&] {
         ASSERT_TRUE(store_->AddSpace("s", "p", "s", "#000000", "ixo:a", std::nullopt));
         std::vector<sync::LocalBookmarkOp> ops;
         for (int i = 0; i < kKillRows; ++i) {
           sync::LocalBookmarkOp op;
           op.kind = sync::LocalBookmarkOpKind::create;
           op.guid = KillRowGuid(i);
           op.spaceId = "s";
           op.profileId = "p";
           op.title = "gen-0";
           op.url = LandedUrl(0);
           op.index = i;
           ops.push_back(std::move(op));
         }
         // All rows go in as one batch, so even and odd rows both start at generation 0.
         ASSERT_EQ(store_->ApplyBookmarkOps(ops), sync::LocalBookmarkOpResult::ok);
       },
       [](LocalStore& store, const std::string& run) {
         // Rows 0, 2, 4 ... land in the first batch, 1, 3, 5 ... in the second.
         const LocalStoreItem* heads[] = {store.FindItem(KillRowGuid(0)),
                                          store.FindItem(KillRowGuid(1))};
         EXPECT_NE(heads[0], nullptr) << run;
         EXPECT_NE(heads[1], nullptr) << run;
         if (!heads[0] || !heads[1]) return -1;
         const int generations[] = {GenerationOf(heads[0]->title), GenerationOf(heads[1]->title)};
         // A kill after the first batch of generation 5 leaves 5 in the even rows and 4 in the odd
         // ones, which is allowed. 4 and 5, or 6 and 4, would mean a batch was lost or applied out
         // of order.
         EXPECT_TRUE(generations[0] == generations[1] || generations[0] == generations[1] + 1)
             << run << ": batches of generations " << generations[0] << " and " << generations[1];
         for (int i = 0; i < kKillRows; ++i) {
           const LocalStoreItem* row = store.FindItem(KillRowGuid(i));
           EXPECT_NE(row, nullptr) << run;
           if (!row) return -1;
           // i % 2 picks the head of the row's own batch, so row 7 is compared with row 1 and row
           // 8 with row 0.
           EXPECT_EQ(row->title, heads[i % 2]->title) << run << " row " << i;
           EXPECT_EQ(row->url, LandedUrl(generations[i % 2])) << run << " row " << i;
         }
         // The second batch's generation is the last one that landed completely.
         return generations[1];
       }},
  };
  wchar_t exe[MAX_PATH];
  // The child is this same test program, started again with a filter that selects just the
  // disabled test.
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(exe) +
                         L"\" --gtest_also_run_disabled_tests "
                         L"--gtest_filter=IxoLocalStoreKillChild.DISABLED_SaveForever";
  ASSERT_TRUE(SetEnvironmentVariableW(kChildDirVariable, temp_.path().c_str()));
  // The event is created before any child starts, because the child only opens it by name. It is
  // manual-reset and begins unsignalled.
  HANDLE saving = CreateEventW(nullptr, TRUE, FALSE, kChildSavingEvent);
  ASSERT_NE(saving, nullptr);
  for (const auto& c : kCases) {
    const std::string work = TestWideToUtf8(c.work);
    SCOPED_TRACE(work);
    // Each case starts on a database of its own.
    store_->Close();
    // The log and its index go along with the database, since a log left from the previous case
    // does not belong to the new file. The store has to be closed first, because Windows does not
    // normally delete a file that is held open.
    for (const wchar_t* suffix : {L"", L"-wal", L"-shm"}) DeleteFileW((DbPath() + suffix).c_str());
    ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
    c.first();
    store_->Close();
    ASSERT_TRUE(SetEnvironmentVariableW(kChildWorkVariable, c.work));
    int last_generation = 0;
    int advanced = 0;
    std::string previous = "none";
    for (int run = 0; run < 8; ++run) {
      STARTUPINFOW startup{};
      startup.cb = sizeof(startup);
      // The event stays set after the previous child. Without the reset the wait below would
      // return at once, and the new child would be killed before it had saved.
      ResetEvent(saving);
      // No console: a console child under Wine gets a conhost that can outlive
      // the kill and hold the test runner's output pipe open.
      const ixo_test::ChildStart start =
          ixo_test::StartChildProcess(command, FALSE, DETACHED_PROCESS, startup);
      ASSERT_TRUE(start.started) << "run " << run << ": child "
                                 << ixo_test::DescribeChildStart(start)
                                 << "; child before it: " << previous;
      const PROCESS_INFORMATION& process = start.process;
      // Killed only once it saves, however slowly a loaded machine starts it;
      // then at a moment of its own clock within its save loop. A child that
      // ends first fails the run with its exit code.
      HANDLE saved_or_ended[] = {saving, process.hProcess};
      // The wait ends with whichever comes first. WAIT_OBJECT_0 means the child has saved; the
      // next value means it ended by itself, and a timeout after 60 seconds means neither
      // happened.
      const DWORD woke = WaitForMultipleObjects(2, saved_or_ended, FALSE, 60000);
      // The delays are spread out but the same in each test run: 0, 319, 238, 157, 76, 395, 314
      // and 233 ms for runs 0 to 7.
      if (woke == WAIT_OBJECT_0) Sleep(static_cast<DWORD>((run * 7919) % 400));
      const BOOL terminated = TerminateProcess(process.hProcess, 9);
      // The error is fetched at once, before another call can overwrite it.
      const DWORD terminate_error = terminated ? 0 : GetLastError();
      // The next child starts only once this one is gone and its exit recorded.
      const DWORD gone = WaitForSingleObject(process.hProcess, 10000);
      DWORD exit_code = 0;
      GetExitCodeProcess(process.hProcess, &exit_code);
      // The handles are closed before the checks below, because a failed ASSERT leaves the test
      // immediately and would leak them.
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      previous = "pid " + std::to_string(process.dwProcessId) + ", " +
                 ixo_test::DescribeChildStart(start) + ", exit code " + std::to_string(exit_code);
      ASSERT_EQ(woke, WAIT_OBJECT_0) << "run " << run << ": child never saved; " << previous;
      ASSERT_TRUE(terminated) << "run " << run << ": not killed, error " << terminate_error
                              << "; " << previous;
      ASSERT_EQ(gone, WAIT_OBJECT_0) << "run " << run << ": killed child still running; "
                                     << previous;
      // 9 is the code given to TerminateProcess, so any other value means the child ended on its
      // own before the kill took effect.
      ASSERT_EQ(exit_code, 9u) << "run " << run << ": " << previous;

      LocalStore store(LocalStoreDefaultHooks());
      // This open finds the log as the killed child left it and has to recover from it without
      // help.
      ASSERT_EQ(store.Open(dir_), 0) << store.lastError();
      const int generation = c.whole(store, "run " + std::to_string(run));
      ASSERT_GE(generation, 0);
      // An equal generation is accepted, but an older one would mean that a state seen after an
      // earlier kill was lost again.
      EXPECT_GE(generation, last_generation);
      if (generation > last_generation) ++advanced;
      last_generation = generation;
      store.Close();
      // The rows can all look right while an index or a free page is broken, so SQLite checks the
      // whole file as well.
      EXPECT_EQ(QueryText("PRAGMA integrity_check;"), "ok");
    }
    // The child must really have been saving when it was killed.
    EXPECT_GT(advanced, 0);
  }
  // Passing null removes the variables. If they stayed set, the child test would loop forever when
  // run later in this same process instead of skipping.
  SetEnvironmentVariableW(kChildDirVariable, nullptr);
  SetEnvironmentVariableW(kChildWorkVariable, nullptr);
  CloseHandle(saving);
}

}  // namespace
}  // namespace ixo_client
