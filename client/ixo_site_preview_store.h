// The one site-preview store of the process: asks the companion extension
// what it can preview and what each watched row holds, caches the answers
// per profile and URL, refreshes them by age and battery, times requests out
// and tells its owner when anything changed. Owned by the coordinator; UI
// thread only. Without a sink nothing is sent and nobody is told.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_json_value.h"
#include "ixo_shell_site_preview_watch.h"
#include "ixo_site_preview_access.h"
#include "ixo_site_preview_activity.h"
#include "ixo_site_preview_records.h"

namespace ixo_client {

// A row of a window, and a cache entry: the Space's engine profile and the
// saved URL. Ordered by profile, then URL, bytewise.
using SitePreviewKey = SitePreviewSite;
struct SitePreviewKeyLess {
  bool operator()(const SitePreviewKey& a, const SitePreviewKey& b) const {
    return a.profile != b.profile ? a.profile < b.profile : a.url < b.url;
  }
};

struct SitePreviewEntry {
  std::optional<SitePreview> preview;  // the last good answer; kept when a later query fails
  int64_t fetchedAt = 0;               // wall time of that answer; 0 never
  bool loading = false;
  bool failed = false;
  int64_t requestedAt = 0;  // wall time of the last query; 0 never
  std::optional<SitePreviewServiceKind> service;
  std::string requestId;  // of the outstanding query
};

class IxoSitePreviewStore final : public IxoSitePreviewStoreAccess,
                                  public IxoShellSitePreviewStore {
 public:
  explicit IxoSitePreviewStore(SitePreviewSink* sink);
  ~IxoSitePreviewStore() override;
  IxoSitePreviewStore(const IxoSitePreviewStore&) = delete;
  IxoSitePreviewStore& operator=(const IxoSitePreviewStore&) = delete;

  // The current store; null before the first and after its destruction.
  static IxoSitePreviewStore* Instance();

  const SitePreviewSettings& Settings() const { return settings_; }
  void SetSettings(const SitePreviewSettings& settings) override;
  // Payloads of results the coordinator has checked come from the companion.
  void OnDescribeResult(const std::string& json) override;
  void OnQueryResult(const std::string& json) override;

  void Watch(int64_t windowId, const std::vector<SitePreviewKey>& keys) override;
  void Unwatch(int64_t windowId) override;
  // Null when the row gets no card.
  const SitePreviewServiceSpec* ServiceFor(const std::string& url, int64_t windowId);
  void Query(const SitePreviewKey& key, int64_t windowId, bool force = false);
  void RefreshWindow(int64_t windowId);
  void RefreshWatched();
  void RefreshServiceOf(const std::string& url, const std::string& profile);
  SitePreviewActivity ActivityFor(const SitePreviewKey& key);
  // Valid until the next store operation.
  const SitePreviewEntry* FindEntry(const SitePreviewKey& key) const;

  // For the verbs and the test rig.
  base::DictValue StateJson() const;
  // Lands a canned answer; an empty text stands for an answer without a preview.
  bool Inject(const SitePreviewKey& key, const std::string& json);

  // IxoShellSitePreviewStore.
  bool ServesUrl(const std::string& url, int64_t browserId) override {
    return ServiceFor(url, browserId) != nullptr;
  }
  void NotePageLeft(const std::string& url, const std::string& profile) override {
    RefreshServiceOf(url, profile);
  }
  int State(const std::string& url, const std::string& profile) override {
    return static_cast<int>(ActivityFor({profile, url}).kind);
  }
  std::wstring ActivityLabel(const std::string& url, const std::string& profile) override {
    return SiteActivityLabel(ActivityFor({profile, url}));
  }
  // The rows' dots need both the master switch and their own switch.
  bool Enabled() override { return settings_.enabled && settings_.shows_dot; }
  void WindowActivated(int64_t browserId) override {
    RefreshWindow(browserId);
    RefreshWatched();
  }
  void Request(const SitePreviewRequest& request, int64_t browserId) override {
    Query({request.profile, request.url}, browserId);
  }

 private:
  struct PendingQuery {
    std::string profile;
    std::string url;
    uint64_t deadline = 0;  // tick time
  };
  using KeySet = std::set<SitePreviewKey, SitePreviewKeyLess>;

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam,
                                  LPARAM lParam) noexcept;
  void OnTimer(UINT_PTR id);
  std::string NextRequestId();
  void UpdatePollTimer();
  void StartDeadlineTimer();
  void RequestDescribe(int64_t windowId);
  int64_t ResolveWindowId(const SitePreviewKey& key, int64_t windowId) const;
  void RefreshIfStale(const SitePreviewKey& key, int64_t windowId);
  void CompleteQuery(const SitePreviewQueryResult* result, const std::string& requestId,
                     const char* reason);
  void CheckDeadlines();
  // The matched spec when the URL's service is on, else null.
  const SitePreviewServiceSpec* ServiceOn(const std::string& url) const;
  void NotifyChanged();

  SitePreviewSink* sink_;  // Not owned; may be null.
  HWND window_ = nullptr;
  SitePreviewSettings settings_;
  std::optional<SitePreviewCapabilities> capabilities_;
  std::map<SitePreviewKey, SitePreviewEntry, SitePreviewKeyLess> entries_;
  std::map<int64_t, KeySet> watched_;
  std::map<std::string, PendingQuery> pendingQueries_;
  std::string describeRequestId_;
  uint64_t describeDeadline_ = 0;
  bool pollTimerRunning_ = false;
  bool deadlineTimerRunning_ = false;
  uint64_t requestCounter_ = 0;
};

}  // namespace ixo_client
