// Bookmarks, pinned tabs, URL rules and the synced preferences carried by
// the key service's own worker between two devices, each over its own
// account folder, real local database, Space manager and preferences,
// through the tests' sync server.
#include "ixo_sync_key_service.h"

#include <gtest/gtest.h>

#include "ixo_sync_key_service_data_device.h"

namespace ixo_sync_test {
namespace {

using ixo_client::LocalStore;
using ixo_client::LocalStoreItem;

// Matches on type and title together and returns the first hit, so a test must not give two rows
// of one type the same title. The result points at the row itself, not at a copy, so look it up
// again after further rounds instead of keeping it.
const LocalStoreItem* FindTitled(const DataDevice& device, int32_t type,
                                 const std::string& title) {
  for (const auto& [guid, item] : device.store->items()) {
    if (item.type == type && item.title == title) return &item;
  }
  return nullptr;
}

// The device's stored rules for docs.example.org in the default Space.
size_t DocsRuleCount(const DataDevice& device) {
  size_t rules = 0;
  for (const auto& rule : device.store->UrlRules(false)) {
    // The comparison adds 1 or 0, so a rule that landed twice gives 2 and fails a check for
    // exactly one.
    rules += rule.host == "docs.example.org" && rule.spaceId == ixo_client::kDefaultSpaceId;
  }
  return rules;
}

// Rounds of `from`, then of `to`, until `arrived` holds; at most five each.
bool SyncUntil(DataDevice& from, DataDevice& to, const std::function<bool()>& arrived) {
  // `from` goes first so that what it commits is there when `to` runs in the same pass. The
  // condition is tested only after both have run, so each device syncs at least once even if it
  // already holds.
  for (int i = 0; i < 5; ++i) {
    SyncAndWait(from);
    SyncAndWait(to);
    if (arrived()) return true;
  }
  return false;
}

class IxoSyncKeyServiceKindsTest : public KeyServiceTest {};

// Both devices finish a round before the edits, so the edits have to travel through ordinary
// rounds and not as part of joining.
TEST_F(IxoSyncKeyServiceKindsTest, EditsOnOneDeviceArriveOnTheOther) {
  DataDevice first;
  DataDevice second("Laptop");
  ASSERT_EQ(first.open_result, 0);
  ASSERT_EQ(second.open_result, 0);
  std::string code;
  ASSERT_NO_FATAL_FAILURE(SetUpFirstDevice(first, &code));
  ASSERT_NO_FATAL_FAILURE(JoinByCodeAndPair(second, code));
  ASSERT_NO_FATAL_FAILURE(SyncAndWait(first));
  ASSERT_NO_FATAL_FAILURE(SyncAndWait(second));

  // The user's edits on the first device, through the product's own paths.
  std::string folder;
  // The folder comes first because the bookmark names its guid as parent. `folder` is captured by
  // reference so that the guid can also be checked after the call.
  ASSERT_TRUE(first.Change([&](LocalStore& store) {
    folder = store.AddFolder("Default", ixo_client::kDefaultSpaceId, std::nullopt, std::nullopt,
                             "Work", "folder-work", 0);
    ixo_client::BookmarkAddRequest request;
    request.profileId = "Default";
    request.spaceId = ixo_client::kDefaultSpaceId;
    request.parentGuid = folder;
    request.guid = "bookmark-mail";
    request.title = "Mail";
    request.url = "https://mail.example.org/inbox";
    EXPECT_EQ(store.AddBookmark(request), "bookmark-mail");
    ixo_client::NewPinnedRow pin;
    pin.guid = "pin-news";
    pin.title = "News";
    pin.url = "https://news.example.org/";
    pin.profileId = "Default";
    EXPECT_EQ(store.CreatePinnedRow(pin), "pin-news");
  }));
  ASSERT_FALSE(folder.empty());
  // The rule enters through the Space manager, not through the store like the rows above, and Save
  // has to succeed before the rounds start.
  first.manager->urlRules.AddUrlRule(ixo_client::kDefaultSpaceId, "docs.example.org", "", false);
  ASSERT_TRUE(first.manager->Save());
  // Had the preference already been true here, its arrival below would prove nothing.
  ASSERT_FALSE(second.preferences.NewTabsAtTop());
  first.preferences.SetNewTabsAtTop(true);

  const auto rule_count = DocsRuleCount;
  // The kinds need not land in the same round, so the wait ends only when all four are there. A
  // time-out does not end the test, and the checks below then tell which kind is missing.
  EXPECT_TRUE(SyncUntil(first, second, [&] {
    return FindTitled(second, ixo_client::kItemBookmark, "Mail") &&
           FindTitled(second, ixo_client::kItemPinnedTab, "News") && rule_count(second) > 0 &&
           second.preferences.NewTabsAtTop();
  })) << "everything arrived";

  const LocalStoreItem* bookmark = FindTitled(second, ixo_client::kItemBookmark, "Mail");
  ASSERT_NE(bookmark, nullptr) << "the bookmark arrived";
  EXPECT_EQ(bookmark->url, "https://mail.example.org/inbox");
  EXPECT_EQ(bookmark->spaceId.value_or(""), ixo_client::kDefaultSpaceId);
  const LocalStoreItem& sent = first.store->items().at("bookmark-mail");
  // Two empty optionals compare equal, so without this the comparison of sync ids would also pass
  // when neither row has one.
  ASSERT_TRUE(sent.syncId.has_value());
  EXPECT_EQ(bookmark->syncId, sent.syncId) << "one item on both devices";
  const LocalStoreItem* work = FindTitled(second, ixo_client::kItemFolder, "Work");
  ASSERT_NE(work, nullptr) << "its folder arrived";
  // Compared with the folder's guid on this device, not with "folder-work", so the check does not
  // depend on both devices using the same guid.
  EXPECT_EQ(bookmark->parentGuid.value_or(""), work->guid) << "in its folder";
  const LocalStoreItem* pin = FindTitled(second, ixo_client::kItemPinnedTab, "News");
  ASSERT_NE(pin, nullptr) << "the pinned tab arrived";
  EXPECT_EQ(pin->url, "https://news.example.org/");
  // A pin without a lineage id stands for itself, so its own guid is used. A row under another
  // guid still passes if its lineage is "pin-news".
  EXPECT_EQ(pin->pinLineageId.value_or(pin->guid), "pin-news") << "the same pinned tab";
  EXPECT_EQ(rule_count(second), 1u) << "the URL rule arrived once";
  bool live_rule = false;
  // These are the manager's own rules, while the count above reads the store. A rule that was
  // stored but not reloaded passes there and fails here.
  for (const auto& rule : second.manager->urlRules.rules()) {
    live_rule |= rule.host == "docs.example.org";
  }
  EXPECT_TRUE(live_rule) << "the Space manager reloaded its live rules";
  EXPECT_TRUE(second.preferences.NewTabsAtTop()) << "the preference arrived";
  EXPECT_GT(second.items_changed, 0) << "the coordinator heard of the landed rows";
}

// A device set up without a table for URL rules syncs its bookmarks but no
// URL rules at all.
TEST_F(IxoSyncKeyServiceKindsTest, WithoutAUrlRuleTableBookmarksSyncAndRulesDoNot) {
  DataDevice first;
  DataDevice second("Laptop");
  ASSERT_EQ(first.open_result, 0);
  ASSERT_EQ(second.open_result, 0);
  // The capture copies the existing `configure` before the assignment replaces it. The path is
  // cleared after the wiring has run, as the wiring could otherwise set it again.
  second.configure = [wire = second.configure](ixo_client::NativeSyncConfig& config) {
    wire(config);
    config.url_rule_table_path.clear();
  };
  std::string code;
  ASSERT_NO_FATAL_FAILURE(SetUpFirstDevice(first, &code));
  ASSERT_NO_FATAL_FAILURE(JoinByCodeAndPair(second, code));
  ASSERT_TRUE(first.Change([](LocalStore& store) {
    ixo_client::BookmarkAddRequest request;
    request.profileId = "Default";
    request.spaceId = ixo_client::kDefaultSpaceId;
    request.guid = "bookmark-docs";
    request.title = "Docs";
    request.url = "https://docs.example.org/";
    EXPECT_EQ(store.AddBookmark(request), "bookmark-docs");
  }));
  first.manager->urlRules.AddUrlRule(ixo_client::kDefaultSpaceId, "docs.example.org", "", false);
  ASSERT_TRUE(first.manager->Save());

  EXPECT_TRUE(SyncUntil(first, second, [&] {
    return FindTitled(second, ixo_client::kItemBookmark, "Docs") != nullptr;
  })) << "the bookmark arrived";
  // One more round after the bookmark's arrival gives a rule another chance to land before its
  // absence is checked.
  ASSERT_NO_FATAL_FAILURE(SyncAndWait(second));
  // Shows that there was a rule to send, so the 0 on the second device is not due to a rule that
  // was never stored.
  EXPECT_EQ(DocsRuleCount(first), 1u);
  EXPECT_EQ(DocsRuleCount(second), 0u) << "no URL rule lands without its table";
  EXPECT_FALSE(ixo_test::FileExists(second.dir.Child(L"sync\\urlrules-cursors.json")));
}

}  // namespace
}  // namespace ixo_sync_test
