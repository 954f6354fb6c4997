// The coordinator's table of shell windows and kiosks (owned here), the links
// from engine windows to shell windows, the queues of window requests and the
// close groups. UI thread only; embedded in the coordinator. Every listing is
// in ascending id order; pointers answered are valid until the next change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_hosted_shell.h"
#include "ixo_window_request.h"

namespace ixo_client {

class ShellTable {
 public:
  using ChangeCallback = std::function<void(IxoHostedShell*)>;

  struct Entry {
    std::unique_ptr<IxoHostedShell> shell;
    ChangeCallback on_change;
    bool agent = false;
    bool incognito = false;
  };
  using ShellMap = std::map<int64_t, Entry>;

  static constexpr size_t kMaxLateRequests = 16;

  ShellTable() = default;
  ShellTable(const ShellTable&) = delete;
  ShellTable& operator=(const ShellTable&) = delete;
  ~ShellTable();

  // Replaces (and destroys) an earlier shell window under the id.
  IxoHostedShell* Add(int64_t id, std::unique_ptr<IxoHostedShell> shell,
                      ChangeCallback on_change, bool agent, bool incognito);
  // Drops every link and close group naming the id, then hands the entry out.
  std::optional<Entry> Remove(int64_t id);
  // Destroys every shell window, one at a time, each already out of the table.
  void DestroyAll();
  IxoHostedShell* Find(int64_t id) const;
  // The id the shell window is listed under; 0 when it is not in the table.
  int64_t IdOf(const IxoHostedShell* shell) const;
  std::vector<IxoHostedShell*> All() const;
  // Neither agent nor incognito.
  std::vector<IxoHostedShell*> Live() const;
  int64_t FirstLiveId() const;
  IxoHostedShell* FirstLive() const;
  bool IsAgent(int64_t id) const;
  bool IsIncognito(int64_t id) const;
  const ShellMap& shells() const { return shells_; }

  // Ignored when either id is below 1.
  void Link(int64_t engine_window, int64_t shell_id);
  void Unlink(int64_t engine_window);
  std::optional<int64_t> IdForKey(int64_t engine_window) const;
  IxoHostedShell* FindByKey(int64_t engine_window) const;
  // Non-zero: the shell with that id, else the one linked from that engine
  // window; 0: the first live shell.
  IxoHostedShell* Resolve(int64_t id) const;

  IxoHostedKiosk* PutKiosk(int64_t engine_window, std::unique_ptr<IxoHostedKiosk> kiosk);
  std::unique_ptr<IxoHostedKiosk> TakeKiosk(int64_t engine_window);
  IxoHostedKiosk* FindKiosk(int64_t engine_window) const;
  // Engine window -> kiosk, in window id order.
  const std::map<int64_t, std::unique_ptr<IxoHostedKiosk>>& kiosks() const { return kiosks_; }

  // Token 0 is ignored.
  void AddRequest(uint64_t token, const WindowRequest& request);
  std::optional<WindowRequest> TakeRequest(uint64_t token);
  // First pending kind-1 request, in token order, with that slot and Space id.
  const WindowRequest* FindRecord(int64_t slot, const std::string& space_id) const;
  WindowRequest* FindRecord(int64_t slot, const std::string& space_id);
  // A pending agent task or shadow request carrying the task id.
  bool HasTextRecord(const std::string& task_id) const;
  bool HasPendingRequests() const { return !requests_.empty() || !takeovers_.empty(); }
  // The profiles of the pending requests and take-overs.
  std::set<std::string> PendingRequestProfiles() const {
    std::set<std::string> ids;
    for (const auto& [token, request] : requests_) ids.insert(request.profile_id);
    for (const auto& [window, request] : takeovers_) ids.insert(request.profile_id);
    return ids;
  }

  // Ids below 1 are ignored.
  void AddTakeover(int64_t parked_window, const WindowRequest& request);
  std::optional<WindowRequest> TakeTakeover(int64_t parked_window);
  const WindowRequest* FindTakeover(int64_t slot, const std::string& space_id) const;
  // The pending Space-browser request, else the take-over, that a second
  // requester of that window joins; null when neither waits.
  WindowRequest* FindMergeTarget(int64_t slot, const std::string& space_id);
  // The pending Space-browser request or take-over for the Space that will
  // open `url`; null when none does.
  WindowRequest* FindCarrying(const std::string& space_id, const std::string& url);

  // Pending requests whose deadline has passed, then take-overs; expired
  // Space-browser requests with URLs are also kept as late requests (at most 16,
  // the smallest tokens dropped first).
  std::vector<WindowRequest> TakeExpiredRequests(uint64_t now);
  std::optional<WindowRequest> TakeLateRequest(uint64_t token);

  // Ignored for an empty close id.
  void SetCloseGroup(const std::string& close_id, int64_t shell_id);
  int64_t CloseGroupShell(const std::string& close_id) const;
  void EraseCloseGroup(const std::string& close_id);

 private:
  // Declared in the order the table lists them; destroyed in reverse.
  ShellMap shells_;
  std::map<int64_t, int64_t> links_;
  std::map<int64_t, std::unique_ptr<IxoHostedKiosk>> kiosks_;
  std::map<uint64_t, WindowRequest> requests_;
  std::map<int64_t, WindowRequest> takeovers_;
  std::map<uint64_t, WindowRequest> late_requests_;
  std::map<std::string, int64_t> close_groups_;
};

// Calls every entry's change callback with its shell, in id order; the
// unpaused form skips incognito entries.
void NotifyCallbacks(const ShellTable::ShellMap& shells);
void NotifyUnpausedCallbacks(const ShellTable::ShellMap& shells);

bool IdSetContains(const std::set<int64_t>& ids, int64_t id);
template <typename V>
bool IdSetContains(const std::map<int64_t, V>& ids, int64_t id) {
  return ids.count(id) != 0;
}
template <typename K, typename T>
std::vector<T*> ObjectMapValues(const std::map<K, T*>& map) {
  std::vector<T*> out;
  out.reserve(map.size());
  for (const auto& [key, value] : map) out.push_back(value);
  return out;
}

}  // namespace ixo_client
