// Icons for bookmarks and pinned tabs that arrived through sync without one:
// after rounds that brought such rows, the worker picks a small batch of
// rows lacking an icon on the user-interface thread, downloads each site's
// icon on its own thread, and stores the icons back on the user-interface
// thread. Each row is tried once per worker.

#include "ixo_sync_key_service_worker.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ixo_favicon.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"

namespace ixo_client {
namespace {

constexpr size_t kFaviconBatch = 20;
constexpr int32_t kFaviconSize = 32;

struct FaviconRow {
  std::string guid;
  std::string data;  // the page URL while queued, the icon once fetched
};

bool WantsFavicon(const LocalStoreItem& item) {
  const bool kind = item.type == kItemBookmark ||
                    (item.type == kItemPinnedTab && !item.isPinnedTabDormant);
  return kind && item.favicon.empty() && IsPublicHttpUrl(item.url);
}

}  // namespace

void IxoSyncKeyService::Worker::BackfillFavicons() {
  const LocalStoreSyncHooks hooks = config_.local_store_hooks;
  if (!hooks.openStore || stopping_.load()) return;

  auto queued = std::make_shared<std::vector<FaviconRow>>();
  const std::set<std::string> attempted = favicon_attempted_;
  const bool selected = RunOnUiAndWait([hooks, queued, attempted] {
    LocalStore* store = hooks.openStore();
    if (!store) return;
    // The item map is ordered by guid.
    for (const auto& [guid, item] : store->items()) {
      if (queued->size() >= kFaviconBatch) break;
      if (WantsFavicon(item) && !attempted.count(guid)) queued->push_back({guid, item.url});
    }
  });
  if (!selected) return;

  const auto fetch = config_.fetch_favicon
                         ? config_.fetch_favicon
                         : std::function<bool(const std::string&, int32_t, std::string*)>(
                               FetchSiteFavicon);
  auto fetched = std::make_shared<std::vector<FaviconRow>>();
  // One download per distinct URL of this batch.
  std::map<std::string, std::string> by_url;
  for (const FaviconRow& row : *queued) {
    if (stopping_.load()) return;
    favicon_attempted_.insert(row.guid);
    auto cached = by_url.find(row.data);
    if (cached == by_url.end()) {
      std::string bitmap;
      if (!fetch(row.data, kFaviconSize, &bitmap)) bitmap.clear();
      cached = by_url.emplace(row.data, std::move(bitmap)).first;
    }
    if (!cached->second.empty()) fetched->push_back({row.guid, cached->second});
  }
  LOG(INFO) << "[IxoSync] favicon backfill: queued=" << queued->size()
            << " fetched=" << fetched->size();
  if (fetched->empty()) return;

  (void)RunOnUiAndWait([hooks, fetched] {
    LocalStore* store = hooks.openStore();
    if (!store) return;
    for (const FaviconRow& row : *fetched) {
      (void)store->SetItemFavicon(row.guid, /*secondaryPane=*/false, row.data, kFaviconSize,
                                  kFaviconSize);
    }
    if (hooks.itemsChanged) hooks.itemsChanged();
  });
}

}  // namespace ixo_client
