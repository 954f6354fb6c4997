// IxoContentBlocking: each engine profile's blocking of ads, cookie banners
// and trackers as the engine reports it, and the user's changes carried to the
// engine. A change takes effect locally at once and is put back when the
// engine refuses it; every answered change reads the whole state again. The
// coordinator owns the one service; UI thread only; without a framework reads
// do nothing and changes answer "unavailable".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_content_blocking_access.h"
#include "ixo_json_value.h"

namespace ixo_client {

// The same numbers go to the engine.
enum class IxoContentBlockingCategory : int32_t {
  kAds = 0,
  kCookieBanners = 1,
  kTrackers = 2,
};

struct IxoContentBlockingListInfo {
  std::string id;
  std::string category;  // "ads", "regional", "cookies", "trackers" for built-in lists
  std::string name;
  bool custom = false;
  std::string homepage;
  std::string license;
  std::string sourceUrl;
  bool checked = false;
  bool defaultChecked = false;
  bool available = false;
  bool downloading = false;
  int64_t downloadedBytes = 0;
  int64_t totalBytes = -1;
  double fetchedAt = 0;  // ms since 1970; 0 = never
  std::string lastError;
};

struct IxoContentBlockingState {
  bool blockAds = false;
  bool blockCookieBanners = false;
  bool blockTrackers = false;
  std::vector<IxoContentBlockingListInfo> lists;
  std::vector<std::string> siteExceptions;
  std::string status = "disabled";
  std::string statusDetail;
  double sessionBlockedCount = 0;
  std::string lastBuildLog;

  bool CategoryEnabled(IxoContentBlockingCategory category) const;
};

// True when `text` is a JSON object; `*out` is then replaced by the state read
// from it. On false `*out` is untouched.
[[nodiscard]] bool ParseContentBlockingState(std::string_view text, IxoContentBlockingState* out);

struct IxoContentBlockingRequest {
  enum Kind : int { Read = 0, Write = 1, AddList = 2 };
  std::string profileId;
  Kind kind = Read;
  std::optional<IxoContentBlockingState> snapshot;
  std::function<void(bool ok, const std::string& message)> done;
};

class IxoContentBlocking final : public IxoContentBlockingAccess {
 public:
  class Observer {
   public:
    // The stored state or the availability of the profile may have changed.
    virtual void OnContentBlockingChanged(const std::string& profile_id) = 0;
    virtual ~Observer() = default;
  };
  using Done = std::function<void(bool ok, const std::string& message)>;
  using ProfileLister = std::function<std::set<std::string>()>;
  using ListPointers = std::vector<const IxoContentBlockingListInfo*>;

  IxoContentBlocking();
  ~IxoContentBlocking() override;
  IxoContentBlocking(const IxoContentBlocking&) = delete;
  IxoContentBlocking& operator=(const IxoContentBlocking&) = delete;

  // Queries on a state; the pointers point into it.
  static ListPointers BuiltInListsFor(IxoContentBlockingCategory category,
                                      const IxoContentBlockingState& state);
  static ListPointers CustomLists(const IxoContentBlockingState& state);
  static ListPointers ListsForCategory(IxoContentBlockingCategory category,
                                       const IxoContentBlockingState& state);
  static bool CategoryHasNoReadyList(IxoContentBlockingCategory category,
                                     const IxoContentBlockingState& state);
  static std::vector<IxoContentBlockingCategory> CategoriesNeedingDownload(
      const IxoContentBlockingState& state);
  static std::vector<std::string> ListsToDownload(IxoContentBlockingCategory category,
                                                  const IxoContentBlockingState& state);
  static bool CategoryDownloading(IxoContentBlockingCategory category,
                                  const IxoContentBlockingState& state);
  static std::vector<std::string> ListsToRefresh(IxoContentBlockingCategory category,
                                                 const IxoContentBlockingState& state);

  // Null before the profile's first successful read; stays valid for the
  // life of the service.
  const IxoContentBlockingState* FindProfile(const std::string& profile_id) const;
  bool IsUnavailable(const std::string& profile_id) const;
  void EnsureProfile(const std::string& profile_id);
  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);
  void OnRequestDone(int64_t request_id, bool ok, const char* text) noexcept;
  void OnListsChanged(const char* profile_id) noexcept;

  // Each calls `done` exactly once when it is set.
  void SetCategory(const std::string& profile_id, IxoContentBlockingCategory category,
                   bool enabled, Done done);
  void SetList(const std::string& profile_id, const std::string& list_id, bool checked, Done done);
  void AddCustomList(const std::string& profile_id, const std::string& name,
                     const std::string& url, const std::string& rules, Done done);
  void RemoveCustomList(const std::string& profile_id, const std::string& list_id, Done done);
  void DownloadLists(const std::string& profile_id, const std::vector<std::string>& list_ids,
                     Done done);
  void RefreshLists(const std::string& profile_id, Done done);

  // Keeps the framework; the first non-empty directory sets the metrics file
  // and loads the remembered switches.
  void Attach(ixo_framework::IxoFramework* framework, const std::wstring& user_data_dir);
  void SetProfileLister(ProfileLister lister);

  // IxoContentBlockingAccess.
  void SetFramework(ixo_framework::IxoFramework* framework, const std::wstring& dir) override {
    Attach(framework, dir);
  }
  void SetProfileSet(ProfileSet profiles) override { SetProfileLister(std::move(profiles)); }
  void OnReply(int64_t request_id, int32_t status, const std::string& data) override {
    OnRequestDone(request_id, (status & 0xFF) != 0, data.c_str());
  }
  void ListsChanged(const std::string& profile_id) override { OnListsChanged(profile_id.c_str()); }
  void AddSnapshotProperties(base::DictValue& properties) override;
  IxoContentBlocking* Service() override { return this; }

  const std::wstring& metrics_path() const { return metricsPath_; }
  size_t pending_requests_for_testing() const { return requests_.size(); }

 private:
  enum class Change { kCategory, kList, kRemove, kDownload };
  // Applies the local change of a write and starts it; `done` answers
  // "unavailable" when it cannot start.
  void StartChange(const std::string& profile_id, Change change, Done done,
                   const std::function<bool(IxoContentBlockingState&)>& apply,
                   const std::function<int64_t()>& call);
  void TrackRequest(int64_t id, IxoContentBlockingRequest request);
  bool HasPendingWrite(const std::string& profile_id) const;
  void RestoreSnapshot(const std::string& profile_id, IxoContentBlockingState snapshot);
  void NotifyObservers(const std::string& profile_id);
  void RememberSwitches(const std::string& profile_id, const IxoContentBlockingState& state);
  void SaveMetrics();
  bool AnyProfileEnabled(const std::string& name) const;

  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned; outlives this.
  std::map<std::string, IxoContentBlockingState> profiles_;
  std::set<std::string> unavailable_;
  std::set<std::string> reading_;
  std::set<std::string> rereadAfter_;
  std::map<int64_t, IxoContentBlockingRequest> requests_;
  std::vector<Observer*> observers_;  // Not owned.
  std::map<std::string, std::map<std::string, bool>> switches_;
  std::wstring metricsPath_;
  ProfileLister profileLister_;
};

}  // namespace ixo_client
