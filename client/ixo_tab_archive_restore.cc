// Restoring archived entries as tabs and splits in their Space's window.
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_tab_archive.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

// Error keys handed to the restore callback: the first for a missing engine, no usable entry, no
// window in time or an incomplete restore, the second when the profile or the Space does not fit.
constexpr char kUnavailable[] = "history.error.unavailable";
constexpr char kSpaceMissing[] = "history.error.archiveSpaceMissing";

// Ties a tab sent to the engine to its place in the request: member 1 of record 0 gets "0:1".
// ProcessRestore puts the key into the tab and split lists and looks it up again in the engine's
// answer. Indexes, unlike entry ids, stay distinct when an id is named twice.
std::string RestoreKey(size_t record, size_t member) {
  return std::to_string(record) + ":" + std::to_string(member);
}

}  // namespace

// The request is queued and tried at once, so the callback can run before this returns. The timer
// is armed only when something still waits.
void IxoTabArchive::Restore(const std::vector<std::string>& ids, const std::string& space_id,
                            RestoreCallback callback) {
  restores_.push_back(IxoRestoreRequest{ids, space_id, std::move(callback), 0});
  ProcessRestoreQueue();
  if (!restores_.empty() && EnsureWindow()) SetTimer(kTimerArchiveQueues, kArchiveQueueMs);
}

void IxoTabArchive::ProcessRestoreQueue() {
  for (size_t i = 0; i < restores_.size();) {
    // True means the request at i was erased and the next one has moved into its place, so i
    // advances only past a request that keeps waiting.
    if (!ProcessRestore(i)) ++i;
  }
}

void IxoTabArchive::FailRestore(size_t index, const std::string& error_key) {
  // The callback is taken out and the request erased before the call, because the callback may
  // call Restore and change restores_.
  RestoreCallback callback = std::move(restores_[index].callback);
  restores_.erase(restores_.begin() + static_cast<std::ptrdiff_t>(index));
  if (callback) callback({}, error_key);
}

bool IxoTabArchive::ProcessRestore(size_t index) {
  IxoRestoreRequest& request = restores_[index];
  std::vector<IxoTabArchiveRecord> records;
  for (const std::string& id : request.ids) {
    // An id without a readable entry is dropped without an error; the request fails here only when
    // no entry is left.
    std::optional<IxoTabArchiveRecord> record = store_.Get(id);
    // An entry whose closing is unconfirmed cannot come back yet.
    if (record && !record->isPending) records.push_back(std::move(*record));
  }
  ixo_framework::IxoFramework* engine = framework();
  if (!engine || records.empty()) {
    FailRestore(index, kUnavailable);
    return true;
  }
  const std::string& profile = records.front().profileId;
  // All entries go into one Space, so they must share one profile. A single mismatch refuses the
  // whole request before a tab opens.
  for (const IxoTabArchiveRecord& record : records) {
    if (record.profileId != profile) {
      FailRestore(index, kSpaceMissing);
      return true;
    }
  }
  if (!IsRestoreTarget(request.spaceId, profile)) {
    FailRestore(index, kSpaceMissing);
    return true;
  }
  const WindowId window = host_->EngineWindowForSpace(request.spaceId);
  if (window <= 0 || !host_->FindEngineWindow(window)) {
    // The first pass without a window asks for the switch to the Space; later passes only count.
    // With a limit of 3, pass one sets attempts to 1, pass two makes it 2 and waits, pass three
    // makes it 3 and fails.
    if (request.attempts == 0) {
      host_->SwitchWindowToSpace(host_->ForegroundShellId(), request.spaceId);
      restores_[index].attempts = 1;
      return false;
    }
    if (++restores_[index].attempts < kArchiveRestoreAttempts) return false;
    FailRestore(index, kUnavailable);
    return true;
  }

  base::ListValue tabs;
  base::ListValue splits;
  for (size_t r = 0; r < records.size(); ++r) {
    const IxoTabArchiveRecord& record = records[r];
    base::ListValue keys;
    for (size_t m = 0; m < record.members.size(); ++m) {
      base::DictValue tab;
      tab.Set("key", RestoreKey(r, m));
      tab.Set("url", record.members[m].url);
      tab.Set("title", record.members[m].title);
      tabs.Append(std::move(tab));
      keys.Append(RestoreKey(r, m));
    }
    if (record.members.size() < 2) continue;
    base::DictValue split;
    split.Set("keys", std::move(keys));
    // A multi-pane entry stored without a layout opens as a vertical split.
    split.Set("layout", record.splitLayout.empty() ? std::string("vertical") : record.splitLayout);
    base::ListValue fractions;
    for (double fraction : record.EffectiveSplitFractions()) fractions.Append(fraction);
    split.Set("fractions", std::move(fractions));
    splits.Append(std::move(split));
  }
  std::string tabs_json, splits_json;
  (void)WriteJson(tabs, &tabs_json);
  (void)WriteJson(splits, &splits_json);
  const char* answer =
      engine->RestoreTabsJson(window, tabs_json.c_str(), "[]", splits_json.c_str());
  // The engine owns the text: it is read before anything else runs.
  std::optional<base::DictValue> parsed;
  if (answer) parsed = ParseJsonDict(answer, 0, kJsonDepthLimit);

  std::set<std::string> restored_ids;
  std::vector<std::string> restored_list;
  TabId first_tab = 0;
  bool every_restored = true;
  for (size_t r = 0; r < records.size(); ++r) {
    std::vector<TabId> opened;
    // An answer that is missing or does not parse marks every entry as failed, so none is deleted
    // from the store below.
    bool all = parsed.has_value();
    for (size_t m = 0; parsed && m < records[r].members.size(); ++m) {
      if (std::optional<int> tab = parsed->FindInt(RestoreKey(r, m))) {
        opened.push_back(*tab);
      } else {
        all = false;
      }
    }
    if (all) {
      restored_ids.insert(records[r].id);
      restored_list.push_back(records[r].id);
      // The first tab of the first fully restored entry is the one brought forward.
      if (first_tab == 0 && !opened.empty()) first_tab = opened.front();
    } else {
      every_restored = false;
      // Half an entry is no entry: what opened is closed, the entry stays.
      for (TabId tab : opened) engine->CloseTab(window, tab);
    }
  }
  const std::string space_id = request.spaceId;
  if (first_tab != 0) {
    engine->ActivateTab(window, first_tab);
    if (std::optional<int64_t> shell = host_->ShellIdForEngineWindow(window)) {
      host_->SwitchWindowToSpace(*shell, space_id);
    }
  }
  (void)store_.Delete(restored_list);
  RestoreCallback callback = std::move(restores_[index].callback);
  restores_.erase(restores_.begin() + static_cast<std::ptrdiff_t>(index));
  NotifyListeners();
  if (callback) {
    // An id named twice is restored twice and counted once.
    callback(restored_ids, every_restored ? std::string() : std::string(kUnavailable));
  }
  return true;
}

}  // namespace ixo_client
